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
#include <optional>
#include <string>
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

namespace {

// A running instance that answers from a thread of its own, as another process would; its claim
// is made there with the environment of the moment.
struct PrimaryOnAThread {
    explicit PrimaryOnAThread(const QString &name) {
        thread.start();
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &context,
            [&] {
                instance = new SingleInstance(name);
                role = instance->claim(500);
                QObject::connect(instance, &SingleInstance::activationRequested, [&] { ++activations; });
            },
            Qt::BlockingQueuedConnection);
    }
    ~PrimaryOnAThread() {
        QMetaObject::invokeMethod(
            &context, [&] { delete instance; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject context;
    SingleInstance *instance = nullptr;
    SingleInstance::Role role = SingleInstance::Role::failed;
    std::atomic<int> activations = 0;
};

// An environment variable as it was, set again (or unset) at the end of the scope.
struct RestoredVariable {
    explicit RestoredVariable(const char *name)
        : name(name)
        , value(qgetenv(name))
        , set(qEnvironmentVariableIsSet(name)) {}
    ~RestoredVariable() {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    const char *name;
    QByteArray value;
    bool set;
};

} // namespace

TEST(SingleInstance, ASecondLaunchAsksTheFirstToShowItself) {
    PrimaryOnAThread first(QStringLiteral("test-instance.sock"));
    EXPECT_EQ(first.role, SingleInstance::Role::primary);

    SingleInstance second(QStringLiteral("test-instance.sock"));
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(waitUntil([&] { return first.activations == 1; }));

    // The socket is the user's alone.
    const QFile::Permissions perms = QFileInfo(first.instance->socketPath()).permissions();
    EXPECT_FALSE(perms & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
}

// Launches of one settings folder from different environments (a desktop's, a `su` or `sudo -u`
// shell's without XDG_RUNTIME_DIR, one that kept another user's runtime folder, for which /proc
// stands) take the one lock under the cache folder: whichever comes second finds the first,
// wherever that one could make its socket, and hands over to it.
TEST(SingleInstance, LaunchesOfOneSettingsFolderFindEachOtherWhateverTheirRuntimeFolder) {
    const RestoredVariable restore("XDG_RUNTIME_DIR");
    const QByteArray own = qgetenv("XDG_RUNTIME_DIR");
    struct Runtime {
        const char *name;
        std::optional<QByteArray> value; // none: unset
    };
    const Runtime runtimes[] = {{"set", own}, {"unset", std::nullopt}, {"unwritable", "/proc"}};
    const auto use = [](const Runtime &runtime) {
        if (runtime.value)
            qputenv("XDG_RUNTIME_DIR", *runtime.value);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    };
    for (const Runtime &firstRuntime : runtimes) {
        for (const Runtime &secondRuntime : runtimes) {
            SCOPED_TRACE(std::string(firstRuntime.name) + " then " + secondRuntime.name);
            use(firstRuntime);
            PrimaryOnAThread first(QStringLiteral("one-settings.sock"));
            ASSERT_EQ(first.role, SingleInstance::Role::primary) << first.instance->failure().toStdString();
            use(secondRuntime);
            SingleInstance second(QStringLiteral("one-settings.sock"));
            EXPECT_EQ(second.claim(), SingleInstance::Role::secondary) << second.failure().toStdString();
            EXPECT_EQ(second.lockPath(), first.instance->lockPath());
            EXPECT_TRUE(waitUntil([&] { return first.activations == 1; }));
        }
    }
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
    const RestoredVariable runtime("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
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

// A runtime folder where no socket can be made (a folder the user cannot write: /proc stands for
// one, for root too) is no running copy: the claim makes its socket beside its lock, in the user's
// own folder under the cache folder, and runs. Where that folder cannot be used, the launch says
// what failed, never that the application is already open.
TEST(SingleInstance, ARuntimeFolderWhereNoSocketCanBeMadeIsNoRunningCopy) {
    const RestoredVariable runtime("XDG_RUNTIME_DIR");
    const RestoredVariable cache("XDG_CACHE_HOME");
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
