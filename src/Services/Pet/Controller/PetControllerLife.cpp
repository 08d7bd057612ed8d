// The pet's own life: the decision loop and the scene runner, timed remarks and visits, perching,
// falling and landing.

#include "Services/Pet/Controller/PetController.h"

#include "Services/Pet/Stage/PetPanel.h"

#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/SceneRules.h"

#include <algorithm>
#include <cmath>

namespace {

// Hours and minutes for the remarks are read in the user's local time, so a PetDate goes through
// here before its hour is compared or spoken.
QDateTime localTime(PetDate date) {
    return date.toDateTime().toLocalTime();
}

} // namespace

// --- Decisions ----------------------------------------------------------------------------------

void PetController::decide() {
    const double t = idleSeconds();
    // A forced nap ignores the user's activity: the pet only looks again every 30 seconds, and
    // stays asleep until wake() clears m_forcedNap.
    if (m_state == State::sleep && m_forcedNap) {
        schedule(30, [this] { decide(); });
        return;
    }
    // Asleep or drowsy, the pet polls every 4 seconds. Input within the last 3 seconds wakes it,
    // and a drowsy pet falls asleep once idle time reaches 300 seconds. An idle time of 150
    // seconds only schedules the next poll.
    if (m_state == State::sleep || m_state == State::drowsy) {
        if (t < 3)
            wake();
        else if (m_state == State::drowsy && t >= 300)
            fallAsleep();
        else
            schedule(4, [this] { decide(); });
        return;
    }
    // A walk that has just ended is followed by an idle pause, so two walks never run back to
    // back.
    if (m_state == State::walk) {
        startIdle();
        return;
    }
    if (t >= 300) {
        fallAsleep();
        return;
    }
    if (t >= 120) {
        m_state = State::drowsy;
        play(m_species.drowsy);
        schedule(4, [this] { decide(); });
        return;
    }
    // Agenda items are asked for only while the user was active within the last minute, so that an
    // announcement is not made to an empty chair.
    if (t < 60) {
        if (const std::optional<AgendaItem> item = m_agenda.next(m_graceSince)) {
            announce(*item);
            return;
        }
    }
    if (clockDue()) {
        sayClockLine();
        return;
    }
    if (smallTalkDue()) {
        smallTalk();
        return;
    }
    // Each visit draws its chance only once its other conditions hold.
    const PetDate at = now();
    // The time is stamped even when the species has no chase of its own. Such a pet idles instead,
    // and the interval still starts anew.
    if (SceneRules::chaseDue(m_options.chase, t, at - m_lastChase, PetRandom::unit)) {
        m_lastChase = at;
        if (m_species.chase)
            run(m_species.chase());
        else
            startIdle();
        return;
    }
    if (SceneRules::beeDue(m_options.chase, t, at - m_lastBee, PetRandom::unit)) {
        m_lastBee = at;
        run(m_species.beeScene());
        return;
    }
    // The last trash visit is kept in the defaults, not in a member, so the interval also counts
    // across restarts. A missing value, one of another type or an invalid date leaves sinceTrash
    // empty.
    const QVariant stored = m_defaults->value(QString::fromLatin1(PetDefaults::lastTrash));
    std::optional<double> sinceTrash;
    if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
        sinceTrash = at - PetDate::fromDateTime(stored.toDateTime());
    // A hanging pet passes the place test without a trash position; the others need trashX() to
    // find one.
    if (SceneRules::trashDue(m_options.trash, bool(m_species.trash),
                             trashX().has_value() || m_species.movement == Movement::hang, t, sinceTrash,
                             PetRandom::unit)) {
        m_defaults->setValue(QString::fromLatin1(PetDefaults::lastTrash), at.toDateTime());
        run(m_species.trash());
        return;
    }
    // On a window, a pet that does not hang jumps off in one decision out of four. Off a window it
    // may look for one to climb. When perchScene() finds none, the decision goes on to the choices
    // below.
    if (m_lane.window && m_species.movement != Movement::hang) {
        if (PetRandom::unit() < 0.25) {
            run(fallScene());
            return;
        }
    } else if (m_options.perching && !m_lane.window) {
        if (PetRandom::unit() < m_species.perchChance) {
            if (std::optional<Scene> scene = perchScene()) {
                run(*scene);
                return;
            }
        }
    }
    const double chances[] = {0.25, 0.5, 0.7};
    // Roaming levels 0, 1 and 2 give chances of 0.25, 0.5 and 0.7, cut to 0.3 of that in low
    // power: level 1 drops from 0.5 to 0.15. The clamp keeps a stored level outside the range from
    // reading past the table.
    const double chance = chances[std::clamp(m_options.roaming, 0, 2)] * (lowPower() ? 0.3 : 1.0);
    // A flyer whose lane is not the air, such as a window's top edge, does not roam from here.
    const bool grounded = m_species.movement == Movement::fly && m_lane.kind != Lane::Kind::air;
    if (!reduceMotion() && !grounded && PetRandom::unit() < chance) {
        roam();
        return;
    }
    if (!reduceMotion() && PetRandom::unit() < 0.15 && !m_species.quirks.isEmpty()) {
        const auto &quirk = m_species.quirks.at(PetRandom::index(int(m_species.quirks.size())));
        run(quirk());
        return;
    }
    startIdle();
}

