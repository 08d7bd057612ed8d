// The controller's structure: creation, the panel and its layers, lanes and the strip, timers,
// pausing, options and closing.

#include "Services/Pet/Controller/PetController.h"

#include "Networking/APIConfig.h"
#include "Networking/Ping.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Stage/PetPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// Parameters come by value because they are kept in the coroutine's frame while it waits; a
// reference could dangle by then. QCoro starts the task at once and lets it run on when the
// returned Task is dropped, as the constructor's default ping does.
QCoro::Task<void> measurePing(std::function<void(Ping::RoundTrip)> done) {
    QCoro::Task<Ping::RoundTrip> task = Ping::network(APIConfig::baseURL());
    const Ping::RoundTrip trip = co_await task;
    done(trip);
}

// Does nothing without a QApplication, since a QMenu is a widget and cannot exist under a plain
// QGuiApplication.
void popUpMenu(const QList<PetController::MenuItem> &items, QPoint at) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    for (const PetController::MenuItem &item : items) {
        if (item.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QObject::connect(menu->addAction(item.title), &QAction::triggered, menu, item.action);
    }
    // popup() returns at once, unlike exec(), so no nested event loop runs inside the caller.
    menu->popup(at);
}

PetScreen petScreen(const PetScreenInfo &info) {
    return PetScreen{info.frame, info.visible, info.bottomPanel};
}

} // namespace

// The scene runner's beats share the decision timer: arming a beat replaces a pending decision and
// a decision replaces a pending beat; a beat that fires after the pet left its scene does nothing.
class PetController::BeatTimer final : public PetTimer {
public:
    explicit BeatTimer(PetController &pet)
        : m_pet(pet) {}
    void start(double seconds, std::function<void()> fire) override {
        PetController &pet = m_pet;
        pet.schedule(seconds, [&pet, fire = std::move(fire)] {
            if (pet.m_state == State::scene)
                fire();
        });
        // schedule() has just set m_beatAlarm to 0, so the new timer's id can be noted only
        // afterwards. After close() nothing is armed and value() gives 0, which means no beat.
        pet.m_beatAlarm = pet.m_alarms.value(int(Alarm::decision));
    }
    void stop() override {
        // Cancels only the beat's own timer: a decision armed through schedule() has set
        // m_beatAlarm to 0, and a beat that has fired is gone from m_alarms, so neither case
        // disarms anything.
        if (m_pet.m_beatAlarm && m_pet.m_alarms.value(int(Alarm::decision)) == m_pet.m_beatAlarm)
            m_pet.disarm(Alarm::decision);
        m_pet.m_beatAlarm = 0;
    }

private:
    PetController &m_pet;
};

