// The client's self-update: the installer with stand-in tools, the signature check, the
// check of the update feed and the download flow against the stand-in service.

#include "InstalledTestSupport.h"

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Storage/Workspace.h"
#include "Platform/System/ProcessRunner.h"
#include "Services/AppState.h"
#include "Services/InstalledApps/AppUpdateFlow.h"
#include "Services/InstalledApps/AppUpdateInstaller.h"
#include "Services/InstalledApps/AppUpdateSignature.h"

#include "RecordingWorkspace.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThreadPool>

#include <openssl/evp.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace installedtest;

namespace {

// Adds the shell line itself, so the body holds only commands. A failed ASSERT returns from this
// helper alone: the calling test is marked failed but runs on.
void writeScript(const QString &path, const QByteArray &body) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    // Closed before it is ever run: closing flushes the bytes, and Linux refuses to execute a file
    // that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The text a symbolic link holds, as stored.
QString readLink(const QString &path) {
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink() writes no terminating zero, so its count bounds the text. It returns -1 for a
    // missing path or one that is no link, which gives a null string here.
    return n < 0 ? QString() : QString::fromUtf8(buffer, int(n));
}

// A file that cannot be opened reads as empty text. The tests lean on this: a poll on a log not
// yet written just sees nothing, and an absent log counts as "no tool ran".
QString readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// An Ed25519 key pair made for one test.
class SigningKey {
public:
    SigningKey() {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        // m_key has to be null at this point: key generation allocates a new key object for a null
        // pointer. The context can go afterwards, the key stays with this object until its
        // destructor.
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    // Gives the raw 32 bytes of the key as 44 base64 characters, the form the public-key setting
    // is given in.
    QString publicKeyBase64() const {
        unsigned char raw[32];
        size_t len = sizeof raw;
        // The length goes in as the room in the buffer and comes back as the bytes written.
        EVP_PKEY_get_raw_public_key(m_key, raw, &len);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char *>(raw), int(len)).toBase64());
    }
    // Signs the whole data in one call and returns the 64-byte signature as 88 base64 characters,
    // the form the feed's signature attribute carries.
    QString sign(const QByteArray &data) const {
        unsigned char sig[64];
        size_t len = sizeof sig;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing. It also works on whole messages
        // only, so there is no update step before the call that signs.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char *>(sig), int(len)).toBase64());
    }

private:
    EVP_PKEY *m_key = nullptr;
};

// Stand-in tools in a folder of the test: the disk-image tool prints a property list whose
// mount point comes from FAKE_MOUNT_POINT (or fails / prints garbage on request), and every
// tool appends its arguments to FAKE_LOG.
class ToolsTest : public ::testing::Test {
protected:
    // Builds the whole stage: the tools, the folder that plays the mounted image, an installed
    // copy at version 1.0 and the image file. The tests tell the old copy from the new one by
    // version or name.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log = dir.path() + "/tools.log";
        mountPoint = dir.path() + "/mnt";
        QDir().mkpath(mountPoint);
        // The scripts read their settings from the environment they inherit from this process, so
        // these are set before any tool is started.
        qputenv("FAKE_LOG", log.toUtf8());
        qputenv("FAKE_MOUNT_POINT", mountPoint.toUtf8());
        // The environment outlives a test, and one flow test leaves FAKE_ATTACH set when it ends.
        // Without this reset the next install would fail to attach.
        qunsetenv("FAKE_ATTACH");
        qunsetenv("FAKE_XATTR");
        // Logs the call first, so even a refused attach leaves a trace. Any command but attach,
        // such as detach, only logs and succeeds. In the normal answer the first entity has no
        // mount point, so the reader must look past it to the second.
        writeScript(dir.path() + "/hdiutil", R"(echo "hdiutil $*" >> "$FAKE_LOG"
if [ "$1" = attach ]; then
  case "$FAKE_ATTACH" in
    fail) echo "hdiutil: attach failed - image not recognized" >&2; exit 1 ;;
    garbage) echo "not a property list"; exit 0 ;;
    nomount) printf '<plist><dict><key>system-entities</key><array><dict><key>content-hint</key><string>x</string></dict></array></dict></plist>'; exit 0 ;;
  esac
  printf '<?xml version="1.0"?>\n<plist version="1.0"><dict><key>system-entities</key><array>'
  printf '<dict><key>content-hint</key><string>GUID_partition_scheme</string></dict>'
  printf '<dict><key>mount-point</key><string>%s</string></dict></array></dict></plist>\n' "$FAKE_MOUNT_POINT"
fi
)");
        // FAKE_XATTR=vanish removes the staged copy, so that moving it into place fails.
        writeScript(dir.path() + "/xattr", R"(echo "xattr $*" >> "$FAKE_LOG"
[ "$FAKE_XATTR" = vanish ] && rm -rf "$3"
exit 0)");
        // Writes one argument a line, to a log of its own, so that an argument holding spaces
        // stays whole and the arguments can be counted.
        writeScript(dir.path() + "/sh", R"(for a in "$@"; do printf '%s\n' "$a"; done >> "$FAKE_LOG.sh")");
        // The overrides are keyed by the installer's own tool constants, so the installer runs its
        // usual code and only the program started differs.
        ProcessRunner::setToolPath(AppUpdateInstaller::diskImageTool, dir.path() + "/hdiutil");
        ProcessRunner::setToolPath(AppUpdateInstaller::attributeTool, dir.path() + "/xattr");
        ProcessRunner::setToolPath(AppUpdateInstaller::shellTool, dir.path() + "/sh");
        // Both settings are static and survive a test: one test leaves a writable check behind and
        // another a bundle identifier. Each test has to start with neither.
        AppUpdateInstaller::setWritableCheck({});
        AppUpdateInstaller::setRunningBundleIdentifier(std::nullopt);

        appsFolder = dir.path() + "/Applications";
        running = makeBundle(appsFolder, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "1.0"));
        dmg = dir.path() + "/Reveziz-2.0.dmg";
        QFile(dmg).open(QIODevice::WriteOnly);
    }

    // Staged copies and backups are made beside the application under names such as
    // ".Name.app.update-…" and ".Name.app.backup-…". An empty list therefore means that an
    // install, failed or not, tidied up after itself.
    QStringList hiddenLeftovers() {
        return QDir(appsFolder)
            .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
            .filter(QRegularExpression("^\\."));
    }

    // Runs an install that has to fail and hands back its failure. If the install succeeds, the
    // test is marked failed and the value returned only satisfies the signature.
    AppUpdateInstaller::Failure installFailure() {
        try {
            runTask(AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(running)));
        } catch (const AppUpdateInstaller::Failure &f) {
            return f;
        }
        ADD_FAILURE() << "installed";
        return AppUpdateInstaller::Failure::noAppInImage();
    }

    // Holds the tools, logs, image and applications of one test. The folder is removed with the
    // fixture, so nothing in it carries over.
    QTemporaryDir dir;
    QString log;
    // Plays the root of the mounted disk image: bundles made here are what the installer finds
    // after attaching.
    QString mountPoint;
    QString appsFolder;
    QString running;
    QString dmg;
};

} // namespace