// The order matters: descend() sets the altitude to 0 before showZees() asks for the head's place,
// and play() sets the loop whose frame times showZees() reads.
void PetController::fallAsleep() {
    m_state = State::sleep;
    m_stage.removeAnimation(m_sprite, QStringLiteral("bob"));
    if (m_species.movement == Movement::fly && m_alt > 0)
        descend();
    play(m_species.sleep);
    showZees(true);
    schedule(4, [this] { decide(); });
}

// Enters the idle state and always schedules the next decision, which makes it the common way back
// into the loop for walks, scenes and rehoming.
void PetController::startIdle() {
    m_state = State::idle;
    if (m_species.idle)
        play(m_species.idle());
    if (m_species.movement == Movement::fly) {
        // Only a flyer in the air bobs; one that sits on its lane has the bob removed.
        bob(m_alt > 0);
    } else {
        bob(false);
        if (m_species.movement == Movement::hang)
            wobble(3, 6);
    }
    static const double lows[] = {6, 4, 3};
    static const double highs[] = {12, 9, 6};
    const int level = std::clamp(m_options.roaming, 0, 2);
    // The pause is drawn from 6 to 12 seconds at level 0, 4 to 9 at level 1 and 3 to 6 at level 2,
    // then doubled in low power.
    double pause = PetRandom::real(lows[level], highs[level]);
    if (lowPower())
        pause *= 2;
    schedule(pause, [this] { decide(); });
}

void PetController::roam() {
    if (!m_lane.window) {
        const Lane home = homeLane();
        // A hanging pet does not walk to a window. It fades out where it is, and finishRehome()
        // places it under the window and fades it in. The alarm waits 0.45 seconds so that the
        // fade of 0.4 is over before the jump. No decision is scheduled here; finishRehome()
        // restarts the loop.
        if (m_species.movement == Movement::hang && home.window) {
            haltMotion();
            fade(0, 0.4);
            arm(
                Alarm::rehome, 0.45, [this] { finishRehome(); }, 0.05);
            return;
        }
        // The home lane is taken afresh before each walk, since the screen's layout may have
        // changed since the last one.
        m_lane = home;
    }
    if (m_lane.maxX - m_lane.minX <= 60) {
        startIdle();
        return;
    }
    double target = PetRandom::real(m_lane.minX, m_lane.maxX);
    // A target closer than 60 points is replaced by the farther end of the lane. On a lane from 0
    // to 1000 with the pet at 400, a draw of 430 becomes 1000, since 400 lies left of the middle.
    if (std::fabs(target - m_x) < 60)
        target = m_x < (m_lane.minX + m_lane.maxX) / 2 ? m_lane.maxX : m_lane.minX;
    m_state = State::walk;
    const double time = walk(target);
    schedule(time, [this] { decide(); });
}

// Ends both kinds of sleep. The notice state matters for the next decision: left in sleep or
// drowsy, decide() would take the sleeping branch again.
void PetController::wake() {
    m_forcedNap = false;
    showZees(false);
    m_state = State::notice;
    play(m_species.wake);
    schedule(2.5, [this] { decide(); });
}

void PetController::bob(bool on) {
    const QString key = QStringLiteral("bob");
    if (on && !reduceMotion()) {
        // A bob that already runs is left alone, as adding it again would start it over with a
        // visible jump.
        if (m_stage.hasAnimation(m_sprite, key))
            return;
        PetAnimation a = PetAnimation::basic(QStringLiteral("position.y"), 0, 4, 1.1, PetTiming::easeInOut);
        // Additive, so the 0 to 4 points are laid over the sprite's own position, which stays as
        // it is.
        a.additive = true;
        a.autoreverses = true;
        a.repeatCount = PetStage::endless;
        m_stage.add(m_sprite, key, a);
        return;
    }
    m_stage.removeAnimation(m_sprite, key);
}

