#include "Platform/Desktop/StatusItem.h"

#include "Platform/Desktop/DesktopPeers.h"
#include "Platform/X11/X11PanelWindow.h"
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

#include <algorithm>
#include <cstdio>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent) {
    refreshIcon();
}

StatusItem::~StatusItem() = default;

namespace {
bool s_trayHostAnswered = false;
} // namespace

bool StatusItem::trayHostAnswered() {
    return s_trayHostAnswered;
}

void StatusItem::forgetTrayHost() {
    s_trayHostAnswered = false;
}

void StatusItem::install(QDBusConnection bus, int boundMs) {
    if (m_installed)
        return;
    m_installed = true;
    m_bus = std::move(bus);
    m_boundMs = std::max(1, boundMs);
    askTrayHost(m_boundMs);
}

void StatusItem::askTrayHost(int wait) {
    const quint64 question = ++m_question;
    DesktopPeers::askTrayHost(
        m_bus, this,
        [this, question, wait](bool answers) {
            if (question != m_question || m_tray)
                return;
            if (answers) {
                s_trayHostAnswered = true;
                m_hostWatch.reset();
                makeIcon();
                return;
            }
            if (!m_toldOfTheWait) {
                m_toldOfTheWait = true;
                std::fprintf(stderr,
                             "reveziz: the tray's host (org.kde.StatusNotifierWatcher) does not answer; "
                             "no tray icon until it does\n");
            }
            if (!m_hostWatch) {
                // A host that comes anew (another owner of the name) is asked at once.
                const QString host = QStringLiteral("org.kde.StatusNotifierWatcher");
                auto *watch = new QDBusServiceWatcher(host, m_bus, QDBusServiceWatcher::WatchForOwnerChange);
                connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
                    if (!m_tray)
                        askTrayHost(m_boundMs);
                });
                m_hostWatch.reset(watch);
            }
            // A host still starting answers its queued questions once it runs: the next question
            // waits longer, so that one is still waiting when the answer comes.
            askTrayHost(int(std::min<qint64>(qint64(wait) * 2, kLongestWaitMs)));
        },
        wait);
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
    emit iconMade();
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

// The server's focus events of the panel's window, read as the toolkit reads its events. A focus
// event carries the sequence number of the last request of this connection the server had handled
// when it made the event: only what came after the request sent just before the window was mapped
// belongs to this showing. Focus that went into the panel in this showing and then left it closes
// the panel.
class StatusPopover::FocusWatch final : public QAbstractNativeEventFilter {
public:
    FocusWatch(xcb_window_t window, StatusPopover *popover)
        : m_window(window)
        , m_popover(popover) {}

    // The panel is about to be mapped; `sequence` is that of a request sent just before.
    void showing(unsigned int sequence) {
        ++m_showing;
        m_shownAfter = uint16_t(sequence);
        m_focused = false;
        m_armed = true;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (!m_armed || type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT)
            return false;
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        // Focus only passing by the pointer, or between the window and its own children, is no
        // change of the panel's focus; an event made before this showing is the last one's.
        if (focus->event != m_window || focus->detail == XCB_NOTIFY_DETAIL_POINTER ||
            focus->detail == XCB_NOTIFY_DETAIL_INFERIOR ||
            int16_t(uint16_t(focus->sequence - m_shownAfter)) <= 0)
            return false;
        if (kind == XCB_FOCUS_IN) {
            m_focused = true;
        } else if (m_focused) {
            m_armed = false;
            // Unless the panel was closed and shown again before the call comes.
            QMetaObject::invokeMethod(
                m_popover,
                [this, showing = m_showing] {
                    if (showing == m_showing)
                        m_popover->focusLeft();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    xcb_window_t m_window;
    StatusPopover *m_popover;
    unsigned int m_showing = 0;
    uint16_t m_shownAfter = 0;
    bool m_focused = false;
    bool m_armed = false;
};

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
    window->setTitle(m_title);
    window->resize(m_size);
    // Transient: a click elsewhere (the panel losing focus) closes it. Only a focus it had while
    // shown this time: reopened at once, the panel still hears the window losing the focus when it
    // was closed before, which must not close it again.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_focusWatch || !m_window || !m_window->isVisible())
            return;
        if (m_window->isActive())
            m_focusedSinceShown = true;
        else if (m_focusedSinceShown)
            m_window->hide();
    });
    m_window = window;
    // On X11 the panel follows the server's own focus events. The toolkit's active window can lag
    // behind: reopened before it heard the focus leave the panel closed a moment ago, it still
    // takes the panel for active, hears no change when the panel gets the focus in this showing,
    // and only the focus leaving it again, which the rule above cannot tell from the stale one.
    if (x11ToolkitConnection()) {
        m_focusWatch = std::make_unique<FocusWatch>(xcb_window_t(window->winId()), this);
        qApp->installNativeEventFilter(m_focusWatch.get());
    }
}

StatusPopover::~StatusPopover() {
    stopWaiting();
    if (m_focusWatch)
        qApp->removeNativeEventFilter(m_focusWatch.get());
    delete m_window.data();
}

bool StatusPopover::isShown() const {
    return m_waiting || (m_window && m_window->isVisible());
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
            if (m_waiting && !stillHeld()) {
                const Showing due = *m_waiting;
                stopWaiting();
                present(due);
            }
        });
        qApp->installNativeEventFilter(m_withdrawal.get());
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
    m_focusedSinceShown = false;
    if (m_focusWatch)
        m_focusWatch->showing(xcb_no_operation(x11ToolkitConnection()).sequence);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void StatusPopover::focusLeft() {
    if (m_window && m_window->isVisible() && !m_waiting)
        m_window->hide();
}

void StatusPopover::close() {
    stopWaiting();
    if (m_window)
        m_window->hide();
}
