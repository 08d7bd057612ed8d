// Items, states, remaining time, and the small parsers of the transfer side.

#include "Platform/Storage/Workspace.h"
#include "Platform/System/Transfer.h"
#include "Services/Downloads/DownloadFiles.h"
#include "Services/Downloads/DownloadService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTemporaryDir>

using Item = DownloadService::Item;
using State = DownloadService::Item::State;

TEST(DownloadItem, FormatETAWordsAndBoundaries) {
    // The rows sit on both sides of each change of unit. Parts that are zero are left out, and
    // seconds are dropped once there are hours: 7325 is 2 hours, 2 minutes and 5 seconds, and the
    // 5 does not show. A negative count keeps its sign and takes the seconds form.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {0, "0 ثانیه"},
        {59, "59 ثانیه"},
        {60, "1 دقیقه"},
        {61, "1 دقیقه و 1 ثانیه"},
        {3599, "59 دقیقه و 59 ثانیه"},
        {3600, "1 ساعت"},
        {3659, "1 ساعت"},
        {3660, "1 ساعت و 1 دقیقه"},
        {7325, "2 ساعت و 2 دقیقه"},
        {-5, "-5 ثانیه"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Item::formatETA(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// Each later block copies the working item and spoils one condition, so a failure points at that
// condition.
TEST(DownloadItem, EtaOnlyForADownloadingItemWithSpeedAndBytesLeft) {
    Item item;
    item.state = State::downloading();
    item.totalBytes = 1000;
    item.receivedBytes = 250;
    item.bytesPerSecond = 100;
    EXPECT_EQ(item.etaSeconds(), 7); // 750 / 100, truncated

    Item paused = item;
    paused.state = State::paused();
    EXPECT_FALSE(paused.etaSeconds()); // the speed field still holds a value

    Item done = item;
    done.receivedBytes = 1000;
    EXPECT_FALSE(done.etaSeconds());

    // A total of 0 means the size is not known, so there is no remainder to divide.
    Item unknown = item;
    unknown.totalBytes = 0;
    EXPECT_FALSE(unknown.etaSeconds());

    // About 9.2e18 bytes at 1e-12 a second is some 9.2e30 seconds, far beyond what a qint64 holds.
    // The result must be no value, since converting such a double to an integer is undefined.
    Item crawling = item;
    crawling.totalBytes = std::numeric_limits<qint64>::max();
    crawling.bytesPerSecond = 1e-12;
    EXPECT_FALSE(crawling.etaSeconds());
}

TEST(DownloadItem, StateKeysAndDerivedFlags) {
    // The key names the kind of state and ignores the failure's message, while comparing the
    // states themselves, as done below, tells two messages apart.
    EXPECT_EQ(DownloadService::stateKey(State::failed("الف")), "failed");
    EXPECT_EQ(DownloadService::stateKey(State::failed("ب")), "failed");
    EXPECT_EQ(DownloadService::stateKey(State::downloading()), "downloading");
    EXPECT_EQ(DownloadService::stateKey(State::canceled()), "canceled");
    EXPECT_NE(State::failed("الف"), State::failed("ب"));

    Item canceled;
    canceled.state = State::canceled();
    EXPECT_FALSE(canceled.canResume()); // comes back through a retry
    EXPECT_TRUE(canceled.canRetry());
    // Downloading with the other fields at their defaults, before any byte has come, counts as
    // connecting.
    Item connecting;
    connecting.state = State::downloading();
    EXPECT_TRUE(connecting.isConnecting());

    Item a;
    a.id = QUuid::createUuid();
    Item b = a;
    EXPECT_EQ(a, b);
    // Equality takes in the speed too, so a change of speed alone makes two items differ.
    b.bytesPerSecond = 1;
    EXPECT_NE(a, b);
}

TEST(DownloadParsers, TotalFromContentRange) {
    // The total is what follows the slash, with blanks around it ignored. A star, a missing slash,
    // stray letters or nothing at all give no value; so does the twenty-digit row, which exceeds
    // the largest qint64 (9223372036854775807). A leading plus sign is accepted as part of the
    // number.
    const struct {
        const char *header;
        std::optional<qint64> total;
    } cases[] = {
        {"bytes 500-999/1000", 1000},
        {"bytes */1000", 1000},
        {"bytes 0-9/ 42", 42},
        {"bytes 0-9/\t42\t", 42},
        {"bytes 500-999/*", std::nullopt},
        {"bytes 0-9/4x2", std::nullopt},
        {"1000", std::nullopt},
        {"bytes 0-9/", std::nullopt},
        {"bytes 0-9/+7", 7},
        {"bytes 0-9/99999999999999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadService::parseTotalFromContentRange(QString::fromUtf8(c.header)), c.total)
            << c.header;
}

TEST(DownloadParsers, RecoverableTransportErrors) {
    for (int code :
         {-1001, -1003, -1004, -1005, -1006, -1008, -1009, -1018, -1019, -1020, -1021, -997, -1200})
        EXPECT_TRUE(DownloadService::isRecoverable(TransferError::make(code))) << code;
    for (int code : {-999, -1000, -1002, -1202, -1011, -1})
        EXPECT_FALSE(DownloadService::isRecoverable(TransferError::make(code))) << code;
    // The code alone does not decide: the same error under another domain is not retried.
    TransferError foreign = TransferError::make(TransferError::TimedOut);
    foreign.domain = QStringLiteral("Files");
    EXPECT_FALSE(DownloadService::isRecoverable(foreign));
}

TEST(DownloadParsers, NetworkErrorsMapToTheirRetryClass) {
    // The Qt errors a lost or unreachable server produces are retried; a bad address is not.
    for (auto e : {QNetworkReply::ConnectionRefusedError, QNetworkReply::RemoteHostClosedError,
                   QNetworkReply::HostNotFoundError, QNetworkReply::TimeoutError,
                   QNetworkReply::SslHandshakeFailedError, QNetworkReply::TemporaryNetworkFailureError,
                   QNetworkReply::UnknownNetworkError, QNetworkReply::ProxyConnectionRefusedError})
        EXPECT_TRUE(DownloadService::isRecoverable(TransferError::fromNetworkError(e))) << e;
    // These would meet the same answer on a second try, so retrying is pointless.
    for (auto e : {QNetworkReply::ProtocolUnknownError, QNetworkReply::TooManyRedirectsError,
                   QNetworkReply::InsecureRedirectError, QNetworkReply::ContentNotFoundError,
                   QNetworkReply::ProxyAuthenticationRequiredError})
        EXPECT_FALSE(DownloadService::isRecoverable(TransferError::fromNetworkError(e))) << e;
    // A cancelled request keeps a code of its own, so it can be told from a failed transfer.
    EXPECT_EQ(TransferError::fromNetworkError(QNetworkReply::OperationCanceledError).code,
              TransferError::Cancelled);
}

TEST(DownloadParsers, ContentDispositionNames) {
    // filename* wins over a plain filename in the same header, and raw UTF-8 bytes in a plain one
    // are decoded as such. Inside quotes a semicolon does not end the name and a backslash escapes
    // the next quote. An empty name counts as none.
    const struct {
        const char *value;
        std::optional<QString> name;
    } cases[] = {
        {R"(attachment; filename="App.dmg")", "App.dmg"},
        {"attachment; filename=App.dmg", "App.dmg"},
        {R"(attachment; filename="fallback.zip"; filename*=UTF-8''%D9%81%D8%A7%DB%8C%D9%84.zip)", "فایل.zip"},
        {"attachment; filename=\"\xD9\x81\xD8\xA7\xDB\x8C\xD9\x84.dmg\"", "فایل.dmg"},
        {R"(attachment; filename="a;b \"c\".zip")", "a;b \"c\".zip"},
        {"inline", std::nullopt},
        {R"(attachment; filename="")", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransferResponse::filenameFromContentDisposition(c.value), c.name) << c.value;
}

TEST(DownloadNames, SafeFileNames) {
    // 250 letters and ".dmg" make 504 bytes in UTF-8.
    const QString longName = QString(250, QChar(u'ب')) + ".dmg"; // 2 bytes a letter
    // Only the part after the last slash or backslash survives, which keeps a server's name from
    // leading out of the target folder. Leading dots and blanks go together, so no hidden file
    // results, and a name with nothing left becomes "reveziz-download". The last row keeps its
    // zero-width non-joiner, which Persian spelling needs: not every invisible character is
    // dropped.
    const struct {
        QString wanted;
        QString safe;
    } cases[] = {
        {"App.dmg", "App.dmg"},
        {"../../x.zip", "x.zip"},
        {"a/b/c.zip", "c.zip"},
        {"..\\..\\win.exe", "win.exe"},
        {"", "reveziz-download"},
        {".", "reveziz-download"},
        {"..", "reveziz-download"},
        {"dir/", "reveziz-download"},
        {".hidden", "hidden"},
        {". .bashrc", "bashrc"}, // dots after blanks after dots
        {" . .. .profile ", "profile"},
        {QString::fromUtf8("\u202E.bashrc"), "bashrc"},
        // Bidirectional controls and other invisible format characters go.
        {QString::fromUtf8("invoice\u202Efdp.exe"), "invoicefdp.exe"},
        {QString::fromUtf8("\u2066a\u2069\u202Ab\u202C\u200F\u2067c\u2068.zip"), "abc.zip"},
        {QString::fromUtf8("x\u00AD\u2060\uFEFF\U000E0041y.zip"), "xy.zip"},
        {QString::fromUtf8("na\x01me\x7f.zip"), "name.zip"},
        {QStringLiteral("nul") + QChar(0) + ".zip", "nul.zip"},
        {"برنامه‌ی من.dmg", "برنامه‌ی من.dmg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadFiles::safeFileName(c.wanted), c.safe) << c.wanted.toStdString();

    // The limit of 200 counts bytes and not letters, and the cut is made before the extension: at
    // most 98 of these letters fit beside the 4 bytes of ".dmg".
    const QString cut = DownloadFiles::safeFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_TRUE(cut.endsWith(".dmg"));
    EXPECT_TRUE(cut.startsWith(QChar(u'ب')));
}

TEST(DownloadNames, UniqueTargetsBySubFolderAndClash) {
    QTemporaryDir dir;
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    auto target = [&](const QString &name, std::optional<QString> type = QStringLiteral("apps")) {
        return DownloadService::uniqueTarget(folder, name, type).toLocalFile();
    };
    // ASSERT_TRUE returns from the function it stands in, so the lambda must return void, and a
    // failure ends the lambda but not the test.
    auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };

    const QString apps = dir.filePath("Applications");
    EXPECT_EQ(target("App.dmg"), apps + "/App.dmg");
    // This works because the call above has already made the Applications folder. uniqueTarget
    // does not create the file itself, so a name counts as taken only once it is touched.
    touch(apps + "/App.dmg");
    EXPECT_EQ(target("App.dmg"), apps + "/App (2).dmg");
    touch(apps + "/App (2).dmg");
    EXPECT_EQ(target("App.dmg"), apps + "/App (3).dmg");

    // The number goes before the last dot only, hence "archive.tar (2).gz"; a name without a dot
    // gets it at the end.
    touch(apps + "/archive.tar.gz");
    EXPECT_EQ(target("archive.tar.gz"), apps + "/archive.tar (2).gz");
    touch(apps + "/README");
    EXPECT_EQ(target("README"), apps + "/README (2)");
    // A directory takes a name just as a file does.
    QDir().mkpath(apps + "/Folder.app");
    EXPECT_EQ(target("Folder.app"), apps + "/Folder (2).app");

    EXPECT_EQ(target("a/b/c.zip"), apps + "/c.zip");
    EXPECT_EQ(target(""), apps + "/reveziz-download");
    // The type is matched without regard to case, and "apps" and "applications" share a folder. A
    // type that is not known, such as the singular "application", goes to Other, as does a missing
    // one.
    EXPECT_EQ(target("x", QStringLiteral("GAMES")), dir.filePath("Games/x"));
    EXPECT_EQ(target("x", QStringLiteral("Apps")), apps + "/x");
    EXPECT_EQ(target("x", QStringLiteral("applications")), apps + "/x");
    EXPECT_EQ(target("x", QStringLiteral("application")), dir.filePath("Other/x"));
    EXPECT_EQ(target("x", std::nullopt), dir.filePath("Other/x"));
    // The folder exists though nothing was written into it: asking for a target is enough to make
    // it.
    EXPECT_TRUE(QFileInfo(dir.filePath("Games")).isDir());
}

TEST(DownloadNames, FileSize) {
    QTemporaryDir dir;
    QFile f(dir.filePath("empty"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty file has the size 0, while a missing one has no size; the next line tests the
    // optional for a value, so a 0 there would fail.
    EXPECT_EQ(DownloadService::fileSize(QUrl::fromLocalFile(dir.filePath("empty"))), 0);
    EXPECT_FALSE(DownloadService::fileSize(QUrl::fromLocalFile(dir.filePath("missing"))));
}

TEST(SystemWorkspaceTrash, MovesIntoTheUsersTrashOrSaysItCouldNot) {
    // The test process has its own XDG data folder, so this is a private Trash.
    QTemporaryDir dir(QDir::homePath() + "/trash-test-XXXXXX");
    const QString path = dir.filePath("App.dmg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    SystemWorkspace workspace;
    // An assertion that ends the test, since the checks below mean nothing if the file was not
    // moved.
    ASSERT_TRUE(workspace.moveToTrash(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(workspace.moveToTrash(path)); // nothing left to move
}
