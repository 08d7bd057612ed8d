// A call the service holds (a stopped server, a proxy that holds) has the network monitor check the
// service a few seconds after it was sent, not only once it times out: the monitor says the service
// does not answer while the call still waits.

#include "AppStateHarness.h"
#include "Networking/APIClient.h"
#include "Services/NetworkMonitor.h"
#include "StandInService.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

TEST(HeldCall, ACallLeftWaitingHasTheMonitorFindTheServiceSilent) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    StateHarness harness(svc.baseUrl());
    NetworkMonitor &network = *harness.state->network();
    ASSERT_TRUE(waitUntil([&] { return network.state() == NetworkMonitor::State::online; }));

    Answer held = Answer::withStatus(200, R"({"message":"late"})");
    held.hold = QStringLiteral("held");
    ASSERT_TRUE(svc.script(QStringLiteral("GET /software/sketch"), held));
    ASSERT_TRUE(svc.script(QStringLiteral("HEAD /home"), Answer::withStatus(503)));
    const auto release = qScopeGuard([&] { svc.release(QStringLiteral("held")); });

    APIRequest request;
    request.path = QStringLiteral("software/sketch");
    request.cancel = CancelToken::create();
    QCoro::Task<RawResponse> call = APIClient::shared().sendRaw(request);
    // Well before the call's own time-out, however loaded the machine.
    ASSERT_TRUE(waitUntil([&] { return network.state() == NetworkMonitor::State::apiUnreachable; },
                          APIClient::shared().requestTimeoutMs() / 3));
    EXPECT_EQ(svc.requests(QStringLiteral("HEAD"), QStringLiteral("/home")).size(), 2);

    request.cancel.cancel();
    try {
        (void)runTask(std::move(call));
        ADD_FAILURE() << "the held call was answered";
    } catch (const APIError &e) {
        EXPECT_TRUE(e.isCancelled());
    }
}