TEST_F(ToolsTest, InstallsThePreferredAppAndKeepsNoLeftovers) {
    // Comes first by name and has the higher version, so only the bundle identifier can lead the
    // installer to the other application.
    makeBundle(mountPoint, "Another.app", app("Another", "com.example.other", "9.0"));
    makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
    QFile::link("Contents/Info.plist", mountPoint + "/Reveziz.app/InfoLink");
    AppUpdateInstaller::setRunningBundleIdentifier(QStringLiteral("ir.reveziz.client"));

    // The new application takes the path of the running copy, and that path is the result,
    // whatever folder it was staged in.
    const QUrl result =
        runTask(AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(running)));
    EXPECT_EQ(result, QUrl::fromLocalFile(running));
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "2.0");
    // The link at the top of the bundle must arrive as a link, not as a copy of the file it names.
    EXPECT_TRUE(QFileInfo(running + "/InfoLink").isSymLink());
    EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(", ").toStdString();
    // The old copy went to the Trash.
    QDirIterator trash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files",
                       {".Reveziz.app.backup-*"}, QDir::Hidden | QDir::Dirs);
    // The backup's name begins with a dot, which is why the search asks for hidden entries.
    // hasNext() is asserted because next() below is valid only when it holds.
    ASSERT_TRUE(trash.hasNext());
    EXPECT_EQ(InstalledAppsService::readApp(trash.next())->version, "1.0");

    // The image is let go by a program the install does not wait for, so its line can reach the
    // log after the install has returned.
    ASSERT_TRUE(waitUntil([&] { return readAll(log).contains("hdiutil detach"); }));
    const QStringList lines = readAll(log).split('\n', Qt::SkipEmptyParts);
    // The log proves the order: attach, then the attribute removed from the staged copy, then
    // detach. The staged name ends in a UUID of 36 characters, 32 hexadecimal digits and 4
    // hyphens.
    EXPECT_EQ(lines[0], "hdiutil attach -nobrowse -noverify -noautoopen -plist " + dmg);
    EXPECT_TRUE(QRegularExpression("^xattr -dr com\\.apple\\.quarantine " +
                                   QRegularExpression::escape(appsFolder) +
                                   "/\\.Reveziz\\.app\\.update-[0-9A-F-]{36}$")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], "hdiutil detach -quiet " + mountPoint);
}

// A program started and not waited for (the disk image let go after an install) is owned and
// reaped: its process goes once it ended, and one that cannot start goes too; one still running
// at the application's end is waited for a short while, then stopped and reaped.
TEST_F(ToolsTest, ALaunchedProgramIsReapedAndAtTheEndStopped) {
    // Launches are counted for the whole process, and a detach from an earlier test may still be
    // running. The exact counts below hold only from zero.
    ASSERT_TRUE(waitUntil([] { return ProcessRunner::launchedCount() == 0; }));
    ProcessRunner::launch(QString::fromLatin1(AppUpdateInstaller::diskImageTool),
                          {"detach", "-quiet", mountPoint});
    // Read straight after the launch, before the event loop gets a turn, so even a program that
    // ends at once is still counted.
    EXPECT_EQ(ProcessRunner::launchedCount(), 1);
    ASSERT_TRUE(waitUntil([] { return ProcessRunner::launchedCount() == 0; }));
    EXPECT_EQ(readAll(log), "hdiutil detach -quiet " + mountPoint + "\n");

    // A program that cannot start never ends either, so its entry has to be dropped on the failed
    // start or it would be counted for good.
    ProcessRunner::launch(dir.path() + "/missing-tool", {});
    ASSERT_TRUE(waitUntil([] { return ProcessRunner::launchedCount() == 0; }));

    // The shell notes its process id and is then replaced by sleep through exec. The id in the
    // file is thus that of the launched process itself, with no child in between that could
    // outlive it.
    writeScript(dir.path() + "/endless", R"(echo $$ > "$FAKE_LOG.pid"
exec sleep 600
)");
    ProcessRunner::launch(dir.path() + "/endless", {});
    // The file exists as soon as the shell opens it, but the number is whole only once the line
    // end is there.
    ASSERT_TRUE(waitUntil([&] { return readAll(log + ".pid").endsWith('\n'); }));
    const pid_t pid = readAll(log + ".pid").trimmed().toInt();
    // Text that is no number converts to 0, and kill() with 0 addresses the caller's whole process
    // group, so the test stops here in that case.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ProcessRunner::launchedCount(), 1);
    // 50 ms against a sleep of 600 seconds: the deadline always passes first, which forces the
    // path that stops the program.
    ProcessRunner::finishLaunched(QDeadlineTimer(50));
    EXPECT_EQ(ProcessRunner::launchedCount(), 0);
    // Signal 0 sends nothing and only asks whether the process exists. One that ended but was not
    // reaped still exists, so a failing call proves both that it stopped and that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the endless program still runs, or was never reaped";
}

// SetUp cleared the running bundle identifier, so no application is preferred and the first by
// name is used, here "Another" before "Reveziz".
TEST_F(ToolsTest, WithoutThePreferredIdentifierTheFirstListedAppIsTaken) {
    makeBundle(mountPoint, "Another.app", app("Another", "com.example.other", "9.0"));
    makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
    runTask(AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(running)));
    EXPECT_EQ(InstalledAppsService::readApp(running)->name, "Another");
}

TEST_F(ToolsTest, ClientMovedAwayIsPlacedAtItsOldPath) {
    makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
    // With the old copy gone there is nothing to back up. The install must still put the new
    // application at the path it was given.
    QDir(running).removeRecursively();
    runTask(AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(running)));
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "2.0");
}

