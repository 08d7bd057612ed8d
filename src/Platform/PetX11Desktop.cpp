/*
 * Assembles a PetDesktop for X11 from five adapters: windows, applications, idle time, session
 * state and the shell that shapes the pet's own windows. Those that read from X share one
 * X11Connection, while the shell sends its shape requests over Qt's connection. Window frames are
 * divided by the pixel ratio on the way in, and regions are multiplied by it on the way out.
 * session() gives nothing unless both connections exist.
 */
#include "Platform/PetX11Desktop.h"

#include "Platform/DesktopSettings.h"
#include "Platform/PetSessionWatch.h"
#include "Platform/X11Applications.h"
#include "Platform/X11Connection.h"
#include "Platform/X11IdleTime.h"
#include "Platform/X11PanelWindow.h"
#include "Platform/X11WindowList.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <map>
#include <unistd.h>

namespace {

// X pixels per point of Qt's desktop space.
double pixelRatio() {
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Falling back to 1.0 keeps the division in visible() defined when there is no screen.
    return primary ? primary->devicePixelRatio() : 1.0;
}

double primaryHeight() {
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0.0;
}

PetApp petApp(const X11Application &app) {
    PetApp pet;
    // An application without a known pid gets 0.
    pet.pid = app.pid.value_or(0);
    pet.id = app.id().value_or(QString());
    pet.name = app.name();
    // Without a desktop entry, categories and showsInLauncher keep the defaults of PetApp.
    if (app.entry) {
        pet.categories = app.entry->categories;
        pet.showsInLauncher = !app.entry->noDisplay;
    }
    // An empty optional equals no number, so an application without a pid is not taken for this
    // process.
    pet.isSelf = app.pid == qint64(::getpid());
    return pet;
}

class Windows final : public PetWindows {
public:
    explicit Windows(std::shared_ptr<X11Connection> x)
        : m_list(std::move(x)) {
        connect(&m_list, &X11WindowList::changed, this, &PetWindows::changed);
    }

    QList<PetWindow> visible() const override {
        // The primary screen's ratio is used for windows on every screen. At a ratio of 2, a frame
        // at x 200 and 800 wide becomes x 100 and 400 wide.
        const double ratio = pixelRatio();
        QList<PetWindowList::Listed> listed;
        for (const X11Window &w : m_list.windows()) {
            PetWindowList::Listed entry;
            entry.layer = w.layer;
            entry.pid = w.pid;
            entry.alpha = w.alpha;
            entry.number = w.id;
            entry.x = w.frame.x() / ratio;
            entry.y = w.frame.y() / ratio;
            entry.width = w.frame.width() / ratio;
            entry.height = w.frame.height() / ratio;
            listed.append(entry);
        }
        return PetWindowList::qualifying(listed, ::getpid(), primaryHeight());
    }

private:
    X11WindowList m_list;
};

class Apps final : public PetApps {
public:
    explicit Apps(std::shared_ptr<X11Connection> x)
        : m_watch(std::move(x)) {
        connect(&m_watch, &X11AppWatch::activated, this,
                [this](const X11Application &app) { emit activated(petApp(app)); });
        // A process is seen once its first window is listed: it launches and has
        // finished at once.
        connect(&m_watch, &X11AppWatch::launched, this, [this](const X11Application &app) {
            const PetApp pet = petApp(app);
            emit launching(pet);
            emit finishedLaunching(pet.pid);
        });
        connect(&m_watch, &X11AppWatch::terminated, this, &PetApps::terminated);
    }

    // Being known to the watch counts as finished, in line with the two signals sent together
    // above.
    bool hasFinishedLaunching(qint64 pid) const override { return m_watch.knows(pid); }

private:
    X11AppWatch m_watch;
};

class Idle final : public PetIdle {
public:
    explicit Idle(std::shared_ptr<X11Connection> x)
        : m_idle(std::move(x)) {}
    // When the idle time cannot be read it counts as 0, as if the user had just been active.
    double idleSeconds() const override { return m_idle.seconds().value_or(0); }

private:
    X11IdleTime m_idle;
};

class Session final : public PetSession {
public:
    Session() {
        connect(&m_watch, &PetSessionWatch::sleepChanged, this, &PetSession::displaySleepChanged);
        connect(&m_watch, &PetSessionWatch::activeChanged, this, &PetSession::sessionActiveChanged);
        connect(&m_watch, &PetSessionWatch::lockChanged, this, &PetSession::lockedChanged);
    }
    // Asked afresh at each call; no signal here tells of a change.
    bool reduceMotion() const override { return DesktopSettings::system().reduceMotion(); }
    bool lowPower() const override { return m_watch.isPowerSaving(); }

private:
    PetSessionWatch m_watch;
};

// Shapes and properties through Qt's own connection, so they follow the window's creation;
// the window's reparenting is heard on the pet's own connection.
class Shell final : public PetPanelShell {
public:
    Shell(xcb_connection_t *connection, std::shared_ptr<X11Connection> events)
        : m_connection(connection)
        , m_events(std::move(events)) {}