// Takes the dependencies that are given and puts a default in for a null ticker, defaults, ping or
// menu. Without `window` no panel is made and the pet lives on the stage alone. The order matters
// below: frames before layers, screen before lane, lane before position, and the idle start only
// once the strip is laid out.
PetController::PetController(Species species, PetOptions options, PetAgenda &agenda, PetHost host,
                             Dependencies dependencies)
    : m_species(std::move(species))
    , m_options(options)
    , m_agenda(agenda)
    , m_host(std::move(host))
    , m_desktop(dependencies.desktop.completed())
    , m_ownTicker(dependencies.ticker ? nullptr : std::make_unique<QtPetTicker>())
    , m_ticker(dependencies.ticker ? dependencies.ticker : m_ownTicker.get())
    , m_defaults(dependencies.defaults ? dependencies.defaults : &UserDefaults::standard())
    , m_ping(std::move(dependencies.ping))
    , m_showMenu(std::move(dependencies.showMenu))
    , m_stage(*m_ticker) {
    if (!m_ping)
        m_ping = [](std::function<void(Ping::RoundTrip)> done) { measurePing(std::move(done)); };
    if (!m_showMenu)
        m_showMenu = popUpMenu;
    m_beatTimer = std::make_unique<BeatTimer>(*this);
    m_runner = std::make_unique<SceneRunner>(*this, *m_beatTimer);

    m_loop = {{QStringLiteral("stand"), 1.0}};
    m_graceSince = now();
    m_lastBee = now();
    if (const QDateTime local = now().toDateTime().toLocalTime(); local.isValid())
        m_lastClockHour = local.time().hour();
    // The 64-bit variant is clamped before it is cut to int: -1 becomes 0, and 4294967296 becomes
    // 1073741824 instead of wrapping to 0.
    if (m_species.frames)
        m_frames = m_species.frames(int(std::clamp<qint64>(m_options.variant, 0, 1 << 30)));

    if (dependencies.window) {
        PetPanel::Input input;
        input.moved = [this](QPointF p, double dx, QPointF g) { mouseMoved(p, dx, g); };
        input.exited = [this] { mouseExited(); };
        input.pressed = [this](QPointF p, int clicks, QPointF g) { pressed(p, clicks, g); };
        input.dragged = [this](QPointF g) { dragged(g); };
        input.released = [this](int clicks) { released(clicks); };
        input.rightPressed = [this](QPointF p, QPointF g) { rightPressed(p, g); };
        std::weak_ptr<PetScreens> screens = m_desktop.screens;
        m_panel = std::make_unique<PetPanel>(m_stage, *m_desktop.shell, std::move(input), [screens] {
            const std::shared_ptr<PetScreens> s = screens.lock();
            const QList<PetScreenInfo> list = s ? s->screens() : QList<PetScreenInfo>{};
            return list.isEmpty() ? 0.0 : list.first().frame.height();
        });
        m_stage.onChange = [this] {
            if (m_panel)
                m_panel->refresh();
        };
    }
    buildLayers();
    observeSystem();

    // The Dock screen: the first with a panel along its bottom, else the first.
    const QList<PetScreenInfo> screens = m_desktop.screens->screens();
    for (const PetScreenInfo &s : screens) {
        if (s.visible.y() - s.frame.y() > 10) {
            m_displayID = s.id;
            break;
        }
    }
    if (!m_displayID && !screens.isEmpty())
        m_displayID = screens.first().id;

    m_lane = homeLane();
    // When maxX lies below minX there is no range to draw from, and the pet stands at minX.
    m_x = m_lane.maxX >= m_lane.minX ? PetRandom::real(m_lane.minX, m_lane.maxX) : m_lane.minX;
    m_alt = m_species.movement == Movement::fly ? 90 : 0;
    layoutStrip();
    if (m_panel)
        m_panel->show();
    watch(m_lane.window.has_value());
    startIdle();
    scheduleConnectionReport();
    // Comes last so that a full-screen window already there pauses a pet that is fully set up.
    coverChanged();
}

// The desktop is completed once and captured by value, so the pets this builder makes share it.
// Its caller must expect nullptr, both under Wayland and for a kind without a species.
PetManager::PetBuilder PetController::builder(PetDesktop desktop) {
    const PetDesktop shared = desktop.completed();
    return [shared](PetKind kind, const PetOptions &options, PetAgenda &agenda,
                    PetHost host) -> std::unique_ptr<ShownPet> {
        // A native Wayland client can neither place its windows nor read the others'.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return nullptr;
        std::optional<Species> species = Species::make(kind);
        if (!species)
            return nullptr;
        Dependencies dependencies;
        dependencies.desktop = shared;
        return std::make_unique<PetController>(std::move(*species), options, agenda, std::move(host),
                                               std::move(dependencies));
    };
}

// Closes first, so no timer or signal reaches a half-destroyed pet, then drops the runner while
// the beat timer and the controller it refers to are still whole.
PetController::~PetController() {
    close();
    m_runner.reset();
}

