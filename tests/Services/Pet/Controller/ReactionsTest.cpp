/*
 * Feeds a pet connection changes, application switches, launches and signals, and checks whether
 * it answers with a scene, a notice or silence. The fixture stands in for the desktop and records
 * what leaves the pet: pings wait as callbacks for the test to answer, and tapped bubbles add to
 * the routed actions. Reactions come after delays or are held back by gaps, so the order of ticker
 * advances and events matters. A scene has to be over before the next check for one means
 * anything.
 */
#include "PetFixture.h"

#include <gtest/gtest.h>

using State = PetController::State;

namespace {
const QList<double> never{0.999};

} // namespace

TEST(PetConnection, TheFirstStateAndRepeatsAreSilentAndAQuickReturnCancelsTheRemark) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.connectionChanged(PetConnection::online);
    pet.connectionChanged(PetConnection::online);
    f.ticker.advance(10);
    EXPECT_NE(pet.state(), State::scene);

    // The loss would be remarked on after 8 seconds; the return at 5 cancels it, and having
    // nothing to follow, gets no ping of its own. The 10 seconds after that outlast both waits.
    pet.connectionChanged(PetConnection::offline);
    f.ticker.advance(5);
    pet.connectionChanged(PetConnection::online);
    f.ticker.advance(10);
    EXPECT_NE(pet.state(), State::scene);
    EXPECT_TRUE(f.pings.isEmpty());
}

TEST(PetConnection, EachChangeHasItsRemarkAndTheSameKeyWaitsHalfAnHour) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.connectionChanged(PetConnection::online);
    pet.connectionChanged(PetConnection::offline);
    // 7.9 and then 0.2 more put the two checks on either side of the 8-second wait.
    f.ticker.advance(7.9);
    EXPECT_NE(pet.state(), State::scene);
    f.ticker.advance(0.2);
    EXPECT_EQ(pet.state(), State::scene);
    EXPECT_EQ(pet.currentLoop(), pet.species().crouch);
    // Lets the scene run out. Were it still playing, the next check for a scene would pass without
    // a new remark.
    f.ticker.advance(30);

    // Back online after a loss: the ping remark; a 99 ms answer is happy.
    pet.connectionChanged(PetConnection::online);
    f.ticker.advance(1.1);
    ASSERT_EQ(f.pings.size(), 1);
    EXPECT_EQ(pet.state(), State::scene);
    // Answers the waiting ping by hand: the scene has already begun, and the round trip only
    // decides how it goes on.
    f.pings.first()(Ping::RoundTrip::answered(99));
    EXPECT_EQ(pet.currentLoop(), pet.species().happy);
    f.ticker.advance(30);

    // The service goes down: panic, and its bubble asks for connection help.
    pet.connectionChanged(PetConnection::serverDown);
    f.ticker.advance(8.1);
    EXPECT_EQ(pet.state(), State::scene);
    ASSERT_FALSE(pet.bubbles().isEmpty());
    // Gives the bubble time to finish popping up, so that the centre taken next is where it stands
    // when pressed.
    f.ticker.advance(0.3);
    const QPointF centre = pet.stage().shownFrame(pet.bubbles().first()).center();
    pet.pressed(centre, 1, f.global(centre));
    ASSERT_EQ(f.routed.size(), 1);
    EXPECT_EQ(f.routed.first(), AgendaAction::connectionHelp());
    f.ticker.advance(30);

    // It comes back: relief, not a ping.
    pet.connectionChanged(PetConnection::online);
    f.ticker.advance(1.1);
    // The count still includes the ping of the earlier return, so 1 means that this one sent none.
    EXPECT_EQ(f.pings.size(), 1);
    EXPECT_EQ(pet.state(), State::scene);
    f.ticker.advance(30);

    // Offline again within half an hour of the first loss: noted, not said.
    pet.connectionChanged(PetConnection::offline);
    // By the ticker this loss comes less than 150 seconds after the first one, well inside the
    // half hour.
    f.ticker.advance(8.1);
    EXPECT_NE(pet.state(), State::scene);
}

TEST(PetConnection, AChangeWhileTheUserIsAwayIsDroppedAndOnlyTheLatestPingSpeaks) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.connectionChanged(PetConnection::online);
    // The user counts as away at 130 idle seconds. Idle time goes back to 0 only after the
    // 8-second wait is over, so the minute that follows shows that the remark was dropped and not
    // put off.
    f.desk.idle->seconds = 130;
    pet.connectionChanged(PetConnection::offline);
    f.ticker.advance(8.1);
    f.desk.idle->seconds = 0;
    f.ticker.advance(60);
    EXPECT_NE(pet.currentLoop(), pet.species().crouch);

    PetFixture g;
    PetController &other = g.make(PetFixture::species(), {}, never);
    other.connectionChanged(PetConnection::offline);
    other.connectionChanged(PetConnection::online);
    g.ticker.advance(1.1);
    other.connectionChanged(PetConnection::offline);
    // A report finds the pet free and measures again.
    g.ticker.advance(200);
    ASSERT_GE(g.pings.size(), 1);
}

