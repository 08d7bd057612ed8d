// A second launch while the running copy holds the one-instance lock but does not answer (stopped,
// or busy): it says so in a window a person sees and a screen reader reads, and ends once that
// window is closed from the keyboard; or, when the running copy answers late (a start held a few
// seconds), the window goes by itself and the launch ends as an answered one.

#include "App/RevezizApp.h"
#include "Platform/Desktop/SingleInstance.h"
#include "ReaderRig.h"
#include "SilentSocket.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kInnerFlag[] = "REVEZIZ_SECOND_LAUNCH_INNER";
constexpr char kEnded[] = "launch ended with ";
// The runtime and cache folders of the outer case, where the running copy's socket and lock are.
constexpr char kRuntimeVariable[] = "REVEZIZ_SECOND_LAUNCH_RUNTIME";
constexpr char kCacheVariable[] = "REVEZIZ_SECOND_LAUNCH_CACHE";
const QString kSocketName = QStringLiteral("second-launch.sock");

// Starts the launch (the inner case `inner`) beside the running copy of the outer case; the
// reader is told of a window named as the application, with the message in it, and the launch
// goes on while the message is on the screen. What the launch is checked for is its window, its
// end and its status, and that it uses no memory after it was freed; at its end one block that
// Qt's GUI library allocated itself (88 bytes, with a short string) is reported still allocated:
// not these cases' matter.
void startToldTheCopyDoesNotAnswer(ReaderRig &rig, const char *inner) {
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(kRuntimeVariable), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    extra.insert(QString::fromLatin1(kCacheVariable), qEnvironmentVariable("XDG_CACHE_HOME"));
    rig.startInner(inner, kInnerFlag, extra, LeakCheck::off);
    const QByteArray said =
        " " + QStringLiteral("ریوزیز").toUtf8() + " | " + SingleInstance::unreachableMessage().toUtf8();
    const bool heard = rig.readerSays(said, 1) && rig.heard.contains(said);
    rig.output += rig.inner.readAll();
    ASSERT_TRUE(heard) << "the reader heard:\n"
                       << rig.heard.toStdString() << "\nthe launch:\n"
                       << rig.output.toStdString();
    EXPECT_FALSE(rig.output.contains(kEnded)) << "the launch ended with its message on the screen";
}

} // namespace

// The launch's claim as main() makes it (with a shorter wait for the answer), on the display and
// bus the outer case gives; prints its status.
TEST(AppSecondLaunch, InnerFindsTheRunningCopySilent) {
    if (qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    RevezizApp::configureApplication(*qGuiApp);
    qputenv("XDG_RUNTIME_DIR", qgetenv(kRuntimeVariable));
    qputenv("XDG_CACHE_HOME", qgetenv(kCacheVariable));
    SingleInstance launch(kSocketName);
    const std::optional<int> status = RevezizApp::claimSingleInstance(launch, 1000);
    std::printf("%s%d\n", kEnded, status.value_or(-1));
    std::fflush(stdout);
    EXPECT_EQ(status, std::optional<int>(1));
}

// The same launch, beside a running copy that answers late: it ends with status 0 by itself.
TEST(AppSecondLaunch, InnerWaitsForTheRunningCopy) {
    if (qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    RevezizApp::configureApplication(*qGuiApp);
    qputenv("XDG_RUNTIME_DIR", qgetenv(kRuntimeVariable));
    qputenv("XDG_CACHE_HOME", qgetenv(kCacheVariable));
    SingleInstance launch(kSocketName);
    const std::optional<int> status = RevezizApp::claimSingleInstance(launch, 1000);
    std::printf("%s%d\n", kEnded, status.value_or(-1));
    std::fflush(stdout);
    EXPECT_EQ(status, std::optional<int>(0));
}

class AppSecondLaunch : public BesideAReader<const char *> {
protected:
    AppSecondLaunch()
        : BesideAReader(kInnerFlag) {}
};

TEST_P(AppSecondLaunch, SaysTheRunningCopyDoesNotAnswerInAWindowClosedByItsKey) {
    ReaderRig &rig = *m_rig;
    // The running copy: its lock held, its socket listening, never answering.
    SingleInstance paths(kSocketName);
    QLockFile owner(paths.lockPath());
    ASSERT_TRUE(owner.tryLock(0));
    SilentSocket silent(paths.socketPath());
    ASSERT_TRUE(silent.bound);

    ASSERT_NO_FATAL_FAILURE(
        startToldTheCopyDoesNotAnswer(rig, "AppSecondLaunch.InnerFindsTheRunningCopySilent"));

    // Its key closes it, and the launch ends, with status 1.
    ASSERT_TRUE(rig.screen().xdotool({QStringLiteral("key"), QString::fromLatin1(GetParam())}));
    ASSERT_TRUE(rig.innerEnds(DrivenApp::loadedMachineMs)) << rig.output.toStdString();
    EXPECT_TRUE(rig.output.contains(QByteArray(kEnded) + "1")) << rig.output.toStdString();
    EXPECT_TRUE(rig.innerPassedCleanly()) << rig.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, AppSecondLaunch, ::testing::Values("Escape", "Return"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

// The running copy holds its lock and listens, but its start holds it (stopped for a few seconds
// at login): the launch's request waits on its socket. The launch says the copy does not answer,
// and goes on waiting; the copy's answer, once its start goes on, closes the message, and the
// launch ends with status 0, with no key pressed.
class AppSecondLaunchAnsweredLate : public BesideAReader<int> {
protected:
    AppSecondLaunchAnsweredLate()
        : BesideAReader(kInnerFlag) {}
};

TEST_P(AppSecondLaunchAnsweredLate, TheMessageGoesByItselfWhenTheRunningCopyAnswers) {
    ReaderRig &rig = *m_rig;
    SingleInstance paths(kSocketName);
    QLockFile owner(paths.lockPath());
    ASSERT_TRUE(owner.tryLock(0));
    QLocalServer running;
    running.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(running.listen(paths.socketPath())) << running.errorString().toStdString();

    ASSERT_NO_FATAL_FAILURE(
        startToldTheCopyDoesNotAnswer(rig, "AppSecondLaunch.InnerWaitsForTheRunningCopy"));

    // The running copy's start goes on: it answers the request that waited.
    ASSERT_TRUE(waitUntil([&] { return running.hasPendingConnections(); }, DrivenApp::loadedMachineMs));
    QLocalSocket *request = running.nextPendingConnection();
    ASSERT_TRUE(waitUntil([&] { return request->canReadLine(); }, DrivenApp::loadedMachineMs));
    EXPECT_EQ(request->readLine(), QByteArray("show\n"));
    request->write("ok\n");
    request->flush();

    ASSERT_TRUE(rig.innerEnds(DrivenApp::loadedMachineMs)) << rig.output.toStdString();
    EXPECT_TRUE(rig.output.contains(QByteArray(kEnded) + "0")) << rig.output.toStdString();
    EXPECT_TRUE(rig.innerPassedCleanly()) << rig.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Start, AppSecondLaunchAnsweredLate, ::testing::Values(1000),
                         [](const ::testing::TestParamInfo<int> &) { return std::string("Held"); });
