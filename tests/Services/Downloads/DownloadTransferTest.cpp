// One transfer against the stand-in service: the answers it accepts, the ways it starts over and
// the outcome of each ending.

#include "DownloadHarness.h"

#include "Networking/CookieStore.h"
#include "Platform/Storage/FileSync.h"
#include "Services/Downloads/DownloadPersistence.h"
#include "Services/Downloads/DownloadTransfer.h"
#include "Views/Downloads/DownloadRowActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkCookie>
#include <QSemaphore>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using Kind = DownloadState::Kind;

namespace {
Answer withOptions(const QJsonObject &options) {
    Answer a;
    a.options = options;
    return a;
}

Answer statusAnswer(int status, const QList<QPair<QString, QString>> &headers = {}) {
    Answer a = Answer::withStatus(status);
    a.headers = headers;
    return a;
}

// A certificate for 127.0.0.1 (valid 2000 to 2199) and its key, for a server of the test's own.
constexpr char kLoopbackCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBXDCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjE5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABGvdP+n/lYT9Akdq
7sY/9QozsDU5xP2F6QjxJT5iy3K9WUAyN0BzJaJ2wmw75Ki51YDqh207LlBwe6Gr
Ylt0IQWjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQUL9wmLij8JshS/p7JoV8ANSlWQxwwCgYIKoZIzj0EAwIDSAAwRQIhAJws
5AI30fRERMKt2Xw5jLLyU0aCgbKY/voStGUOe25sAiB6EezfW88USey5Su3StGLe
geceNERlJ3/CHEwnSe6l0w==
-----END CERTIFICATE-----
)";
constexpr char kLoopbackKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgYUvUDRe/Jr+9oGOt
I88sca3cMEdp2URF/GOkYJhf5iihRANCAARr3T/p/5WE/QJHau7GP/UKM7A1OcT9
hekI8SU+YstyvVlAMjdAcyWidsJsO+SoudWA6odtOy5QcHuhq2JbdCEF
-----END PRIVATE KEY-----
)";

// An https server on loopback that answers every request with a redirect to `target`. The
// process trusts its certificate while it lives.
class SecureRedirector {
public:
    explicit SecureRedirector(const QUrl &target)
        : m_target(target)
        , m_savedDefault(QSslConfiguration::defaultConfiguration()) {
        const QSslCertificate certificate{QByteArray(kLoopbackCertificate)};
        QSslConfiguration trusting = m_savedDefault;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);

        QSslConfiguration own = QSslConfiguration::defaultConfiguration();
        own.setLocalCertificate(certificate);
        own.setPrivateKey(QSslKey(QByteArray(kLoopbackKey), QSsl::Ec));
        own.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(own);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    ~SecureRedirector() { QSslConfiguration::setDefaultConfiguration(m_savedDefault); }

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests = 0;

private:
    void serve(QTcpSocket *socket) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, head] {
            head->append(socket->readAll());
            if (!head->contains("\r\n\r\n"))
                return;
            head->clear();
            ++requests;
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + m_target.toEncoded() +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

    QUrl m_target;
    QSslConfiguration m_savedDefault;
    QSslServer m_server;
};

// An https server on loopback that takes each connection's handshake only after a delay (a slow,
// filtered link), then answers every request at once with the same body. The process trusts its
// certificate while it lives.
class SlowHandshakeServer : public QTcpServer {
public:
    SlowHandshakeServer(int handshakeDelayMs, QByteArray body)
        : m_delayMs(handshakeDelayMs)
        , m_body(std::move(body))
        , m_savedDefault(QSslConfiguration::defaultConfiguration()) {
        const QSslCertificate certificate{QByteArray(kLoopbackCertificate)};
        QSslConfiguration trusting = m_savedDefault;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_own = QSslConfiguration::defaultConfiguration();
        m_own.setLocalCertificate(certificate);
        m_own.setPrivateKey(QSslKey(QByteArray(kLoopbackKey), QSsl::Ec));
        m_own.setPeerVerifyMode(QSslSocket::VerifyNone);
        listen(QHostAddress::LocalHost);
    }
    ~SlowHandshakeServer() override { QSslConfiguration::setDefaultConfiguration(m_savedDefault); }

    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    int requests = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        // The client's hello waits in the connection until the handshake begins.
        QTimer::singleShot(m_delayMs, this, [this, descriptor] {
            auto *socket = new QSslSocket(this);
            socket->setSslConfiguration(m_own);
            if (!socket->setSocketDescriptor(descriptor)) {
                socket->deleteLater();
                return;
            }
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, head] {
                head->append(socket->readAll());
                if (!head->contains("\r\n\r\n"))
                    return;
                head->clear();
                ++requests;
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->startServerEncryption();
        });
    }

private:
    int m_delayMs;
    QByteArray m_body;
    QSslConfiguration m_savedDefault;
    QSslConfiguration m_own;
};

class HeldFileSync;

class DownloadTransfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.start()); }
    // No reply was aborted after it had failed, up to the session's end.
    void TearDown() override {
        h.destroyService();
        EXPECT_EQ(replyWarnings.seen(), QStringList());
    }

    // Starts slug/1 with a known link and returns its id.
    QUuid begin(const QString &slug, std::optional<qint64> versionId = 1) {
        const auto result = h.service().startDirect(DownloadHarness::software(slug, "1.0"),
                                                    h.fileUrl(slug, versionId.value_or(1)), versionId);
        EXPECT_EQ(result.kind(), DownloadStartResult::Kind::Started);
        return h.service().tasks().front().id;
    }

    // A paused item whose partial file holds the given bytes, as a restart would leave it.
    // The service is made with the given dependencies, or the harness's.
    QUuid restorePaused(const QString &slug, const QByteArray &partialBytes, const QString &etag = {},
                        std::optional<DownloadService::Dependencies> deps = std::nullopt) {
        const QJsonObject record = h.pausedRecord(slug, partialBytes, etag);
        h.storeRecords({record});
        h.make(deps ? *deps : h.deps());
        return QUuid::fromString(record.value("id").toString());
    }

    QString failure(const QUuid &id) { return h.itemAt(id).state.message(); }

    // Every request asks for the rest, the first from `from` and each later one from where the
    // bytes came to: none starts over.
    static void expectRangesGoOnFrom(const QList<RecordedRequest> &requests, qint64 from) {
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests[0].header("Range"), QStringLiteral("bytes=%1-").arg(from));
        for (const RecordedRequest &r : requests) {
            const QString range = r.header("Range");
            ASSERT_TRUE(range.startsWith("bytes=") && range.endsWith('-')) << qPrintable(range);
            const qint64 start = range.mid(6).chopped(1).toLongLong();
            EXPECT_GE(start, from) << qPrintable(range);
            from = start;
        }
    }

    DownloadService &threeHeldDownloads(const QStringList &slugs, HeldFileSync &disk,
                                        int minimumWriteRestMs = 0);

    QtMessageWatch replyWarnings{kReplyFailedTwice};
    DownloadHarness h;
};
} // namespace

TEST_F(DownloadTransfer, DownloadsAndFilesTheWholeFile) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    const QByteArray source = h.fetchFile("app", 1);
    ASSERT_EQ(source.size(), 300000);
    auto &service = h.make();
    std::optional<DownloadItem> told;
    QString storedAtCallback;
    service.onCompleted = [&](const DownloadItem &item) {
        told = item;
        storedAtCallback = h.defaults->value("reveziz.downloads.v2").toString();
    };

    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    const DownloadItem item = h.itemAt(id);
    const QString path = h.downloads + "/Applications/app-1.dmg";
    EXPECT_EQ(item.localURL, QUrl::fromLocalFile(path));
    EXPECT_EQ(sha256OfFile(path), sha256(source));
    EXPECT_EQ(item.totalBytes, 300000);
    EXPECT_EQ(item.receivedBytes, 300000);
    EXPECT_EQ(item.progress, 1.0);
    EXPECT_FALSE(item.partialURL);
    EXPECT_TRUE(item.etag && item.etag->contains("app/1"));
    EXPECT_TRUE(item.startedAt && item.finishedAt);
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->state.isCompleted());
    EXPECT_TRUE(storedAtCallback.contains("\"completed\""));
    EXPECT_TRUE(QDir(h.partials).entryList(QDir::Files).isEmpty());

    const auto requests = h.fileRequests("app", 1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].header("User-Agent").startsWith("Reveziz-Mac/"));
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].headerCount("Range"), 0);
    EXPECT_EQ(requests[0].headerCount("If-Range"), 0);
}