TEST_F(ToolsTest, FailuresAndTheirDescriptions) {
    using F = AppUpdateInstaller::Failure;

    // A fixed answer keeps the case independent of the folder's real permissions, which do not
    // hold back a test run as root.
    AppUpdateInstaller::setWritableCheck([](const QString &) { return false; });
    F notWritable = installFailure();
    EXPECT_EQ(notWritable.kind(), F::Kind::destinationNotWritable);
    EXPECT_EQ(notWritable.errorDescription(),
              "اجازه‌ی نوشتن در «" + appsFolder + "» وجود ندارد.");
    EXPECT_TRUE(readAll(log).isEmpty()); // nothing was mounted
    AppUpdateInstaller::setWritableCheck({});

    qputenv("FAKE_ATTACH", "fail");
    // The tool's error output is appended to the installer's own sentence, so the user sees the
    // tool's reason.
    EXPECT_EQ(installFailure().errorDescription(),
              "باز کردن فایل DMG ممکن نشد. hdiutil: attach failed - image not recognized");
    // Both modes exit with success, so the failure can come only from reading the output: one is
    // no property list, the other is one without any mount point. They share one message.
    for (const char *mode : {"garbage", "nomount"}) {
        qputenv("FAKE_ATTACH", mode);
        EXPECT_EQ(installFailure().errorDescription(),
                  "باز کردن فایل DMG ممکن نشد. خروجی hdiutil قابل خواندن نبود.");
    }
    qunsetenv("FAKE_ATTACH");

    // A tool that cannot be started counts as a failed mount too. The message names the tool
    // constant, not the path set in its place.
    ProcessRunner::setToolPath(AppUpdateInstaller::diskImageTool, dir.path() + "/missing-tool");
    const F missingTool = installFailure();
    EXPECT_EQ(missingTool.kind(), F::Kind::mountFailed);
    EXPECT_EQ(missingTool.errorDescription(),
              QStringLiteral("باز کردن فایل DMG ممکن نشد. برنامه‌ی «") +
                  AppUpdateInstaller::diskImageTool +
                  QStringLiteral(
                      "» اجرا نشد؛ پیدا نشد یا اجازه‌ی اجرای آن نیست."));
    ProcessRunner::setToolPath(AppUpdateInstaller::diskImageTool, dir.path() + "/hdiutil");

    // Only an exact ".app" counts.
    makeBundle(mountPoint, "Reveziz.APP", app("Reveziz", "ir.reveziz.client", "2.0"));
    // Starts the log anew, so the detach awaited below belongs to this attempt. It shows that the
    // image is let go even when nothing in it can be installed.
    QFile::remove(log);
    F noApp = installFailure();
    EXPECT_EQ(noApp.errorDescription(),
              "در فایل دانلودشده برنامه‌ای پیدا نشد.");
    EXPECT_TRUE(waitUntil([&] { return readAll(log).contains("hdiutil detach -quiet " + mountPoint); }));
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "1.0");

    // A copy that cannot be made fails cleanly, and names the folder it could not make and why.
    AppUpdateInstaller::setWritableCheck([](const QString &) { return true; });
    // An ordinary file where a folder is needed. The installer reports this case in the same words
    // as a folder that is missing.
    QFile(dir.path() + "/AFile").open(QIODevice::WriteOnly);
    // 244 characters are a valid name on their own, within the usual limit of 255 bytes. The
    // staged name adds a dot, ".update-" and a UUID: 1 + 244 + 8 + 36 = 289, which is too long, so
    // making the staging folder fails.
    const QString longName = QString(240, u'R') + ".app";
    // Each row makes the creation of the staging folder fail in another way. Only the reason at
    // the end of the message differs.
    const struct {
        const char *name;
        QString app;       // in the image
        QString replacing; // the running copy
        QString reason;    // after the staging folder's name
    } rows[] = {
        {"its folder missing", "Reveziz.app", dir.path() + "/NoSuchFolder/Reveziz.app",
         "پوشه‌ی «" + dir.path() +
             "/NoSuchFolder» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."},
        {"a file in place of its folder", "Reveziz.app", dir.path() + "/AFile/Reveziz.app",
         "پوشه‌ی «" + dir.path() +
             "/AFile» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."},
        {"its name too long", longName, running,
         "نام فایل برای پوشه‌ی «" + appsFolder + "» بیش از حد بلند است."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the image, so that the row's application is the only one in it. The folder goes
        // as well, and makeBundle creates the path again.
        QDir(mountPoint).removeRecursively();
        makeBundle(mountPoint, row.app, app("Reveziz", "ir.reveziz.client", "2.0"));
        try {
            runTask(
                AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(row.replacing)));
            ADD_FAILURE() << "installed";
        } catch (const F &f) {
            EXPECT_EQ(f.kind(), F::Kind::copyFailed);
            // The staging folder takes its name from the application in the image but lies in the
            // folder of the copy being replaced.
            const QString staging = QFileInfo(row.replacing).path() + "/." + row.app + ".update-";
            // Anchored at both ends, so the message can hold nothing before or after the expected
            // text. Only the UUID is left open.
            EXPECT_TRUE(QRegularExpression(
                            "^" +
                            QRegularExpression::escape(
                                "کپی نسخه‌ی جدید ممکن نشد. پوشه‌ی «" + staging) +
                            "[0-9A-F-]{36}" + QRegularExpression::escape("» ساخته نشد؛ " + row.reason) + "$")
                            .match(f.errorDescription())
                            .hasMatch())
                << f.errorDescription().toStdString();
        }
        // Holds for every row, also for those that were to replace another path: the installed
        // copy keeps its version.
        EXPECT_EQ(InstalledAppsService::readApp(running)->version, "1.0");
        EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(", ").toStdString();
    }
    // A missing destination folder is reported, not created on the way.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/NoSuchFolder"));
}

TEST_F(ToolsTest, AFailedSwapPutsTheRunningCopyBack) {
    makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
    // The attribute tool gets its option, the attribute's name and the staged path, so the
    // script's third argument is the staged copy. It is deleted after it was staged and before the
    // swap, which leaves nothing to move into place.
    qputenv("FAKE_XATTR", "vanish");
    const AppUpdateInstaller::Failure failure = installFailure();
    qunsetenv("FAKE_XATTR");
    EXPECT_EQ(failure.kind(), AppUpdateInstaller::Failure::Kind::swapFailed);
    // The message names the place and why: the staged copy went away.
    EXPECT_TRUE(
        QRegularExpression(
            "^" +
            QRegularExpression::escape(
                "جایگزینی نسخه‌ی قدیمی ممکن نشد. نسخه‌ی جدید در «" +
                running + "» قرار نگرفت؛ «" + appsFolder + "/.Reveziz.app.update-") +
            "[0-9A-F-]{36}" +
            QRegularExpression::escape(
                "» دیگر پیدا نشد؛ شاید پاک یا جابه‌جا شده است.") +
            "$")
            .match(failure.errorDescription())
            .hasMatch())
        << failure.errorDescription().toStdString();
    // The user keeps the application they had, and no backup or staged copy is left behind.
    ASSERT_TRUE(InstalledAppsService::readApp(running).has_value());
    // The version tells a copy that was put back from one that was replaced: 1.0 is the installed
    // copy, 2.0 the one in the image.
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "1.0");
    EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(", ").toStdString();
}

TEST_F(ToolsTest, LinksAreCopiedAsTheyAreAndSpecialFilesLeftOut) {
    const QString bundle = makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
    // The usual layout of a macOS framework, which reaches its current version through relative
    // links. Following them while copying would turn each link into a second copy.
    QDir().mkpath(bundle + "/Contents/Frameworks/Kit.framework/Versions/A");
    QFile::link("A", bundle + "/Contents/Frameworks/Kit.framework/Versions/Current");
    // No file named Kit exists in Versions/A, so this link leads nowhere, though to a place inside
    // the bundle. It has to be copied all the same.
    QFile::link("Versions/Current/Kit", bundle + "/Contents/Frameworks/Kit.framework/Kit");
    QFile::link("../Info.plist", bundle + "/Contents/Resources/Info.plist");
    // A named pipe nobody writes to: opening it to copy would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(bundle + "/Contents/Resources/pipe").constData(), 0600), 0);

    runTask(AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(running)));
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "2.0");
    const QString kit = running + "/Contents/Frameworks/Kit.framework";
    // symLinkTarget() gives a full path, which shows that the link leads into the installed copy
    // and not back into the image. The checks after it compare the stored text, which must stay
    // relative.
    EXPECT_EQ(QFile::symLinkTarget(kit + "/Versions/Current"), kit + "/Versions/A");
    EXPECT_EQ(readLink(kit + "/Versions/Current"), "A");
    EXPECT_EQ(readLink(kit + "/Kit"), "Versions/Current/Kit");
    EXPECT_EQ(readLink(running + "/Contents/Resources/Info.plist"), "../Info.plist");
    // That the install came back at all is half of the proof; the other half is that the pipe was
    // left out and not recreated.
    EXPECT_FALSE(QFileInfo::exists(running + "/Contents/Resources/pipe"));
}

