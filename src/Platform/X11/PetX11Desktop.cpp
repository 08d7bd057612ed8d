#include "Platform/X11/PetX11Desktop.h"

#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Desktop/PetSessionWatch.h"
#include "Platform/X11/X11Applications.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11IdleTime.h"
#include "Platform/X11/X11PanelWindow.h"
#include "Platform/X11/X11WindowList.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

// X pixels per point of Qt's desktop space.
double pixelRatio() {
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

double primaryHeight() {
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0.0;
}

PetApp petApp(const X11Application &app) {
    PetApp pet;
    pet.pid = app.pid.value_or(0);
    pet.id = app.id().value_or(QString());
    pet.name = app.name();
    if (app.entry) {
        pet.categories = app.entry->categories;
        pet.showsInLauncher = !app.entry->noDisplay;
    }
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
        // A launcher's startup sequence is the launch, from its start until the application
        // shows itself; a launch known only by its sequence (no process id given) goes by a
        // number of its own, below zero.
        connect(&m_watch, &X11AppWatch::startupBegan, this,
                [this](const QString &id, const X11Application &app) {
                    PetApp pet = petApp(app);
                    if (!app.pid)
                        pet.pid = --m_lastSequence;
                    pet.alreadyRunning = m_watch.alreadyRan(id);
                    m_sequences.insert(id, pet.pid);
                    emit launching(pet);
                });
        connect(&m_watch, &X11AppWatch::startupFinished, this, [this](const QString &id) {
            const auto it = m_sequences.constFind(id);
            if (it == m_sequences.constEnd())
                return;
            m_finished.insert(*it);
            emit finishedLaunching(*it);
        });
        // A process with a launcher entry that no sequence told of is seen once its first window
        // is listed: it launches and has finished at once.
        connect(&m_watch, &X11AppWatch::launched, this, [this](const X11Application &app) {
            const PetApp pet = petApp(app);
            emit launching(pet);
            emit finishedLaunching(pet.pid);
        });
        connect(&m_watch, &X11AppWatch::terminated, this, &PetApps::terminated);
        // The end of the process that showed the launch's window, another than the launched one,
        // is the launch's end.
        connect(&m_watch, &X11AppWatch::startupEnded, this, [this](const QString &id) {
            if (const auto it = m_sequences.constFind(id); it != m_sequences.constEnd())
                emit terminated(*it);
        });
    }

    bool hasFinishedLaunching(qint64 pid) const override {
        return pid < 0 ? m_finished.contains(pid) : m_finished.contains(pid) || m_watch.knows(pid);
    }

private:
    X11AppWatch m_watch;
    QHash<QString, qint64> m_sequences;
    QSet<qint64> m_finished;
    qint64 m_lastSequence = 0;
};

// Qt's screens, with the extent of each one's bottom panel read from the docks' struts.
class Screens final : public PetScreens {
public:
    explicit Screens(std::shared_ptr<X11Connection> x)
        : m_x(x)
        , m_root(rootHeight())
        , m_list(std::move(x)) {
        // The screens changed (a new resolution, a screen added): the root may have another size.
        connect(&m_qt, &PetScreens::changed, this, [this] {
            m_root = rootHeight();
            m_panels = panels();
            emit changed();
        });
        // A panel that appears, goes or changes its extent.
        connect(&m_list, &X11WindowList::changed, this, [this] {
            QList<std::optional<std::pair<double, double>>> now = panels();
            if (now == m_panels)
                return;
            m_panels = now;
            emit changed();
        });
        m_panels = panels();
    }