TEST_F(DownloadTransfer, ResumesFromThePartialFileWithRangeAndValidator) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 200000}}));
    const QByteArray source = h.fetchFile("app", 1);
    const QUuid id = restorePaused("app", source.left(70000), "\"app/1-r0\"");
    EXPECT_EQ(h.itemAt(id).receivedBytes, 70000);

    h.service().resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
    const auto requests = h.fileRequests("app", 1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Range"), "bytes=70000-");
    EXPECT_EQ(requests[0].header("If-Range"), "\"app/1-r0\"");
}

TEST_F(DownloadTransfer, NeverSplicesABodyThatDoesNotContinueThePartialFile) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 200000}}));
    const QByteArray source = h.fetchFile("app", 1);
    struct Case {
        const char *what;
        Answer answer;
        int requests;
    };
    const Case cases[] = {
        {"range ignored (200)", withOptions({{"ignoreRange", true}}), 2},
        {"206 at a later offset", withOptions({{"rangeShift", 1000}}), 2},
        {"206 at an earlier offset", withOptions({{"rangeShift", -1000}}), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(h.svc.reset());
        ASSERT_TRUE(h.svc.script("GET /files/*", c.answer));
        const QUuid id = restorePaused("app", source.left(50000), "\"app/1-r0\"");
        h.service().resume(id);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
        const auto requests = h.fileRequests("app", 1);
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests.last().headerCount("Range"), 0); // a fresh start asks for all
        QFile::remove(h.itemAt(id).localURL->toLocalFile());
    }
}

// A server that answers every resume with something that cannot continue the partial file, after
// cutting each fresh body short: the download starts over a few times, then fails and says why.
TEST_F(DownloadTransfer, AServerThatKeepsStartingTheFileOverFailsAfterAFewRestarts) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 200000}}));
    h.make();
    struct Case {
        const char *what;
        QJsonObject options;
    };
    const Case cases[] = {
        {"200 to every resume", {{"ignoreRange", true}}},
        {"206 at another offset to every resume", {{"rangeShift", 1000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(h.svc.reset());
        // Each fresh start is cut short, each resume turned away (whole, so that the turning away
        // is the only thing that ends it). The answers go by the request, not by their order: after
        // a cut Qt may quietly send the request once more and throw its answer away.
        QJsonObject options = c.options;
        options["closeUnrangedAfterBytes"] = 50000;
        ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(40, withOptions(options))));
        const QUuid id = begin("app");
        ASSERT_TRUE(h.waitForState(id, Kind::Failed));
        // True of every way here: the file did not change, the answers only never continued it.
        EXPECT_EQ(failure(id), "دانلود چند بار از ابتدا شروع شد، چون پاسخ سرور "
                               "ادامه‌ی "
                               "بخش "
                               "دریافت‌شده "
                               "نبود؛ "
                               "دانلود متوقف شد.");
        // Bytes a resume would throw away again are not kept: the row offers a fresh start.
        const DownloadItem failed = h.itemAt(id);
        EXPECT_FALSE(failed.partialURL);
        EXPECT_EQ(failed.receivedBytes, 0);
        EXPECT_EQ(failed.progress, 0);
        EXPECT_TRUE(QDir(h.partials).entryList(QDir::Files).isEmpty());
        const auto actions = DownloadRowActions::of(failed);
        ASSERT_FALSE(actions.primary.isEmpty());
        EXPECT_EQ(actions.primary.front().title, "تلاش دوباره");
        // Three fresh starts after the first, each cut and then turned away on its resume (and
        // perhaps Qt's repeat of a cut request): the requests, and so the bytes fetched, stay a
        // small multiple of the file.
        const auto requests = h.fileRequests("app", 1);
        QStringList ranges;
        for (const RecordedRequest &r : requests)
            ranges << r.header("Range");
        EXPECT_EQ(ranges.count("bytes=50000-"), 4) << qPrintable(ranges.join(QLatin1Char('|')));
        EXPECT_LE(requests.size(), 12) << qPrintable(ranges.join(QLatin1Char('|')));
        h.service().remove(id);
    }
}

// A partial file that may be whole: resumed, it is filed only when the server shows it still has
// the revision the bytes are of, and otherwise the file is fetched anew. The requests' ranges tell
// what was fetched ("": the whole file).
TEST_F(DownloadTransfer, AWholePartialFileIsFiledOnlyOfTheRevisionTheServerHas) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 1000}}));
    const QByteArray source = h.fetchFile("app", 1);
    QByteArray lastByteChanged = source;
    lastByteChanged[999] = char(~source[999]);
    const QList<QPair<QString, QString>> bare{{"Content-Range", "bytes */1000"}};
    struct Case {
        const char *what;
        QByteArray partial;
        qint64 storedTotal;                                          // 0: the total was never stored
        std::optional<QList<QPair<QString, QString>>> unsatisfiable; // the first answer: a 416
        QJsonObject file; // the file on the server now, beside its size
        QStringList ranges;
    };
    const Case cases[] = {
        // Stored whole, as a process that ended as the last bytes came leaves it: its last byte is
        // asked, and the answer files it.
        {"whole partial, its last byte answered", source, 1000, {}, {}, {"bytes=999-"}},
        {"whole partial, the server's 416 names no validator",
         source,
         1000,
         {},
         {{"bareUnsatisfiable", true}},
         {"bytes=999-"}},
        // The file changed, and the server answers the range whatever If-Range names: its 206 is of
        // another revision.
        {"whole partial, file changed, If-Range ignored",
         source,
         1000,
         {},
         {{"revision", 1}, {"ignoreIfRange", true}},
         {"bytes=999-", ""}},
        // The same, with no validator at all: its last byte is not the partial file's.
        {"whole partial, file changed, no validators, If-Range ignored",
         lastByteChanged,
         1000,
         {},
         {{"ignoreIfRange", true}, {"noEtag", true}},
         {"bytes=999-", ""}},
        {"whole partial, file changed, If-Range honoured",
         source,
         1000,
         {},
         {{"revision", 1}},
         {"bytes=999-", ""}},
        {"whole partial, file shorter now", source, 1000, {}, {{"size", 900}}, {"bytes=999-", ""}},
        // The total never stored: a 416 is the first answer.
        {"416 naming the stored validator",
         source,
         0,
         {{{"Content-Range", "bytes */1000"}, {"ETag", "\"app/1-r0\""}}},
         {},
         {"bytes=1000-"}},
        // Most servers name no validator in a 416, also those that ignore If-Range: the partial
        // file may be of a revision the server no longer has.
        {"416 naming no validator", source, 0, bare, {}, {"bytes=1000-", "bytes=999-"}},
        {"416 naming no validator, file changed",
         source,
         0,
         bare,
         {{"revision", 1}},
         {"bytes=1000-", "bytes=999-", ""}},
        {"416 naming no validator, the partial's last byte not the file's",
         lastByteChanged,
         0,
         bare,
         {},
         {"bytes=1000-", "bytes=999-", ""}},
        {"file is larger",
         source.left(400),
         0,
         {{{"Content-Range", "bytes */2000"}, {"ETag", "\"app/1-r0\""}}},
         {},
         {"bytes=400-", ""}},
        {"no total", source.left(400), 0, QList<QPair<QString, QString>>{}, {}, {"bytes=400-", ""}},
        {"partial larger than the file", source + QByteArray(500, 'x'), 0, bare, {}, {"bytes=1500-", ""}},
        // As long as the file, but of another revision: the answer names another ETag.
        {"whole partial of a changed file",
         QByteArray(1000, 'o'),
         0,
         {{{"Content-Range", "bytes */1000"}, {"ETag", "\"app/1-r7\""}}},
         {},
         {"bytes=1000-", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(h.svc.reset());
        QJsonObject file{{"size", 1000},
                         {"revision", 0},
                         {"ignoreIfRange", false},
                         {"noEtag", false},
                         {"bareUnsatisfiable", false}};
        for (auto it = c.file.begin(); it != c.file.end(); ++it)
            file.insert(it.key(), it.value());
        ASSERT_TRUE(h.describeFile("app", 1, file));
        const QByteArray current = h.fetchFile("app", 1);
        // The stand-in counts the bytes it sent once the client may have them all.
        ASSERT_TRUE(waitUntil([&] { return h.svc.counter("file-sent:app/1") >= current.size(); }));
        ASSERT_TRUE(h.svc.reset());
        if (c.unsatisfiable)
            ASSERT_TRUE(h.svc.script("GET /files/*", statusAnswer(416, *c.unsatisfiable)));
        QJsonObject record = h.pausedRecord("app", c.partial, "\"app/1-r0\"");
        record["totalBytes"] = c.storedTotal;
        h.storeRecords({record});
        h.make();
        const QUuid id = QUuid::fromString(record.value("id").toString());
        h.service().resume(id);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(current));
        QStringList ranges;
        for (const RecordedRequest &r : h.fileRequests("app", 1)) {
            ranges << r.header("Range");
            if (!r.header("Range").isEmpty())
                EXPECT_EQ(r.header("If-Range"), "\"app/1-r0\"") << qPrintable(r.header("Range"));
        }
        EXPECT_EQ(ranges, c.ranges);
        // A file filed from the partial file took one byte of the server's: its last.
        if (!c.ranges.contains(QString()))
            EXPECT_EQ(h.svc.counter("file-sent:app/1"), c.ranges.contains("bytes=999-") ? 1 : 0);
        QFile::remove(h.itemAt(id).localURL->toLocalFile());
    }
}

