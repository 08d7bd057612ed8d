// The pet manager: its settings (reading, clamping, writing), building and closing the pet,
// the wiring of updates, signals and the connection to the agenda and the pet, routing of
// tapped actions, the usage lookup and release dates.

#include "AppStateHarness.h"

#include "Platform/Desktop/SessionEvents.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AuthService.h"
#include "Services/Pet/Manager/PetManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Everything the manager told its pets, in order.
struct PetLog {
    // Shared by the builder and the pets, so one list shows the order across a change of pet.
    // Build and close entries carry the kind's raw value, as in "build zezoz"; the other entries
    // are bare words.
    QStringList events;
    // Filled by the builder as well as by setOptions, so building a pet adds an entry here without
    // an "options" event.
    QList<PetOptions> options;
    QList<QList<PendingUpdate>> pending;
    QList<PetConnection> connections;
    int built = 0;
    // Counted in close(), not in a destructor: a pet destroyed without being closed would leave
    // this number behind.
    int closed = 0;
};

// The manager owns the pets it gets from the builder and may destroy them at any time, so a pet
// keeps nothing itself and writes to a log that outlives it.
class RecordingPet final : public ShownPet {
public:
    RecordingPet(PetLog &log, PetKind kind)
        : m_log(log)
        , m_kind(kind) {}
    void setOptions(const PetOptions &options) override {
        m_log.options.append(options);
        m_log.events << QStringLiteral("options");
    }
    void setPending(const QList<PendingUpdate> &pending) override {
        m_log.pending.append(pending);
        m_log.events << QStringLiteral("pending");
    }
    void connectionChanged(PetConnection connection) override {
        m_log.connections.append(connection);
        m_log.events << QStringLiteral("connection");
    }
    // The signal's content is dropped here; the tests read it from the agenda, which hears the
    // same signal.
    void react(const PetSignal &) override { m_log.events << QStringLiteral("react"); }
    void close() override {
        ++m_log.closed;
        m_log.events << QStringLiteral("close ") + PetKinds::rawValue(m_kind);
    }

private:
    PetLog &m_log;
    PetKind m_kind;
};

// The local version is fixed at 1.0 and the name and bundle path follow from the id: "A" becomes
// "A App" in /Applications/A.app. Left out, updatedAt stays empty, as for a release without a
// date.
UpdateAvailable available(const QString &id, const QString &version, std::optional<QString> updatedAt = {}) {
    UpdateAvailable u;
    u.local.id = id;
    u.local.name = id + QStringLiteral(" App");
    u.local.version = QStringLiteral("1.0");
    u.local.appURL = QUrl::fromLocalFile(QStringLiteral("/Applications/") + id + QStringLiteral(".app"));
    u.remote.updatedAt = updatedAt;
    u.remoteVersion = version;
    return u;
}

class PetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.conf")));
    }

    // Several managers may be made in one test; they share the settings, the log and the last
    // host. The callbacks capture the fixture, so a manager must not outlive it.
    std::unique_ptr<PetManager> make() {
        PetManager::Dependencies deps;
        deps.defaults = defaults.get();
        deps.clock = [this] { return now; };
        deps.random = [] { return 0.5; };
        // Logs the build before the pet exists, so "build" comes ahead of anything the manager
        // then tells that pet.
        deps.builder = [this](PetKind kind, const PetOptions &options, PetAgenda &, PetHost host) {
            ++log.built;
            log.events << QStringLiteral("build ") + PetKinds::rawValue(kind);
            log.options.append(options);
            // Kept in the fixture so that a test can act as the newest pet would, calling turnOff
            // or route, even though that call may close the pet.
            lastHost = host;
            return std::make_unique<RecordingPet>(log, kind);
        };
        deps.workspace = &harness.workspace;
        deps.session = &session;
        deps.isRunning = [this](const QUrl &bundle) { return running.contains(bundle); };
        deps.lastUsed = [this](const QUrl &bundle) -> std::optional<PetDate> {
            // Counted before the lookup, so a question about an unknown bundle counts too.
            ++lastUsedCalls;
            return lastUsed.contains(bundle) ? std::optional(lastUsed.value(bundle)) : std::nullopt;
        };
        return std::make_unique<PetManager>(std::move(deps));
    }

    // Takes the key without its common prefix: "zezoz.variant" is stored as
    // reveziz.pet.zezoz.variant.
    void set(const char *name, const QVariant &value) {
        defaults->setValue(QStringLiteral("reveziz.pet.") + QLatin1String(name), value);
    }

    // Declared before the settings: members are destroyed in reverse order, so the settings object
    // is gone before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    StateHarness harness;
    SessionEvents session;
    PetLog log;
    PetHost lastHost;
    PetDate now{740000000};
    QList<QUrl> running;
    QHash<QUrl, PetDate> lastUsed;
    int lastUsedCalls = 0;
};

} // namespace

