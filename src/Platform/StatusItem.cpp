/*
 * Shows a tray icon with an optional text badge, and a frameless QML popover placed beside it. The
 * icon is made only after the session bus reports a tray host that answers; until then a watch on
 * the host's bus name repeats the question. The popover's window is built once, on first need, and
 * then hidden and shown again. Showing it soon after it was hidden is put off until the window
 * manager has released the window or a time limit ends the wait, so a show request is either
 * presented at once or kept as the one pending request.
 */
#include "Platform/StatusItem.h"

#include "Platform/DesktopPeers.h"
#include "Platform/X11PanelWindow.h"
#include "Utilities/AppIdentity.h"

#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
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

#include <cstdio>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent) {
    // Drawn before any tray exists, so that makeIcon() has a picture ready whenever the host
    // answers.
    refreshIcon();
}

StatusItem::~StatusItem() = default;

namespace {
bool s_trayHostAnswered = false;
} // namespace

bool StatusItem::trayHostAnswered() {
    return s_trayHostAnswered;
}

void StatusItem::install() {
    if (m_installed)
        return;
    m_installed = true;
    askTrayHost();
}

void StatusItem::askTrayHost() {
    DesktopPeers::askTrayHost(QDBusConnection::sessionBus(), this, [this](bool answers) {
        if (answers) {
            s_trayHostAnswered = true;
            m_hostWatch.reset();
            makeIcon();
            return;
        }
        std::fprintf(stderr, "reveziz: the tray's host (org.kde.StatusNotifierWatcher) does not answer; no "
                             "tray icon until it does\n");
        // The watch calls back into this method, so a host that fails to answer again ends up
        // here; the watch already in place is kept.
        if (m_hostWatch)
            return;
        const QString host = QStringLiteral("org.kde.StatusNotifierWatcher");
        // An owner change is also reported when the host leaves the bus. The question then fails
        // once more and the watch stays for the next owner.
        auto *watch = new QDBusServiceWatcher(host, QDBusConnection::sessionBus(),
                                              QDBusServiceWatcher::WatchForOwnerChange);
        connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { askTrayHost(); });
        m_hostWatch.reset(watch);
    });
}

void StatusItem::makeIcon() {
    if (m_tray)
        return;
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

// Null until the icon exists; placement() takes such an empty rectangle as the sign to use the
// fallback point.
QRect StatusItem::geometry() const {
    return m_tray ? m_tray->geometry() : QRect();
}

void StatusItem::refreshIcon() {
    const QString badge = m_title.trimmed();
    QIcon icon;
    // Each size is drawn on its own instead of scaled from one picture, because the badge has
    // minimum sizes that keep it legible in small icons.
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
    // At least as wide as high, so a short badge becomes a circle, and never wider than the icon.
    // At size 16 the height is 8, and a text 5 pixels wide gives max(8, 5 + 4) = 9.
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
    , m_size(size) {
    m_waitLimit.setSingleShot(true);
    connect(&m_waitLimit, &QTimer::timeout, this, [this] {
        // A copy is taken first, because stopWaiting() clears the pending request.
        if (const std::optional<Showing> showing = m_waiting) {
            stopWaiting();
            present(*showing);
        }
    });
}

QQuickWindow *StatusPopover::window() {
    build();
    return m_window;
}

void StatusPopover::setTitle(const QString &title) {
    m_title = title;
    if (m_window)
        m_window->setTitle(title);
}

void StatusPopover::build() {
    if (m_built)
        return;
    // Set before anything can fail, so a failed build is not tried again and window() keeps
    // returning null.
    m_built = true;
    // A context that was given but is gone must stop the build: create() with a null context would
    // use the engine's root context instead.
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
        // The visual parent set above does not own the item; this makes the window delete the root
        // along with itself.
        root->setParent(window);
    }
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setProperty("revezizPanel", true);
    window->setTitle(m_title);
    window->resize(m_size);
    // Transient: a click elsewhere (the panel losing focus) closes it. Only a focus it had while
    // shown this time: reopened at once, the panel still hears the window losing the focus when it
    // was closed before, which must not close it again.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (!m_window || !m_window->isVisible())
            return;
        if (m_window->isActive())
            m_focusedSinceShown = true;
        else if (m_focusedSinceShown)
            m_window->hide();
    });
    m_window = window;
}

StatusPopover::~StatusPopover() {
    stopWaiting();
    delete m_window.data();
}

// A pending show counts as shown, so the answer is already true while the window manager is still
// being waited for.
bool StatusPopover::isShown() const {
    return m_waiting || (m_window && m_window->isVisible());
}