// Each bundle holds a link that leaves it or never resolves. The copy is refused as a whole: the
// installed version stays and no staged folder remains.
TEST_F(ToolsTest, ALinkLeadingOutOfTheBundleRefusesTheCopy) {
    struct Case {
        const char *name;
        QStringList links; // "path inside the bundle=link text", made in order
    };
    // For "climbing", three steps up from Contents/Resources pass the bundle itself. "Through
    // another link" needs real resolution: read as text, lib/../../../x gives x at the top of the
    // bundle. But lib leads to Contents/Frameworks, and three steps up from there end in the
    // folder that holds the bundle.
    const Case cases[] = {
        {"absolute", {"Contents/Resources/passwd=/etc/passwd"}},
        {"climbing", {"Contents/Resources/up=../../../elsewhere"}},
        {"to the image", {"Contents/image=../.."}},
        {"through another link",
         {"Contents/Resources/lib=../Frameworks", "Contents/Resources/out=lib/../../../x"}},
        {"in a circle", {"Contents/a=b", "Contents/b=a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(mountPoint).removeRecursively();
        const QString bundle =
            makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
        // The folder has to exist, or the link "lib" would lead nowhere and the case behind it
        // would fail for another reason.
        QDir().mkpath(bundle + "/Contents/Frameworks");
        for (const QString &link : c.links) {
            const QStringList parts = link.split('=');
            ASSERT_EQ(
                ::symlink(parts[1].toUtf8().constData(), (bundle + "/" + parts[0]).toUtf8().constData()), 0);
        }
        const AppUpdateInstaller::Failure failure = installFailure();
        EXPECT_EQ(failure.kind(), AppUpdateInstaller::Failure::Kind::copyFailed);
        // The word looked for is Persian for "link": the message has to name the cause, whatever
        // the rest of it says in each case.
        EXPECT_TRUE(failure.errorDescription().contains("پیوند")) << failure.errorDescription().toStdString();
        EXPECT_EQ(InstalledAppsService::readApp(running)->version, "1.0");
        EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(", ").toStdString();
    }
}

TEST_F(ToolsTest, ALinkedApplicationAtTheTopOfTheImageIsNotTaken) {
    // The bundle is complete and would be installable, but it lies outside the image, which holds
    // only a link to it.
    const QString outside =
        makeBundle(dir.path() + "/outside", "Reveziz.app", app("Reveziz", "ir.reveziz.client", "6.6"));
    QFile::link(outside, mountPoint + "/Reveziz.app");
    // The link is left out while applications are gathered, so the image counts as empty; the
    // failure is not one of copying.
    EXPECT_EQ(installFailure().kind(), AppUpdateInstaller::Failure::Kind::noAppInImage);

    // With a real application beside it, that one is installed.
    makeBundle(mountPoint, "Other.app", app("Other", "com.example.other", "2.0"));
    runTask(AppUpdateInstaller::install(QUrl::fromLocalFile(dmg), QUrl::fromLocalFile(running)));
    EXPECT_EQ(InstalledAppsService::readApp(running)->name, "Other");
}

TEST_F(ToolsTest, RelaunchStartsTheShellAndEndsTheProcess) {
    int terminated = 0;
    int exited = 0;
    // These stand in for the two ways of ending the process, which would otherwise end the test
    // run. The first is the request to quit, the second the exit that follows when the process is
    // still there some time later.
    AppUpdateInstaller::setTerminateHandlers([&] { ++terminated; }, [&] { ++exited; });
    AppUpdateInstaller::relaunch(QUrl::fromLocalFile(running));
    EXPECT_EQ(terminated, 0); // on a later turn of the event loop
    // The shell runs on its own, so its record may come late. Six line ends mean that all six
    // arguments have been written.
    ASSERT_TRUE(waitUntil([&] { return terminated == 1 && readAll(log + ".sh").count('\n') >= 6; }));
    const QStringList args = readAll(log + ".sh").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args[0], "-c");
    // The shell waits until the process whose id is $1 is gone, drops that id with shift and
    // passes the rest, "-a" and the path, to open. Started earlier, open could find the old
    // process still running. The word "relaunch" fills $0, so the id becomes $1.
    EXPECT_EQ(args[1], "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; shift; exec "
                       "/usr/bin/open \"$@\"");
    EXPECT_EQ(args[2], "relaunch");
    EXPECT_EQ(args[3], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(args[4], "-a");
    EXPECT_EQ(args[5], running);
    EXPECT_EQ(exited, 0);
    // The second handler runs only after a pause, because the first one did not end the process;
    // hence the longer wait.
    ASSERT_TRUE(waitUntil([&] { return exited == 1; }, 6000));
    // The handlers hold references to the counters of this test, so they have to be dropped before
    // those go out of scope.
    AppUpdateInstaller::setTerminateHandlers({}, {});
}

// Verification needs the right key, the right bytes and a whole signature. Each refusal below
// breaks one of these and must come back as false, not as an exception.
TEST(AppUpdateSignature, OnlyTheSignedFileVerifies) {
    SigningKey key;
    SigningKey other;
    QTemporaryDir dir;
    const QString path = dir.path() + "/release.dmg";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("release bytes");
    // Flushes the bytes to disk, since verifyFile() reads the file through its path.
    f.close();
    const QString signature = key.sign("release bytes");
    EXPECT_TRUE(AppUpdateSignature::verifyFile(path, signature, key.publicKeyBase64()));
    EXPECT_FALSE(AppUpdateSignature::verifyFile(path, signature, other.publicKeyBase64()));
    // A genuine signature by the right key, but made for other bytes: the signature has to belong
    // to this very file.
    EXPECT_FALSE(AppUpdateSignature::verifyFile(path, key.sign("other bytes"), key.publicKeyBase64()));
    EXPECT_FALSE(AppUpdateSignature::verifyFile(path, std::nullopt, key.publicKeyBase64()));
    EXPECT_FALSE(AppUpdateSignature::verifyFile(path, "not base64!", key.publicKeyBase64()));
    // 20 base64 characters decode without error, but to 15 bytes instead of the 64 a signature
    // has.
    EXPECT_FALSE(AppUpdateSignature::verifyFile(path, signature.left(20), key.publicKeyBase64()));
    EXPECT_FALSE(AppUpdateSignature::verifyFile(dir.path() + "/missing", signature, key.publicKeyBase64()));

    // Without a setting the built-in key counts, and a key in the settings takes its place. The
    // flow tests use this to have their own key accepted.
    EXPECT_EQ(AppUpdateSignature::publicKey(), AppUpdateSignature::builtInPublicKey());
    UserDefaults::standard().setValue(AppUpdateSignature::publicKeySettingKey, key.publicKeyBase64());
    EXPECT_EQ(AppUpdateSignature::publicKey(), key.publicKeyBase64());
}

namespace {

// Builds a feed with a single release. An empty signature or notes link leaves its element or
// attribute out altogether, as in a feed that never had it.
QByteArray feed(const QString &version, const QString &url, const QString &signature = {},
                const QString &notesLink = {}) {
    QString xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>
<title>Version %1</title><sparkle:shortVersionString>%1</sparkle:shortVersionString>)";
    // Replaces both places of %1, the title and the version. It is done before the addresses are
    // appended, because a percent sign in one of them could be taken for a place marker.
    xml = xml.arg(version);
    if (!notesLink.isEmpty())
        xml += "<sparkle:releaseNotesLink>" + notesLink + "</sparkle:releaseNotesLink>";
    // Escaped because the address stands in an XML attribute, where a bare "&" or quote would
    // break the document.
    xml += "<enclosure url=\"" + url.toHtmlEscaped() + "\" length=\"27\" type=\"application/octet-stream\"";
    if (!signature.isEmpty())
        xml += " sparkle:edSignature=\"" + signature + "\"";
    xml += "/></item></channel></rss>";
    return xml.toUtf8();
}

Answer feedAnswer(const QByteArray &body) {
    Answer a = Answer::withStatus(200, body);
    a.contentType = QStringLiteral("application/xml");
    return a;
}

QByteArray releaseBytes() {
    QFile f(StandInService::fixturesDir() + "/installed/Reveziz.dmg");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray zipBytes() {
    QFile f(StandInService::fixturesDir() + "/installed/Reveziz.zip");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// One text for every failed verification: a missing signature, a stranger's and one made for
// another file all read the same to the user.
const QString notGenuineNotice = QStringLiteral(
    "به‌روزرسانی دریافت‌شده اصل نبود (امضای آن تأیید نشد)؛ "
    "فایل آن پاک شد و چیزی نصب نشد.");

class FlowTest : public ToolsTest {
protected:
    void SetUp() override {
        // Has to come first: the folder and the installed copy it makes are used below.
        ToolsTest::SetUp();
        ASSERT_TRUE(svc.start());
        APIConfig::setBaseURL(QUrl(svc.baseUrlString() + "/installed"));
        // The version that releases in the feed are compared with: 1.1 is newer, 1.0 is not.
        QCoreApplication::setApplicationVersion("1.0");
        flow = std::make_shared<AppUpdateFlow>(APIClient::shared());
        flow->setWorkspace(&workspace);
        flow->setRunningBundle(QUrl::fromLocalFile(running));
        flow->setRelaunchDelayMs(10);
        temporary = dir.path() + "/tmp";
        // Made before the flow is told of it, since setting the folder starts a sweep of it in the
        // background.
        QDir().mkpath(temporary);
        flow->setTemporaryFolder(temporary);
        state.setApplicationUpdateFlow(flow);
        // From here on the flow accepts what this test's key signed and refuses everything else.
        UserDefaults::standard().setValue(AppUpdateSignature::publicKeySettingKey, key.publicKeyBase64());
        AppUpdateInstaller::setTerminateHandlers([this] { ++terminated; }, [] {});
        // Notes each status text in turn, so a test can compare the whole course of an update. An
        // empty text at the end means that the work is over.
        QObject::connect(&state, &AppState::appUpdateStatusChanged,
                         [this] { statuses << state.appUpdateStatusText(); });
    }
    // The handler captures this fixture, and the handlers are static, so they must be dropped
    // before the fixture is destroyed.
    void TearDown() override { AppUpdateInstaller::setTerminateHandlers({}, {}); }

    QString releaseUrl(const QString &name) const {
        return svc.baseUrlString() + "/installed/releases/" + name;
    }

    // Puts the state where a successful check leaves it, with an offer and an open sheet, so that
    // a test can start at the download. No value for the signature stands for a feed that carries
    // none.
    void offer(const QString &url, const std::optional<QString> &signature) {
        ApplicationInfo info;
        info.latestVersion = "2.0";
        info.downloadURL = url;
        info.edSignature = signature;
        state.setAppUpdate(info);
        state.setShowAppUpdateSheet(true);
    }

    // Gives empty text when there is no notice, so a missing one shows up as a plain mismatch.
    QString noticeText() const { return state.notice() ? state.notice()->text : QString(); }
    // The transfer's temporary files left in the flow's temporary folder.
    QStringList temporaries() const { return QDir(temporary).entryList({"reveziz-update-*"}, QDir::Files); }
    // A release the stand-in's file route serves, held as the row of options says until released.
    QString heldRelease(const QJsonObject &options) {
        Answer held;
        // The options say where the transfer stops or how slowly it goes. The route counts the
        // transfers it holds under "file-held:reveziz/140", which tests read to know that the hold
        // was reached.
        held.options = options;
        EXPECT_TRUE(svc.script("GET /files/reveziz/140/Reveziz-1.4.0.dmg", held));
        return svc.baseUrlString() + "/files/reveziz/140/Reveziz-1.4.0.dmg";
    }
    QString downloads() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

    StandInService svc;
    SigningKey key;
    AppState state{quietState()};
    RecordingWorkspace workspace;
    // Shared, because one test hands the same flow to a second AppState as well.
    std::shared_ptr<AppUpdateFlow> flow;
    QString temporary;
    int terminated = 0;
    QStringList statuses;
};

} // namespace

TEST_F(FlowTest, CheckOffersANewerReleaseWithNotesFromItsLink) {
    svc.script("GET /installed/appcast.xml", feedAnswer(feed("1.1", releaseUrl("Reveziz.dmg"), {},
                                                             svc.baseUrlString() + "/installed/notes")));
    // True stands for a check the user asked for, which reports its outcome; false is the quiet
    // kind that shows no failure.
    runTask(state.checkForApplicationUpdate(true));
    ASSERT_TRUE(state.appUpdate());
    EXPECT_EQ(state.appUpdate()->latestVersion, "1.1");
    // The feed carries only a link to the notes, so this text proves that the linked page was
    // fetched too.
    EXPECT_EQ(state.appUpdate()->releaseNotes, "Faster scans.");
    EXPECT_TRUE(state.showAppUpdateSheet());
    EXPECT_FALSE(state.notice());
    EXPECT_FALSE(state.isCheckingAppUpdate());
}

// Release notes are read up to a limit, from the feed and from their page alike; a page cut
// inside a character keeps the whole characters before it.
TEST_F(FlowTest, LongReleaseNotesAreReadUpToALimit) {
    // The Persian letter takes two bytes. After one byte less than the limit, its first byte is
    // the last one read and its second is cut off. The mebibyte behind it makes sure that there is
    // far more to read than is allowed.
    QByteArray page = QByteArray(SoftwareAPI::releaseNotesMaxBytes - 1, 'a') + QStringLiteral("ب").toUtf8();
    page += QByteArray(1024 * 1024, 'c');
    svc.script("GET /installed/notes", Answer::withStatus(200, page));
    svc.script("GET /installed/appcast.xml", feedAnswer(feed("1.1", releaseUrl("Reveziz.dmg"), {},
                                                             svc.baseUrlString() + "/installed/notes")));
    runTask(state.checkForApplicationUpdate(true), 60000);
    ASSERT_TRUE(state.appUpdate() && state.appUpdate()->releaseNotes);
    // Copied, because the second check replaces the offer it comes from.
    const QString fromPage = *state.appUpdate()->releaseNotes;
    EXPECT_EQ(fromPage.size(), AppUpdateFlow::releaseNotesMaxLength);
    // Only the leading letters remain, with neither a broken character nor any of the text beyond
    // the limit.
    EXPECT_EQ(fromPage, QString(AppUpdateFlow::releaseNotesMaxLength, u'a'));

    QByteArray xml = feed("1.2", releaseUrl("Reveziz.dmg"));
    // The long notes stand before the enclosure, so the reader has to go past all of them to find
    // the download address, and may keep only the first part.
    xml.replace("<enclosure", "<description>" + QByteArray(200 * 1024, 'd') + "</description><enclosure");
    svc.script("GET /installed/appcast.xml", feedAnswer(xml));
    runTask(state.checkForApplicationUpdate(true), 60000);
    ASSERT_TRUE(state.appUpdate() && state.appUpdate()->releaseNotes);
    // Tells the second offer from the first, whose notes had the same length.
    EXPECT_EQ(state.appUpdate()->latestVersion, "1.2");
    EXPECT_EQ(state.appUpdate()->releaseNotes->size(), AppUpdateFlow::releaseNotesMaxLength);
}

// Each row is a check that ends without an offer, with the text and kind of the notice the user
// gets for it.
TEST_F(FlowTest, CheckNotices) {
    struct Case {
        std::optional<QByteArray> body;
        int status;
        QString text;
        Notice::Kind kind;
    };
    // The second row has an older version and an empty address, and the warning is about the
    // address: a missing link is reported before the versions are compared. The last row is XML
    // that breaks off.
    const QList<Case> cases{
        {feed("1.0", releaseUrl("Reveziz.dmg")), 200, "نسخه فعلی ریوزیز به‌روز است.",
         Notice::Kind::success},
        {feed("0.5", ""), 200, "لینک دانلود نسخه جدید از سرور دریافت نشد.", Notice::Kind::warning},
        {std::nullopt, 500, "خطای سرور. لطفاً بعداً تلاش کنید.", Notice::Kind::danger},
        {QByteArray("<rss><channel>"), 200, "پاسخ سرور قابل پردازش نبود.", Notice::Kind::danger},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so that the notice of the row before cannot pass for this one's.
        state.clearNotice();
        Answer a = c.body ? feedAnswer(*c.body) : Answer::withStatus(c.status, "{}");
        a.status = c.status;
        svc.script("GET /installed/appcast.xml", a);
        runTask(state.checkForApplicationUpdate(true));
        ASSERT_TRUE(state.notice()) << c.text.toStdString();
        EXPECT_EQ(state.notice()->text, c.text);
        EXPECT_EQ(state.notice()->kind, c.kind);
        EXPECT_FALSE(state.appUpdate());
    }
    // A quiet check says nothing.
    state.clearNotice();
    // The same server error that gave a notice in the table above; only the argument of the check
    // differs.
    svc.script("GET /installed/appcast.xml", Answer::withStatus(500, "{}"));
    runTask(state.checkForApplicationUpdate(false));
    EXPECT_FALSE(state.notice());
}

// Plain http is accepted for this machine alone, by name or by loopback address of either kind.
// Schemes other than http and https are refused wherever they lead.
TEST_F(FlowTest, ReleaseFileOnlyOverHttpsOrLoopback) {
    EXPECT_TRUE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("https://cdn.example/r.dmg")));
    EXPECT_TRUE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("http://127.0.0.1:8080/r.dmg")));
    EXPECT_TRUE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("http://localhost/r.dmg")));
    EXPECT_TRUE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("http://[::1]/r.dmg")));
    EXPECT_FALSE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("http://cdn.example/r.dmg")));
    EXPECT_FALSE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("ftp://cdn.example/r.dmg")));
    EXPECT_FALSE(AppUpdateFlow::isAcceptableDownloadURL(QUrl("file:///tmp/r.dmg")));

    offer("http://cdn.example/Reveziz.dmg", std::nullopt);
    runTask(state.downloadApplicationUpdate());
    EXPECT_EQ(noticeText(), "لینک دانلود آپدیت نامعتبر است.");
    EXPECT_FALSE(state.isDownloadingAppUpdate());
    state.setAppUpdate(std::nullopt);
    state.clearNotice();
    // With no offer at all the download ends in the same notice as with a refused address.
    runTask(state.downloadApplicationUpdate());
    EXPECT_EQ(noticeText(), "لینک دانلود آپدیت نامعتبر است.");
}