TEST_F(DownloadTransfer, FinalAnswersFailWithTheirPersianText) {
    auto deps = h.deps();
    deps.requestTimeoutMs = 60000; // no answer here ends by a time-out
    h.make(deps);
    struct Case {
        const char *what;
        Answer answer;
        QString message;
    };
    // An error page short enough to be skipped whole, whose bytes trickle: it gets a few
    // seconds in all, however often a byte arrives (a byte every 300 ms would take ten minutes).
    Answer trickle = Answer::withStatus(404, QByteArray(2000, 'x'));
    trickle.stallAfterBytes = 10;
    trickle.trickleMs = 300;
    Answer html = Answer::withStatus(200, "<html><body>login</body></html>");
    html.contentType = "Text/HTML; charset=utf-8";
    // An error page whose body stops coming: the refused answer is not waited for.
    Answer endless = Answer::withStatus(404, QByteArray(300000, 'x'));
    endless.stallAfterBytes = 200000;
    endless.stallMs = 60000;
    const Case cases[] = {
        {"not found", Answer::withStatus(404), "خطای سرور (404)"},
        {"not found, with a body that stops coming", endless, "خطای سرور (404)"},
        {"not found, with a short body that trickles", trickle, "خطای سرور (404)"},
        {"web page", html, "سرور به‌جای فایل یک صفحه‌ی وب برگرداند."},
        {"empty body", Answer::withStatus(200, ""), "فایل دریافتی خالی بود."},
        {"no content", Answer::withStatus(204), "خطای سرور (204)"},
        // Refused to a request from the first byte: starting over would only ask the same again.
        {"range not satisfiable without a range", Answer::withStatus(416), "خطای سرور (416)"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString slug = QStringLiteral("final%1").arg(++n);
        ASSERT_TRUE(h.svc.script("GET /files/" + slug + "/*", c.answer));
        const QUuid id = begin(slug);
        ASSERT_TRUE(h.waitForState(id, Kind::Failed));
        EXPECT_EQ(failure(id), c.message);
        EXPECT_FALSE(h.itemAt(id).needsLogin);
        EXPECT_TRUE(h.itemAt(id).finishedAt);
    }
}

TEST_F(DownloadTransfer, ServerErrorsAreRetriedThenSucceed) {
    h.make();
    ASSERT_TRUE(h.svc.script("GET /files/*", {Answer::withStatus(503), Answer::withStatus(500)}));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(h.fileRequests("app", 1).size(), 3);
}

TEST_F(DownloadTransfer, SixFailuresInARowFailWithTheLastMessage) {
    auto deps = h.deps();
    QList<int> attempts;
    deps.retryDelay = [&attempts](int attempt) {
        attempts.append(attempt);
        return 0.01;
    };
    h.make(deps);
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(6, Answer::withStatus(503))));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id), "خطای سرور (503)");
    EXPECT_EQ(attempts, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(h.fileRequests("app", 1).size(), 6);
    EXPECT_FALSE(h.itemAt(id).nextRetryAt);

    // The live delays.
    QList<double> live;
    for (int n = 0; n < 5; ++n)
        live.append(DownloadService::Dependencies::liveRetryDelay(n));
    EXPECT_EQ(live, (QList<double>{2, 4, 8, 16, 30}));
}

TEST_F(DownloadTransfer, ACutConnectionResumesWhereItStopped) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 400000}}));
    const QByteArray source = h.fetchFile("app", 1);
    h.make();
    Answer cut;
    cut.closeAfterBytes = 150000;
    ASSERT_TRUE(h.svc.script("GET /files/*", cut));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
    // Qt may quietly send the request once more after the cut; what matters is that the
    // download went on from the partial file.
    const auto requests = h.fileRequests("app", 1);
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests.last().header("Range"), "bytes=150000-");
}

TEST_F(DownloadTransfer, ProgressBetweenFailuresRearmsTheRetries) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 100000}}));
    const QByteArray source = h.fetchFile("app", 1);
    h.make();
    // Eight cuts in a row, each after some new bytes: more than the five retries allowed
    // without progress.
    Answer cut;
    cut.closeAfterBytes = 10000;
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(8, cut)));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_GE(h.fileRequests("app", 1).size(), 8);
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
}

TEST_F(DownloadTransfer, AFileOfUnknownLengthCompletesWithWhatCame) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 90000}}));
    const QByteArray source = h.fetchFile("app", 1);
    h.make();
    Answer chunked;
    chunked.options = {{"chunked", true}};
    ASSERT_TRUE(h.svc.script("GET /files/*", chunked));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    const DownloadItem item = h.itemAt(id);
    EXPECT_EQ(item.totalBytes, 90000); // learnt only at the end
    EXPECT_EQ(item.receivedBytes, 90000);
    EXPECT_EQ(item.progress, 1.0);
    EXPECT_EQ(sha256OfFile(item.localURL->toLocalFile()), sha256(source));
}

TEST_F(DownloadTransfer, ExpiredLinksAreRefreshedAtMostTwice) {
    h.make();
    // Two refusals: refreshed twice, then the file comes.
    ASSERT_TRUE(h.svc.script("GET /files/*", {Answer::withStatus(410), Answer::withStatus(403)}));
    const QUuid ok = begin("app");
    ASSERT_TRUE(h.waitForState(ok, Kind::Completed));
    EXPECT_EQ(h.svc.counter("download-link:app/1"), 2);

    // Three refusals in a row: failed.
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(3, Answer::withStatus(401))));
    const QUuid refused = begin("other");
    ASSERT_TRUE(h.waitForState(refused, Kind::Failed));
    EXPECT_EQ(failure(refused), "سرور دسترسی به فایل را رد کرد.");
    EXPECT_EQ(h.svc.counter("download-link:other/1"), 2);

    // Without a version id there is nothing to ask a new link for.
    ASSERT_TRUE(h.svc.script("GET /files/*", Answer::withStatus(410)));
    const QUuid orphan = begin("third", std::nullopt);
    ASSERT_TRUE(h.waitForState(orphan, Kind::Failed));
    EXPECT_EQ(failure(orphan), "لینک دانلود منقضی شده است.");
}

TEST_F(DownloadTransfer, AFileChangedSinceThePauseIsFetchedWhole) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 200000}}));
    const QByteArray old = h.fetchFile("app", 1);
    const QUuid id = restorePaused("app", old.left(60000), "\"app/1-r0\"");
    ASSERT_TRUE(h.describeFile("app", 1, {{"revision", 1}}));
    const QByteArray fresh = h.fetchFile("app", 1);
    ASSERT_NE(sha256(old), sha256(fresh));

    h.service().resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(fresh));
    EXPECT_EQ(h.itemAt(id).etag, "\"app/1-r1\"");
}