TEST_F(PetManagerTest, EmptySettingsGiveTheDefaults) {
    auto manager = make();
    EXPECT_EQ(manager->kind(), PetKind::zezoz);
    EXPECT_EQ(manager->options(), PetOptions());
    EXPECT_EQ(manager->agenda().options(), PetOptions());
    EXPECT_FALSE(defaults->contains(QStringLiteral("reveziz.pet.kind"))) << "reading writes nothing";
}

// A known name is taken as it is. An unknown name, a number and a null string all end at zezoz,
// the kind that empty settings give, rather than at no pet.
TEST_F(PetManagerTest, StoredKinds) {
    struct Case {
        QVariant stored;
        PetKind kind;
    };
    const Case cases[] = {
        {QStringLiteral("none"), PetKind::none},
        {QStringLiteral("rubah"), PetKind::rubah},
        {QStringLiteral("Zezoz"), PetKind::zezoz},
        {QStringLiteral("cat"), PetKind::zezoz},
        {3, PetKind::zezoz},
        {QString(), PetKind::zezoz},
    };
    for (const Case &c : cases) {
        defaults->setValue(QStringLiteral("reveziz.pet.kind"), c.stored);
        // A new manager for each row, so that the value just stored is what it starts from.
        EXPECT_EQ(make()->kind(), c.kind) << c.stored.toString().toStdString();
    }
}

TEST_F(PetManagerTest, StoredLevelsAndFlagsAreReadIntoTheirRanges) {
    set("chase", 7);
    set("trash", 2.5);
    set("roaming", 5);
    set("talk", -1);
    set("bubbles", QStringLiteral("often"));
    set("perching", false);
    set("preciseDock", 1);
    set("quietNights", QStringLiteral("false"));
    set("zezoz.variant", -2);
    // Copied, because the manager made here is destroyed at the end of this statement.
    const PetOptions o = make()->options();
    // The upper ends differ by setting: chase 7 comes down to 3, while roaming 5 comes down to 2.
    // Below zero, talk -1 rises to 0.
    EXPECT_EQ(o.chase, 3);
    // 2.5 is neither rounded nor clamped to a whole level; it counts as unreadable.
    EXPECT_EQ(o.trash, 1) << "a fraction gives the default";
    EXPECT_EQ(o.roaming, 2);
    EXPECT_EQ(o.talk, 0);
    EXPECT_TRUE(o.bubbles) << "a text gives the default";
    EXPECT_FALSE(o.perching);
    // Flags accept more than booleans: the number 1 is read as true and the text "false" as false,
    // whereas "often" is no flag at all.
    EXPECT_TRUE(o.preciseDock);
    EXPECT_FALSE(o.quietNights);
    EXPECT_EQ(o.variant, 0);

    // Values written by an earlier run come back from the file as text.
    set("chase", 1);
    // The second settings object reads the file, so what was set has to be written out first.
    defaults->sync();
    UserDefaults reread(defaults->fileName());
    // The stored -2 is now text in the file, and it must still be parsed as a number and raised to
    // 0.
    EXPECT_EQ(PetManager::storedVariant(PetKind::zezoz, reread), 0);
    set("hapoo.variant", 4);
    defaults->sync();
    EXPECT_EQ(
        PetManager::storedVariant(PetKind::hapoo, *std::make_unique<UserDefaults>(defaults->fileName())), 4);
}

