// The shared client goes before the application object does. Calls still waiting for their answer
// at that moment end as cancelled, and the process exits cleanly: no event of the client's
// connection thread reaches a torn-down application, and no waiting coroutine is left behind.

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"

#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>

#include "ClientTestSupport.h"
#include "InnerProcess.h"

using namespace clienttest;

namespace {

// The stand-in's address, given to the inner run of this executable.
const char *innerFlag = "REVEZIZ_CLIENT_EXIT_INNER";
// Answered while the process is on its way out; a body that trickles in all the while; no answer
// before the process is gone.
const QStringList paths = {QStringLiteral("soon-1"), QStringLiteral("soon-2"),
                           QStringLiteral("files/exit/1/trickle.bin"), QStringLiteral("never")};

// Says on the standard output how the call ended, once it has.
QCoro::Task<void> callAndTell(QString path) {
    QByteArray how = "answered";
    try {
        QCoro::Task<RawResponse> call = APIClient::shared().sendRaw(get(path));
        co_await std::move(call);
    } catch (const APIError &error) {
        how = error.isCancelled() ? "cancelled" : "failed";
    }
    std::printf("call %s ended: %s\n", qPrintable(path), how.constData());
    std::fflush(stdout);
}

} // namespace

TEST(APIClientExit, InnerCallsUnderWayAtExit) {
    const QUrl service(qEnvironmentVariable(innerFlag));
    if (service.isEmpty())
        GTEST_SKIP();
    APIConfig::setBaseURL(service);
    for (const QString &path : paths)
        callAndTell(path); // nothing awaits them: they run on after this case
    // Every call has reached the service; the test ends and the process goes on to its exit.
    httplib::Client control(service.host().toStdString(), service.port());
    ASSERT_TRUE(waitUntil(
        [&] {
            const httplib::Result log = control.Get("/__control/log");
            return log && log->body.find("/never") != std::string::npos;
        },
        30000));
}

TEST(APIClientExit, CallsUnderWayEndAsCancelledAndTheProcessExitsCleanly) {
    if (!qEnvironmentVariableIsEmpty(innerFlag))
        GTEST_SKIP();
    StandInService svc;
    ASSERT_TRUE(svc.start());
    // Answers and a body that come in while the inner process tears down keep the client's
    // connection thread busy then.
    for (int i = 1; i <= 2; ++i) {
        Answer soon = Answer::withStatus(200, R"({"message":"soon"})");
        soon.delayMs = 20 * i;
        svc.script(QStringLiteral("GET /soon-%1").arg(i), soon);
    }
    Answer trickle;
    trickle.options = QJsonObject{{"bytesPerSecond", 20000}};
    svc.script(QStringLiteral("GET /files/exit/1/trickle.bin"), trickle);
    Answer never = Answer::withStatus(200, R"({"message":"late"})");
    never.delayMs = 120000;
    svc.script(QStringLiteral("GET /never"), never);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(innerFlag), svc.baseUrlString());
    startInnerCase(process, QStringLiteral("APIClientExit.InnerCallsUnderWayAtExit"), env);
    ASSERT_TRUE(process.waitForFinished(90000)) << "the inner process did not exit";
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    // Every call ended, whichever came first; the one the service never answers, as cancelled.
    for (const QString &path : paths)
        EXPECT_TRUE(output.contains(QStringLiteral("call %1 ended: ").arg(path))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("call never ended: cancelled"))) << output.toStdString();
}
