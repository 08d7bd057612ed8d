#include "Services/AppDelegate.h"
#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "Platform/Desktop/AppShell.h"
#include "Platform/Desktop/SingleInstance.h"
#include "SilentSocket.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Policy = AppShell::ActivationPolicy;

} // namespace

TEST(AppDelegate, QuitHidesMainWindowsAndReopenBringsTheFirstBack) {
    RecordingShell shell;
    AppDelegate delegate(shell);
    delegate.applicationDidFinishLaunching();

    QWindow main;
    main.resize(200, 100);
    main.show();
    QWindow panel; // a tool window, like the tray popup or the pet
    panel.setFlags(Qt::Tool);
    panel.show();

    delegate.requestQuit();
    EXPECT_EQ(shell.terminations, 0);
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(shell.activationPolicy(), Policy::accessory);
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());

    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(shell.activationPolicy(), Policy::regular);
}

TEST(AppDelegate, RealQuitEndsTheProcessAndStaysAllowed) {
    RecordingShell shell;
    AppDelegate delegate(shell);
    QWindow main;
    main.show();
    QWindow sheet;
    sheet.setTransientParent(&main);
    sheet.show();

    AppDelegate::terminateForReal();
    EXPECT_EQ(shell.terminations, 1);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(delegate.allowRealQuit());
    // Every later request ends the process too.
    delegate.requestQuit();
    EXPECT_EQ(shell.terminations, 2);
}

TEST(AppDelegate, WithoutATrayQuitReallyQuits) {
    RecordingShell shell;
    shell.statusArea = false;
    AppDelegate delegate(shell);
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::terminateNow);
}

TEST(AppDelegate, ReopenWithNoMainWindowStillMakesTheApplicationRegular) {
    RecordingShell shell;
    AppDelegate delegate(shell);
    shell.setActivationPolicy(Policy::accessory);
    delegate.restoreMainWindow();
    EXPECT_EQ(shell.activationPolicy(), Policy::regular);
}

TEST(AppDelegate, SigtermEndsTheProcessForReal) {
    RecordingShell shell;
    AppDelegate delegate(shell);
    shell.installSessionEndHandlers();
    ::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return shell.terminations == 1; }));
    EXPECT_TRUE(delegate.allowRealQuit());
}

TEST(SingleInstance, ASecondLaunchAsksTheFirstToShowItself) {
    // The first instance answers from a thread of its own, as another process would.
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    std::atomic<int> activations = 0;
    SingleInstance *first = nullptr;
    SingleInstance::Role firstRole = SingleInstance::Role::failed;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            first = new SingleInstance(QStringLiteral("test-instance.sock"));
            firstRole = first->claim(500);
            QObject::connect(first, &SingleInstance::activationRequested, [&] { ++activations; });
        },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(firstRole, SingleInstance::Role::primary);

    SingleInstance second(QStringLiteral("test-instance.sock"));
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));

    // The socket is the user's alone.
    const QFile::Permissions perms = QFileInfo(first->socketPath()).permissions();
    EXPECT_FALSE(perms & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));

    QMetaObject::invokeMethod(
        &context, [&] { delete first; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

TEST(SingleInstance, ASocketLeftByADeadProcessIsTakenOver) {
    SingleInstance instance(QStringLiteral("stale.sock"));
    const QByteArray path = QFile::encodeName(instance.socketPath());
    // A bound socket whose process is gone: the file stays, nobody accepts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(instance.socketPath()));

    EXPECT_EQ(instance.claim(300), SingleInstance::Role::primary);
}

namespace {

// A lock file as a process writes it, with another process identifier in it.
QByteArray lockContentsWithPid(qint64 pid) {
    QTemporaryDir dir;
    QLockFile sample(dir.filePath("sample.lock"));
    EXPECT_TRUE(sample.tryLock(0));
    QFile f(dir.filePath("sample.lock"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray contents = f.readAll();
    contents = QByteArray::number(pid) + contents.mid(contents.indexOf('\n'));
    return contents;
}

} // namespace

TEST(SingleInstance, ALiveOwnerThatDoesNotAnswerIsNeverReplaced) {
    SingleInstance launch(QStringLiteral("busy.sock"));
    // The running instance holds its lock, but is stopped: no answer, or no socket at all.
    QLockFile owner(launch.lockPath());
    ASSERT_TRUE(owner.tryLock(0));

    EXPECT_EQ(launch.claim(300), SingleInstance::Role::unanswered);
    EXPECT_FALSE(QFileInfo::exists(launch.socketPath())); // nothing listens in its place

    SilentSocket silent(launch.socketPath());
    ASSERT_TRUE(silent.bound);
    auto inode = [&] {
        struct stat st = {};
        ::stat(QFile::encodeName(launch.socketPath()).constData(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    EXPECT_EQ(launch.claim(300), SingleInstance::Role::unanswered);
    EXPECT_EQ(inode(), before); // the owner's socket is left alone

    // The launch ends with the message, and the application is not started.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RevezizApp::claimSingleInstance(launch, 300), std::optional<int>(1));
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()).trimmed(),
              SingleInstance::unreachableMessage());
}

TEST(SingleInstance, ALockLeftByADeadProcessIsTakenOver) {
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());

    SingleInstance instance(QStringLiteral("dead-owner.sock"));
    QFile lock(instance.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(lockContentsWithPid(pid));
    lock.close();
    EXPECT_EQ(instance.claim(300), SingleInstance::Role::primary);
    EXPECT_EQ(RevezizApp::claimSingleInstance(instance), std::nullopt);
}

TEST(SingleInstance, WithoutARuntimeFolderTheSocketLivesInAPrivateFolderOfTheUser) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("XDG_RUNTIME_DIR", value); }
    } restore{runtime};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/Reveziz/run");

    // A folder left wider than owner-only is narrowed; the lock and socket go inside it, not
    // under a name of the shared temporary folder that another user could take first.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    {
        SingleInstance instance(QStringLiteral("private.sock"));
        EXPECT_EQ(instance.claim(300), SingleInstance::Role::primary);
        EXPECT_EQ(QFileInfo(instance.socketPath()).absolutePath(), folder);
        EXPECT_EQ(QFileInfo(instance.lockPath()).absolutePath(), folder);
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::getuid());
    }

    // Something else in the folder's place is not followed: nothing is claimed.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    SingleInstance instance(QStringLiteral("private.sock"));
    EXPECT_EQ(instance.claim(300), SingleInstance::Role::failed);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/private.sock")));
    QFile::remove(folder);
}

