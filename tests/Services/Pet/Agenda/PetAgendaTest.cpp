// The agenda owner over a fake clock and a private settings file: when the stored
// document is read and written, the inputs, the signals, and the agenda across a restart.

#include "AgendaTestSupport.h"

#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/Agenda/PetAgenda.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PetAgendaTest : public ::testing::Test {
protected:
    // Each test gets a settings file of its own in a temporary directory. Only changes to the
    // agenda's key are counted, so the counter shows how often the stored document was written,
    // including by the helper that stores text directly.
    void SetUp() override {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.conf")));
        QObject::connect(defaults.get(), &UserDefaults::changed, [this](const QString &key) {
            if (key == QLatin1String(PetAgenda::storageKey))
                ++writes;
        });
    }

    // The clock and the roll read the fixture's members at each call, so a test moves time or luck
    // by assigning to them while the agenda lives. The agenda gets a plain pointer to the
    // settings, which must outlive it.
    std::unique_ptr<PetAgenda> make() {
        return std::make_unique<PetAgenda>(
            PetAgenda::Dependencies{defaults.get(), [this] { return now; }, [this] { return roll; }});
    }

    QJsonValue stored() const { return defaults->json(QString::fromLatin1(PetAgenda::storageKey)); }
    void store(const QString &text) { defaults->setValue(QString::fromLatin1(PetAgenda::storageKey), text); }

    // Declared before the settings object and so destroyed after it: the directory is removed only
    // once nothing uses the file in it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    int writes = 0;
    PetDate now = local(2024, 5, 10, 15, 0);
    // Above the tenth that chatter needs, so a test sees no chatter unless it lowers the roll.
    double roll = 0.5;
};

} // namespace

TEST_F(PetAgendaTest, FirstRunStoresNothingUntilTheFirstChange) {
    auto agenda = make();
    // The first moment is already set in memory, although nothing has been written yet.
    EXPECT_EQ(agenda->core().nudges.firstSeen, now);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(stored().isUndefined());

    // Asking changes nothing, however often.
    roll = 0.0;
    // With a roll of 0 and no chatter said before, the network line is due. Asking again does not
    // use it up.
    const std::optional<AgendaItem> item = agenda->next(now - 3600);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->line, AgendaLine::networkWeather());
    agenda->next(now - 3600);
    EXPECT_EQ(writes, 0);

    // Kept aside because the clock moves on 30 s: the document must hold the start as first seen
    // and the later moment as the last line.
    const PetDate firstRun = now;
    now = now + 30;
    agenda->spoke(*item);
    EXPECT_EQ(writes, 1);
    const std::optional<AgendaCore> written = AgendaCore::fromJson(stored());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->nudges.firstSeen, firstRun);
    EXPECT_EQ(written->chatter.turn, 1);
    EXPECT_EQ(written->lastLine, now);

    // A chatter outcome changes nothing and writes nothing.
    agenda->outcome(*item, true);
    EXPECT_EQ(writes, 1);
}

TEST_F(PetAgendaTest, AnUnreadableDocumentGivesAFreshAgendaAndIsReplacedAtTheNextChange) {
    // Text that is no JSON, two objects that do not read as an agenda, and an array where an
    // object belongs.
    const char *bad[] = {"not json at all",
                         R"({"updates": {}, "nudges": {}, "chatter": {}, "linesToday": 0})",
                         R"({"day": "", "linesToday": 0.5})", "[1, 2]"};
    for (const char *text : bad) {
        store(QString::fromUtf8(text));
        // Storing the bad text counted as a write itself, so the counter is cleared before the
        // agenda is made.
        writes = 0;
        auto agenda = make();
        // What a first run would hold: a default core that has observed the current moment and
        // nothing else.
        AgendaCore fresh;
        fresh.nudges.observe(now);
        EXPECT_EQ(agenda->core(), fresh) << text;
        // The agenda works, and the bad value stays until a change replaces it.
        agenda->setAccount(PetAccount::loggedOut);
        agenda->next(now - 3600);
        EXPECT_EQ(defaults->value(QString::fromLatin1(PetAgenda::storageKey)).toString(),
                  QString::fromUtf8(text));
        // A gate is a change of state, so it causes the single write that replaces the bad text
        // with a document that reads back as the live core.
        agenda->signal(PetSignal::loginGate(QStringLiteral("x")));
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(AgendaCore::fromJson(stored()), agenda->core()) << text;
    }
}