    QList<PetScreenInfo> screens() const override {
        QList<PetScreenInfo> out = m_qt.screens();
        for (qsizetype i = 0; i < out.size() && i < m_panels.size(); ++i)
            out[i].bottomPanel = m_panels[i];
        return out;
    }

private:
    // Per screen, in the order of m_qt.screens(): the panel's left and right x in pet points.
    QList<std::optional<std::pair<double, double>>> panels() const {
        QList<std::optional<std::pair<double, double>>> out;
        const double ratio = pixelRatio();
        const double height = primaryHeight();
        const QList<X11Window> windows = m_list.windows();
        for (const PetScreenInfo &screen : m_qt.screens()) {
            const QRectF desktop = PetScreenSpace::toDesktop(screen.frame, height);
            const QRect pixels(int(std::lround(desktop.x() * ratio)), int(std::lround(desktop.y() * ratio)),
                               int(std::lround(desktop.width() * ratio)),
                               int(std::lround(desktop.height() * ratio)));
            const auto span = X11WindowList::bottomPanel(windows, pixels, m_root);
            out.append(span ? std::optional(std::pair(span->first / ratio, (span->second + 1) / ratio))
                            : std::nullopt);
        }
        return out;
    }

    // The root window's height now; the connection's setup tells only the size it had then.
    int rootHeight() const {
        m_x->repliesRead();
        xcb_get_geometry_reply_t *root =
            xcb_get_geometry_reply(m_x->xcb(), xcb_get_geometry(m_x->xcb(), m_x->root()), nullptr);
        const int height = root ? int(root->height) : int(m_x->screen()->height_in_pixels);
        free(root);
        return height;
    }

    std::shared_ptr<X11Connection> m_x;
    int m_root;
    QtPetScreens m_qt;
    X11WindowList m_list;
    QList<std::optional<std::pair<double, double>>> m_panels;
};

class Idle final : public PetIdle {
public:
    explicit Idle(std::shared_ptr<X11Connection> x)
        : m_idle(std::move(x)) {}
    // Every wait that steps in one turn of the event loop asks (each shape of a loading skeleton
    // does, once a second while the service is held): one reading of the X server serves the turn.
    double idleSeconds() const override {
        if (!*m_reading) {
            const double seconds = m_idle.seconds().value_or(0);
            QCoreApplication *app = QCoreApplication::instance();
            if (!app)
                return seconds;
            *m_reading = seconds;
            QTimer::singleShot(0, app, [reading = m_reading] { reading->reset(); });
        }
        return **m_reading;
    }

private:
    X11IdleTime m_idle;
    std::shared_ptr<std::optional<double>> m_reading = std::make_shared<std::optional<double>>();
};

class Session final : public PetSession {
public:
    Session(std::shared_ptr<X11Connection> x, std::shared_ptr<X11FullScreenWatch> fullScreen)
        : m_power(std::move(x))
        , m_fullScreen(std::move(fullScreen)) {
        connect(m_fullScreen.get(), &X11FullScreenWatch::changed, this, &PetSession::fullScreenChanged);
        connect(&m_watch, &PetSessionWatch::sleepChanged, this, [this](bool asleep) {
            m_systemAsleep = asleep;
            report();
        });
        connect(&m_watch, &PetSessionWatch::activeChanged, this, &PetSession::sessionActiveChanged);
        connect(&m_watch, &PetSessionWatch::lockChanged, this, &PetSession::lockedChanged);
        // The server tells no one when the displays go to sleep: their power level is asked
        // every few seconds.
        if (m_power.isAvailable()) {
            connect(&m_powerCheck, &QTimer::timeout, this, [this] {
                m_displaysAsleep = m_power.asleep().value_or(false);
                report();
            });
            m_powerCheck.start(powerCheckMs);
        }
    }
    bool reduceMotion() const override { return DesktopSettings::system().reduceMotion(); }
    bool lowPower() const override { return m_watch.isPowerSaving(); }
    std::optional<QRectF> fullScreenWindow() const override {
        const std::optional<QRect> frame = m_fullScreen->frame();
        if (!frame)
            return std::nullopt;
        const double ratio = pixelRatio();
        const QRectF points(frame->x() / ratio, frame->y() / ratio, frame->width() / ratio,
                            frame->height() / ratio);
        return PetScreenSpace::fromDesktop(points, primaryHeight());
    }

    static constexpr int powerCheckMs = 5000;

private:
    // The system's sleep and the displays' sleep are one pause.
    void report() {
        const bool asleep = m_systemAsleep || m_displaysAsleep;
        if (asleep == m_reported)
            return;
        m_reported = asleep;
        emit displaySleepChanged(asleep);
    }