TEST_F(FlowTest, RedirectOffLoopbackHttpIsRefused) {
    // 0.0.0.0 is no loopback name: the redirect must not be followed.
    Answer redirect = Answer::withStatus(302, "");
    redirect.headers = {
        {"Location", QStringLiteral("http://0.0.0.0:%1/installed/releases/Reveziz.dmg").arg(svc.port())}};
    ASSERT_TRUE(svc.script("GET /installed/releases/Reveziz.dmg", redirect));
    offer(releaseUrl("Reveziz.dmg"), key.sign(releaseBytes()));
    runTask(state.downloadApplicationUpdate());
    EXPECT_EQ(noticeText(), "دانلود آپدیت ممکن نشد.");
    EXPECT_EQ(svc.requests("GET", "/installed/releases/Reveziz.dmg").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(downloads() + "/Reveziz-2.0.dmg"));
    EXPECT_FALSE(state.isDownloadingAppUpdate());

    // A redirect that stays on this machine is followed.
    Answer local = Answer::withStatus(302, "");
    // Leads to the file whose bytes were signed, so the download verifies only if the redirect's
    // target was really fetched.
    local.headers = {{"Location", releaseUrl("Reveziz.zip")}};
    ASSERT_TRUE(svc.script("GET /installed/releases/Latest.zip", local));
    offer(releaseUrl("Latest.zip"), key.sign(zipBytes()));
    runTask(state.downloadApplicationUpdate());
    ASSERT_EQ(workspace.revealed.size(), 1);
    QFile placed(workspace.revealed[0]);
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), "PK-not-really-a-zip\n");
}