TEST_F(DownloadTransfer, ServerSuggestedNamesAreMadeSafe) {
    h.make();
    struct Case {
        const char *disposition;
        const char *filed;
    };
    const Case cases[] = {
        {R"(attachment; filename="../../x.zip")", "Applications/x.zip"},
        {"attachment; filename*=UTF-8''%D8%A8%D8%B1%D9%86%D8%A7%D9%85%D9%87.dmg", "Applications/برنامه.dmg"},
        {R"(attachment; filename="..")", "Applications/reveziz-download"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.disposition);
        const QString slug = QStringLiteral("named%1").arg(++n);
        ASSERT_TRUE(h.describeFile(slug, 1, {{"size", 5000}, {"contentDisposition", c.disposition}}));
        const QUuid id = begin(slug);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        EXPECT_EQ(h.itemAt(id).localURL->toLocalFile(), h.downloads + "/" + QString::fromUtf8(c.filed));
        EXPECT_TRUE(QFileInfo::exists(h.downloads + "/" + QString::fromUtf8(c.filed)));
    }
    EXPECT_FALSE(QFileInfo::exists(h.dir.filePath("x.zip")));
}

TEST_F(DownloadTransfer, ASilentTransferShowsNoSpeedAndGoesOn) {
    // Longer than the case ever lets it flow: the server's bytes come until the case stops them.
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", qint64(1) << 30}}));
    auto deps = h.deps();
    // The silence outlasts none of the case's waits: it is not yet a dead connection.
    deps.requestTimeoutMs = 2 * DownloadHarness::kPatienceMs;
    h.make(deps);
    ASSERT_TRUE(h.svc.script("GET /files/*", withOptions({{"bytesPerSecond", 1000000}})));
    // A speed is caught on the change that shows it: a busy main thread may let the stall check
    // take it away again before the case looks.
    bool flowing = false;
    QStringList shown; // what the item showed, for a failure's message
    QObject::connect(&h.service(), &DownloadService::itemChanged, [&](const QUuid &changed) {
        const auto item = h.service().item(changed);
        if (!item)
            return;
        shown << QStringLiteral("%1@%2").arg(item->receivedBytes).arg(item->bytesPerSecond);
        flowing = flowing || item->bytesPerSecond > 0;
    });
    const QUuid id = begin("app");
    ASSERT_TRUE(waitUntil([&] { return flowing; }, DownloadHarness::kPatienceMs))
        << qPrintable(shown.join(QLatin1Char(' ')));

    // Then the server falls silent, for as long as the case takes to see the silence; the bytes
    // it sent before are all it sends.
    ASSERT_TRUE(h.holdFile("app", 1));
    ASSERT_TRUE(waitUntil([&] { return h.holdsReached("app", 1) > 0; }, DownloadHarness::kPatienceMs));
    const qint64 sent = h.svc.counter("file-sent:app/1");
    ASSERT_TRUE(h.waitFor(
        id, [sent](const DownloadItem &i) { return i.receivedBytes == sent && i.bytesPerSecond == 0; }))
        << qPrintable(shown.join(QLatin1Char(' '))) << " sent " << sent;
    EXPECT_EQ(h.itemAt(id).state, DownloadState::downloading());

    // The same transfer goes on once the bytes come again.
    ASSERT_TRUE(h.releaseFile("app", 1));
    ASSERT_TRUE(h.waitFor(
        id, [sent](const DownloadItem &i) { return i.receivedBytes > sent && i.bytesPerSecond > 0; }));
    EXPECT_EQ(h.fileRequests("app", 1).size(), 1); // the silence restarted nothing
}

TEST_F(DownloadTransfer, ASilenceLongerThanTheTimeoutIsRetried) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 40000}}));
    const QByteArray source = h.fetchFile("app", 1);
    auto deps = h.deps();
    // Long enough that a busy machine's answer starts within it; one that does not is one more
    // request for the same rest.
    deps.requestTimeoutMs = 3000;
    // With a partial file and its validator every request asks for the rest, whenever it ends.
    const QUuid id = restorePaused("app", source.left(20000), "\"app/1-r0\"", deps);
    // An answer falls silent for good after 10000 bytes: only the time-out ends it. The rest after
    // those bytes is no longer than that, so the resume that follows the silence finishes.
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(3, withOptions({{"holdAfterBytes", 10000}}))));
    h.service().resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
    QStringList ranges;
    for (const RecordedRequest &r : h.fileRequests("app", 1))
        ranges << r.header("Range");
    EXPECT_EQ(ranges.value(0), "bytes=20000-");
    EXPECT_TRUE(ranges.contains("bytes=30000-")) << qPrintable(ranges.join(QLatin1Char('|')));
    EXPECT_FALSE(ranges.contains(QString())) << qPrintable(ranges.join(QLatin1Char('|')));
}

// A server that takes the request and then holds its answer, or sends its head and holds the
// body, or trickles the body far below the least rate: each attempt ends on its own bound, long
// before the silence time-out, and the item fails with the time-out's text once the automatic
// retries are spent. The bytes a trickle brings are kept, but they re-arm no retry.
TEST_F(DownloadTransfer, AServerThatHoldsOrTricklesFailsOnceTheRetriesAreSpent) {
    struct Row {
        const char *slug;
        QJsonObject answer;
        int answerTimeoutMs;
        qint64 leastBytesPerSecond;
    };
    const Row rows[] = {
        {"held", {{"holdAnswer", true}}, 300, 0},
        {"headonly", {{"holdAfterBytes", 0}}, 300, 0},
        // Two bytes every 50 ms, where a window of half a second must bring 500.
        {"trickle", {{"bytesPerSecond", 40}}, DownloadHarness::kPatienceMs, 1000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.slug);
        const QString slug = row.slug;
        ASSERT_TRUE(h.describeFile(slug, 1, {{"size", 200000}}));
        ASSERT_TRUE(
            h.svc.script("GET /files/" + slug + "/*",
                         QList<Answer>(DownloadService::maxAutoRetries + 1, withOptions(row.answer))));
        auto deps = h.deps();
        deps.answerTimeoutMs = row.answerTimeoutMs;
        deps.leastBytesPerSecond = row.leastBytesPerSecond;
        deps.leastRateWindowMs = 500;
        h.make(deps);
        const QUuid id = begin(slug);
        ASSERT_TRUE(h.waitForState(id, Kind::Failed));
        // A server that brought bytes, too slowly, says so; one that brought none, that it timed out.
        EXPECT_EQ(
            failure(id),
            row.leastBytesPerSecond > 0
                ? "سرور فایل را بسیار کند می‌فرستد یا اتصال پیاپی "
                  "قطع "
                  "می‌شود؛ دانلود پس از چند تلاش متوقف شد و بخش "
                  "دریافت‌شده نگه داشته شده است."
                : TransferError::make(TransferError::TimedOut).localizedDescription);
        const auto requests = h.fileRequests(slug, 1);
        EXPECT_EQ(requests.size(), DownloadService::maxAutoRetries + 1);
        if (row.leastBytesPerSecond > 0) {
            // Each attempt went on from the bytes the ones before it brought.
            const qint64 kept = QFileInfo(h.partialPathOf(id)).size();
            EXPECT_GT(kept, 0);
            EXPECT_EQ(h.itemAt(id).receivedBytes, kept);
            ASSERT_FALSE(requests.isEmpty());
            EXPECT_TRUE(requests.last().header("Range").startsWith("bytes=")) << qPrintable(slug);
        }
        h.releaseFile(slug, 1); // the stand-in's held answers end
        h.destroyService();
    }
}