void PetController::showZees(bool on) {
    const QPointF base = toPanel(head());
    // The marks step in time with the sleeping pet's breath, so that the window draws only when
    // the breath turns: a step of the loop's shortest frame (at least a second), from the loop's
    // start.
    double step = 1.5;
    double begin = -1;
    if (m_loop.size() >= 2) {
        // PetStage::endless serves here only as a value larger than the frame times, to start the
        // search for the minimum.
        double shortest = PetStage::endless;
        for (const FrameStep &frame : std::as_const(m_loop))
            shortest = std::min(shortest, frame.seconds);
        step = std::max(1.0, shortest);
        const QList<PetAnimation> breath = m_stage.animations(m_sprite, QStringLiteral("frames"));
        if (!breath.isEmpty())
            begin = breath.first().begin;
    }
    for (int i = 0; i < 2; ++i) {
        const quint64 zee = m_zees[i];
        // Old marks are cleared in both cases, so a call with true starts them anew and a call
        // with false leaves none.
        m_stage.removeAllAnimations(zee);
        if (!on)
            continue;
        const double d = m_facingRight ? 10 : -10;
        m_stage.setPosition(zee, {base.x() + d, base.y()});
        // Each mark rises in three steps, then is gone for a step; the two are two steps apart.
        PetAnimation rise;
        rise.property = QStringLiteral("position");
        // The last two places are the same because the mark is invisible in the fourth step. With
        // a step of 1.5 seconds a round takes 6 seconds.
        rise.values = {PetAnimation::vec(0, 0), PetAnimation::vec(d / 3, 12),
                       PetAnimation::vec(2 * d / 3, 24), PetAnimation::vec(2 * d / 3, 24)};
        rise.additive = true;
        PetAnimation show = PetAnimation::scalars(QStringLiteral("opacity"), {1, 1, 1, 0}, {}, 4 * step);
        QList<PetAnimation> group{rise, show};
        for (PetAnimation &a : group) {
            a.discrete = true;
            a.keyTimes = {0, 0.25, 0.5, 0.75};
            a.begin = begin;
            a.duration = 4 * step;
            a.repeatCount = PetStage::endless;
            // The second mark is shifted by half a round, 3 seconds at a step of 1.5.
            a.timeOffset = i * 2 * step;
        }
        m_stage.add(zee, QStringLiteral("float"), group);
    }
}

// Brings a flyer down to its lane. haltMotion() comes first, as it turns the place drawn now into
// the model's position, from which the glide starts. The model is then set to the end at once and
// only the drawing takes 0.8 seconds.
void PetController::descend() {
    haltMotion();
    const QPointF from = m_stage.position(m_rig);
    m_alt = 0;
    const QPointF to = rigPoint(m_x, m_lane, 0, m_panelFrame);
    m_stage.setPosition(m_rig, to);
    m_stage.add(m_rig, QStringLiteral("move"),
                PetAnimation::basicPoint(QStringLiteral("position"), from, to, 0.8, PetTiming::easeInOut));
}

// --- Scenes -------------------------------------------------------------------------------------

void PetController::run(Scene scene, AnnouncementRef announcement) {
    // Once closed, the controller drops the scene and its announcement without running either.
    if (m_closed)
        return;
    // The running scene ends (its leftovers cleared) before the new one takes the state.
    m_runner->end();
    m_state = State::scene;
    m_runner->run(std::move(scene), std::move(announcement));
}

void PetController::endScene() {
    m_runner->end();
}

// Starts or stops the repeating check on the window the pet is on. The old alarm is disarmed first
// in either case.
void PetController::watch(bool on) {
    disarm(Alarm::watch);
    if (on)
        arm(
            Alarm::watch, 2.0, [this] { checkPerch(); }, 0.5, true);
}

// Completes a transfer(): until this call m_lane is still the lane the pet left. The exchange
// empties m_pendingLane, so a second call does nothing.
void PetController::commitPendingLane() {
    if (!m_pendingLane)
        return;
    m_lane = *std::exchange(m_pendingLane, std::nullopt);
    layoutStrip();
    watch(m_lane.window.has_value());
}