TEST_F(FlowTest, ServerErrorKeepsTheSheetOpen) {
    offer(releaseUrl("Missing.dmg"), std::nullopt);
    runTask(state.downloadApplicationUpdate());
    EXPECT_EQ(noticeText(), "خطای سرور. لطفاً بعداً تلاش کنید.");
    EXPECT_TRUE(state.showAppUpdateSheet());
    EXPECT_FALSE(state.isDownloadingAppUpdate());
    // Straight from downloading to the empty text: the installing step is never announced after a
    // failed download.
    EXPECT_EQ(statuses, (QStringList{"در حال دانلود...", ""}));
}

TEST_F(FlowTest, SignedDiskImageIsInstalledAndRelaunched) {
    makeBundle(mountPoint, "Reveziz.app", app("Reveziz", "ir.reveziz.client", "2.0"));
    offer(releaseUrl("Reveziz.dmg"), key.sign(releaseBytes()));
    runTask(state.downloadApplicationUpdate());
    // The closing empty text comes only after the relaunch was announced, so the sheet names each
    // step while it lasts.
    EXPECT_EQ(statuses, (QStringList{"در حال دانلود...", "در حال نصب...",
                                     "در حال اجرای نسخه‌ی جدید...", ""}));
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "2.0");
    EXPECT_FALSE(QFileInfo::exists(downloads() + "/Reveziz-2.0.dmg")); // deleted after the installation
    EXPECT_FALSE(state.showAppUpdateSheet());
    EXPECT_FALSE(state.isDownloadingAppUpdate());
    EXPECT_FALSE(state.notice());
    // The relaunch shell is started detached: its record arrives on its own time.
    EXPECT_TRUE(waitUntil([&] { return terminated == 1 && readAll(log + ".sh").contains(running); }));
}

// A disk image that is not the signed release is never handed to the user: it is deleted, nothing
// is shown, and the notice says that nothing was installed.
TEST_F(FlowTest, UnsignedOrForeignDiskImageIsDeletedNotShown) {
    SigningKey stranger;
    // The first round has no signature, the second a well-formed one for the right bytes by a key
    // that is not accepted.
    for (const std::optional<QString> &signature :
         {std::optional<QString>(), std::optional<QString>(stranger.sign(releaseBytes()))}) {
        state.setShowAppUpdateSheet(true);
        offer(releaseUrl("Reveziz.dmg"), signature);
        runTask(state.downloadApplicationUpdate());
        EXPECT_EQ(noticeText(),
                  "به‌روزرسانی دریافت‌شده اصل نبود (امضای آن تأیید "
                  "نشد)؛ "
                  "فایل "
                  "آن "
                  "پاک "
                  "شد "
                  "و "
                  "چیزی نصب نشد.");
        EXPECT_EQ(state.notice()->kind, Notice::Kind::danger);
        EXPECT_TRUE(workspace.revealed.isEmpty());
        EXPECT_TRUE(workspace.opened.isEmpty());
        // No unverified file stays behind, however often it is tried.
        EXPECT_EQ(QDir(downloads()).entryList({"Reveziz-*"}, QDir::Files), QStringList());
        EXPECT_FALSE(state.showAppUpdateSheet());
        EXPECT_FALSE(state.isDownloadingAppUpdate());
        EXPECT_TRUE(state.appUpdateStatusText().isEmpty());
    }
    // An empty log shows that the signature is checked before the image is attached.
    EXPECT_TRUE(readAll(log).isEmpty()); // no tool ran
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "1.0");
}