    PetSessionWatch m_watch;
    X11DisplayPower m_power;
    std::shared_ptr<X11FullScreenWatch> m_fullScreen;
    QTimer m_powerCheck;
    bool m_systemAsleep = false;
    bool m_displaysAsleep = false;
    bool m_reported = false;
};

// Shapes and properties through Qt's own connection, so they follow the window's creation;
// the window's reparenting, the compositor's coming and going and a full-screen window over the
// pet are heard on the pet's own connection.
class Shell final : public PetPanelShell {
public:
    Shell(xcb_connection_t *connection, std::shared_ptr<X11Connection> events,
          std::shared_ptr<X11FullScreenWatch> fullScreen)
        : m_connection(connection)
        , m_events(std::move(events))
        , m_compositor(m_events)
        , m_fullScreen(std::move(fullScreen))
        , m_overrides(m_events) {
        QObject::connect(&m_compositor, &X11CompositorWatch::changed, &m_context, [this](bool running) {
            for (auto &[window, panel] : m_panels)
                drawWhole(window, *panel);
            xcb_flush(m_connection);
            m_probe.stop();
            m_probeDelay = firstProbeDelay;
            if (running)
                probe();
        });
        // One that starts draws the window only once it has taken it off the screen, a moment
        // after it announced itself; until then the server shows the window's pixels as they
        // are, the clear ones black. The window is drawn whole and cut to its pixels until then,
        // which shows the same with the compositor or without.
        m_probe.setSingleShot(true);
        QObject::connect(&m_probe, &QTimer::timeout, &m_context, [this] { probe(); });
        QObject::connect(m_fullScreen.get(), &X11FullScreenWatch::changed, &m_context,
                         [this] { coverChanged(); });
        QObject::connect(&m_overrides, &X11OverrideCovers::changed, &m_context, [this] { coverChanged(); });
    }

    void prepare(QWindow *window) override {
        Panel *panel = of(window);
        if (!panel)
            return;
        // A panel, never a main window: hiding the application's windows leaves it alone.
        window->setProperty("revezizPanel", true);
        panel->window.prepare();
        xcb_flush(m_connection);
    }

    // The regions go out with the window's next pixels, which follow at once: one write for
    // each frame.
    void setInputRegion(QWindow *window, const QRegion &region) override {
        Panel *panel = of(window);
        if (!panel)
            return;
        panel->input = scaled(window, region);
        panel->window.setInputRegion(panel->input);
        // With a compositor's blending the cut follows with the picture (blendedPictureDrawn).
    }

    bool composited(QWindow *window) override {
        if (!m_compositor.running())
            return false;
        Panel *panel = of(window);
        return !panel || panel->taken;
    }

    void setDrawnRegion(QWindow *window, const QRegion &region) override {
        Panel *panel = of(window);
        if (!panel)
            return;
        panel->drawn = scaled(window, region);
        shape(*panel);
    }

    // The window is cut to the neighbourhood of its layers only with the first picture drawn
    // for the compositor: pixels put outside the cut are lost. Each picture's layers may then
    // widen the cut.
    void blendedPictureDrawn(QWindow *window, const std::function<QImage()> &picture) override {
        Panel *panel = of(window);
        if (!panel || !panel->taken || !m_compositor.running())
            return;
        panel->blended = true;
        shape(*panel, picture);
    }