TEST_F(PetAgendaTest, StateSurvivesARestart) {
    const QList<PendingUpdate> pending{update(QStringLiteral("a")), update(QStringLiteral("b"))};
    auto agenda = make();
    agenda->setPending(pending);
    EXPECT_EQ(writes, 1);
    // Ten minutes carry the pending updates past their settle time of 120 s, so one can be
    // announced.
    now = now + 600;
    agenda->signal(PetSignal::loginGate(QStringLiteral("بازی")));
    const AgendaItem item = agenda->next(now - 3600).value();
    EXPECT_EQ(item.topic, AgendaTopic::updates);
    agenda->spoke(item);
    now = now + 10;
    agenda->outcome(item, false);
    const AgendaCore before = agenda->core();
    // The first agenda is gone before the second is made, so the second can take its state only
    // from the settings.
    agenda.reset();

    // A day later, a first moment set anew would differ from the stored one and the comparison
    // would fail.
    now = now + 86400;
    auto again = make();
    EXPECT_EQ(again->core(), before) << "firstSeen is kept, not set anew";
    // The pending list is an input, not part of the stored state, so it has to be assigned again
    // after a restart.
    EXPECT_TRUE(again->pending().isEmpty());
}

TEST_F(PetAgendaTest, PendingListsAreObservedOnEveryAssignmentButStoredOnlyOnChange) {
    const QList<PendingUpdate> pending{update(QStringLiteral("a"))};
    auto agenda = make();
    agenda->setPending(pending);
    EXPECT_EQ(writes, 1);
    // A new update starts a settle time of 120 s from its assignment.
    EXPECT_EQ(agenda->core().updates.settleUntil, now + 120);
    now = now + 50;
    // The same list 50 s later leaves the state as it was, so nothing is written. The empty list
    // then removes the update from those seen, and that is a change.
    agenda->setPending(pending);
    EXPECT_EQ(writes, 1);
    agenda->setPending({});
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(agenda->core().updates.seen.isEmpty());
    EXPECT_TRUE(agenda->pending().isEmpty());
}

TEST_F(PetAgendaTest, InputsChangeOnlyThemselvesAndWriteNothing) {
    auto agenda = make();
    // The lowest roll makes chatter due, so silence further down comes from the inputs and not
    // from luck.
    roll = 0.0;
    agenda->setAccount(PetAccount::loggedOut);
    PetOptions options;
    options.quietNights = false;
    options.announceUpdates = false;
    agenda->setOptions(options);
    agenda->setUsage([](const QList<PendingUpdate> &) { return QHash<QString, AppUsage>(); });
    agenda->setOnline(false);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(agenda->options(), options);

    // Offline, the pet says nothing even though chatter is due; back online, the same question has
    // an answer.
    EXPECT_EQ(agenda->next(now - 3600), std::nullopt);
    agenda->setOnline(true);
    EXPECT_TRUE(agenda->next(now - 3600));

    // The options reach the decision: quiet nights off lets the pet speak at 23:00.
    now = local(2024, 5, 10, 23, 0);
    EXPECT_TRUE(agenda->next(now - 3600));
    // The default options bring the quiet nights back, and the line due a moment ago at 23:00 is
    // held back.
    agenda->setOptions(PetOptions());
    EXPECT_EQ(agenda->next(now - 3600), std::nullopt);
}