// The least rate is asked of an item across its attempts, the waits between them included. A server
// that gives a little on every connection and then ends it (a cut, or a silence past the time-out)
// keeps each attempt far below that rate: its bytes re-arm no retry, and the item fails once the
// retries are spent, with a text that says why, its bytes kept; «تلاش دوباره» goes on from them.
// A server above the rate that is cut as often still counts as progress and completes.
TEST_F(DownloadTransfer, AServerThatGivesALittleOnEachConnectionFailsAfterTheRetriesWithItsBytes) {
    const QString tooSlow =
        "سرور فایل را بسیار کند می‌فرستد یا اتصال پیاپی قطع "
        "می‌شود؛ دانلود پس از چند تلاش متوقف شد و بخش "
        "دریافت‌شده نگه داشته شده است.";
    struct Row {
        const char *slug;
        Answer answer;
        bool completes;
    };
    Answer reset; // a middlebox that cuts every answer after 1 KiB
    reset.closeAfterBytes = 1024;
    Answer headThenHold; // the head and 1 KiB, then nothing until the silence ends it
    headThenHold.options = {{"holdAfterBytes", 1024}};
    Answer cutButFast; // 40 KB/s, cut after every 20000 bytes
    cutButFast.closeAfterBytes = 20000;
    cutButFast.options = {{"bytesPerSecond", 40000}};
    const Row rows[] = {
        {"reset", reset, false},
        {"hold", headThenHold, false},
        {"fast", cutButFast, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.slug);
        const QString slug = row.slug;
        // Long enough that the old rule (any byte re-arms the retries) would take far longer than
        // the case waits; the fast server's cuts outnumber the retries.
        const qint64 size = row.completes ? 160000 : 4 << 20;
        ASSERT_TRUE(h.describeFile(slug, 1, {{"size", size}}));
        const QByteArray source = h.fetchFile(slug, 1);
        ASSERT_TRUE(h.svc.script("GET /files/" + slug + "/*", QList<Answer>(40, row.answer)));
        auto deps = h.deps();
        // Every attempt after the first waits 0.3 s before it starts: 1 KiB a try is at most
        // 3.4 KiB a second, whatever the machine's load; the fast server's 20000 bytes take half a
        // second, 25 KB a second with the wait.
        deps.retryDelay = [](int) { return 0.3; };
        deps.requestTimeoutMs = 1000;
        deps.leastBytesPerSecond = 8 * 1024;
        deps.leastRateWindowMs = 3000;
        h.make(deps);
        const QUuid id = begin(slug);
        if (row.completes) {
            ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(failure(id));
            EXPECT_GT(h.fileRequests(slug, 1).size(), DownloadService::maxAutoRetries + 1);
            EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
            h.destroyService();
            continue;
        }
        ASSERT_TRUE(h.waitForState(id, Kind::Failed));
        EXPECT_EQ(failure(id), tooSlow);
        // The first attempt may count as progress (its kilobyte came at once after its head); none
        // after it does. (Qt may send a request once more by itself after a cut.)
        const auto requests = h.fileRequests(slug, 1);
        EXPECT_GE(requests.size(), DownloadService::maxAutoRetries + 1);
        EXPECT_LE(requests.size(), 2 * (DownloadService::maxAutoRetries + 2));
        const qint64 kept = QFileInfo(h.partialPathOf(id)).size();
        EXPECT_GE(kept, 1024 * DownloadService::maxAutoRetries);
        EXPECT_LE(kept, 1024 * requests.size());
        EXPECT_EQ(kept % 1024, 0);
        EXPECT_EQ(h.itemAt(id).receivedBytes, kept);

        // «تلاش دوباره» goes on from the bytes kept, once the server behaves.
        h.releaseFile(slug, 1);
        ASSERT_TRUE(h.svc.reset());
        h.service().retryOrResume(id);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(failure(id));
        EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
        // It asks for the rest from the bytes kept; on a loaded machine a stalled answer may be
        // asked again (by Qt, or past the time-out), always from where the bytes came to.
        expectRangesGoOnFrom(h.fileRequests(slug, 1), kept);
        h.destroyService();
    }
}

TEST_F(DownloadTransfer, ATransferOverItsTotalTimeIsRetriedAndResumed) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 200000}}));
    const QByteArray source = h.fetchFile("app", 1);
    auto deps = h.deps();
    // Room for a busy machine to bring the rest within one limit once the server lets it.
    deps.resourceTimeoutMs = 5000;
    // With a partial file and its validator every request asks for the rest, whenever it ends.
    const QUuid id = restorePaused("app", source.left(50000), "\"app/1-r0\"", deps);
    // The first answer's bytes keep coming, far too slowly to end within the limit: only the limit
    // on the whole transfer ends it.
    ASSERT_TRUE(h.svc.script("GET /files/*", withOptions({{"bytesPerSecond", 2000}})));
    h.service().resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
    // Each request asks for the rest from where the bytes came to: none starts over.
    const auto requests = h.fileRequests("app", 1);
    ASSERT_GE(requests.size(), 2);
    expectRangesGoOnFrom(requests, 50000);
}

TEST_F(DownloadTransfer, FileRequestsCarryTheSessionCookiesOfTheirAddress) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 1000}}));
    h.make();
    const QUrl file = h.fileUrl("app", 1);
    QNetworkCookie session("reveziz_session", "abc");
    session.setDomain(file.host());
    session.setPath("/");
    QNetworkCookie elsewhere("other_session", "zzz");
    elsewhere.setDomain("example.org");
    elsewhere.setPath("/");
    CookieStore::shared().store({session}, file);
    CookieStore::shared().store({elsewhere}, QUrl("https://example.org/"));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    const auto requests = h.fileRequests("app", 1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Cookie"), "reveziz_session=abc");
    CookieStore::shared().clear();
}

TEST_F(DownloadTransfer, TheSessionCookieStaysWithItsHostAlongARedirect) {
    StandInService elsewhere; // another host: 127.0.0.2
    ASSERT_TRUE(elsewhere.start(QStringLiteral("127.0.0.2")));
    StandInService otherPort; // the same host, another port
    ASSERT_TRUE(otherPort.start());
    const struct {
        const char *name;
        QString slug;
        QUrl target;
        StandInService *there;
        bool cookieThere;
    } rows[] = {
        {"to another host", "app", QUrl(elsewhere.baseUrlString() + "/files/cdn/1/cdn-1.dmg"), &elsewhere,
         false},
        {"to another port", "port", QUrl(otherPort.baseUrlString() + "/files/cdn/1/cdn-1.dmg"), &otherPort,
         false},
        {"within the origin", "tool", QUrl(h.svc.baseUrlString() + "/files/same/1/same-1.dmg"), &h.svc, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(h.svc.script("GET /files/" + row.slug + "/*",
                                 statusAnswer(302, {{"Location", row.target.toString()}})));
        h.make();
        CookieStore::shared().store({QNetworkCookie("reveziz_session", "abc")}, h.fileUrl(row.slug, 1));
        const QUuid id = begin(row.slug);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << failure(id).toStdString();
        CookieStore::shared().clear();

        const auto asked = h.fileRequests(row.slug, 1);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].header("Cookie"), "reveziz_session=abc");
        QList<RecordedRequest> followed;
        for (const RecordedRequest &r : row.there->requests())
            if (r.path == row.target.path())
                followed.append(r);
        ASSERT_EQ(followed.size(), 1);
        EXPECT_EQ(followed[0].header("Cookie"), row.cookieThere ? "reveziz_session=abc" : QString());
        EXPECT_EQ(followed[0].header("User-Agent"), asked[0].header("User-Agent"));
        EXPECT_EQ(h.itemAt(id).suggestedFilename, row.slug + "-1.dmg"); // named after the link
        EXPECT_EQ(QFileInfo(h.itemAt(id).localURL->toLocalFile()).size(), 262144);
    }
}

TEST_F(DownloadTransfer, ARedirectFromHttpsToPlainHttpIsRefusedAndSaysSo) {
    SecureRedirector secure(h.fileUrl("app", 1));
    ASSERT_TRUE(secure.isListening());
    h.make();
    const auto result = h.service().startDirect(DownloadHarness::software("app", "1.0"),
                                                secure.url("/files/app/1/app-1.dmg"), 1);
    ASSERT_EQ(result.kind(), DownloadStartResult::Kind::Started);
    const QUuid id = h.service().tasks().front().id;
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id),
              "سرور دانلود را به یک نشانی ناامن (بدون رمزگذاری) فرستاد؛ برای امنیت، دریافت انجام نشد.");
    EXPECT_EQ(secure.requests, 1);                   // refused for good, not retried
    EXPECT_TRUE(h.fileRequests("app", 1).isEmpty()); // the plain address was never asked
}

