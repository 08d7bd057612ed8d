#include "AppStateHarness.h"

#include <QCoro/QCoroSignal>

namespace {

// A flow whose check waits until released, counting the checks it was asked for.
class HeldFlow : public QObject, public ApplicationUpdateFlow {
    Q_OBJECT
public:
    QCoro::Task<void> checkForApplicationUpdate(AppState &state, bool quiet) override {
        ++checks;
        lastShowNoUpdateMessage = quiet;
        co_await qCoro(this, &HeldFlow::released);
        if (findsUpdate)
            state.setShowAppUpdateSheet(true);
    }
    QCoro::Task<void> downloadApplicationUpdate(AppState &) override { co_return; }
    int checks = 0;
    bool lastShowNoUpdateMessage = false;
    bool findsUpdate = false;
signals:
    void released();
};

} // namespace

TEST(AppUpdateCommand, ASecondCheckWhileOneRunsAsksNothingAndTheAutomaticOneRunsOnce) {
    StateHarness h;
    AppState &state = *h.state;
    auto flow = std::make_shared<HeldFlow>();
    state.setApplicationUpdateFlow(flow);

    state.startApplicationUpdateCheck();
    EXPECT_TRUE(state.isCheckingAppUpdate());
    EXPECT_TRUE(flow->lastShowNoUpdateMessage);
    state.startApplicationUpdateCheck();
    EXPECT_EQ(flow->checks, 1);
    emit flow->released();
    ASSERT_TRUE(waitUntil([&] { return !state.isCheckingAppUpdate(); }));

    state.performAutoUpdateCheckIfNeeded();
    EXPECT_FALSE(flow->lastShowNoUpdateMessage);
    emit flow->released();
    ASSERT_TRUE(waitUntil([&] { return !state.isCheckingAppUpdate(); }));
    state.performAutoUpdateCheckIfNeeded();
    EXPECT_EQ(flow->checks, 2);
}

// «Check for Updates…» chosen while the launch's quiet check still waits for the feed: the person's
// request was dropped, and a quiet check that found nothing told them nothing. Now their own check
// follows and tells its answer, unless the quiet one already showed the update sheet.
TEST(AppUpdateCommand, ACheckAskedForDuringTheQuietOneIsAnsweredOnceItEnds) {
    for (const bool findsUpdate : {false, true}) {
        SCOPED_TRACE(findsUpdate ? "the quiet check shows the sheet" : "the quiet check finds nothing");
        StateHarness h;
        AppState &state = *h.state;
        auto flow = std::make_shared<HeldFlow>();
        flow->findsUpdate = findsUpdate;
        state.setApplicationUpdateFlow(flow);

        state.performAutoUpdateCheckIfNeeded();
        ASSERT_TRUE(state.isCheckingAppUpdate());
        state.startApplicationUpdateCheck();
        state.startApplicationUpdateCheck();
        emit flow->released();
        if (findsUpdate) {
            ASSERT_TRUE(waitUntil([&] { return !state.isCheckingAppUpdate(); }));
            EXPECT_EQ(flow->checks, 1) << "the sheet already answers the person";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return flow->checks == 2; })) << "the person's check was dropped";
        EXPECT_TRUE(flow->lastShowNoUpdateMessage) << "their check must tell its answer";
        EXPECT_TRUE(state.isCheckingAppUpdate());
        emit flow->released();
        ASSERT_TRUE(waitUntil([&] { return !state.isCheckingAppUpdate(); }));
        EXPECT_EQ(flow->checks, 2);
    }
}

#include "AppUpdateCommandTest.moc"