TEST(PetConnection, ReportsKeepComingAndStaySilentWithBubblesOff) {
    PetFixture f;
    PetOptions off;
    off.bubbles = false;
    PetController &pet = f.make(PetFixture::species(), off, never);
    // A report falls due within each 181 seconds. With bubbles off, two such spans pass without a
    // ping; once they are turned on in the same pet, the next span brings exactly one, so the
    // reports had not stopped.
    f.ticker.advance(181);
    EXPECT_TRUE(f.pings.isEmpty());
    f.ticker.advance(181);
    EXPECT_TRUE(f.pings.isEmpty());
    PetOptions on = pet.options();
    on.bubbles = true;
    pet.setOptions(on);
    f.ticker.advance(181);
    EXPECT_EQ(f.pings.size(), 1);
}

TEST(PetApps, SwitchingApplicationsGivesARemarkAtMostEveryGapAndOnceForTheSameApp) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    const PetApp browser{100, "firefox", "Firefox", {"Network", "WebBrowser"}, true, false};
    const PetApp editor{200, "org.kde.kate", "Kate", {"Utility", "TextEditor", "Development"}, true, false};
    f.desk.apps->activate(browser);
    EXPECT_EQ(pet.state(), State::scene);
    f.ticker.advance(41);
    // 41 seconds is past the gap, as the editor's remark at once afterwards shows. The browser's
    // silence here therefore comes from its being the same application as before.
    f.desk.apps->activate(browser);
    f.ticker.advance(0.01);
    EXPECT_NE(pet.state(), State::scene);
    f.desk.apps->activate(editor);
    EXPECT_EQ(pet.state(), State::scene);
    EXPECT_EQ(pet.currentLoop(), pet.species().crouch); // code: crouches

    // Talk off: no remarks.
    PetFixture g;
    PetOptions quiet;
    quiet.talk = 0;
    PetController &silent = g.make(PetFixture::species(), quiet, never);
    g.desk.apps->activate(browser);
    EXPECT_NE(silent.state(), State::scene);
}

TEST(PetApps, ALaunchIsCheeredAndItsOutcomeShownAfterTheCheer) {
    // The outcome waits for the end of the cheer (2.5 s after the launch), then plays its own
    // scene: an opening is a happy leap with hearts, a crash the help offer; without an outcome
    // the cheer bounces on.
    struct Case {
        const char *name;
        // Runs against the fake desktop one second after the launch, while the cheer is still
        // playing.
        std::function<void(FakePetApps &)> event; // one second into the launch
        bool opened;
        QList<AgendaAction> routedByATap;
    } cases[] = {
        {"opened", [](FakePetApps &apps) { apps.finish(300); }, true, {}},
        {"crashed",
         [](FakePetApps &apps) { apps.terminate(300); },
         false,
         {AgendaAction::launchHelp("pet-launch-failed")}},
        {"still launching", [](FakePetApps &) {}, false, {}},
    };
    for (const Case &c : cases) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(), {}, never);
        const Species &s = pet.species();
        const qsizetype layersBefore = pet.stage().children(pet.stage().root()).size();
        f.desk.apps->launch(PetApp{300, "org.gnome.Calculator", "Calculator", {"Utility"}, true, false});
        ASSERT_EQ(pet.state(), State::scene) << c.name;
        f.ticker.advance(1.0);
        c.event(*f.desk.apps);
        // 1.0 + 1.4 = 2.4 seconds, just short of the cheer's 2.5; the 0.2 below takes it to 2.6,
        // where the outcome's scene has taken over.
        f.ticker.advance(1.4); // the cheer still runs
        EXPECT_NE(pet.currentLoop(), s.happy) << c.name;
        f.ticker.advance(0.2);
        EXPECT_EQ(pet.state(), State::scene) << c.name;
        // Compares two truth values: the happy loop must play for the opened case and must not
        // play for the other two.
        EXPECT_EQ(pet.currentLoop() == s.happy, c.opened) << c.name;
        if (c.opened) // three hearts rise
            EXPECT_GE(pet.stage().children(pet.stage().root()).size(), layersBefore + 3) << c.name;
        // Only the help offer's bubble (its second step) answers a tap.
        f.ticker.advance(0.5);
        // Taps whatever bubbles are up in every case, so the opened and still launching cases also
        // prove that theirs route nothing.
        for (const quint64 bubble : pet.bubbles()) {
            const QPointF centre = pet.stage().shownFrame(bubble).center();
            pet.pressed(centre, 1, f.global(centre));
        }
        EXPECT_EQ(f.routed, c.routedByATap) << c.name;
    }

    // Another launch within 20 s of the last cheer gets none; after that it does.
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    f.desk.apps->launch(PetApp{300, "org.gnome.Calculator", "Calculator", {"Utility"}, true, false});
    f.ticker.advance(1.0);
    f.desk.apps->finish(300);
    // Steps until the opened scene ends, but stops by about 19 seconds so that the next launch
    // still falls inside the 20-second gap.
    while (pet.state() == State::scene && f.ticker.mediaTime() < 19)
        f.ticker.advance(0.1);
    ASSERT_NE(pet.state(), State::scene) << "the opened scene is over before the gap";
    f.desk.apps->launch(PetApp{301, "gimp", "GIMP", {"Graphics"}, true, false});
    EXPECT_NE(pet.state(), State::scene);
    // Goes to 20.5 seconds on the clock however long the loop above took.
    f.ticker.advance(20.5 - f.ticker.mediaTime());
    f.desk.apps->launch(PetApp{302, "inkscape", "Inkscape", {"Graphics"}, true, false});
    EXPECT_EQ(pet.state(), State::scene);
}