// The rows fix the order of the sources: a variant stored for the kind wins (black with 1 gives
// 1), then the coat for zezoz (black gives 3), then 0. An unknown coat gives 0, and hapoo ignores
// the coat.
TEST_F(PetManagerTest, TheOlderCoatSettingStartsTheCatOnly) {
    struct Case {
        std::optional<QString> coat;
        std::optional<int> variant;
        PetKind kind;
        qint64 expected;
    };
    const Case cases[] = {
        {QStringLiteral("black"), std::nullopt, PetKind::zezoz, 3},
        {QStringLiteral("ginger"), std::nullopt, PetKind::zezoz, 4},
        {QStringLiteral("purple"), std::nullopt, PetKind::zezoz, 0},
        {QStringLiteral("black"), 1, PetKind::zezoz, 1},
        {QStringLiteral("black"), std::nullopt, PetKind::hapoo, 0},
    };
    for (const Case &c : cases) {
        // A file for each row keeps an earlier coat or variant from leaking into the next. The
        // number is the row's index, taken from its address, so c must stay a reference into the
        // array; the third row uses coat-2.conf.
        UserDefaults fresh(dir.filePath(QStringLiteral("coat-%1.conf").arg(int(&c - cases))));
        if (c.coat)
            fresh.setValue(QStringLiteral("reveziz.pet.coat"), *c.coat);
        if (c.variant)
            fresh.setValue(PetDefaults::variant(c.kind), *c.variant);
        EXPECT_EQ(PetManager::storedVariant(c.kind, fresh), c.expected) << c.coat.value_or("-").toStdString();
    }
}

TEST_F(PetManagerTest, EveryAssignmentWritesAndReachesThePetAndTheAgenda) {
    auto manager = make();
    manager->start(harness.state.get(), nullptr);
    ASSERT_EQ(log.built, 1);
    // Drops the entry made by the build, so that the count further down covers the setters alone.
    log.options.clear();

    manager->setChase(9);
    EXPECT_EQ(manager->chase(), 3);
    // The clamped 3 is stored, not the 9 that was asked for, so file, getter and pet agree.
    EXPECT_EQ(defaults->integer(QStringLiteral("reveziz.pet.chase")), 3);
    manager->setQuietNights(false);
    manager->setQuietNights(false);
    EXPECT_EQ(defaults->boolean(QStringLiteral("reveziz.pet.quietNights")), false);
    manager->setPreciseDock(true);
    EXPECT_EQ(defaults->boolean(QStringLiteral("reveziz.pet.preciseDock")), true);
    // One from setChase, two from setQuietNights and one from setPreciseDock.
    ASSERT_EQ(log.options.size(), 4) << "the same value again is passed on too";
    EXPECT_EQ(log.options.last(), manager->options());
    EXPECT_EQ(manager->agenda().options(), manager->options());
    EXPECT_FALSE(manager->agenda().options().quietNights);

    manager->setVariant(2);
    // The key carries the current kind, so the same setter writes elsewhere once the kind changes.
    EXPECT_EQ(defaults->integer(QStringLiteral("reveziz.pet.zezoz.variant")), 2);
    EXPECT_EQ(log.options.last().variant, 2);
}

TEST_F(PetManagerTest, EachKindKeepsItsOwnVariant) {
    // Stored before the manager is made, as a setting left from an earlier run; cream stands for
    // variant 2.
    defaults->setValue(QStringLiteral("reveziz.pet.coat"), QStringLiteral("cream"));
    auto manager = make();
    manager->start(harness.state.get(), nullptr);
    manager->setKind(PetKind::hapoo);
    // A start builds the pet and then hands it the pending list. No "connection" comes between,
    // since no network state has been delivered yet. The old pet is closed on the change of kind.
    EXPECT_EQ(log.events.mid(0, 3), (QStringList{"build zezoz", "pending", "close zezoz"}));
    EXPECT_EQ(log.events.last(), QStringLiteral("pending"));
    EXPECT_EQ(manager->variant(), 0);
    EXPECT_EQ(defaults->string(QStringLiteral("reveziz.pet.kind")), QStringLiteral("hapoo"));
    manager->setVariant(5);
    manager->setKind(PetKind::zezoz);
    EXPECT_EQ(manager->variant(), 2) << "from the coat";
    // The variant taken from the coat now stands under zezoz's own key, which takes precedence
    // over the coat from then on.
    EXPECT_EQ(defaults->integer(QStringLiteral("reveziz.pet.zezoz.variant")), 2);
    manager->setKind(PetKind::hapoo);
    EXPECT_EQ(manager->variant(), 5);
    // Built for the start and for three changes of kind; the fourth pet is still showing, so one
    // fewer has been closed.
    EXPECT_EQ(log.built, 4);
    EXPECT_EQ(log.closed, 3);

    // The same kind again closes and rebuilds the pet; none closes it and builds nothing.
    manager->setKind(PetKind::hapoo);
    EXPECT_EQ(log.built, 5);
    manager->setKind(PetKind::none);
    EXPECT_EQ(log.closed, 5);
    EXPECT_EQ(log.built, 5);
    EXPECT_EQ(manager->pet(), nullptr);
}

