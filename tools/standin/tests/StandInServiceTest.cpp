#include "StandInService.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace {
// The defaults describe a request that got no usable response. An HTTP error such as 404 is still
// complete, with its own status, so the two kinds of failure stay distinct.
struct Reply {
    int status = -1;
    std::string body;
    bool complete = false;
};

// Makes a new client for each call, so no connection is reused between requests. A response that
// stalls for five seconds becomes an incomplete Reply instead of hanging the test.
Reply fetch(const StandInService &svc, const std::string &path, const httplib::Headers &headers = {}) {
    httplib::Client client("127.0.0.1", svc.port());
    client.set_read_timeout(5, 0);
    Reply r;
    auto res = client.Get(path, headers);
    if (res) {
        r.status = res->status;
        r.body = res->body;
        r.complete = true;
    }
    return r;
}
} // namespace

TEST(StandInService, ServesFixturesAndLogsRequests) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    const Reply r = fetch(svc, "/__fixture/hello.json?x=1", {{"X-Client-App", "test"}});
    ASSERT_EQ(r.status, 200);
    const QJsonObject data =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object()["data"].toObject();
    EXPECT_EQ(data["title"].toString(), QStringLiteral("سلام"));

    EXPECT_EQ(fetch(svc, "/__fixture/missing.json").status, 404);

    // The path filter leaves out the request for missing.json, hence exactly one entry. The query
    // is logged apart from the path, and the header is found although it was sent with capitals.
    const auto log = svc.requests("GET", "/__fixture/hello.json");
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].query, QStringLiteral("x=1"));
    EXPECT_EQ(log[0].header("x-client-app"), QStringLiteral("test"));
}

TEST(StandInService, ScriptedAnswersAreServedInOrderThenTheRouteAnswersAgain) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    // Two answers are queued for three requests: the first two use them up, broken JSON passing
    // through unaltered, and the third reaches the real route.
    ASSERT_TRUE(svc.script("GET /__health", {Answer::withStatus(500, R"({"message":"x"})"),
                                             Answer::withStatus(200, "{not json")}));
    EXPECT_EQ(fetch(svc, "/__health").status, 500);
    const Reply malformed = fetch(svc, "/__health");
    EXPECT_EQ(malformed.status, 200);
    EXPECT_EQ(malformed.body, "{not json");
    EXPECT_EQ(fetch(svc, "/__health").body, R"({"status":"ok"})");
}

TEST(StandInService, PrefixRoutesDelaysAndEarlyClose) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    Answer closeEarly;
    closeEarly.closeAfterBytes = 5;
    ASSERT_TRUE(svc.script("GET /__fixture/*", closeEarly));
    const Reply cut = fetch(svc, "/__fixture/hello.json");
    // Either outcome of the cut is accepted: the client may report an error, or return a body of
    // at most 5 bytes. Only a complete, longer body fails.
    EXPECT_FALSE(cut.complete && cut.body.size() > 5);

    ASSERT_TRUE(svc.script("GET /__health", Answer::delayed(300)));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(fetch(svc, "/__health").status, 200);
    // The bound sits 20 ms under the scripted 300 ms to allow for timer differences.
    EXPECT_GE(timer.elapsed(), 280);

    ASSERT_TRUE(svc.reset());
    EXPECT_TRUE(svc.requests().isEmpty());
}

// An answer's time in the log runs from the request's arrival to the answer made, its delay
// included, and is there before the client has read it: a client that reads it late, or a stand-in
// kept from running on a loaded machine while it writes, does not stretch it.
TEST(StandInService, AnAnswersTimeEndsWhenTheAnswerIsMadeNotWhenTheClientHasReadIt) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.script("GET /__health", Answer::delayed(300)));
    EXPECT_EQ(fetch(svc, "/__health").status, 200);
    const auto delayed = svc.requests("GET", "/__health");
    ASSERT_EQ(delayed.size(), 1);
    EXPECT_GE(delayed[0].answerMs, 300);

    // A body whose end does not come before the case ends: the client never has it whole.
    Answer stalled;
    // Two bytes go out, then a 60-second pause, twice the 30 seconds waited below. The log can
    // satisfy the test only if the time is set before the body ends.
    stalled.stallAfterBytes = 2;
    stalled.stallMs = 60000;
    ASSERT_TRUE(svc.script("GET /__fixture/*", stalled));
    // A raw socket is used because fetch() would block waiting for the body. This client sends its
    // request and never reads.
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(svc.port()));
    ASSERT_TRUE(client.waitForConnected(30000));
    client.write("GET /__fixture/hello.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(client.waitForBytesWritten(30000));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto seen = svc.requests("GET", "/__fixture/hello.json");
            // A negative answerMs counts as not answered yet, so the poll goes on until the time
            // is filled in.
            return seen.size() == 1 && seen[0].answerMs >= 0;
        },
        30000));
}

TEST(StandInService, StopsWhenAsked) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    EXPECT_TRUE(svc.isRunning());
    svc.stop();
    EXPECT_FALSE(svc.isRunning());
}