    bool putPixels(QWindow *window, const QImage &picture, const QRegion &region) override {
        Panel *panel = of(window);
        if (!panel || !panel->window.putPixels(picture, region))
            return false;
        xcb_flush(m_connection);
        return true;
    }

private:
    // Sets the window's states again before every show: the window manager dropped them when
    // the window was hidden. Qt sends the show event before it maps the window.
    class ShowWatch final : public QObject {
    public:
        explicit ShowWatch(X11PanelWindow &window, xcb_connection_t *connection)
            : m_window(window)
            , m_connection(connection) {}
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Show) {
                m_window.restate();
                xcb_flush(m_connection);
            }
            return false;
        }

    private:
        X11PanelWindow &m_window;
        xcb_connection_t *m_connection;
    };

    struct Panel {
        Panel(xcb_connection_t *c, int screen, xcb_window_t id, std::shared_ptr<X11Connection> events)
            : window(c, screen, id, std::move(events))
            , shows(window, c) {}
        X11PanelWindow window;
        ShowWatch shows;
        QRegion drawn;
        QRegion input;
        // The running compositor has taken the window off the screen.
        bool taken = false;
        // A picture has been drawn for the running compositor since it took the window.
        bool blended = false;
        // A full-screen window lies over it.
        bool covered = false;
    };

    // Asks, for each window the compositor has not taken yet, whether it has now; again a little
    // later, less often each time, while one has not. A window it has taken is drawn anew, for
    // it. A covered window is not asked about (see coverChanged).
    void probe() {
        bool waiting = false;
        for (auto &[window, panel] : m_panels) {
            if (panel->taken || panel->covered)
                continue;
            if (!panel->window.redirectedByCompositor()) {
                waiting = true;
                continue;
            }
            panel->taken = true;
            window->requestUpdate();
        }
        if (!waiting || !m_compositor.running())
            return;
        m_probe.start(m_probeDelay);
        m_probeDelay = std::min(2 * m_probeDelay, lastProbeDelay);
    }

    // From the next picture on the window is drawn whole and cut to its pixels. One drawn for a
    // compositor is cut to nothing until that picture's cut comes with its pixels: the last
    // picture's cut is stale once the compositor no longer draws the window.
    void drawWhole(QWindow *window, Panel &panel) {
        const bool blended = panel.blended;
        panel.taken = false;
        panel.blended = false;
        if (!blended)
            return; // drawn whole and cut to its pixels all along
        panel.drawn = QRegion();
        shape(panel);
        window->requestUpdate();
    }

    // A compositor may hand every window back to the server while a window over the whole screen
    // is on top (a game or a film plays faster so: the active full-screen window, or one the window
    // manager does not manage, such as a screen locker), keeping its selection, and take them again only some
    // time after that window went below the pet: meanwhile the server shows the pet's pixels as
    // they are, the clear ones black, and no client is told of either. So a window under a
    // full-screen one is drawn whole and cut to its pixels, unseen, and once uncovered it is
    // asked about again as at a compositor's start. Never while covered: the question holds the
    // server, and the game's frames would wait for it.
    void coverChanged() {
        bool uncovered = false;
        for (auto &[window, panel] : m_panels) {
            const bool covered = coveredNow(window);
            if (covered == panel->covered)
                continue;
            panel->covered = covered;
            if (covered)
                drawWhole(window, *panel);
            else
                uncovered = true;
        }
        xcb_flush(m_connection);
        if (!uncovered || !m_compositor.running())
            return;
        m_probe.stop();
        m_probeDelay = firstProbeDelay;
        probe();
    }

    // Whether the active full-screen window lies over the window's screen, or an unmanaged window
    // that nothing shows through spans it (known before the window is first shown, unlike its
    // place).
    bool coveredNow(const QWindow *window) const {
        const std::optional<QRect> cover = m_fullScreen->frame();
        const QScreen *screen = window->screen();
        if (!screen)
            return cover.has_value();
        const double ratio = screen->devicePixelRatio();
        const QRectF area =
            QRectF(screen->geometry().topLeft() * ratio, QSizeF(screen->geometry().size()) * ratio);
        if (cover && cover->contains(area.center().toPoint()))
            return true;
        const QList<QRect> unmanaged = m_overrides.frames();
        return std::any_of(unmanaged.cbegin(), unmanaged.cend(),
                           [&](const QRect &frame) { return QRectF(frame).contains(area); });
    }

    // With a compositor the window is cut to the neighbourhood of its drawn layers: when the
    // compositor stops, the server shows the window's own pixels before anyone hears of it, and
    // the clear ones show black; cut so, that moment shows a little around the pet, not the whole
    // strip. The cut is generous (a bubble popping in draws past its box) and snapped to a grid of
    // cells, so that a walk cuts again only every few dozen pixels.
    //
    // The compositor may draw between a wider cut and the picture's pixels, and the cut's new
    // part held whatever the window had there (what the server copied from the screen when it
    // gave the window a picture of its own, pieces of earlier frames, the frame's background
    // painted as the frame's cut grew): the server paints the picture itself wherever the cut
    // exposes the window, as it cuts. `picture` draws it, for a cut that shows more.
    void shape(Panel &panel, const std::function<QImage()> &picture = {}) {
        if (!m_compositor.running() || !panel.taken || !panel.blended) {
            panel.window.setBoundingRegion(panel.drawn);
            return;
        }
        constexpr int margin = 8, cell = 32;
        const auto down = [](int v) { return (v >= 0 ? v / cell : -((-v + cell - 1) / cell)) * cell; };
        QRegion near;
        for (const QRect &r : panel.input) {
            const QRect g = r.adjusted(-margin, -margin, margin, margin);
            near += QRect(QPoint(down(g.left()), down(g.top())),
                          QPoint(down(g.right()) + cell - 1, down(g.bottom()) + cell - 1));
        }
        if (picture && panel.window.uncovers(near))
            panel.window.setBoundingRegion(near, picture());
        else
            panel.window.setBoundingRegion(near);
    }

    Panel *of(QWindow *window) {
        if (!window || !window->handle())
            return nullptr;
        auto it = m_panels.find(window);
        if (it == m_panels.end()) {
            it = m_panels
                     .emplace(window, std::make_unique<Panel>(m_connection, m_events->screenNumber(),
                                                              xcb_window_t(window->winId()), m_events))
                     .first;
            window->installEventFilter(&it->second->shows);
            QObject::connect(window, &QObject::destroyed, &m_context,
                             [this, window] { m_panels.erase(window); });
            Panel &panel = *it->second;
            panel.covered = coveredNow(window);
            if (m_compositor.running() && !panel.covered) {
                panel.taken = panel.window.redirectedByCompositor();
                if (!panel.taken && !m_probe.isActive())
                    m_probe.start(m_probeDelay);
            }
        }
        return it->second.get();
    }

    static QRegion scaled(QWindow *window, const QRegion &region) {
        const double ratio = window->devicePixelRatio();
        if (qFuzzyCompare(ratio, 1.0))
            return region;
        QRegion out;
        for (const QRect &r : region)
            out += QRect(QPoint(int(r.left() * ratio), int(r.top() * ratio)),
                         QPoint(int((r.right() + 1) * ratio) - 1, int((r.bottom() + 1) * ratio) - 1));
        return out;
    }

    xcb_connection_t *m_connection;
    std::shared_ptr<X11Connection> m_events;
    X11CompositorWatch m_compositor;
    std::shared_ptr<X11FullScreenWatch> m_fullScreen;
    X11OverrideCovers m_overrides;
    static constexpr int firstProbeDelay = 5, lastProbeDelay = 2000; // ms
    QTimer m_probe;
    int m_probeDelay = firstProbeDelay;
    std::map<QWindow *, std::unique_ptr<Panel>> m_panels;
    QObject m_context; // ends the window watches with the shell
};

} // namespace

namespace PetX11Desktop {

bool available() {
    return x11ToolkitConnection() && X11Connection::session();
}

std::optional<PetDesktop> session() {
    xcb_connection_t *qt = x11ToolkitConnection();
    std::shared_ptr<X11Connection> x = qt ? X11Connection::session() : nullptr;
    if (!x)
        return std::nullopt;
    PetDesktop desktop;
    desktop.screens = std::make_shared<Screens>(x);
    desktop.windows = std::make_shared<Windows>(x);
    desktop.apps = std::make_shared<Apps>(x);
    desktop.idle = std::make_shared<Idle>(x);
    auto fullScreen = std::make_shared<X11FullScreenWatch>(x);
    desktop.session = std::make_shared<Session>(x, fullScreen);
    desktop.shell = std::make_shared<Shell>(qt, x, fullScreen);
    return desktop.completed();
}

} // namespace PetX11Desktop
