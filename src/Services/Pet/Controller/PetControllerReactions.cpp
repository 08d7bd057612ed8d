// The pet's reactions: agenda announcements, the connection, applications switched to and
// launched, and the application's own events.

#include "Services/Pet/Controller/PetController.h"

#include "Services/Pet/Stage/PetPanel.h"

#include "Services/Pet/PetRandom.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

// Reference handed to the launch help action when a failed launch is shown.
const QString launchRef = QStringLiteral("pet-launch-failed");

// The icon of an application bundle, from its own icon file, 64 pixels at most; none without
// one or when it cannot be read.
QImage iconOf(const PendingUpdate &update) {
    // The path is tested before it is dereferenced, so a missing or empty path both give a null
    // image.
    if (!update.iconPath || update.iconPath->isEmpty())
        return {};
    QImageReader reader(*update.iconPath);
    const QSize size = reader.size();
    // Asking the reader for the smaller size lets it deliver a reduced picture at once: 512 by 256
    // is read as 64 by 32. A size the reader cannot tell beforehand is invalid and skips this
    // step.
    if (size.isValid() && (size.width() > 64 || size.height() > 64))
        reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches pictures whose size was unknown before reading, so the limit of 64 holds on either
    // path. Smaller icons are never enlarged.
    return image.width() > 64 || image.height() > 64
               ? image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)
               : image;
}

} // namespace

QImage PetController::bundleIcon(const PendingUpdate &update) {
    return iconOf(update);
}

namespace {} // namespace

QString PetController::voice(const AgendaLine &line) const {
    return m_species.voice()(line);
}

// --- Agenda announcements -----------------------------------------------------------------------

void PetController::announce(const AgendaItem &item) {
    // Whatever scene is playing ends before the item is marked as spoken and its own scene starts.
    endScene();
    m_agenda.spoke(item);
    // This kind has no tap or ignore callback: it leads straight to a measurement, which runs its
    // own scenes.
    if (item.line.kind == AgendaLine::Kind::networkWeather) {
        measureAndRemark();
        return;
    }
    // Callbacks below may run after the controller is gone. The QPointer turns null then, so each
    // one checks it before touching a member.
    QPointer<PetController> self(this);
    if (item.line.kind == AgendaLine::Kind::visitSite) {
        const AgendaAction action = item.action;
        run(m_species.remark(voice(item.line), m_species.happy, [self, action] {
            if (self && self->m_host.route)
                self->m_host.route(action);
        }));
        return;
    }
    QImage icon;
    if (item.updateID) {
        // The update is looked up by id among the pending ones. If it is no longer there, the
        // announcement goes out with a null icon.
        for (const PendingUpdate &update : std::as_const(m_pending)) {
            if (update.id == *item.updateID) {
                icon = bundleIcon(update);
                break;
            }
        }
    }
    auto announcement = std::make_shared<Announcement>();
    announcement->text = voice(item.line);
    announcement->icon = icon;
    // The item is captured by value because the callbacks outlive this call. The agenda hears of
    // the tap before the action is routed, and it hears even when no route is set.
    announcement->onTap = [self, item] {
        if (!self)
            return;
        self->m_agenda.outcome(item, true);
        if (self->m_host.route)
            self->m_host.route(item.action);
    };
    announcement->onIgnore = [self, item] {
        if (self)
            self->m_agenda.outcome(item, false);
    };
    run(m_species.announce(announcement), announcement);
}

// --- The connection ------------------------------------------------------------------------------

bool PetController::freeToSpeak() const {
    // Stricter than freeForReaction() by the idle limit: remarks the pet makes unasked need
    // idleSeconds() below 120. At exactly 120 it stays quiet.
    return m_pauseReasons.isEmpty() && idleSeconds() < 120 &&
           (m_state == State::idle || m_state == State::walk || m_state == State::notice);
}

void PetController::connectionChanged(PetConnection connection) {
    if (m_connection && *m_connection == connection)
        return;
    m_connection = connection;
    // The first state ever heard is only the baseline for later comparison, so the pet does not
    // remark on it at startup.
    if (!m_reportedConnection) {
        m_reportedConnection = connection;
        return;
    }
    // Going online is reacted to after 1.0, a loss only after 8.0, which gives a short dropout
    // time to pass. The alarm reads the state when it runs, not the one that armed it.
    arm(
        Alarm::reactConnection, connection == PetConnection::online ? 1.0 : 8.0,
        [this] { reactToConnection(); }, 0);
}