// Puts the pet on the given lane or, without one, on the lane of an unfinished transfer; with
// neither it does nothing. The pending lane is cleared either way, so that a later commit cannot
// move the pet off the lane chosen here.
void PetController::settle(std::optional<Lane> on) {
    const std::optional<Lane> target = on ? on : m_pendingLane;
    if (!target)
        return;
    m_pendingLane.reset();
    m_lane = *target;
    layoutStrip();
    watch(m_lane.window.has_value());
}

// Flies the pet in an arc from its lane to another. m_x and m_alt take their final values at once,
// while m_lane stays the old lane and the new one waits in m_pendingLane. The caller must commit
// it after the returned duration; a scene cut short has it committed by clearSceneLeftovers().
double PetController::transfer(const Lane &to, double x, double alt, double arc, double duration) {
    haltMotion();
    const double x0 = m_x;
    const Lane from = m_lane;
    const double w = m_species.size.width();
    const double h = m_species.size.height();
    const QRectF box(std::min(x, x0), std::max(from.y, to.y), std::fabs(x - x0) + w, arc + h + 20);
    // The panel must hold both strips and the arc between them, or the pet would be cut off on the
    // way. It is resized before the points are computed, since these are relative to the panel's
    // corner.
    const QRectF frame = stripFrame(from, {x0}).united(stripFrame(to, {x})).united(box);
    setPanelFrame(frame);
    const QPointF start = rigPoint(x0, from, m_alt, m_panelFrame);
    const QPointF end = rigPoint(x, to, alt, m_panelFrame);
    const QPointF control((start.x() + end.x()) / 2, std::max(start.y(), end.y()) + arc);
    m_stage.setPosition(m_rig, end);
    m_stage.add(m_rig, QStringLiteral("move"),
                PetAnimation::along({PetCurve{start, control, end}}, duration));
    face(x >= x0);
    m_x = x;
    m_alt = alt;
    m_pendingLane = to;
    return duration;
}

// --- Perching, falling and landing --------------------------------------------------------------

std::optional<Scene> PetController::perchScene() {
    if (m_species.movement == Movement::hang)
        return std::nullopt;
    const std::optional<PetScreenInfo> screen = currentScreen();
    if (!screen)
        return std::nullopt;
    // The climb is measured from the floor when the pet's lane is the air, otherwise from the lane
    // it stands on.
    const double base = m_lane.kind == Lane::Kind::air ? floorLane().y : m_lane.y;
    QList<WindowSurfaces::Window> windows;
    for (const PetWindow &w : m_desktop.windows->visible())
        windows.append(w);
    const double rise = m_species.movement == Movement::fly ? 900 : 400;
    const double w = m_species.size.width();
    const std::optional<WindowSurfaces::Window> target =
        WindowSurfaces::perchable(windows, screen->frame, base, rise, w + 60, m_species.size.height());
    if (!target)
        return std::nullopt;
    Lane lane;
    lane.kind = Lane::Kind::window;
    lane.window = target->id;
    lane.y = target->frame.y() + target->frame.height();
    // A lane's limits apply to the pet's left edge, so the right limit also gives up the pet's
    // width. For a window at 100, 500 wide, and a pet 64 wide, the lane runs from 108 to 528.
    lane.minX = target->frame.x() + 8;
    lane.maxX = target->frame.x() + target->frame.width() - w - 8;
    const double tx = lane.clamp(m_x);
    QPointer<PetController> self(this);
    return Scene{
        [](PetControl &pet) {
            auto &c = static_cast<PetController &>(pet);
            c.play(c.m_species.crouch);
            return 0.25;
        },
        [lane, tx](PetControl &pet) {
            auto &c = static_cast<PetController &>(pet);
            c.play(c.m_species.leap);
            c.transfer(lane, tx, 0, 50, 0.6);
            return 0.6;
        },
        [](PetControl &pet) {
            auto &c = static_cast<PetController &>(pet);
            c.commitPendingLane();
            c.play(c.m_species.crouch);
            return 0.25;
        },
    };
}

Scene PetController::fallScene() {
    return Scene{
        [](PetControl &pet) {
            auto &c = static_cast<PetController &>(pet);
            // The home lane is looked up when the step runs, not when the scene is built, so it is
            // the current one.
            const Lane home = c.homeLane();
            c.play(c.m_species.leap);
            c.transfer(home, home.clamp(c.m_x), c.m_species.movement == Movement::fly ? 90 : 0, 20, 0.55);
            return 0.55;
        },
        [](PetControl &pet) {
            auto &c = static_cast<PetController &>(pet);
            c.commitPendingLane();
            c.play(c.m_species.crouch);
            return 0.25;
        },
    };
}