// A download whose file cannot be made, or cannot be placed in the Downloads folder, says after
// its failure which folder and why; the sheet stays open for another try.
TEST_F(FlowTest, AFileThatCannotBeMadeOrPlacedSaysWhereAndWhy) {
    const QString downloadsFolder = downloads();
    // The two rows fail at opposite ends: in the first no temporary file can be made, in the
    // second the file arrives and verifies but cannot be moved to its place.
    const struct {
        const char *name;
        QString temporaryFolder;
        bool downloadsAFile; // a file where the Downloads folder should be
        QString reason;
    } rows[] = {
        {"its temporary folder missing", dir.path() + "/gone", false,
         "پوشه‌ی «" + dir.path() +
             "/gone» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."},
        {"a file in place of the Downloads folder", temporary, true,
         "پوشه‌ی «" + downloadsFolder +
             "» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        state.clearNotice();
        flow->setTemporaryFolder(row.temporaryFolder);
        if (row.downloadsAFile) {
            // The folder has to go before a plain file can take its name.
            QDir(downloadsFolder).removeRecursively();
            ASSERT_TRUE(QFile(downloadsFolder).open(QIODevice::WriteOnly));
        }
        offer(releaseUrl("Reveziz.dmg"), key.sign(releaseBytes()));
        runTask(state.downloadApplicationUpdate());
        // Removed before the checks, so that a failing one cannot leave the plain file in the way
        // of later downloads.
        if (row.downloadsAFile)
            QFile::remove(downloadsFolder);
        EXPECT_EQ(noticeText(), "دانلود آپدیت ممکن نشد. " + row.reason);
        EXPECT_TRUE(state.showAppUpdateSheet());
        EXPECT_FALSE(state.isDownloadingAppUpdate());
        // In the second row a complete file lay here, so an empty list shows that it was removed
        // when it could not be placed.
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(", ").toStdString();
    }
    EXPECT_EQ(InstalledAppsService::readApp(running)->version, "1.0");
}

TEST_F(FlowTest, InstallerFailureShowsTheDiskImage) {
    qputenv("FAKE_ATTACH", "fail");
    offer(releaseUrl("Reveziz.dmg"), key.sign(releaseBytes()));
    runTask(state.downloadApplicationUpdate());
    EXPECT_TRUE(
        noticeText().startsWith("نصب خودکار ممکن نشد (باز کردن فایل DMG ممکن نشد. hdiutil: attach failed"));
    // This image passed the signature check, so unlike one that did not it is kept and shown, and
    // the user can install it by hand.
    ASSERT_EQ(workspace.revealed.size(), 1);
    // Only the start is compared, since a number is added when the plain name is already taken.
    EXPECT_TRUE(workspace.revealed[0].startsWith(downloads() + "/Reveziz-2.0"));
    EXPECT_TRUE(QFileInfo::exists(workspace.revealed[0]));
    EXPECT_TRUE(workspace.opened.isEmpty());
}

// A file of another kind is shown in the file manager, never opened, and only once its signature
// verifies, as a disk image is installed only then: the extension of the address decides nothing.
TEST_F(FlowTest, OtherFilesAreShownOnlyWhenSignedAndNeverOpened) {
    offer(releaseUrl("Reveziz.zip"), key.sign(zipBytes()));
    runTask(state.downloadApplicationUpdate());
    EXPECT_EQ(workspace.revealed, QStringList{downloads() + "/Reveziz-2.0.zip"});
    EXPECT_TRUE(workspace.opened.isEmpty());
    EXPECT_FALSE(state.showAppUpdateSheet());
    EXPECT_FALSE(state.notice());
    EXPECT_TRUE(readAll(log).isEmpty());
    // Cleared away, so the empty listings below speak only of the refused downloads.
    QFile::remove(downloads() + "/Reveziz-2.0.zip");
    workspace.revealed.clear();

    SigningKey stranger;
    // The last signature is by the accepted key but made for the disk image: a genuine signature
    // does not carry over to another file.
    for (const std::optional<QString> &signature :
         {std::optional<QString>(), std::optional<QString>(stranger.sign(zipBytes())),
          std::optional<QString>(key.sign(releaseBytes()))}) {
        state.clearNotice();
        offer(releaseUrl("Reveziz.zip"), signature);
        runTask(state.downloadApplicationUpdate());
        EXPECT_EQ(noticeText(), notGenuineNotice);
        EXPECT_TRUE(workspace.revealed.isEmpty());
        EXPECT_TRUE(workspace.opened.isEmpty());
        EXPECT_EQ(QDir(downloads()).entryList({"Reveziz-*"}, QDir::Files), QStringList());
        EXPECT_FALSE(state.showAppUpdateSheet());
        EXPECT_FALSE(state.isDownloadingAppUpdate());
    }
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(", ").toStdString();
}

// A server that sends nothing more, before its head or after it, ends the download after the
// idle time-out with the download's own notice; so does one that trickles a byte now and then,
// which the idle time-out never ends, once a window of the least rate has passed. The sheet
// stays open for another try and no partial file is left anywhere.
TEST_F(FlowTest, AStalledOrTricklingReleaseEnds) {
    flow->setIdleTimeoutMs(2500);
    // At 40 bytes a second the idle time-out of 2500 ms never passes, but a window of 4000 ms
    // brings only about 160 bytes, far too few for the 1024 asked for.
    flow->setMinimumRate(1024, 4000);
    // In order: no answer at all, a head without a body, a body that stops after 70000 bytes, and
    // a body that trickles.
    const QList<QJsonObject> holds{{{"holdAnswer", true}},
                                   {{"holdAfterBytes", 0}},
                                   {{"holdAfterBytes", 70000}},
                                   {{"bytesPerSecond", 40}}};
    for (const QJsonObject &hold : holds) {
        SCOPED_TRACE(QJsonDocument(hold).toJson(QJsonDocument::Compact).toStdString());
        state.clearNotice();
        offer(heldRelease(hold), key.sign(releaseBytes()));
        runTask(state.downloadApplicationUpdate(), 60000);
        EXPECT_EQ(noticeText(), "دانلود آپدیت ممکن نشد.");
        EXPECT_TRUE(state.showAppUpdateSheet());
        EXPECT_FALSE(state.isDownloadingAppUpdate());
        EXPECT_TRUE(state.appUpdateStatusText().isEmpty());
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(", ").toStdString();
        EXPECT_EQ(QDir(downloads()).entryList({"Reveziz-*"}, QDir::Files), QStringList());
    }
    // Three of the four rows are held; the trickling one keeps sending and is not counted. The
    // number also shows that no held download was tried again.
    EXPECT_EQ(svc.counter("file-held:reveziz/140"), 3);
}

// Closing the sheet while the file comes ("later", Escape) stops the download and removes its
// partial file, without a notice; so does the end of the app-wide state, as when the
// application quits.
TEST_F(FlowTest, AReleaseStopsWhenTheSheetClosesOrTheStateGoes) {
    offer(heldRelease({{"holdAfterBytes", 1000}}), key.sign(releaseBytes()));
    // The task starts at once and runs up to its first wait. It is kept, so that the test can
    // close the sheet meanwhile and then see it end.
    QCoro::Task<void> download = state.downloadApplicationUpdate();
    ASSERT_TRUE(waitUntil(
        [&] { return svc.counter("file-held:reveziz/140") == 1 && !temporaries().isEmpty(); }, 20000));
    // Closing the sheet is the only signal given; the download has to take it as a request to
    // stop.
    state.setShowAppUpdateSheet(false);
    ASSERT_TRUE(waitUntil([&] { return download.isReady(); }, 20000));
    EXPECT_FALSE(state.isDownloadingAppUpdate());
    EXPECT_TRUE(state.appUpdateStatusText().isEmpty());
    EXPECT_FALSE(state.notice());
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(", ").toStdString();
    EXPECT_TRUE(workspace.revealed.isEmpty());

    // Held by a pointer, so that the state can be destroyed in the middle of a transfer while the
    // flow it shares lives on.
    auto going = std::make_unique<AppState>(quietState());
    going->setApplicationUpdateFlow(flow);
    ApplicationInfo info;
    info.latestVersion = "2.0";
    info.downloadURL = heldRelease({{"holdAfterBytes", 1000}});
    info.edSignature = key.sign(releaseBytes());
    going->setAppUpdate(info);
    going->setShowAppUpdateSheet(true);
    QCoro::Task<void> cut = going->downloadApplicationUpdate();
    ASSERT_TRUE(waitUntil(
        [&] { return svc.counter("file-held:reveziz/140") == 2 && !temporaries().isEmpty(); }, 20000));
    going.reset();
    // No event loop turn lies between the reset and this check: the state's destructor itself has
    // to bring the download to its end and remove the partial file.
    EXPECT_TRUE(cut.isReady());
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(", ").toStdString();
    EXPECT_EQ(QDir(downloads()).entryList({"Reveziz-*"}, QDir::Files), QStringList());
}

// A process killed while it fetched a release leaves the release's unverified bytes in the
// temporary folder: the next start sweeps them. Only such a file goes: not one a transfer of this
// process or of another instance (run with its own settings) is writing, not another user's, not
// a file of another name, nor a link or a folder of that name.
TEST_F(FlowTest, AStartSweepsTheReleaseFilesNoTransferHolds) {
    auto make = [&](const QString &name) {
        const QString path = temporary + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(70000, 'x'));
        return path;
    };
    // Lists links, hidden and special entries as well, so that anything the sweep took by mistake
    // would be missed in the comparison.
    auto entries = [&] {
        return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                         QDir::System);
    };
    // The sweep of the folder as the fixture set it is over.
    QThreadPool::globalInstance()->waitForDone();
    // Has the name of a transfer's file, but nobody holds a lock on it: the one entry that must
    // go.
    make("reveziz-update-AbC123");
    // A transfer of this process, under way.
    offer(heldRelease({{"holdAfterBytes", 1000}}), key.sign(releaseBytes()));
    QCoro::Task<void> download = state.downloadApplicationUpdate();
    ASSERT_TRUE(waitUntil(
        [&] { return svc.counter("file-held:reveziz/140") == 1 && temporaries().size() == 2; }, 20000));
    // Another instance's, under way: it holds its file as every transfer does.
    const QString other = make("reveziz-update-Other1");
    // The lock belongs to this open file, not to the process, so the sweep finds it taken although
    // it runs in the same process. It lasts until the descriptor is closed.
    const int otherTransfer = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(otherTransfer, 0);
    ASSERT_EQ(::flock(otherTransfer, LOCK_EX | LOCK_NB), 0);
    // Of another name, a folder, a link to a file of the user's elsewhere.
    make("reveziz-update-AbC123.dmg");
    make("reveziz-updates");
    ASSERT_TRUE(QDir().mkpath(temporary + "/reveziz-update-Dir123"));
    const QString elsewhere = dir.path() + "/kept.dmg";
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Following this link would reach a file outside the folder, so both the link and its target
    // are checked after the sweep.
    ASSERT_TRUE(QFile::link(elsewhere, temporary + "/reveziz-update-Link12"));
    // Another user's (only where this process may give a file away).
    const QString foreign = make("reveziz-update-Nobody");
    // Giving a file away usually needs root. Where it fails, the file is still this user's and
    // would rightly be swept, so it is taken out of the test.
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) != 0)
        QFile::remove(foreign);
    // Taken from the folder itself, because the name of the running transfer's file is not known
    // beforehand.
    QStringList kept = entries();
    kept.removeOne("reveziz-update-AbC123");

    AppUpdateFlow::sweepStaleTransfers(temporary);
    EXPECT_EQ(entries(), kept);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));

    // The transfer under way goes on to its end (here the sheet closes).
    state.setShowAppUpdateSheet(false);
    ASSERT_TRUE(waitUntil([&] { return download.isReady(); }, 20000));
    // The ended transfer removed its own file. The folder is missing here because temporaries()
    // lists files only, and "reveziz-updates" because it lacks the hyphen of the pattern.
    kept = QStringList{"reveziz-update-AbC123.dmg", "reveziz-update-Link12", "reveziz-update-Other1"};
    if (QFileInfo::exists(foreign))
        kept.append("reveziz-update-Nobody");
    // The listing comes sorted by name, so the expected names have to be in the same order.
    kept.sort();
    EXPECT_EQ(temporaries(), kept);

    // The other instance was killed: a start of this one sweeps its file.
    ::close(otherTransfer);
    auto started = std::make_shared<AppUpdateFlow>(APIClient::shared());
    // Setting the folder starts the sweep as a start of the application does. It works in the
    // background, hence the wait below.
    started->setTemporaryFolder(temporary);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(other); }, 20000));
    EXPECT_TRUE(QFileInfo::exists(temporary + "/reveziz-update-AbC123.dmg"));
}