// Root holds the rig, and the rig holds the sprite: moving the rig carries the sprite along. The
// sleep marks hang on the root, so they do not follow the rig.
void PetController::buildLayers() {
    const quint64 root = m_stage.root();
    m_rig = m_stage.create(root);
    m_sprite = m_stage.create(m_rig);
    m_stage.setBounds(m_rig, m_species.size);
    // A hanging pet is anchored at its top edge, others at their centre; rigPoint() returns the
    // matching point, so both must change together.
    m_stage.setAnchor(m_rig, m_species.movement == Movement::hang ? QPointF(0.5, 1.0) : QPointF(0.5, 0.5));
    m_stage.setBounds(m_sprite, m_species.size);
    m_stage.setAnchor(m_sprite, {0.5, 0.5});
    m_stage.setPosition(m_sprite, {m_species.size.width() / 2, m_species.size.height() / 2});
    m_stage.setSmooth(m_sprite, !m_species.pixelated);
    m_stage.setImage(m_sprite, m_frames.value(QStringLiteral("stand")));
    if (m_species.glow)
        m_stage.setGlow(m_sprite, *m_species.glow);
    for (quint64 &zee : m_zees) {
        zee = m_stage.create(root);
        m_stage.setImage(zee, ZezozArt::zee());
        m_stage.setBounds(zee, {18, 18});
        m_stage.setOpacity(zee, 0);
    }
}

// Each pause source has its own reason string, so ending one does not lift another. The
// connections are collected for close() to cut.
void PetController::observeSystem() {
    PetSession *session = m_desktop.session.get();
    m_connections << connect(session, &PetSession::displaySleepChanged, this, [this](bool asleep) {
        if (!asleep)
            m_graceSince = now();
        setPaused(asleep, QStringLiteral("displaySleep"));
    });
    m_connections << connect(session, &PetSession::sessionActiveChanged, this, [this](bool active) {
        if (active)
            m_graceSince = now();
        setPaused(!active, QStringLiteral("session"));
    });
    m_connections << connect(session, &PetSession::fullScreenChanged, this, [this] { coverChanged(); });
    m_connections << connect(session, &PetSession::lockedChanged, this, [this](bool locked) {
        if (!locked)
            m_graceSince = now();
        setPaused(locked, QStringLiteral("locked"));
    });
    PetApps *apps = m_desktop.apps.get();
    m_connections << connect(apps, &PetApps::activated, this,
                             [this](const PetApp &app) { appActivated(app); });
    m_connections << connect(apps, &PetApps::launching, this,
                             [this](const PetApp &app) { appLaunching(app); });
    m_connections << connect(apps, &PetApps::finishedLaunching, this, [this](qint64 pid) {
        if (m_launch && m_launch->pid == pid) {
            const PetDate at = now();
            settleLaunch([at](LaunchWatch &w) { return w.finished(at); });
        }
    });
    m_connections << connect(apps, &PetApps::terminated, this, [this](qint64 pid) {
        if (m_launch && m_launch->pid == pid) {
            const PetDate at = now();
            settleLaunch([at](LaunchWatch &w) { return w.terminated(at); });
        }
    });
    m_connections << connect(m_desktop.screens.get(), &PetScreens::changed, this,
                             [this] { screensChanged(); });
}

// --- Timers -------------------------------------------------------------------------------------

void PetController::arm(Alarm alarm, double seconds, std::function<void()> fire, double tolerance,
                        bool repeating) {
    // One timer per alarm: arming replaces the one before. This comes ahead of the closed check,
    // so a closed pet drops the old timer too.
    disarm(alarm);
    if (m_closed)
        return;
    const int key = int(alarm);
    quint64 id = 0;
    id = m_ticker->after(
        seconds,
        [this, key, repeating, fire = std::move(fire)] {
            // Removed before fire() runs, because fire() may arm the same alarm again and that new
            // entry must survive. A repeating timer keeps its entry until disarm().
            if (!repeating)
                m_alarms.remove(key);
            fire();
        },
        tolerance, repeating);
    // Relies on the ticker not firing inside after(): the removal would then come before this
    // insert and leave a dead id behind.
    m_alarms.insert(key, id);
}