// A runtime folder where no lock file can be made (a folder the user cannot write: /proc stands
// for one, for root too) is no running copy: the claim passes it over for the user's own folder
// under the cache folder, and runs there. Where that cannot be used either, the launch says what
// failed, never that the application is already open.
TEST(SingleInstance, ARuntimeFolderWhereNoLockCanBeMadeIsNoRunningCopy) {
    struct Restore {
        const char *name;
        QByteArray value;
        bool set;
        ~Restore() {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    };
    Restore runtime{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR"),
                    qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")};
    Restore cache{"XDG_CACHE_HOME", qgetenv("XDG_CACHE_HOME"), qEnvironmentVariableIsSet("XDG_CACHE_HOME")};
    qputenv("XDG_RUNTIME_DIR", "/proc");
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/Reveziz/run");
    {
        SingleInstance first(QStringLiteral("unwritable.sock"));
        EXPECT_EQ(first.claim(300), SingleInstance::Role::primary) << first.failure().toStdString();
        EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(), own);
        EXPECT_TRUE(QFileInfo::exists(first.lockPath()));

        // A second launch finds the first there. The first, busy in its start (its event loop
        // does not run), answers it between two steps; the second, which said it had no answer
        // in its time, hears it.
        int activations = 0;
        QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
        SingleInstance second(QStringLiteral("unwritable.sock"));
        EXPECT_EQ(second.claim(300), SingleInstance::Role::unanswered);
        first.answerWaiting();
        EXPECT_EQ(activations, 1);
        bool answered = false;
        QObject::connect(&second, &SingleInstance::answered, [&] { answered = true; });
        second.keepAsking();
        EXPECT_TRUE(waitUntil([&] { return answered; }));
    }

    // Nowhere to claim: what failed is said.
    qputenv("XDG_CACHE_HOME", "/proc/reveziz-cache");
    SingleInstance launch(QStringLiteral("unwritable.sock"));
    EXPECT_EQ(launch.claim(300), SingleInstance::Role::failed);
    EXPECT_TRUE(launch.failure().contains(QStringLiteral("/proc"))) << launch.failure().toStdString();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RevezizApp::claimSingleInstance(launch, 300), std::optional<int>(1));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr()).trimmed();
    EXPECT_NE(said, SingleInstance::unreachableMessage());
    EXPECT_TRUE(said.startsWith(SingleInstance::unclaimedMessage(QString()).section(u':', 0, 0)))
        << said.toStdString();
}