TEST(AppUpdatePlacement, NamesInTheDownloadsFolder) {
    QTemporaryDir dir;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Writes the file's own name into it, so that its content tells later which source ended up at
    // a destination.
    auto temp = [&](const QString &name) {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(name.toUtf8());
        return path;
    };
    QString error;
    EXPECT_EQ(AppUpdateFlow::moveApplicationUpdate(temp("a"), QUrl("https://x/r/Reveziz.dmg"), "3.2", &error),
              downloads + "/Reveziz-3.2.dmg");
    // The plain name is taken by the first file, so a number is added after the version and
    // nothing is overwritten.
    const QString second =
        AppUpdateFlow::moveApplicationUpdate(temp("b"), QUrl("https://x/r/Reveziz.dmg"), "3.2", &error);
    EXPECT_TRUE(QRegularExpression("/Reveziz-3\\.2-\\d+\\.dmg$").match(second).hasMatch())
        << second.toStdString();
    QFile first(downloads + "/Reveziz-3.2.dmg");
    first.open(QIODevice::ReadOnly);
    EXPECT_EQ(first.readAll(), "a"); // untouched
    // The name carries the version's digits and dots only, whatever else the feed put around them.
    struct Row {
        const char *version;
        const char *name;
    };
    // In the second row the lone 7 of the markup is passed over for 1.4.0, and in the third the
    // dots of the path are dropped. A text without any version gives "update". The address used
    // with these rows has no extension, which gives ".dmg".
    const Row rows[] = {
        {"3.3/beta", "/Reveziz-3.3.dmg"},
        {"<b><font color=red size=7>1.4.0</font></b>", "/Reveziz-1.4.0.dmg"},
        {"../../.config/5.1", "/Reveziz-5.1.dmg"},
        {"نسخه‌ی تازه", "/Reveziz-update.dmg"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.version);
        EXPECT_EQ(
            AppUpdateFlow::moveApplicationUpdate(temp("c"), QUrl("https://x/download"), row.version, &error),
            downloads + row.name);
    }
    // The extension keeps the case it has in the address.
    EXPECT_EQ(AppUpdateFlow::moveApplicationUpdate(temp("d"), QUrl("https://x/r/App.ZIP"), "3.2", &error),
              downloads + "/Reveziz-3.2.ZIP");
    // The extension is cleaned as any downloaded file's name, and kept to a few ASCII letters and
    // digits: no control, escape or bidirectional character reaches the name.
    const Row extensions[] = {
        {"https://x/r/Reveziz.dmg%0A%1B%5B31m", "/Reveziz-6.1.dmg"},
        {"https://x/r/Reveziz.sh%E2%80%AEgmd", "/Reveziz-6.2.shgmd"},
        {"https://x/r/Reveziz.%E2%80%AEzip", "/Reveziz-6.3.zip"},
        {"https://x/r/Reveziz.%0A", "/Reveziz-6.4.dmg"},
        {"https://x/r/Reveziz.averyverylongone", "/Reveziz-6.5.averyver"},
        {"https://x/r/Reveziz.t%C3%A4r", "/Reveziz-6.6.t"},
    };
    // In these rows the first field holds the address. A direction mark is dropped and the letters
    // around it join, so "sh" and "gmd" give "shgmd". A letter outside ASCII ends the extension,
    // so "tär" gives "t". Long ones are cut to 8 characters, and with nothing left it is "dmg".
    for (int i = 0; i < int(std::size(extensions)); ++i) {
        const Row &row = extensions[i];
        SCOPED_TRACE(row.version);
        EXPECT_EQ(AppUpdateFlow::moveApplicationUpdate(temp("e"), QUrl(QString::fromLatin1(row.version)),
                                                       QStringLiteral("6.%1").arg(i + 1), &error),
                  downloads + row.name);
    }
    // A missing source fails without a file.
    EXPECT_TRUE(
        AppUpdateFlow::moveApplicationUpdate(dir.path() + "/none", QUrl("https://x/a.pkg"), "4", &error)
            .isEmpty());
    // An empty path is the sign of failure, and the reason comes through the error argument.
    EXPECT_FALSE(error.isEmpty());
}