TEST_F(PetAgendaTest, UpdatesAreAnnouncedWithTheLookupAndSettingsGiven) {
    const QList<PendingUpdate> pending{update(QStringLiteral("a")), update(QStringLiteral("b"))};
    UsageProbe probe;
    // Only the second update has an entry in the usage table, so choosing it over the first shows
    // that the lookup's answer reaches the decision.
    probe.table.insert(pending[1].id, AppUsage{true, std::nullopt});
    auto agenda = make();
    agenda->setAccount(PetAccount::free);
    agenda->setUsage(probe.lookup());
    agenda->setPending(pending);
    EXPECT_EQ(agenda->next(now - 3600), std::nullopt) << "within the settle time";
    // The settle time ends at exactly 120 s. The line names the chosen update and counts both.
    now = now + 120;
    const AgendaItem item = agenda->next(now - 3600).value();
    EXPECT_EQ(item.updateID, pending[1].id);
    EXPECT_EQ(item.line, AgendaLine::updatesFresh(pending[1].name, 2));
    // One call in all: the question asked within the settle time did not reach the lookup.
    EXPECT_EQ(probe.calls, 1);

    PetOptions off;
    off.announceUpdates = false;
    agenda->setOptions(off);
    EXPECT_EQ(agenda->next(now - 3600), std::nullopt);
    // With announcements off, the lookup is not called again.
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(PetAgendaTest, Signals) {
    auto agenda = make();
    // These three signals leave the stored state alone, so the counter stays at zero.
    agenda->signal(
        PetSignal::downloadFinished(QStringLiteral("x"), QUrl::fromLocalFile(QStringLiteral("/tmp"))));
    agenda->signal(PetSignal::viewedApp());
    agenda->signal(PetSignal::downloadStarted());
    EXPECT_EQ(writes, 0);

    agenda->signal(PetSignal::loginGate(QStringLiteral("اول")));
    // Both gates are written, but the state holds one gate and the later replaces the earlier,
    // time included.
    const PetDate second = now + 100;
    now = second;
    agenda->signal(PetSignal::loginGate(QStringLiteral("دوم")));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(agenda->core().nudges.gate, (NudgeWatch::Gate{QStringLiteral("دوم"), second, true}));

    // Opening the updates page clears the ignore count, written only when it changes.
    agenda->signal(PetSignal::openedUpdates());
    EXPECT_EQ(writes, 2);
    // Built by hand, as the agenda has proposed nothing here. Reporting it as ignored raises the
    // count to 1, which gives the next opening of the updates page something to clear.
    AgendaItem nudge{AgendaTopic::updates, 5, AgendaLine::updatesNudge(QStringLiteral("A"), 1),
                     AgendaAction::openUpdates(), QStringLiteral("a|2.0")};
    agenda->outcome(nudge, false);
    EXPECT_EQ(agenda->core().updates.ignoredInARow, 1);
    EXPECT_EQ(writes, 3);
    agenda->signal(PetSignal::openedUpdates());
    EXPECT_EQ(agenda->core().updates.ignoredInARow, 0);
    EXPECT_EQ(writes, 4);
}

TEST_F(PetAgendaTest, EachDecisionDrawsAFreshRoll) {
    int draws = 0;
    // Draws of its own instead of the fixture's roll: the second is 0.05, below the tenth, and the
    // others 0.5. Silence, a line and silence again show one draw per question. Nothing is
    // reported as spoken, so the last silence is due to the roll and not to the 20-hour spacing.
    auto agenda = std::make_unique<PetAgenda>(PetAgenda::Dependencies{defaults.get(), [this] { return now; },
                                                                      [&] {
                                                                          ++draws;
                                                                          return draws == 2 ? 0.05 : 0.5;
                                                                      }});
    EXPECT_EQ(agenda->next(now - 3600), std::nullopt);
    EXPECT_TRUE(agenda->next(now - 3600));
    EXPECT_EQ(agenda->next(now - 3600), std::nullopt);
    EXPECT_EQ(draws, 3);
}