void PetController::disarm(Alarm alarm) {
    if (const quint64 id = m_alarms.take(int(alarm)))
        m_ticker->cancel(id);
}

void PetController::later(double seconds, std::function<void()> fire) {
    if (m_closed)
        return;
    // The callback has to remove its own id, which is known only once after() has returned; both
    // sides share this box. Unlike alarms, such effects may overlap freely, and m_effects keeps
    // them for close().
    auto id = std::make_shared<quint64>(0);
    *id = m_ticker->after(seconds, [this, id, fire = std::move(fire)] {
        m_effects.remove(*id);
        fire();
    });
    m_effects.insert(*id);
}

bool PetController::armed(Alarm alarm) const {
    return m_alarms.contains(int(alarm));
}

void PetController::schedule(double seconds, std::function<void()> fire) {
    // Any beat on this timer is replaced, so its id is forgotten. The tolerance is a quarter of
    // the delay, 2 seconds for a delay of 8.
    m_beatAlarm = 0;
    arm(Alarm::decision, seconds, std::move(fire), 0.25 * seconds);
}

double PetController::idleSeconds() const {
    return m_desktop.idle->idleSeconds();
}

bool PetController::reduceMotion() const {
    return m_desktop.session->reduceMotion();
}

bool PetController::lowPower() const {
    return m_desktop.session->lowPower();
}

// --- Screens and lanes --------------------------------------------------------------------------

std::optional<PetScreenInfo> PetController::currentScreen() const {
    for (const PetScreenInfo &s : m_desktop.screens->screens())
        if (m_displayID && s.id == *m_displayID)
            return s;
    return std::nullopt;
}

namespace {
std::optional<PetScreenInfo> dockScreenOf(const QList<PetScreenInfo> &screens) {
    for (const PetScreenInfo &s : screens)
        if (s.visible.y() - s.frame.y() > 10)
            return s;
    if (!screens.isEmpty())
        return screens.first();
    return std::nullopt;
}

QList<WindowSurfaces::Window> surfaces(const PetWindows &windows) {
    QList<WindowSurfaces::Window> out;
    for (const PetWindow &w : windows.visible())
        out.append(w);
    return out;
}
} // namespace

// Falls back from the pet's own screen to the dock screen; with no screen at all the present lane
// is kept.
Lane PetController::floorLane() const {
    std::optional<PetScreenInfo> screen = currentScreen();
    if (!screen)
        screen = dockScreenOf(m_desktop.screens->screens());
    if (!screen)
        return m_lane;
    return PetLanes::floorLane(petScreen(*screen), m_species.size.width());
}

Lane PetController::hangLane() const {
    std::optional<PetScreenInfo> screen = currentScreen();
    if (!screen)
        screen = dockScreenOf(m_desktop.screens->screens());
    if (!screen)
        return m_lane;
    return PetLanes::hangLane(petScreen(*screen), surfaces(*m_desktop.windows), m_species.size);
}

Lane PetController::homeLane() const {
    switch (m_species.movement) {
    case Movement::walk:
        return floorLane();
    case Movement::hang:
        return hangLane();
    case Movement::fly: {
        const Lane floor = floorLane();
        Lane air;
        air.kind = Lane::Kind::air;
        air.y = floor.y;
        // x is the pet's left edge, so its width is taken off on the right: a visible width of
        // 1440 from 0 and a pet 78 wide give 16 to 1346.
        if (const std::optional<PetScreenInfo> screen = currentScreen()) {
            air.minX = screen->visible.x() + 16;
            air.maxX = screen->visible.x() + screen->visible.width() - m_species.size.width() - 16;
        } else {
            air.minX = floor.minX;
            air.maxX = floor.maxX;
        }
        return air;
    }
    }
    return m_lane;
}