// The wait for an answer counts from the moment the request is out on an open connection: a link
// whose handshake is slow (a filtered international one, a proxy) gets its answer all the same, and
// a slow but working server's head, half a minute late, is waited for.
TEST_F(DownloadTransfer, TheWaitForAnAnswerCountsFromTheOpenConnection) {
    const QByteArray body = QByteArray(50000, 'r') + "end";
    // Longer than all six tries of the old rule put together: Qt goes on with a handshake under
    // way for the next try, so a shorter one would be caught by a later try.
    SlowHandshakeServer slow(8000, body);
    ASSERT_TRUE(slow.isListening());
    auto deps = h.deps();
    deps.answerTimeoutMs = 500; // far shorter than the handshake
    h.make(deps);
    const auto result = h.service().startDirect(DownloadHarness::software("slow", "1.0"),
                                                slow.url("/files/slow/1/slow.dmg"), 1);
    ASSERT_EQ(result.kind(), DownloadStartResult::Kind::Started);
    const QUuid id = h.service().tasks().front().id;
    ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(failure(id));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(body));
    // The request reached the server over the slow handshake. (On a loaded machine its answer may
    // come after the short wait once the connection is open, and be asked again: not counted.)
    EXPECT_GE(slow.requests, 1);

    // What the application waits: a head 30 s late comes in time, and connecting has the longer
    // silence limit.
    const auto live = DownloadService::Dependencies::live();
    EXPECT_GE(live.answerTimeoutMs, 45000);
    EXPECT_GE(live.requestTimeoutMs, live.answerTimeoutMs);
}

TEST_F(DownloadTransfer, AnUnreachableServerFailsWithTheTransportText) {
    h.make();
    const QUrl dead("http://127.0.0.1:9/file.dmg"); // nothing listens on the discard port
    const auto result = h.service().startDirect(DownloadHarness::software("dead", "1"), dead, 1);
    ASSERT_EQ(result.kind(), DownloadStartResult::Kind::Started);
    const QUuid id = h.service().tasks().front().id;
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id), TransferError::make(TransferError::CannotConnectToHost).localizedDescription);
}

// A partials folder that cannot be made or written fails the item before any request, naming the
// folder and why; one that went away is made again.
TEST_F(DownloadTransfer, AnUnwritablePartialsFolderFailsBeforeAnyRequestAndSaysWhy) {
    // A regular file where the folder should be: no partial file can be made, even as root.
    QFile blocker(h.partials);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    h.make();
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id), "فایل موقت دانلود قابل ایجاد نیست: پوشه‌ی «" +
                               h.partials + "» ساخته نشد؛ فایلی با همین نام جای آن را گرفته است.");
    EXPECT_TRUE(h.fileRequests("app", 1).isEmpty());

    // The folder removed while the service runs: made again for the next download.
    ASSERT_TRUE(QFile::remove(h.partials));
    ASSERT_TRUE(QDir().mkpath(h.partials));
    h.make();
    ASSERT_TRUE(QDir(h.partials).removeRecursively());
    const QUuid again = begin("tool");
    ASSERT_TRUE(h.waitForState(again, Kind::Completed)) << qPrintable(failure(again));
}

TEST_F(DownloadTransfer, APartialFileThatCannotBePositionedFailsBeforeAnyRequest) {
    QtMessageWatch seekWarnings("Cannot call seek");
    // A partial "file" that is a character device cannot be positioned at its end.
    QJsonObject record = h.pausedRecord("app", {});
    const QString partial = record.value("partialPath").toString();
    QFile::remove(partial);
    ASSERT_TRUE(QFile::link("/dev/null", partial));
    h.storeRecords({record});
    auto &service = h.make();
    const QUuid id = QUuid::fromString(record.value("id").toString());
    service.resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id), "جابه‌جایی در فایل موقت ممکن نشد.");
    EXPECT_TRUE(h.fileRequests("app", 1).isEmpty());
    EXPECT_EQ(seekWarnings.seen(), QStringList()); // known beforehand, never tried
}

TEST_F(DownloadTransfer, FilingFailuresKeepOrLoseThePartialFileAsTheyMust) {
    QtMessageWatch statWarnings("stat() failed");
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    // The downloads folder is a file: nothing can be filed under it.
    QFile blocker(h.downloads);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    h.make();
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id), "ذخیره فایل ممکن نشد: پوشه‌ی «" + h.downloads +
                               "» ساخته نشد؛ فایلی با همین نام جای آن را گرفته است.");
    EXPECT_EQ(statWarnings.seen(), QStringList()); // a missing folder is found before the move
    ASSERT_TRUE(h.itemAt(id).partialURL);
    EXPECT_EQ(QFileInfo(h.itemAt(id).partialURL->toLocalFile()).size(), 300000); // kept for another try

    // The partial file vanished while the transfer ran: the body waits after its first bytes until
    // the file is gone.
    ASSERT_TRUE(QFile::remove(h.downloads));
    ASSERT_TRUE(h.svc.script("GET /files/*", withOptions({{"holdAfterBytes", 100000}})));
    const QUuid gone = begin("gone");
    ASSERT_TRUE(h.waitFor(gone, [](const DownloadItem &i) { return i.receivedBytes > 0; }));
    ASSERT_TRUE(QFile::remove(h.itemAt(gone).partialURL->toLocalFile()));
    ASSERT_TRUE(h.releaseFile("gone", 1));
    ASSERT_TRUE(h.waitForState(gone, Kind::Failed));
    EXPECT_EQ(failure(gone), "فایل دانلود شده پیدا نشد.");
}

// A disk that fills up while a file comes (a write cut short, then none at all) says so in Persian,
// with the folder that needs room.
TEST_F(DownloadTransfer, ADiskThatFillsUpWhileAFileComesSaysSoAndWhere) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    WatchedFolderDisk disk(h.partials, false);
    disk.room = 100000;
    auto deps = h.deps();
    deps.fileSync = &disk;
    h.make(deps);
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    EXPECT_EQ(failure(id), "ذخیره روی دیسک ممکن نشد: فضای دیسک پوشه‌ی «" +
                               h.partials + "» پر است.");
    EXPECT_EQ(QFileInfo(h.partialPathOf(id)).size(), 100000);
}

namespace {
// Records each flush with what the disk held at that moment, and can refuse the data flush.
class RecordingFileSync final : public FileSync {
public:
    struct Call {
        QString kind; // "data" or "folder"
        QString path;
        qint64 size = -1;         // of the flushed file
        QStringList folderOnCall; // entries of the folder flushed
    };
    bool syncData(const QString &path, QString *error) override {
        calls.append({"data", path, QFileInfo(path).size(), {}});
        if (refuseData && error)
            *error = QStringLiteral("Input/output error");
        return !refuseData;
    }
    bool syncFolder(const QString &path, QString *error) override {
        Q_UNUSED(error);
        calls.append({"folder", path, -1, QDir(path).entryList(QDir::Files)});
        return true;
    }
    QList<Call> calls;
    bool refuseData = false;
};
} // namespace

TEST_F(DownloadTransfer, AFinishedFileIsOnTheDiskBeforeItIsCalledFinished) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    RecordingFileSync disk;
    auto deps = h.deps();
    deps.fileSync = &disk;
    h.make(deps);
    const QUuid id = begin("app");
    const QString partial = h.partialPathOf(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    const QString filed = h.downloads + "/Applications/app-1.dmg";
    EXPECT_EQ(h.itemAt(id).localURL, QUrl::fromLocalFile(filed));
    // The whole partial file flushed under its own name, then the folder that names it now.
    ASSERT_EQ(disk.calls.size(), 2);
    EXPECT_EQ(disk.calls[0].kind, "data");
    EXPECT_EQ(disk.calls[0].path, partial);
    EXPECT_EQ(disk.calls[0].size, 300000);
    EXPECT_EQ(disk.calls[1].kind, "folder");
    EXPECT_EQ(disk.calls[1].path, h.downloads + "/Applications");
    EXPECT_EQ(disk.calls[1].folderOnCall, QStringList{"app-1.dmg"});

    // A disk that does not take the data: not finished, and the partial file stays for a retry.
    disk.calls.clear();
    disk.refuseData = true;
    const QUuid failed = begin("other");
    ASSERT_TRUE(h.waitForState(failed, Kind::Failed));
    EXPECT_EQ(failure(failed), "ذخیره فایل ممکن نشد: Input/output error");
    EXPECT_EQ(QFileInfo(h.partialPathOf(failed)).size(), 262144);
    EXPECT_FALSE(QFileInfo::exists(h.downloads + "/Applications/other-1.dmg"));
    ASSERT_EQ(disk.calls.size(), 1);
}