void PetController::checkPerch() {
    if (!m_lane.window)
        return;
    // Held, falling or between two lanes, the pet is not on the window, and its place says nothing
    // about the perch.
    if (m_state == State::drag || m_state == State::fall || (m_state == State::scene && m_pendingLane))
        return;
    QList<WindowSurfaces::Window> windows;
    for (const PetWindow &w : m_desktop.windows->visible())
        windows.append(w);
    const quint64 id = *m_lane.window;
    if (m_species.movement == Movement::hang) {
        for (const auto &w : windows) {
            if (w.id == id) {
                // A hanging lane lies along the window's lower edge, 12 points in from its left. A
                // shift of a point or more either way counts as moved, and the pet looks for a new
                // place.
                if (std::fabs(w.frame.y() - m_lane.y) < 1 && std::fabs(w.frame.x() + 12 - m_lane.minX) < 1)
                    return;
                break;
            }
        }
    } else if (WindowSurfaces::stillPerchable(windows, id, m_lane.y, m_lane.minX - 8,
                                              m_species.size.height())) {
        return;
    }
    // The check stops before the pet leaves, so that it cannot trigger the same departure again;
    // the new lane sets it up anew.
    disarm(Alarm::watch);
    if (m_species.movement == Movement::hang) {
        haltMotion();
        fade(0, 0.4);
        arm(
            Alarm::rehome, 0.45, [this] { finishRehome(); }, 0.05);
    } else {
        run(fallScene());
    }
}

// Runs while the pet is faded out, so the jump to the new lane is not seen. A running scene keeps
// its state and goes on; otherwise startIdle() puts the pet back into the decision loop.
void PetController::finishRehome() {
    m_lane = hangLane();
    m_x = m_lane.clamp(m_x);
    layoutStrip();
    fade(1, 0.5);
    watch(m_lane.window.has_value());
    if (m_state != State::scene)
        startIdle();
}

// Picks where a dropped pet comes down: the first window in the list whose top edge is under the
// pet's centre, at or below its feet, more than 40 points above the floor and on the current
// screen. The floor is the answer in all other cases.
Lane PetController::landingLane(double left, double bottom) const {
    const Lane floor = floorLane();
    const std::optional<PetScreenInfo> screen = currentScreen();
    if (!m_options.perching || !screen)
        return floor;
    const double w = m_species.size.width();
    const double cx = left + w / 2;
    QList<WindowSurfaces::Window> windows;
    for (const PetWindow &pw : m_desktop.windows->visible())
        windows.append(pw);
    for (const auto &win : windows) {
        const QRectF &f = win.frame;
        const double top = f.y() + f.height();
        if (win.coverOnly || !(top < bottom + 1) || !(f.x() < cx && cx < f.x() + f.width()) ||
            !(top > floor.y + 40))
            continue;
        // The same test as in checkPerch(), so the pet does not land on an edge that the next
        // check would make it leave.
        if (!WindowSurfaces::stillPerchable(windows, win.id, top, f.x(), m_species.size.height()))
            continue;
        const QRectF &s = screen->frame;
        if (!(cx >= s.x() && cx < s.x() + s.width() && top >= s.y() && top < s.y() + s.height()))
            continue;
        Lane lane;
        lane.kind = Lane::Kind::window;
        lane.window = win.id;
        lane.y = top;
        lane.minX = f.x() + 8;
        lane.maxX = f.x() + f.width() - w - 8;
        return lane;
    }
    return floor;
}

// Starts about 30 steps a second. m_velocity and m_landing are expected to be set already; without
// a landing lane the first step ends the fall.
void PetController::startFall() {
    m_state = State::fall;
    arm(
        Alarm::fall, 1.0 / 30, [this] { fallStep(); }, 0.003, true);
}