TEST_F(PetManagerTest, NoPetBeforeStartAndOnlyOneStart) {
    auto manager = make();
    // Before start a kind is only remembered; the pet is built when start runs.
    manager->setKind(PetKind::cow);
    EXPECT_EQ(log.built, 0);
    manager->start(harness.state.get(), nullptr);
    // The second start must not build another pet beside the first.
    manager->start(harness.state.get(), nullptr);
    EXPECT_EQ(log.built, 1);
    // The host's turnOff sets the kind to none.
    lastHost.turnOff();
    EXPECT_EQ(manager->kind(), PetKind::none);
    EXPECT_EQ(log.closed, 1);
}

TEST_F(PetManagerTest, UpdateListsAreMappedAndDeliveredOnceEach) {
    auto manager = make();
    manager->start(harness.state.get(), nullptr);
    // The start itself delivers a list, which would otherwise be counted with those below.
    log.pending.clear();
    const QList<UpdateAvailable> list{
        available(QStringLiteral("A"), QStringLiteral("2.1"), QStringLiteral("2024-05-01T10:20:30Z"))};
    manager->deliverUpdates(list);
    // An equal list is dropped here, unlike an equal setting or connection state, which is passed
    // on again.
    manager->deliverUpdates(list);
    ASSERT_EQ(log.pending.size(), 1);
    const PendingUpdate p = log.pending[0][0];
    // The id joins the application's id and the remote version, so a newer release of the same
    // application is a new pending update.
    EXPECT_EQ(p.id, QStringLiteral("A|2.1"));
    EXPECT_EQ(p.name, QStringLiteral("A App"));
    EXPECT_EQ(p.localVersion, QStringLiteral("1.0"));
    EXPECT_EQ(p.remoteVersion, QStringLiteral("2.1"));
    EXPECT_EQ(p.releasedAt, PetManager::parseDate(QStringLiteral("2024-05-01T10:20:30Z")));
    EXPECT_EQ(manager->agenda().pending(), log.pending[0]);

    QList<UpdateAvailable> changed = list;
    // The pending id stays A|2.1, yet the list counts as changed: the comparison looks at more
    // than ids.
    changed[0].local.version = QStringLiteral("1.1");
    manager->deliverUpdates(changed);
    manager->deliverUpdates({available(QStringLiteral("A"), QStringLiteral("2.2"))});
    ASSERT_EQ(log.pending.size(), 3);
    EXPECT_EQ(log.pending[2][0].id, QStringLiteral("A|2.2"));
    // An empty list is news when something was pending, and both pet and agenda must drop what
    // they held.
    manager->deliverUpdates({});
    ASSERT_EQ(log.pending.size(), 4);
    EXPECT_TRUE(log.pending[3].isEmpty());
    EXPECT_TRUE(manager->agenda().pending().isEmpty());
}

TEST_F(PetManagerTest, SignalsReachTheAgendaFirstThenThePet) {
    auto manager = make();
    manager->start(harness.state.get(), nullptr);
    // Sent by the application state, not by calling the manager, which shows that start made the
    // connection.
    emit harness.state->petSignal(PetSignal::loginGate(QStringLiteral("بازی")));
    EXPECT_EQ(manager->agenda().core().nudges.gate.value().title, QStringLiteral("بازی"));
    EXPECT_EQ(log.events.last(), QStringLiteral("react"));

    // With no pet the agenda still hears everything.
    manager->setKind(PetKind::none);
    // The log must not grow from here on: the closed pet is told nothing more.
    const int events = int(log.events.size());
    manager->deliverSignal(PetSignal::loginGate(QStringLiteral("دوم")));
    manager->deliverNetworkState(NetworkMonitor::State::offline);
    manager->deliverUpdates({available(QStringLiteral("B"), QStringLiteral("3"))});
    EXPECT_EQ(log.events.size(), events);
    EXPECT_EQ(manager->agenda().core().nudges.gate.value().title, QStringLiteral("دوم"));
    EXPECT_FALSE(manager->agenda().online());
    EXPECT_EQ(manager->agenda().pending().size(), 1);
}