namespace {
// The disk in steps of 16 KiB, telling each write-back and flush in the order they came, and
// whether the main thread asked for it.
class WriteBehindRecorder final : public SystemFileSync {
public:
    struct Call {
        QString kind; // "start", "await", "data" or "folder"
        qint64 from = 0;
        qint64 to = 0; // of a flushed file: its size
        bool onMain = false;
    };
    static constexpr qint64 kStep = 16 * 1024;
    qint64 writeBehindStep() const override { return kStep; }
    bool startWriteBack(int fd, qint64 offset, qint64 length) override {
        record("start", offset, offset + length);
        return SystemFileSync::startWriteBack(fd, offset, length);
    }
    bool awaitWriteBack(int fd, qint64 offset, qint64 length) override {
        record("await", offset, offset + length);
        return SystemFileSync::awaitWriteBack(fd, offset, length);
    }
    bool syncData(const QString &path, QString *error) override {
        record("data", 0, QFileInfo(path).size());
        return SystemFileSync::syncData(path, error);
    }
    bool syncFolder(const QString &path, QString *error) override {
        record("folder", 0, 0);
        return SystemFileSync::syncFolder(path, error);
    }
    QList<Call> calls() const {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }
    qint64 startedEnd() const {
        QMutexLocker lock(&m_lock);
        qint64 end = 0;
        for (const Call &call : m_calls)
            if (call.kind == "start")
                end = call.to;
        return end;
    }

private:
    void record(const QString &kind, qint64 from, qint64 to) {
        QMutexLocker lock(&m_lock);
        m_calls.append({kind, from, to, QThread::currentThread() == qApp->thread()});
    }
    mutable QMutex m_lock;
    QList<Call> m_calls;
};
} // namespace

// A file goes to the disk while it comes, beside the main thread, rather than all at once after
// its last byte; the flush that makes it finished still comes, after every write-back.
TEST_F(DownloadTransfer, AFileIsWrittenBackWhileItComesAndFlushedWholeAtItsEnd) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    const QByteArray source = h.fetchFile("app", 1);
    ASSERT_TRUE(h.svc.script("GET /files/*", withOptions({{"holdAfterBytes", 200000}})));
    WriteBehindRecorder disk;
    auto deps = h.deps();
    deps.fileSync = &disk;
    h.make(deps);
    const QUuid id = begin("app");
    constexpr qint64 step = WriteBehindRecorder::kStep;
    // The server holds the rest of the body back: the whole steps that came are on their way to
    // the disk meanwhile.
    ASSERT_TRUE(
        waitUntil([&] { return disk.startedEnd() >= 200000 / step * step; }, DownloadHarness::kPatienceMs));
    EXPECT_TRUE(h.itemAt(id).state.isDownloading());
    ASSERT_TRUE(h.releaseFile("app", 1));
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));

    const auto calls = disk.calls();
    qint64 started = 0;
    for (const auto &call : calls) {
        if (call.kind != "folder") // the folder is flushed where the file is filed, on the main thread
            EXPECT_FALSE(call.onMain) << call.kind.toStdString();
        if (call.kind == "start") {
            EXPECT_EQ(call.from, started); // in order, each byte once
            EXPECT_EQ(call.to % step, 0);
            started = call.to;
        }
    }
    // Steps still queued when the last byte came are left to the final flush.
    EXPECT_GE(started, 200000 / step * step);
    EXPECT_LE(started, 300000 / step * step);
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls[calls.size() - 2].kind, "data");
    EXPECT_EQ(calls[calls.size() - 2].to, 300000);
    EXPECT_EQ(calls.back().kind, "folder");
}

TEST_F(DownloadTransfer, AConnectionThatKeepsDroppingFailsAfterTheRetries) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 100000}}));
    const QByteArray source = h.fetchFile("app", 1);
    // Every answer ends right after its head: no new byte, ever.
    Answer cut;
    cut.closeAfterBytes = 0;
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(20, cut)));
    const QJsonObject record = h.pausedRecord("app", source.left(40000), "\"app/1-r0\"");
    h.storeRecords({record});
    auto &service = h.make();
    const QUuid id = QUuid::fromString(record.value("id").toString());
    service.resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    // Qt reports a body that never started as a lost connection.
    EXPECT_EQ(failure(id), TransferError::make(TransferError::NetworkConnectionLost).localizedDescription);
    EXPECT_EQ(h.itemAt(id).receivedBytes, 40000);
    EXPECT_EQ(QFileInfo(h.itemAt(id).partialURL->toLocalFile()).size(), 40000);
}

namespace {
// Holds the data flush of a finished file until released, and tells on which thread it ran.
class HeldFileSync final : public FileSync {
public:
    bool syncData(const QString &path, QString *error) override {
        Q_UNUSED(path);
        Q_UNUSED(error);
        const bool onMain = QThread::currentThread() == qApp->thread();
        flushedOnMain = flushedOnMain || onMain;
        ++entered;
        // The main thread is never held here: a test waiting for the release could not run.
        if (!onMain)
            release.tryAcquire(1, DownloadHarness::kPatienceMs);
        ++left;
        return true;
    }
    bool syncFolder(const QString &, QString *) override { return true; }
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    std::atomic<bool> flushedOnMain{false};
    QSemaphore release;
};

// A download manager that runs three downloads at once, whose files' flushes wait for `disk`, and
// the files it serves for `slugs`.
DownloadService &DownloadTransfer::threeHeldDownloads(const QStringList &slugs, HeldFileSync &disk,
                                                      int minimumWriteRestMs) {
    for (const QString &slug : slugs)
        EXPECT_TRUE(h.describeFile(slug, 1, {{"size", 20000}}));
    auto deps = h.deps();
    deps.fileSync = &disk;
    deps.minimumWriteRestMs = minimumWriteRestMs;
    DownloadService &service = h.make(deps);
    service.setMaxConcurrentDownloads(3);
    return service;
}

} // namespace

TEST_F(DownloadTransfer, TheFlushOfAFinishedFileLeavesTheMainThreadFree) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    const QByteArray source = h.fetchFile("app", 1);
    HeldFileSync disk;
    auto deps = h.deps();
    deps.fileSync = &disk;
    h.make(deps);

    const QUuid id = begin("app");
    ASSERT_TRUE(waitUntil([&] { return disk.entered == 1; }, DownloadHarness::kPatienceMs));
    EXPECT_FALSE(disk.flushedOnMain);
    // The main thread goes on while the flush runs; the file is not called finished yet.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(h.itemAt(id).state.isDownloading());
    EXPECT_EQ(h.itemAt(id).receivedBytes, 300000);
    disk.release.release();
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));

    // Paused while its flush runs: it stays paused with its whole partial file, and the late
    // result of that flush does not file the partial file under the resumed transfer, which
    // finishes it by itself.
    const QUuid paused = begin("other");
    ASSERT_TRUE(waitUntil([&] { return disk.entered == 2; }, DownloadHarness::kPatienceMs));
    h.service().pause(paused);
    EXPECT_TRUE(h.itemAt(paused).state.isPaused());
    EXPECT_EQ(QFileInfo(h.partialPathOf(paused)).size(), 262144);
    disk.release.release(10);
    h.service().resume(paused);
    ASSERT_TRUE(h.waitForState(paused, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(paused).localURL->toLocalFile()), sha256(h.fetchFile("other", 1)));
    EXPECT_EQ(QDir(h.downloads + "/Applications").entryList(QDir::Files),
              QStringList({"app-1.dmg", "other-1.dmg"}));
}