void PetController::reactToConnection() {
    // A connection that dropped and returned before the alarm ran equals the reported one, so
    // nothing is said.
    if (!m_connection || !m_reportedConnection || *m_connection == *m_reportedConnection)
        return;
    const PetConnection before = *m_reportedConnection;
    const PetConnection current = *m_connection;
    // Stored before the check below, so a change that comes while the pet is busy counts as
    // reported and is not told later.
    m_reportedConnection = current;
    if (!freeToSpeak())
        return;
    QString key;
    switch (current) {
    case PetConnection::offline:
        key = QStringLiteral("offline");
        break;
    case PetConnection::serverDown:
        key = QStringLiteral("panic");
        break;
    case PetConnection::online:
        // Coming back from serverDown gets its own remark. Coming back from offline leads to a
        // measurement instead.
        key = before == PetConnection::serverDown ? QStringLiteral("back") : QStringLiteral("ping");
        break;
    }
    const PetDate at = now();
    // Each key has its own waiting time, so an offline remark does not silence a later return. A
    // repeat of the same key is dropped up to and including 1800.
    if (m_lastRemark.contains(key) && at - m_lastRemark.value(key) <= 1800)
        return;
    m_lastRemark.insert(key, at);
    if (key == QLatin1String("offline")) {
        run(m_species.remark(voice(AgendaLine::offline()), m_species.crouch));
    } else if (key == QLatin1String("panic")) {
        QPointer<PetController> self(this);
        run(m_species.panic(voice(AgendaLine::revezizDown()), [self] {
            if (self && self->m_host.route)
                self->m_host.route(AgendaAction::connectionHelp());
        }));
    } else if (key == QLatin1String("back")) {
        run(m_species.remark(voice(AgendaLine::revezizBack()), m_species.happy));
    } else {
        measureAndRemark();
    }
}

void PetController::scheduleConnectionReport() {
    arm(
        Alarm::connection, PetRandom::real(120, 180), [this] { connectionReport(); }, 15);
}

void PetController::connectionReport() {
    // Armed again before the early returns, so the reports go on even when this one is skipped.
    scheduleConnectionReport();
    if (!m_options.bubbles || !freeToSpeak())
        return;
    // A connection not yet known is treated like an online one: the measurement shows how things
    // stand.
    if (!m_connection || *m_connection == PetConnection::online) {
        measureAndRemark();
        return;
    }
    const AgendaLine line =
        *m_connection == PetConnection::offline ? AgendaLine::offline() : AgendaLine::revezizDown();
    notice(voice(line));
}

void PetController::measureAndRemark() {
    // Each call takes a new number, and a reply carrying an older one is discarded below. Only the
    // latest measurement can speak.
    const int serial = ++m_pingSerial;
    const QString measuring = voice(AgendaLine::networkWeather());
    // A step returns how long it lasts. At 4.5 this one outlasts its bubble of 4.0, leaving time
    // for the reply to arrive while the scene still runs.
    run(Scene{[measuring](PetControl &pet) {
        auto &c = static_cast<PetController &>(pet);
        c.play(c.m_species.notice);
        c.say(measuring, BubbleStyle::comic, 4.0);
        return 4.5;
    }});
    QPointer<PetController> self(this);
    m_ping([self, serial](Ping::RoundTrip trip) {
        // The reply comes later, when the controller may be gone, closed, paused or out of its
        // scene. A result that arrives then is dropped rather than breaking into something else.
        if (!self || self->m_closed || self->m_pingSerial != serial || self->m_state != State::scene ||
            !self->m_pauseReasons.isEmpty())
            return;
        // Not measured (the echo is not allowed here and the service's host could not be
        // timed either): nothing is known, so nothing is said.
        if (!trip.measured())
            return;
        const std::optional<int> ms = trip.time();
        const QString text = self->voice(AgendaLine::ping(ms));
        // 80 ms gives the happy loop, 100 ms the crouch. A measured trip without a time also
        // crouches.
        const FrameLoop mood = ms && *ms < 100 ? self->m_species.happy : self->m_species.crouch;
        self->run(self->m_species.remark(text, mood));
    });
}

// --- Applications ---------------------------------------------------------------------------------

bool PetController::freeForReaction() const {
    return m_pauseReasons.isEmpty() &&
           (m_state == State::idle || m_state == State::walk || m_state == State::notice);
}

void PetController::appActivated(const PetApp &app) {
    const PetDate at = now();
    // Least gap between two app reactions, indexed by the talk setting: 240 at 1, 90 at 2, 40 at
    // 3. The clamp keeps the index inside the table, and entry 0 is not reached because talk 0
    // returns first.
    static const double gaps[] = {0, 240, 90, 40};
    const int talk = std::clamp(m_options.talk, 0, 3);
    if (talk == 0 || !m_options.bubbles || !freeForReaction() || at - m_lastAppReaction <= gaps[talk])
        return;
    const std::optional<QString> id = app.id.isEmpty() ? std::nullopt : std::optional<QString>(app.id);
    // The same application waits longer than the general gap. At talk 3 another one may be
    // remarked on after 50, this one only after more than 600. Applications without an id all
    // compare equal here.
    if (id == m_lastAppReacted && at - m_lastAppReaction <= 600)
        return;
    m_lastAppReaction = at;
    m_lastAppReacted = id;
    m_lastTalk = at;
    reactToApp(app);
}