QRectF PetController::stripFrame(const Lane &lane, const QList<double> &including) const {
    return PetLanes::stripFrame(lane, including, m_species.size, m_species.movement == Movement::hang);
}

QPointF PetController::rigPoint(double x, const Lane &lane, double alt, const QRectF &frame) const {
    // Turns the left edge in screen coordinates into the centre within the strip: x 500 in a strip
    // from 480 with a pet 78 wide gives 59.
    const double px = x - frame.x() + m_species.size.width() / 2;
    if (m_species.movement == Movement::hang)
        return {px, lane.y - frame.y()};
    // The lane is where the feet are, so half the height leads up to the centre; alt lifts the pet
    // and m_poseDrop lowers it.
    return {px, lane.y + alt - frame.y() + m_species.size.height() / 2 - m_poseDrop};
}

namespace {
// The rectangle grown to whole points.
QRectF wholePoints(const QRectF &r) {
    return QRectF(QPointF(std::floor(r.left()), std::floor(r.top())),
                  QPointF(std::ceil(r.right()), std::ceil(r.bottom())));
}

} // namespace

// Returns the shift, not the box: with a room from 4 to 996, a box from 950 to 1050 gets -54. A
// box wider than the room is aligned on the right at most; in height the top() edge is tested last
// and wins, which is the lower edge on screen as y grows upwards.
QPointF PetController::intoRoom(const QRectF &box, const QRectF &room) {
    QPointF by;
    if (box.right() > room.right())
        by.rx() = room.right() - box.right();
    if (box.left() + by.x() < room.left() && box.width() <= room.width())
        by.rx() = room.left() - box.left();
    if (box.bottom() > room.bottom())
        by.ry() = room.bottom() - box.bottom();
    if (box.top() + by.y() < room.top())
        by.ry() = room.top() - box.top();
    return by;
}

// QRectF::contains() counts the edges as inside, so a point on the border of two screens goes to
// the first in the list.
std::optional<QRectF> PetController::screenFrameAt(QPointF point) const {
    const QList<PetScreenInfo> screens = m_desktop.screens->screens();
    for (const PetScreenInfo &s : screens)
        if (s.frame.contains(point))
            return s.frame;
    if (const std::optional<PetScreenInfo> s = currentScreen())
        return s->frame;
    if (!screens.isEmpty())
        return screens.first().frame;
    return std::nullopt;
}

std::optional<QRectF> PetController::bubbleRoom(QPointF point) const {
    const QList<PetScreenInfo> screens = m_desktop.screens->screens();
    std::optional<PetScreenInfo> screen;
    for (const PetScreenInfo &s : screens) {
        if (s.frame.contains(point)) {
            screen = s;
            break;
        }
    }
    if (!screen)
        screen = currentScreen();
    if (!screen && !screens.isEmpty())
        screen = screens.first();
    if (!screen)
        return std::nullopt;
    // The free width (no side panel covers a bubble), the whole height (a bubble over a pet held
    // low may stand over the bottom panel).
    return QRectF(screen->visible.x(), screen->frame.y(), screen->visible.width(), screen->frame.height())
        .adjusted(4, 2, -4, -2);
}

// The box is in strip coordinates, around the layer's centre. A bubble of 100 × 20 gets 108 ×
// 23.2: 3 % and 1 point more on each side.
QRectF PetController::bubbleBox(quint64 bubble) const {
    const QSizeF size = m_stage.bounds(bubble);
    const QPointF p = m_stage.position(bubble);
    // It pops in 6 % larger than its box.
    const double dx = size.width() * 0.03 + 1;
    const double dy = size.height() * 0.03 + 1;
    return QRectF(p.x() - size.width() / 2 - dx, p.y() - size.height() / 2 - dy, size.width() + 2 * dx,
                  size.height() + 2 * dy);
}