// Files whose flushes end together are filed together: each is in the list on the disk before
// anyone hears that it completed, as a process killed at that moment would leave it.
TEST_F(DownloadTransfer, FilesFinishedTogetherAreStoredBeforeTheyAreCalledCompleted) {
    const QStringList slugs{"a", "b", "c"};
    HeldFileSync disk;
    DownloadService &service = threeHeldDownloads(slugs, disk);

    // The item's record in the settings file as it is on the disk now (read from a copy: every
    // QSettings of one file in a process shares what is not written yet).
    int reads = 0;
    auto onDisk = [&](const QUuid &id) {
        const QString copy = h.dir.filePath(QStringLiteral("settings-%1.conf").arg(++reads));
        EXPECT_TRUE(QFile::copy(h.defaults->fileName(), copy));
        const QString text = QSettings(copy, QSettings::IniFormat).value("reveziz.downloads.v2").toString();
        const QString idText = id.toString(QUuid::WithoutBraces).toUpper();
        for (const QJsonValue &record : QJsonDocument::fromJson(text.toUtf8()).array())
            if (record.toObject().value("id").toString() == idText)
                return record.toObject();
        return QJsonObject();
    };
    QHash<QUuid, QJsonObject> whenShown;
    QHash<QUuid, QJsonObject> whenTold;
    QObject::connect(&service, &DownloadService::itemChanged, &service, [&](const QUuid &id) {
        if (service.item(id)->state.isCompleted() && !whenShown.contains(id))
            whenShown.insert(id, onDisk(id));
    });
    service.onCompleted = [&](const DownloadItem &item) { whenTold.insert(item.id, onDisk(item.id)); };

    QList<QUuid> ids;
    for (const QString &slug : slugs)
        ids.append(begin(slug));
    ASSERT_TRUE(waitUntil([&] { return disk.entered == 3; }, DownloadHarness::kPatienceMs));
    disk.release.release(3);
    for (const QUuid &id : ids) {
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        const QString filed = h.itemAt(id).localURL->toLocalFile();
        for (const QJsonObject &record : {whenShown.value(id), whenTold.value(id)}) {
            EXPECT_EQ(record.value("stateRaw").toString(), "completed");
            EXPECT_EQ(record.value("localPath").toString(), filed);
        }
    }
}

// Right after a write of the list the main thread rests from it: files flushed meanwhile wait,
// are filed together with one write, and are stored before anyone hears of them.
TEST_F(DownloadTransfer, FilesFlushedRightAfterAWriteWaitAndAreFiledTogether) {
    const QStringList slugs{"a", "b", "c"};
    HeldFileSync disk;
    // The rest is far longer than the test takes to let two flushes go, also on a loaded machine;
    // the test waits it out twice (after the starts' writes and after the first filing).
    constexpr int rest = 5000;
    DownloadService &service = threeHeldDownloads(slugs, disk, rest);

    int writes = 0;
    QObject::connect(h.defaults.get(), &UserDefaults::changed, h.defaults.get(), [&](const QString &key) {
        if (key == "reveziz.downloads.v2")
            ++writes;
    });
    // The write each item was first shown completed after, and whether it was on the disk then.
    QHash<QUuid, int> shownAfter;
    QHash<QUuid, bool> storedWhenShown;
    QObject::connect(&service, &DownloadService::itemChanged, &service, [&](const QUuid &id) {
        if (!service.item(id)->state.isCompleted() || shownAfter.contains(id))
            return;
        shownAfter.insert(id, writes);
        const QString copy = h.dir.filePath(QStringLiteral("settings-%1.conf").arg(shownAfter.size()));
        EXPECT_TRUE(QFile::copy(h.defaults->fileName(), copy));
        const QString text = QSettings(copy, QSettings::IniFormat).value("reveziz.downloads.v2").toString();
        storedWhenShown.insert(id, text.contains(id.toString(QUuid::WithoutBraces).toUpper()) &&
                                       text.contains(service.item(id)->localURL->toLocalFile()));
    });

    QList<QUuid> ids;
    for (const QString &slug : slugs)
        ids.append(begin(slug));
    ASSERT_TRUE(waitUntil([&] { return disk.entered == 3; }, DownloadHarness::kPatienceMs));
    // The first is filed, and the list written; the other two flush one after the other in the
    // rest that follows, and neither is filed on its own.
    disk.release.release(1);
    ASSERT_TRUE(waitUntil([&] { return shownAfter.size() == 1; }, rest + DownloadHarness::kPatienceMs));
    const QUuid first = shownAfter.keys().constFirst();
    disk.release.release(1);
    ASSERT_TRUE(waitUntil([&] { return disk.left == 2; }, DownloadHarness::kPatienceMs));
    disk.release.release(1);
    for (const QUuid &id : ids)
        ASSERT_TRUE(h.waitForState(id, Kind::Completed, rest + DownloadHarness::kPatienceMs));
    ids.removeOne(first);
    EXPECT_EQ(shownAfter.value(ids[0]), shownAfter.value(ids[1]));
    EXPECT_GT(shownAfter.value(ids[0]), shownAfter.value(first));
    ids.append(first);
    for (const QUuid &id : ids)
        EXPECT_TRUE(storedWhenShown.value(id)) << "shown completed before it was stored";
}

TEST_F(DownloadTransfer, ProgressWaitingForABusyMainThreadArrivesAsOneHandOver) {
    constexpr qint64 size = 8 * 1024 * 1024;
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", size}}));
    HeldFileSync disk;
    auto deps = h.deps();
    deps.fileSync = &disk;
    auto &service = h.make(deps);
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.receivedBytes > 0; }));

    // The main thread is held while the whole body arrives in many chunks.
    QElapsedTimer held;
    held.start();
    while (QFileInfo(h.partialPathOf(id)).size() < size && held.elapsed() < DownloadHarness::kPatienceMs)
        QThread::msleep(5);
    ASSERT_EQ(QFileInfo(h.partialPathOf(id)).size(), size);
    int changes = 0;
    QObject::connect(&service, &DownloadService::itemChanged, &service, [&] { ++changes; });
    ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.receivedBytes == size; }));
    EXPECT_LE(changes, 4); // the counts as they are now (and a stall check), not one per chunk
    disk.release.release(10);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(h.itemAt(id).receivedBytes, size);
}

TEST_F(DownloadTransfer, ProgressReachesTheMainThreadAtMostThreeTimesASecondWhateverTheServersPace) {
    // Some three seconds of body, sent in twenty pieces a second.
    constexpr qint64 size = 1200000;
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", size}}));
    auto deps = h.deps();
    // No stall check comes while the body does: the counts shown are the transfer's own hand-overs.
    deps.stallCheckInterval = 3600;
    auto &service = h.make(deps);
    ASSERT_TRUE(h.svc.script("GET /files/*", withOptions({{"bytesPerSecond", 400000}})));
    QList<qint64> shown; // each count the item showed, in turn
    QElapsedTimer sinceFirst, sinceLast;
    qint64 spanMs = 0; // from the first count shown to the last
    QObject::connect(&service, &DownloadService::itemChanged, &service, [&](const QUuid &changed) {
        const auto item = service.item(changed);
        if (!item || item->receivedBytes <= 0 || (!shown.isEmpty() && item->receivedBytes == shown.last()))
            return;
        if (shown.isEmpty())
            sinceFirst.start();
        sinceLast.start();
        shown << item->receivedBytes;
        spanMs = sinceFirst.elapsed();
    });
    const auto counts = [&] {
        QStringList out;
        for (qint64 n : shown)
            out << QString::number(n);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // They keep coming while the body comes, not only with its end. The body is held before its
    // first piece, and three times let go for a piece or so once the pace allows another
    // hand-over (a third of a second since the last count shown, and so since the transfer's own
    // stamp of it): each time the item shows the bytes come so far, while the rest is held.
    ASSERT_TRUE(h.holdFile("app", 1));
    const QUuid id = begin("app");
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(
            waitUntil([&] { return h.holdsReached("app", 1) >= round; }, DownloadHarness::kPatienceMs))
            << "round " << round;
        ASSERT_TRUE(waitUntil(
            [&] { return shown.isEmpty() || sinceLast.elapsed() > DownloadTaskContext::kProgressPaceMs; },
            DownloadHarness::kPatienceMs));
        const qsizetype before = shown.size();
        ASSERT_TRUE(h.releaseFile("app", 1));
        ASSERT_TRUE(h.holdFile("app", 1));
        ASSERT_TRUE(waitUntil([&] { return shown.size() > before; }, DownloadHarness::kPatienceMs))
            << "round " << round << ": " << counts();
        EXPECT_LT(shown.last(), size) << counts();
    }
    // The rest comes at the server's pace.
    ASSERT_TRUE(h.releaseFile("app", 1));
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(shown.last(), size);
    // Hand-overs are a third of a second apart at least, measured on the clock, not by a timer;
    // only the last counts, before the outcome, may come sooner. A busy machine only spreads them.
    EXPECT_LE(shown.size(), spanMs / DownloadTaskContext::kProgressPaceMs + 2)
        << counts() << " in " << spanMs << " ms";
}
