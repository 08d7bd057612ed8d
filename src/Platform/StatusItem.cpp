#include "Platform/StatusItem.h"

#include "Platform/X11PanelWindow.h"
#include "Utilities/AppIdentity.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtGui/qguiapplication_platform.h>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent) {
    refreshIcon();
}

StatusItem::~StatusItem() = default;

void StatusItem::install() {
    if (m_installed)
        return;
    m_installed = true;
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setIcon(m_icon);
    m_tray->setToolTip(m_toolTip);
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit activated();
            });
    m_tray->show();
}

void StatusItem::setTitle(const QString &title) {
    m_title = title;
    refreshIcon();
}

void StatusItem::setToolTip(const QString &toolTip) {
    m_toolTip = toolTip;
    if (m_tray)
        m_tray->setToolTip(toolTip);
    emit toolTipChanged();
}

QRect StatusItem::geometry() const {
    return m_tray ? m_tray->geometry() : QRect();
}

void StatusItem::refreshIcon() {
    const QString badge = m_title.trimmed();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(badgedImage(size, badge)));
    m_icon = icon;
    if (m_tray)
        m_tray->setIcon(m_icon);
    emit iconChanged();
}

QImage StatusItem::symbolImage(int size) {
    // The tray shows the application's own icon, as the window and the launcher do.
    return AppIdentity::iconImage(size);
}

QImage StatusItem::badgedImage(int size, const QString &badge) {
    QImage image = symbolImage(size);
    if (badge.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Vazirmatn"));
    font.setPixelSize(qMax(7, int(size * 0.5)));
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const int height = qMax(8, int(size * 0.55));
    const int width = qMin(size, qMax(height, metrics.horizontalAdvance(badge) + height / 2));
    const QRect pill(size - width, size - height, width, height);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe5, 0x39, 0x35));
    p.drawRoundedRect(pill, height / 2.0, height / 2.0);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(pill, Qt::AlignCenter, badge);
    return image;
}

// --- Popover ------------------------------------------------------------------------------------

StatusPopover::StatusPopover(QQmlEngine &engine, QQmlContext *context, const QUrl &source, QSize size,
                             QObject *parent)
    : QObject(parent)
    , m_engine(&engine)
    , m_context(context)
    , m_inContext(context != nullptr)
    , m_source(source)
    , m_size(size) {}

QQuickWindow *StatusPopover::window() {
    build();
    return m_window;
}

void StatusPopover::build() {
    if (m_built)
        return;
    m_built = true;
    if (!m_engine || (m_inContext && !m_context))
        return;
    QQmlComponent component(m_engine, m_source);
    QObject *root = component.create(m_context);
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        return;
    }
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        auto *item = qobject_cast<QQuickItem *>(root);
        window = new QQuickWindow();
        if (item) {
            item->setParentItem(window->contentItem());
            item->setSize(m_size);
        }
        root->setParent(window);
    }
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setProperty("revezizPanel", true);
    window->resize(m_size);
    // Transient: a click elsewhere (the panel losing focus) closes it.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && !m_window->isActive() && m_window->isVisible())
            m_window->hide();
    });
    m_window = window;
}

StatusPopover::~StatusPopover() {
    delete m_window.data();
}

bool StatusPopover::isShown() const {
    return m_window && m_window->isVisible();
}

QPoint StatusPopover::placement(const QRect &anchor, const QPoint &fallback, QSize size,
                                const QRect &available) {
    const QRect icon = anchor.isEmpty() ? QRect(fallback, QSize(1, 1)) : anchor;
    int x = icon.center().x() - size.width() / 2;
    int y = icon.bottom() + 1;
    if (y + size.height() > available.bottom() + 1)
        y = icon.top() - size.height();
    x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - size.width()));
    y = qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void StatusPopover::show(const QRect &anchor, const QPoint &fallback) {
    build();
    if (!m_window)
        return;
    const QPoint probe = anchor.isEmpty() ? fallback : anchor.center();
    QScreen *screen = QGuiApplication::screenAt(probe);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_size);
    m_window->setPosition(placement(anchor, fallback, m_size, available));
    // A popup: no entry in task bars or pagers while it is open. The window manager forgets a
    // hidden window's states, so they are set before every show.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            X11PanelWindow::skipTaskbarAndPager(x11->connection(), xcb_window_t(m_window->winId()));
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void StatusPopover::close() {
    if (m_window)
        m_window->hide();
}