bool PetController::setPanelFrame(const QRectF &strip) {
    // What is said stays where it was said on the screen, unless the screen's edge would cut it,
    // and the strip is laid out around it.
    QRectF frame = strip;
    QList<std::pair<quint64, QPointF>> said; // each bubble and its centre on the screen
    for (quint64 bubble : bubbles()) {
        // Uses the old m_panelFrame to find the place on the screen, so that field may only be
        // replaced after this loop.
        QRectF box = bubbleBox(bubble).translated(m_panelFrame.topLeft());
        if (const std::optional<QRectF> room = bubbleRoom(box.center()))
            box.translate(intoRoom(box, *room));
        said.append({bubble, box.center()});
        frame = frame.united(wholePoints(box));
    }
    const bool changed = frame != m_panelFrame;
    // Persistent props sit at places relative to the old strip and would jump with it, so they go.
    if (changed)
        clearPersistentProps();
    // Subtracting the new origin undoes the move of the strip: a centre at (600, 200) in a frame
    // from (480, 40) lies at (120, 160). This runs even for an unchanged frame, since intoRoom()
    // may have shifted a bubble.
    for (const auto &[bubble, centre] : std::as_const(said))
        if (m_stage.position(bubble) != centre - frame.topLeft())
            m_stage.setPosition(bubble, centre - frame.topLeft());
    m_heldRoom.reset(); // laid out on a lane: the next hold starts afresh
    if (!changed)
        return false;
    m_panelFrame = frame;
    m_stage.setRootSize(frame.size());
    if (m_panel)
        m_panel->place(frame);
    return true;
}

void PetController::layoutStrip() {
    // The frame comes first: bubbles may have widened it beyond the lane's strip, and rigPoint()
    // measures from m_panelFrame as it ends up.
    setPanelFrame(stripFrame(m_lane, {m_x}));
    m_stage.setPosition(m_rig, rigPoint(m_x, m_lane, m_alt, m_panelFrame));
}

void PetController::clearPersistentProps() {
    for (quint64 child : m_stage.children(m_stage.root()))
        if (m_stage.name(child) == QLatin1String("persistent"))
            m_stage.remove(child);
}

void PetController::screensChanged() {
    if (m_closed || m_state == State::drag || m_state == State::fall)
        return;
    endScene();
    haltMotion();
    // The pet keeps its screen as long as that still exists and moves only when it is gone.
    if (!currentScreen()) {
        if (const std::optional<PetScreenInfo> dock = dockScreenOf(m_desktop.screens->screens()))
            m_displayID = dock->id;
    }
    m_lane = homeLane();
    m_x = m_lane.clamp(m_x);
    layoutStrip();
    watch(m_lane.window.has_value());
    // A walk or scene was cut short above and has nothing to carry it on; other states are left as
    // they are.
    if (m_state == State::walk || m_state == State::scene)
        startIdle();
}

// --- Pausing ------------------------------------------------------------------------------------

void PetController::coverChanged() {
    // A film or a game in full screen over the pet's screen hides the pet: nobody sees it.
    const std::optional<QRectF> cover = m_desktop.session->fullScreenWindow();
    const std::optional<PetScreenInfo> screen = currentScreen();
    // The centre of the pet's screen decides, so a full-screen window on another screen does not
    // count. No such window or no current screen lifts the reason.
    setPaused(cover && screen && cover->contains(screen->frame.center()), QStringLiteral("occluded"));
}