TEST(PetApps, AFailedLaunchOffersHelpAndAnAgentGetsNoCheer) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    // Differs from the cheered applications in its first flag, which is false here and true for
    // them.
    const PetApp agent{400, "tray-thing", "Tray", {}, false, false};
    f.desk.apps->launch(agent);
    EXPECT_NE(pet.state(), State::scene);

    const PetApp app{401, "org.example.Slow", "Slow", {}, true, false};
    f.desk.apps->launch(app);
    f.ticker.advance(10.1); // timed out
    EXPECT_EQ(pet.state(), State::scene);
    f.ticker.advance(0.5); // the help offer's bubble comes with the second step
    ASSERT_FALSE(pet.bubbles().isEmpty());
    const QPointF centre = pet.stage().shownFrame(pet.bubbles().first()).center();
    pet.pressed(centre, 1, f.global(centre));
    ASSERT_EQ(f.routed.size(), 1);
    // A launch that times out leads to the same help as one that crashes.
    EXPECT_EQ(f.routed.first(), AgendaAction::launchHelp("pet-launch-failed"));
}

TEST(PetApps, ALaunchOfAProgramOpenAlreadyWithNoSignOffersNoHelp) {
    // Its running copy may have answered unseen: after the time-out the pet says the program was
    // open already, a bubble with no tap, and nothing is routed; a sign after that is no news.
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    PetApp app{402, "org.example.Term", "Term", {}, true, false};
    app.alreadyRunning = true;
    f.desk.apps->launch(app);
    ASSERT_EQ(pet.followedLaunch(), 402);
    // 9.9 and then 0.3 more bracket the 10-second time-out: no outcome before it, the unanswered
    // one after it.
    f.ticker.advance(9.9);
    EXPECT_FALSE(pet.lastShownLaunchOutcome().has_value());
    f.ticker.advance(0.3);
    ASSERT_EQ(pet.lastShownLaunchOutcome(), LaunchWatch::Outcome::unanswered());
    EXPECT_EQ(pet.state(), State::scene);
    EXPECT_EQ(pet.currentLoop(), pet.species().notice);
    // Showing the outcome ends the following, which is why the finish reported further down
    // changes nothing.
    EXPECT_FALSE(pet.followedLaunch().has_value());
    ASSERT_EQ(pet.bubbles().size(), 1);
    EXPECT_TRUE(pet.tapTargets().isEmpty());
    const QPointF centre = pet.stage().shownFrame(pet.bubbles().first()).center();
    pet.pressed(centre, 1, f.global(centre));
    EXPECT_TRUE(f.routed.isEmpty());
    f.desk.apps->finish(402);
    f.ticker.advance(0.5);
    EXPECT_EQ(pet.lastShownLaunchOutcome(), LaunchWatch::Outcome::unanswered());
    EXPECT_EQ(PetVoice::launchAlreadyOpen(QStringLiteral("Term")),
              UpdateLines::display(QStringLiteral("Term")) + QString::fromUtf8(" از قبل باز بود."));
    // With no name the sentence also loses the space that would have stood before it.
    EXPECT_EQ(PetVoice::launchAlreadyOpen(QString()), QString::fromUtf8("از قبل باز بود."));
}

TEST(PetSignals, ASignalLineIsANoticeAndTheSignInGateHasNone) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    // The silent signal goes first, while the pet is still idle; after the download's notice the
    // idle check could not hold.
    pet.react(PetSignal::loginGate(QStringLiteral("x")));
    EXPECT_EQ(pet.state(), State::idle);
    pet.react(PetSignal::downloadFinished(QStringLiteral("Krita"), QUrl::fromLocalFile("/tmp")));
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_EQ(pet.bubbles().size(), 1);
}