TEST_F(PetManagerTest, ConnectionStates) {
    auto manager = make();
    manager->start(harness.state.get(), nullptr);
    log.connections.clear();
    using State = NetworkMonitor::State;
    // Six states go in and four connections come out: checking is skipped both times, and the
    // repeated apiUnreachable is passed on again.
    for (State s : {State::checking, State::online, State::checking, State::offline, State::apiUnreachable,
                    State::apiUnreachable})
        manager->deliverNetworkState(s);
    EXPECT_EQ(log.connections, (QList<PetConnection>{PetConnection::online, PetConnection::offline,
                                                     PetConnection::serverDown, PetConnection::serverDown}));
    // An unreachable server counts as not online for the agenda, just as being offline does.
    EXPECT_FALSE(manager->agenda().online());
    EXPECT_EQ(manager->connection(), PetConnection::serverDown);
    manager->deliverNetworkState(State::online);
    EXPECT_TRUE(manager->agenda().online());

    // A new pet is told the last state at once.
    log.connections.clear();
    manager->setKind(PetKind::sheep);
    EXPECT_EQ(log.connections, QList<PetConnection>{PetConnection::online});
}

TEST_F(PetManagerTest, Routing) {
    auto manager = make();
    RecordingShell shell;
    AppDelegate delegate(shell);
    manager->start(harness.state.get(), &delegate);

    lastHost.route(AgendaAction::launchHelp(QStringLiteral("pet-launch-failed")));
    lastHost.route(AgendaAction::openSite(QStringLiteral("pet-site")));
    // Unless the reference is encoded, its "&" would end the value at "a" and begin another query
    // item.
    lastHost.route(AgendaAction::openSite(QStringLiteral("a&b=c d")));
    ASSERT_EQ(harness.workspace.opened.size(), 3);
    const QUrl help = harness.workspace.opened[0];
    EXPECT_EQ(help.path(), QStringLiteral("/tickets/new"));
    EXPECT_EQ(help.query(), QStringLiteral("ref=pet-launch-failed"));
    EXPECT_EQ(harness.workspace.opened[1].path(), QStringLiteral("/"));
    EXPECT_EQ(harness.workspace.opened[1].host(), help.host());
    // Decoded fully before comparing, so the check is on the value carried and not on how it was
    // escaped.
    EXPECT_EQ(
        QUrlQuery(harness.workspace.opened[2]).queryItemValue(QStringLiteral("ref"), QUrl::FullyDecoded),
        QStringLiteral("a&b=c d"));

    // Opening the updates page resets the agenda's ignored reminders through the signal.
    AgendaItem nudge{AgendaTopic::updates, 5, AgendaLine::updatesNudge(QStringLiteral("A"), 1),
                     AgendaAction::openUpdates(), QStringLiteral("A|2")};
    // Reports the reminder as not followed, which raises the count to 1 and gives the routing
    // below something to reset.
    manager->agenda().outcome(nudge, false);
    ASSERT_EQ(manager->agenda().core().updates.ignoredInARow, 1);
    lastHost.route(AgendaAction::openUpdates());
    EXPECT_EQ(harness.state->section(), Sidebar::installed);
    EXPECT_EQ(manager->agenda().core().updates.ignoredInARow, 0);

    lastHost.route(AgendaAction::login());
    EXPECT_TRUE(harness.state->auth()->isLoginPresented());
    lastHost.route(AgendaAction::connectionHelp());
    EXPECT_TRUE(harness.state->showConnectionHelp());
    // The count of opened pages is still 3, so neither this action nor the login and connection
    // help opened one.
    lastHost.route(AgendaAction::none());
    EXPECT_EQ(harness.workspace.opened.size(), 3);
}