// Pauses on the first reason and resumes when the last is gone: with locked and displaySleep both
// set, lifting locked changes nothing yet.
void PetController::setPaused(bool paused, const QString &reason) {
    if (paused) {
        const bool wasRunning = m_pauseReasons.isEmpty();
        m_pauseReasons.insert(reason);
        if (!wasRunning)
            return;
        disarm(Alarm::decision);
        endScene();
        haltMotion();
        disarm(Alarm::watch);
        // A drag or a fall cannot end by itself once the press is cleared and the fall timer is
        // gone, so the pet is set on its home lane right away, keeping the x from shownX().
        if (m_state == State::drag || m_state == State::fall) {
            disarm(Alarm::fall);
            m_isPressed = false;
            m_x = shownX();
            m_lane = homeLane();
            layoutStrip();
        }
        m_stage.removeAllAnimations(m_rig);
        m_stage.removeAllAnimations(m_sprite);
        for (quint64 zee : m_zees)
            m_stage.removeAllAnimations(zee);
        const QString still = m_state == State::sleep && !m_species.sleep.isEmpty()
                                  ? m_species.sleep.first().frame
                                  : QStringLiteral("stand");
        m_stage.setImage(m_sprite, m_frames.value(still));
        return;
    }
    // remove() is false for a reason that was not set, so repeated calls with false, as from
    // coverChanged(), do not restart the idle state.
    if (!m_pauseReasons.remove(reason) || !m_pauseReasons.isEmpty())
        return;
    m_forcedNap = false;
    watch(m_lane.window.has_value());
    startIdle();
}

// --- Options and pending updates ------------------------------------------------------------------

void PetController::setOptions(const PetOptions &options) {
    const PetOptions old = m_options;
    m_options = options;
    optionsChanged(old);
}

void PetController::optionsChanged(const PetOptions &old) {
    if (m_options.variant != old.variant && m_species.frames) {
        m_frames = m_species.frames(int(std::clamp<qint64>(m_options.variant, 0, 1 << 30)));
        play(m_loop);
    }
    // A pet on a window loses its place when perching is off. Hanging pets are exempt, whatever
    // the option says.
    if (!m_options.perching && m_lane.window && m_species.movement != Movement::hang)
        run(fallScene());
}

void PetController::setPending(const QList<PendingUpdate> &pending) {
    const QList<PendingUpdate> old = m_pending;
    m_pending = pending;
    pendingChanged(old);
}

void PetController::pendingChanged(const QList<PendingUpdate> &old) {
    // Thanks are due only when the list goes from filled to empty: 2 to 0 speaks, 2 to 1 and 0 to
    // 0 do not. A drowsy, sleeping or paused pet stays silent.
    if (m_pending.isEmpty() && !old.isEmpty() && m_state != State::drowsy && m_state != State::sleep &&
        m_pauseReasons.isEmpty())
        say(m_species.lines.thanks, BubbleStyle::small, 1.6);
}

// --- Closing ------------------------------------------------------------------------------------

void PetController::close() {
    // The destructor calls close() again, so a second call must do nothing.
    if (m_closed)
        return;
    // Set before the rest, so arm() and later() refuse any timer asked for from here on.
    m_closed = true;
    for (quint64 id : std::as_const(m_alarms))
        m_ticker->cancel(id);
    m_alarms.clear();
    for (quint64 id : std::as_const(m_effects))
        m_ticker->cancel(id);
    m_effects.clear();
    endLaunchWatch();
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_stage.onChange = nullptr;
    if (m_panel) {
        m_panel->hide();
        m_panel->destroy();
    }
}

QList<PetController::MenuItem> PetController::menuItems() {
    // A menu can stay open longer than the pet lives; the guarded pointer turns null then and its
    // entries do nothing. The entry with the empty title becomes the separator in popUpMenu().
    QPointer<PetController> self(this);
    return {
        {QStringLiteral("بخواب"),
         [self] {
             if (self)
                 self->napNow();
         }},
        {QStringLiteral("یک ساعت پنهان شو"),
         [self] {
             if (self)
                 self->hideForAnHour();
         }},
        {QString(), {}},
        {QStringLiteral("خاموش کردن ") + m_species.name(),
         [self] {
             // The manager closes and drops this pet on the way: call a copy.
             if (const std::function<void()> off = self ? self->m_host.turnOff : nullptr)
                 off();
         }},
    };
}