void PetController::fallStep() {
    if (!m_landing) {
        land();
        return;
    }
    const Lane target = *m_landing;
    const double w = m_species.size.width();
    const double h = m_species.size.height();
    // Speeds are in points per second and each step covers a thirtieth. With a gravity of 1 and
    // from rest, the first step reaches about -87 points per second and moves the pet down by
    // about 3 points.
    m_velocity.setY(m_velocity.y() + m_species.gravity * -2600 / 30);
    m_velocity.setX(m_velocity.x() * 0.97);
    const QPointF at = heldPoint();
    double nx = at.x() + m_velocity.x() / 30;
    if (const std::optional<PetScreenInfo> screen = currentScreen()) {
        const QRectF &v = screen->visible;
        const double left = nx - w / 2;
        const double clamped = std::min(std::max(left, v.x()), v.x() + v.width() - w);
        if (clamped != left) {
            nx += clamped - left;
            // At the side of the screen the pet is put back inside and bounces with 0.4 of its
            // speed: 300 to the right becomes 120 to the left.
            m_velocity.setX(m_velocity.x() * -0.4);
        }
    }
    double ny = at.y() + m_velocity.y() / 30;
    const double bottom = ny - h / 2;
    // The last step would pass the lane, so the pet is lifted until its feet are exactly on it.
    // The value of bottom stays uncorrected, as the test below uses it to tell that the lane was
    // reached.
    if (bottom <= target.y)
        ny += target.y - bottom;
    holdAt({nx, ny});
    if (bottom > target.y)
        return;
    land();
}

void PetController::land() {
    disarm(Alarm::fall);
    const Lane target = m_landing.value_or(floorLane());
    m_landing.reset();
    // The drawn place must be read before layoutStrip(), which lays out the panel it is relative
    // to.
    m_x = shownX();
    m_alt = 0;
    m_lane = target;
    layoutStrip();
    watch(m_lane.window.has_value());
    const double c = m_lane.clamp(m_x);
    // A pet that lands past the lane's end, with its centre over the window but its edge outside,
    // walks back in before anything else.
    if (c != m_x) {
        m_state = State::walk;
        const double time = walk(c);
        schedule(time, [this] { decide(); });
        return;
    }
    m_state = State::notice;
    FrameLoop loop = m_species.crouch;
    // The stand frame of 4 seconds keeps the crouch from coming round again before the decision
    // 1.2 seconds later.
    loop.append({QStringLiteral("stand"), 4.0});
    play(loop);
    schedule(1.2, [this] { decide(); });
}

// --- Timed remarks and visits -------------------------------------------------------------------

bool PetController::clockDue() const {
    if (m_options.talk <= 0 || !m_options.bubbles || idleSeconds() >= 60 || !m_pauseReasons.isEmpty())
        return false;
    const QDateTime local = localTime(now());
    if (!local.isValid() || local.time().minute() >= 15)
        return false;
    return local.time().hour() != m_lastClockHour;
}

QString PetController::clockLine() {
    const QDateTime local = localTime(now());
    const int hour = local.isValid() ? local.time().hour() : 0;
    const int minute = local.isValid() ? local.time().minute() : 0;
    // Marked here, not in sayClockLine(), so that small talk which picks the clock line also uses
    // up the hour's remark.
    m_lastClockHour = hour;
    return m_species.talk().clockLine(hour, minute);
}

void PetController::notice(const QString &line) {
    const double t = readingTime(line);
    // The pet stops and leaves its old state before say() runs, as say() places the bubble by the
    // drawn pet and treats the held and falling states differently.
    haltMotion();
    m_state = State::notice;
    play(m_species.notice);
    say(line, BubbleStyle::comic, t);
    schedule(t + 0.5, [this] { decide(); });
}

void PetController::sayClockLine() {
    m_lastTalk = now();
    notice(clockLine());
}

bool PetController::smallTalkDue() {
    if (m_options.talk <= 0 || !m_options.bubbles || idleSeconds() >= 60 || !m_pauseReasons.isEmpty())
        return false;
    // At least 25 seconds must lie between two remarks, whatever the talk level.
    if (now() - m_lastTalk <= 25)
        return false;
    static const double periods[] = {600, 180, 60};
    const double period = periods[std::clamp(m_options.talk, 1, 3) - 1];
    // The chance per decision is about 1.3 percent at level 1, 4.4 at level 2 and 13.3 at level 3.
    return PetRandom::unit() < 8 / period;
}

void PetController::smallTalk() {
    m_lastTalk = now();
    QString line;
    if (PetRandom::unit() < 0.15) {
        line = clockLine();
    } else {
        const QDateTime local = localTime(now());
        line = m_species.smallTalk(int(m_pending.size()), local.isValid() ? local.time().hour() : 0);
    }
    notice(line);
}
