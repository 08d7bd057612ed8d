#include "AppStateHarness.h"

#include <QCoro/QCoroSignal>

namespace {

// A flow whose check waits until released, counting the checks it was asked for.
class HeldFlow : public QObject, public ApplicationUpdateFlow {
    Q_OBJECT
public:
    QCoro::Task<void> checkForApplicationUpdate(AppState &, bool quiet) override {
        ++checks;
        lastShowNoUpdateMessage = quiet;
        co_await qCoro(this, &HeldFlow::released);
    }
    QCoro::Task<void> downloadApplicationUpdate(AppState &) override { co_return; }
    int checks = 0;
    bool lastShowNoUpdateMessage = false;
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

#include "AppUpdateCommandTest.moc"