TEST_F(PetManagerTest, UsageLookup) {
    auto manager = make();
    EXPECT_TRUE(manager->usage({}).isEmpty());
    // An empty list is answered without asking the desktop about any bundle.
    EXPECT_EQ(lastUsedCalls, 0);
    PendingUpdate a{
        QStringLiteral("A|2"), QStringLiteral("A"), QUrl::fromLocalFile(QStringLiteral("/Apps/A.app")),
        QStringLiteral("1"),   QStringLiteral("2"), std::nullopt};
    PendingUpdate b = a;
    b.id = QStringLiteral("B|2");
    b.appURL = QUrl::fromLocalFile(QStringLiteral("/Apps/B.app"));
    running << a.appURL;
    lastUsed.insert(b.appURL, PetDate{123});
    // The first update is given twice; the table is keyed by the pending id, so two entries come
    // back.
    const QHash<QString, AppUsage> table = manager->usage({a, b, a});
    EXPECT_EQ(table.size(), 2);
    // The two answers are independent: A runs without a known last use, and B has a last use
    // without running.
    EXPECT_EQ(table.value(a.id), (AppUsage{true, std::nullopt}));
    EXPECT_EQ(table.value(b.id), (AppUsage{false, PetDate{123}}));
}

TEST_F(PetManagerTest, UsageOnTheDesktopCountsABundleRunningWhileItsExecutableRuns) {
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString bundle = dir.filePath(QStringLiteral("Tool.app"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    // A copy inside the bundle gives the process an executable path there; running the system's
    // own sleep would not tie it to the bundle.
    ASSERT_TRUE(QFile::copy(sleep, bundle + QStringLiteral("/Contents/MacOS/Tool")));
    // The running and last-use callbacks are left unset, so the manager uses its own lookup on the
    // real desktop.
    PetManager::Dependencies deps;
    deps.defaults = defaults.get();
    deps.workspace = &harness.workspace;
    deps.session = &session;
    PetManager manager(std::move(deps));
    const PendingUpdate tool{QStringLiteral("T|2"), QStringLiteral("Tool"), QUrl::fromLocalFile(bundle),
                             QStringLiteral("1"),   QStringLiteral("2"),    std::nullopt};
    // Checked before the start, so that the later true comes from the process and not from the
    // bundle merely existing.
    EXPECT_FALSE(manager.usage({tool}).value(tool.id).running);

    QProcess process;
    process.start(bundle + QStringLiteral("/Contents/MacOS/Tool"), {QStringLiteral("60")});
    ASSERT_TRUE(process.waitForStarted());
    // Asked repeatedly, since the new process may take a moment to be seen. Its sixty seconds of
    // sleep leave time for that.
    EXPECT_TRUE(waitUntil([&] { return manager.usage({tool}).value(tool.id).running; }));
    process.kill();
    process.waitForFinished();
}

TEST(PetManagerDates, ReleaseDates) {
    // The same clock reading in two zones; the two moments coincide only where the local zone
    // matches UTC.
    const QDateTime utc(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::LocalTime);
    EXPECT_EQ(PetManager::parseDate(QStringLiteral("2024-05-01T10:20:30.123Z")),
              PetDate::fromDateTime(utc.addMSecs(123)));
    EXPECT_EQ(PetManager::parseDate(QStringLiteral("2024-05-01T10:20:30Z")), PetDate::fromDateTime(utc));
    // 13:50:30 less the offset of 3:30 is 10:20:30 in UTC.
    EXPECT_EQ(PetManager::parseDate(QStringLiteral("2024-05-01T13:50:30+03:30")), PetDate::fromDateTime(utc));
    // With a space and no zone the text is read as local time.
    EXPECT_EQ(PetManager::parseDate(QStringLiteral("2024-05-01 10:20:30")), PetDate::fromDateTime(local));
    // With a "T" the zone is required, so the same reading without one is rejected, as is a date
    // without a time.
    for (const char *bad : {"01/05/2024", "", "2024-05-01", "2024-05-01T10:20:30", "yesterday"})
        EXPECT_EQ(PetManager::parseDate(QString::fromLatin1(bad)), std::nullopt) << bad;
}