    void prepare(QWindow *window) override {
        // Until the window has a platform handle this does nothing, and the call is not
        // remembered, so it must be made again once the window is created. The same holds for both
        // region setters.
        if (Panel *panel = of(window)) {
            panel->window.prepare();
            // xcb buffers requests; without the flush they could sit unsent until something else
            // flushes Qt's connection.
            xcb_flush(m_connection);
        }
    }

    void setInputRegion(QWindow *window, const QRegion &region) override {
        if (Panel *panel = of(window)) {
            panel->window.setInputRegion(scaled(window, region));
            xcb_flush(m_connection);
        }
    }

    void setDrawnRegion(QWindow *window, const QRegion &region) override {
        Panel *panel = of(window);
        if (!panel)
            return;
        // A compositor may come or go: looked at again every few seconds.
        if (!panel->checked.isValid() || panel->checked.elapsed() > 5000) {
            panel->composited = panel->window.compositorRunning();
            panel->checked.start();
        }
        // With a compositor, transparent pixels show what lies behind, so no cut-out is needed.
        // Without one, the window itself is cut to the drawn region, or its empty parts would
        // cover the desktop.
        if (panel->composited)
            panel->window.clearBoundingRegion();
        else
            panel->window.setBoundingRegion(scaled(window, region));
        xcb_flush(m_connection);
    }

private:
    struct Panel {
        Panel(xcb_connection_t *c, int screen, xcb_window_t id, std::shared_ptr<X11Connection> events)
            : window(c, screen, id, std::move(events)) {}
        X11PanelWindow window;
        bool composited = false;
        QElapsedTimer checked;
    };

    Panel *of(QWindow *window) {
        // The handle is checked before winId() is called below, because winId() would itself
        // create the native window.
        if (!window || !window->handle())
            return nullptr;
        auto it = m_panels.find(window);
        if (it == m_panels.end()) {
            it = m_panels
                     .emplace(window, std::make_unique<Panel>(m_connection, m_events->screenNumber(),
                                                              xcb_window_t(window->winId()), m_events))
                     .first;
            // The entry goes with its window, so a later QWindow at the same address does not find
            // the old panel. The pointer serves only as a key here.
            QObject::connect(window, &QObject::destroyed, &m_context,
                             [this, window] { m_panels.erase(window); });
        }
        return it->second.get();
    }

    static QRegion scaled(QWindow *window, const QRegion &region) {
        // Regions use the ratio of the window's own screen, unlike the frames in visible().
        const double ratio = window->devicePixelRatio();
        if (qFuzzyCompare(ratio, 1.0))
            return region;
        QRegion out;
        // Right and bottom are inclusive in QRect, so the edge one past them is scaled and 1 taken
        // off again. At 1.5, columns 0 to 4 become 0 to 6 and columns 5 to 9 become 7 to 14:
        // neighbours still meet without a gap or an overlap.
        for (const QRect &r : region)
            out += QRect(QPoint(int(r.left() * ratio), int(r.top() * ratio)),
                         QPoint(int((r.right() + 1) * ratio) - 1, int((r.bottom() + 1) * ratio) - 1));
        return out;
    }

    xcb_connection_t *m_connection;
    std::shared_ptr<X11Connection> m_events;
    std::map<QWindow *, std::unique_ptr<Panel>> m_panels;
    // Declared last, so it is destroyed first and no window watch can reach m_panels after the map
    // is gone.
    QObject m_context; // ends the window watches with the shell
};

xcb_connection_t *qtConnection() {
    // On another platform, such as Wayland, this gives null, which makes available() false and
    // session() empty.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

namespace PetX11Desktop {

bool available() {
    return qtConnection() && X11Connection::session();
}

std::optional<PetDesktop> session() {
    xcb_connection_t *qt = qtConnection();
    // Qt's connection is checked first, so an X server that is reachable while Qt runs on another
    // platform is not used.
    std::shared_ptr<X11Connection> x = qt ? X11Connection::session() : nullptr;
    if (!x)
        return std::nullopt;
    PetDesktop desktop;
    // Each part given `x` shares ownership of the connection, so it stays open as long as one of
    // them lives.
    desktop.windows = std::make_shared<Windows>(x);
    desktop.apps = std::make_shared<Apps>(x);
    desktop.idle = std::make_shared<Idle>(x);
    desktop.session = std::make_shared<Session>();
    desktop.shell = std::make_shared<Shell>(qt, x);
    return desktop.completed();
}

} // namespace PetX11Desktop