// Centres the popover under the icon, or above it when there is no room below, then pushes it
// inside the available area. With an icon at x 1880, y 0, 24 by 24, a size of 300 by 400 and an
// area 1920 wide from y 24 to 1079, x starts at 1891 - 150 = 1741, is cut to 1920 - 300 = 1620,
// and y is 24.
QPoint StatusPopover::placement(const QRect &anchor, const QPoint &fallback, QSize size,
                                const QRect &available) {
    const QRect icon = anchor.isEmpty() ? QRect(fallback, QSize(1, 1)) : anchor;
    int x = icon.center().x() - size.width() / 2;
    int y = icon.bottom() + 1;
    if (y + size.height() > available.bottom() + 1)
        y = icon.top() - size.height();
    // The inner qMax keeps the upper bound from falling below the lower one when the popover is
    // larger than the area; it then starts at the left or top edge.
    x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - size.width()));
    y = qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

namespace {

// Hears the changes of one window's WM_STATE on the toolkit's connection, and calls `changed`
// on `context`'s thread afterwards (never once `context` is gone).
class WithdrawalWatch final : public QAbstractNativeEventFilter {
public:
    WithdrawalWatch(xcb_window_t window, xcb_atom_t wmState, QObject *context, std::function<void()> changed)
        : m_window(window)
        , m_wmState(wmState)
        , m_context(context)
        , m_changed(std::move(changed)) {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type == "xcb_generic_event_t" &&
            X11PanelWindow::isStateChange(static_cast<xcb_generic_event_t *>(message), m_window, m_wmState))
            QMetaObject::invokeMethod(m_context, m_changed, Qt::QueuedConnection);
        // The event is only observed; returning true would keep it from the toolkit.
        return false;
    }

private:
    xcb_window_t m_window;
    xcb_atom_t m_wmState;
    QObject *m_context;
    std::function<void()> m_changed;
};

} // namespace

void StatusPopover::show(const QRect &anchor, const QPoint &fallback) {
    build();
    if (!m_window)
        return;
    const Showing showing{anchor, fallback};
    if (m_waiting) {
        // The latest request wins: only the position changes, while the watch and the time limit
        // already running go on.
        m_waiting = showing;
        return;
    }
    // Closed a moment ago: mapped again before the window manager has let go of it, the window
    // could stay hidden or lose its states. It shows when the window manager is done.
    if (!m_window->isVisible() && stillHeld()) {
        m_waiting = showing;
        xcb_connection_t *c = x11ToolkitConnection();
        const auto window = xcb_window_t(m_window->winId());
        m_withdrawal = std::make_unique<WithdrawalWatch>(window, x11InternAtom(c, "WM_STATE"), this, [this] {
            // Queued calls can arrive after the wait has ended or after a state change that did
            // not release the window, so both conditions are checked again.
            if (m_waiting && !stillHeld()) {
                const Showing due = *m_waiting;
                stopWaiting();
                present(due);
            }
        });
        qApp->installNativeEventFilter(m_withdrawal.get());
        // If no release is reported within a second, the popover is presented anyway.
        m_waitLimit.start(1000);
        // Asked again now that the watch listens, so no change falls between the two.
        if (!stillHeld()) {
            stopWaiting();
            present(showing);
        }
        return;
    }
    present(showing);
}

// False when there is no X11 connection or the window was never presented, so show() then goes
// ahead without waiting.
bool StatusPopover::stillHeld() {
    xcb_connection_t *c = x11ToolkitConnection();
    return c && m_mapped && m_window && !X11PanelWindow::withdrawn(c, xcb_window_t(m_window->winId()));
}

void StatusPopover::stopWaiting() {
    m_waiting.reset();
    m_waitLimit.stop();
    if (m_withdrawal) {
        qApp->removeNativeEventFilter(m_withdrawal.get());
        m_withdrawal.reset();
    }
}

void StatusPopover::present(const Showing &showing) {
    if (!m_window)
        return;
    // The screen is the one under the icon's centre, or under the fallback point when there is no
    // icon rectangle; a point outside all screens leads to the primary one.
    const QPoint probe = showing.anchor.isEmpty() ? showing.fallback : showing.anchor.center();
    QScreen *screen = QGuiApplication::screenAt(probe);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_size);
    m_window->setPosition(placement(showing.anchor, showing.fallback, m_size, available));
    // A popup: no entry in task bars or pagers while it is open. The window manager forgets a
    // hidden window's states, so they are set before every show.
    if (xcb_connection_t *c = x11ToolkitConnection())
        X11PanelWindow::skipTaskbarAndPager(c, xcb_window_t(m_window->winId()));
    m_mapped = true;
    // Cleared before the show, so a focus loss left over from the previous showing cannot hide the
    // window again.
    m_focusedSinceShown = false;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void StatusPopover::close() {
    // A pending show has to be dropped too, or the popover would open after it was closed.
    stopWaiting();
    if (m_window)
        m_window->hide();
}