void PetController::reactToApp(const PetApp &app) {
    const std::optional<QString> id = app.id.isEmpty() ? std::nullopt : std::optional<QString>(app.id);
    const AppMood mood = AppMoods::of(id, std::nullopt, app.isSelf, app.categories);
    const QString line = m_species.talk().appLine(mood, app.name);
    const double d = readingTime(line);
    // Two steps: the first speaks and starts the gesture, the second holds the scene for the
    // reading time d.
    run(Scene{
        [line, d, mood](PetControl &pet) -> double {
            auto &c = static_cast<PetController &>(pet);
            c.say(line, BubbleStyle::comic, d);
            switch (mood) {
            case AppMood::reveziz:
                c.play(c.m_species.happy);
                c.hearts();
                return 0.1;
            case AppMood::code:
                c.play(c.m_species.crouch);
                return 0.1;
            case AppMood::music:
                c.play(c.m_species.happy);
                c.wobble(7, 0.5);
                c.notes();
                return 0.1;
            case AppMood::games:
                c.play(c.m_species.leap);
                // Leaps on the spot, as the target is the current x. The step returns the same
                // 0.35 that the leap is given, so the hold begins once it is over.
                c.leap(c.m_x, 22, 0.35);
                return 0.35;
            default:
                c.play(c.m_species.notice);
                return 0.1;
            }
        },
        [d](PetControl &) { return d; },
    });
}

void PetController::appLaunching(const PetApp &app) {
    // One launch is watched at a time: while m_launch is set, further launches are passed over.
    if (!app.showsInLauncher || app.isSelf || m_launch)
        return;
    if (m_options.chase == 0 || !m_options.bubbles)
        return;
    if (!m_pauseReasons.isEmpty() || idleSeconds() >= 120 || announcement() || m_forcedNap ||
        m_state == State::drag || m_state == State::fall)
        return;
    if (now() - m_lastBounce <= 20)
        return;
    cheer(app);
}

void PetController::cheer(const PetApp &app) {
    const PetDate at = now();
    m_lastBounce = at;
    m_launch = LaunchWatch(qint32(app.pid), at, app.alreadyRunning);
    m_launchApp = app;
    m_launchName = app.name;
    // While the watch has no outcome, this alarm feeds it the time, which lets it settle without
    // any word from the application.
    arm(
        Alarm::launch, LaunchWatch::timeout,
        [this] {
            const PetDate tick = now();
            settleLaunch([tick](LaunchWatch &w) { return w.tick(tick); });
        },
        0.3);
    // The panel has no launcher tiles to stand under: the cheer runs where the pet is, on its
    // lane. A pet off the lane (dropped beyond its end, walking back) first walks onto it, so that
    // what it says is placed over it where it cheers, not left where it stood when the cheer began.
    m_launchHome = m_x;
    // The old scene and motion stop before the distance to the lane is taken, so the walk is
    // reckoned from where the pet stands.
    endScene();
    haltMotion();
    std::optional<double> spot;
    if (const double onLane = m_lane.clamp(m_x); std::fabs(onLane - m_x) > 0.5)
        spot = onLane;
    // Earliest moment an outcome may be shown: the walk at 300 per unit of time, plus 2.5 for the
    // cheer. A pet 150 off its lane gets 0.5 + 2.5 = 3.0.
    m_cheerUntil = at + (spot ? std::fabs(*spot - m_x) / 300 : 0) + 2.5;
    run(m_species.launchCheer(spot, 30));
    // An application already up when the pet hears of it has finished launching now.
    if (m_desktop.apps->hasFinishedLaunching(app.pid))
        settleLaunch([at](LaunchWatch &w) { return w.finished(at); });
}

void PetController::settleLaunch(
    const std::function<std::optional<LaunchWatch::Outcome>(LaunchWatch &)> &event) {
    if (!m_launch)
        return;
    // The event works on a copy that is stored back even without an outcome, so progress the watch
    // has noted is kept for the next event.
    LaunchWatch watch = *m_launch;
    const std::optional<LaunchWatch::Outcome> outcome = event(watch);
    m_launch = watch;
    if (!outcome)
        return;
    // The timeout alarm has done its work. The same alarm is armed again below to end the watch,
    // so the two uses never overlap.
    disarm(Alarm::launch);
    switch (outcome->kind) {
    case LaunchWatch::Outcome::Kind::failed:
        if (outcome->reason == LaunchWatch::Reason::timedOut) {
            // After a timeout the watch stays for the grace period, so a late event can still
            // settle it differently. Other failures end it at once.
            arm(
                Alarm::launch, LaunchWatch::lateGrace, [this] { endLaunchWatch(); }, 1.0);
            break;
        }
        endLaunchWatch();
        break;
    case LaunchWatch::Outcome::Kind::opened:
        // The watch is kept for a while after opening, so later events still reach it.
        arm(
            Alarm::launch, LaunchWatch::quitWindow, [this] { endLaunchWatch(); }, 0.3);
        break;
    case LaunchWatch::Outcome::Kind::slowOpened:
    case LaunchWatch::Outcome::Kind::unanswered:
        endLaunchWatch();
        break;
    }
    disarm(Alarm::showOutcome);
    // A newer outcome replaces one still waiting to be shown, whose alarm was just disarmed.
    m_shownOutcome = outcome;
    // The cheer is allowed to finish first. With m_cheerUntil 3.0 after the start and an outcome
    // at 1.0, showing waits another 2.0.
    const double remaining = m_cheerUntil - now();
    if (remaining <= 0)
        showLaunchOutcome();
    else
        arm(
            Alarm::showOutcome, remaining, [this] { showLaunchOutcome(); }, 0);
}

void PetController::endLaunchWatch() {
    // m_launchName and m_shownOutcome are left alone, because the outcome may be shown after the
    // watch has ended and may need the name.
    m_launch.reset();
    m_launchApp.reset();
}

void PetController::showLaunchOutcome() {
    if (!m_shownOutcome)
        return;
    // Returning here leaves the outcome stored, as it is only taken out by the exchange below.
    if (!m_pauseReasons.isEmpty() || announcement() || m_forcedNap || m_state == State::drag ||
        m_state == State::fall)
        return;
    // Taking the value empties m_shownOutcome, so a second call shows nothing.
    const LaunchWatch::Outcome outcome = *std::exchange(m_shownOutcome, std::nullopt);
    m_lastShownOutcome = outcome;
    switch (outcome.kind) {
    case LaunchWatch::Outcome::Kind::slowOpened:
        run(m_species.remark(PetVoice::launchSlow, m_species.happy));
        break;
    case LaunchWatch::Outcome::Kind::opened:
        // m_launchHome is where the pet stood when the cheer began, before any walk onto the lane.
        run(m_species.launchOpened(m_launchHome));
        break;
    case LaunchWatch::Outcome::Kind::unanswered:
        // A program that was open already gave no sign the pet can be sure of: it says what it
        // knows, and sends nobody to help for what may have worked.
        run(m_species.remark(PetVoice::launchAlreadyOpen(m_launchName), m_species.notice));
        break;
    case LaunchWatch::Outcome::Kind::failed: {
        QPointer<PetController> self(this);
        run(m_species.launchFailed([self] {
            if (self && self->m_host.route)
                self->m_host.route(AgendaAction::launchHelp(launchRef));
        }));
        break;
    }
    }
}

void PetController::react(const PetSignal &signal) {
    if (m_options.talk == 0 || !freeForReaction())
        return;
    const std::optional<QString> line = m_species.aside(signal);
    // The species may have nothing to say to a signal. m_lastTalk is then left unchanged.
    if (!line)
        return;
    m_lastTalk = now();
    // The panel has no folder tiles, so a finished download is told where the pet stands.
    notice(*line);
}

void PetController::bounce(double tileX, const QString &line, double dockHeight) {
    m_lastBounce = now();
    // Puts the pet's middle at tileX: with tileX 400 and a width of 80 it walks to 360. The clamp
    // keeps it on the lane, even if that leaves it beside the tile.
    const double spot = m_lane.clamp(tileX - m_species.size.width() * 0.5);
    // The rise follows the dock's height up to a ceiling: 60 gives 42, while 80 would give 56 and
    // is held at 48.
    const double rise = std::min(48.0, 0.7 * dockHeight);
    const double d = readingTime(line);
    // The order matters: walk to the spot, speak and crouch, then the bounces and the happy ending
    // appended below.
    Scene scene{
        [spot](PetControl &pet) { return pet.walk(spot, 260, 0); },
        [line, d](PetControl &pet) {
            auto &c = static_cast<PetController &>(pet);
            c.say(line, BubbleStyle::comic, d);
            c.play(c.m_species.crouch);
            // Returns 0.3 rather than d, so the bounces follow the crouch without waiting for the
            // line to be read.
            return 0.3;
        },
    };
    scene.append(m_species.bounceBeats(rise));
    scene.append([](PetControl &pet) {
        auto &c = static_cast<PetController &>(pet);
        c.play(c.m_species.happy);
        return 1.2;
    });
    run(scene);
}
