#include "DownloadHarness.h"

#include "Platform/Storage/FileSync.h"

#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

#include <cerrno>
#include <cstdio>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

namespace {
QNetworkAccessManager &linkManager() {
    // Made on first use with the application as its parent, so it is deleted along with the
    // application object rather than during static destruction.
    static QNetworkAccessManager *manager = new QNetworkAccessManager(qApp);
    return *manager;
}
} // namespace

// The parameters are taken by value: the coroutine goes on after its caller's expression has
// ended, when references could dangle.
QCoro::Task<QString> standInLink(QUrl base, QString slug, qint64 versionId) {
    QUrl url = base;
    // setPath replaces the path only and keeps the base's scheme, host and port: slug "app" with
    // version 3 asks for /download/app/3.
    url.setPath(QStringLiteral("/download/%1/%2").arg(slug).arg(versionId));
    QNetworkRequest request(url);
    request.setRawHeader("Connection", "close"); // no idle connection keeps the stand-in busy
    QNetworkReply *reply = linkManager().get(request);
    co_await reply;
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    // A request that got no HTTP answer has no such attribute, which converts to 0; a refused
    // connection therefore throws with status 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        LinkLookupFailed failure;
        failure.status = status;
        throw failure;
    }
    // A body that is not JSON, or has no "link", gives an empty string and not an exception.
    co_return QJsonDocument::fromJson(reply->readAll()).object().value("link").toString();
}

QCoro::Task<QString> cannedLink(QString text, int delayMs) {
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    co_return text;
}

namespace {
// Guards s_watch and the m_seen list of every watch in the chain, since messages arrive on the
// threads that log them.
QMutex s_watchLock;
QtMessageWatch *s_watch = nullptr;
} // namespace

QtMessageWatch::QtMessageWatch(QString text)
    : m_text(std::move(text)) {
    QMutexLocker lock(&s_watchLock);
    // Watches nest: the innermost is installed, and every one of them hears each message.
    m_outer = s_watch;
    s_watch = this;
    // Only the outermost watch touches Qt's handler. For a nested one handle is installed already,
    // and its m_previous stays null.
    if (!m_outer)
        m_previous = qInstallMessageHandler(&QtMessageWatch::handle);
}

QtMessageWatch::~QtMessageWatch() {
    QMutexLocker lock(&s_watchLock);
    // Pops the chain without looking for this watch in it, so watches must end in the reverse
    // order of their making, as scoped locals do.
    s_watch = m_outer;
    if (!m_outer)
        qInstallMessageHandler(m_previous);
}

QStringList QtMessageWatch::seen() const {
    QMutexLocker lock(&s_watchLock);
    return m_seen;
}

void QtMessageWatch::handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    QtMessageHandler previous = nullptr;
    {
        // The lock covers the walk only. Each watch whose text occurs gets the message, and the
        // walk ends at the outermost one, which alone knows the handler to forward to.
        QMutexLocker lock(&s_watchLock);
        if (!s_watch)
            return;
        for (QtMessageWatch *watch = s_watch; watch; watch = watch->m_outer) {
            if (message.contains(watch->m_text))
                watch->m_seen.append(message);
            if (!watch->m_outer)
                previous = watch->m_previous;
        }
    }
    // Called after the lock is released, so a slow handler does not hold up other threads that log
    // or call seen().
    if (previous)
        previous(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(message));
}

QByteArray sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray sha256OfFile(const QString &path) {
    QFile f(path);
    // An unreadable file gives an empty array, which differs from the hash of an empty file (64
    // hex digits).
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

DownloadHarness::DownloadHarness() {
    partials = dir.filePath("partials");
    downloads = dir.filePath("downloads");
    defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
    // Kept apart from defaults because dieWith() needs the path while no UserDefaults object
    // exists.
    m_settingsFile = defaults->fileName();
    workspace.trashTakesFiles = true;
}

DownloadHarness::~DownloadHarness() {
    // The service holds raw pointers to defaults and workspace, so it goes before them whatever
    // the order of the members.
    m_service.reset();
}

void DownloadHarness::storeRecords(const QList<QJsonObject> &records) {
    QJsonArray array;
    for (const QJsonObject &r : records)
        array.append(r);
    defaults->setValue("reveziz.downloads.v2",
                       QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QString DownloadHarness::partialPathOf(const QUuid &id) const {
    return partials + "/" + id.toString(QUuid::WithoutBraces).toUpper() + ".partial";
}

// Writes the partial file but only returns the record; it reaches the settings through
// storeRecords(). The record says 0 received bytes whatever partialBytes holds, so the true size
// is found in the file alone.
QJsonObject DownloadHarness::pausedRecord(const QString &slug, const QByteArray &partialBytes,
                                          const QString &etag) {
    const QUuid id = QUuid::createUuid();
    QDir().mkpath(partials);
    QFile f(partialPathOf(id));
    if (f.open(QIODevice::WriteOnly))
        f.write(partialBytes);
    f.close();
    QJsonObject record{{"id", id.toString(QUuid::WithoutBraces).toUpper()},
                       {"slug", slug},
                       {"title", slug},
                       {"version", "1.0"},
                       {"postType", "apps"},
                       {"sourceURLString", fileUrl(slug, 1).toString()},
                       {"versionId", 1},
                       {"partialPath", partialPathOf(id)},
                       {"progress", 0},
                       {"totalBytes", 0},
                       {"receivedBytes", 0},
                       {"stateRaw", "paused"},
                       {"createdAt", 700000000.0}};
    // Without an etag the key is left out, which is not the same as an empty value.
    if (!etag.isEmpty())
        record["etag"] = etag;
    return record;
}

DownloadHarness::Remains DownloadHarness::remainsOf(const QUuid &id) const {
    // nullopt stands for a file that could not be opened, and an empty array for an empty file.
    // dieWith() relies on the difference: it leaves the first absent and creates the second.
    auto read = [](const QString &path) -> std::optional<QByteArray> {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
    return {id, read(m_settingsFile), read(partialPathOf(id))};
}

void DownloadHarness::dieWith(const Remains &remains) {
    auto put = [](const QString &path, const std::optional<QByteArray> &bytes) {
        QFile::remove(path);
        if (!bytes)
            return;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(*bytes);
    };
    // The order matters. The service and then the defaults go first, so nothing they write on the
    // way out lands on the restored files; the new UserDefaults is made last, over the settings
    // already put back.
    m_service.reset();
    defaults.reset();
    put(m_settingsFile, remains.settings);
    put(partialPathOf(remains.id), remains.partial);
    defaults = std::make_unique<UserDefaults>(m_settingsFile);
}

bool DownloadHarness::start() {
    return svc.start();
}

// The closing slash keeps sibling folders out of the prefix tests: with "/tmp/dl/" a path such as
// "/tmp/dl2/x" does not match.
WatchedFolderDisk::WatchedFolderDisk(QString folder, bool otherFileSystem)
    : m_folder(QDir(folder).absolutePath() + QLatin1Char('/'))
    , m_otherFileSystem(otherFileSystem) {}

int WatchedFolderDisk::rename(const QString &from, const QString &to) {
    // Refuses only moves that cross into the folder, before the disk is touched. Renames inside
    // the folder still work, as they would on a separate file system.
    if (m_otherFileSystem && !from.startsWith(m_folder) && to.startsWith(m_folder))
        return EXDEV;
    const int moved = SystemFileSync::rename(from, to);
    if (moved == 0 && to.startsWith(m_folder) && afterRename)
        afterRename();
    return moved;
}

qint64 WatchedFolderDisk::write(int fd, const char *data, qint64 size) {
    // The file's real path, and the folder's: either may lie behind a symbolic link.
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    // A folder that does not exist has an empty canonical path. Without the first test the prefix
    // would be "/" and every absolute path would count as inside the folder.
    if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/')))
        return SystemFileSync::write(fd, data, size);
    if (QThread::currentThread() == qApp->thread())
        wroteOnTheMainThread = true;
    const qint64 at = written.load();
    qint64 take = size;
    // With holdAt 100 and 80 bytes written, a write of 50 is cut to 20. The next one finds 100
    // written, and waits for release or until kPatienceMs has passed. holdAt is cleared before
    // held is set, so a case that sees held can set a new hold without losing it.
    if (const qint64 hold = holdAt.load(); hold >= 0) {
        if (at >= hold) {
            holdAt = -1;
            held = true;
            release.tryAcquire(1, DownloadHarness::kPatienceMs);
        } else {
            take = std::min(take, hold - at);
        }
    }
    // Checked after the hold, so a case can set room while a write waits. With room 100 and 90
    // written, a write of 50 takes 10 and the next fails with ENOSPC.
    if (const qint64 left = room.load(); left >= 0) {
        take = std::min(take, left - written.load());
        if (take <= 0) {
            errno = ENOSPC;
            return -1;
        }
    }
    // The count returned may be less than size, and only bytes the disk really took are added to
    // written.
    const qint64 done = SystemFileSync::write(fd, data, take);
    if (done > 0)
        written += done;
    return done;
}

namespace {
// The machine's disk, with the write-behind of growing files in steps small enough for the files
// of these cases: every transfer, kill and restart runs with write-back under way.
class SmallStepDisk final : public SystemFileSync {
public:
    qint64 writeBehindStep() const override { return 16 * 1024; }
};
} // namespace

DownloadService::Dependencies DownloadHarness::deps() const {
    // Static because services keep a pointer to it; it holds no state, so all harnesses can share
    // it.
    static SmallStepDisk disk;
    DownloadService::Dependencies d;
    d.fileSync = &disk;
    d.defaults = defaults.get();
    d.partialsRoot = partials;
    d.downloadsFolder = downloads;
    d.retryDelay = [](int) { return 0.02; };
    d.stallInterval = 0.3;
    d.stallCheckInterval = 0.05;
    d.requestTimeoutMs = kPatienceMs;
    d.answerTimeoutMs = kPatienceMs;
    d.leastBytesPerSecond = 0;
    // deps() is const and so sees a const workspace, while the service takes a mutable one.
    // defaults needs no cast: a const unique_ptr still gives out a mutable object.
    d.workspace = const_cast<RecordingWorkspace *>(&workspace);
    const QUrl base = svc.baseUrl();
    // base is captured by value, so the provider does not depend on the harness.
    d.linkProvider = [base](QString slug, qint64 versionId) { return standInLink(base, slug, versionId); };
    return d;
}

DownloadService &DownloadHarness::make(DownloadService::Dependencies d) {
    // Assigning alone would construct the new service while the old one still lived, and both
    // would work on the same settings and partial files.
    m_service.reset();
    m_service = std::make_unique<DownloadService>(std::move(d));
    return *m_service;
}

bool DownloadHarness::describeFile(const QString &slug, int versionId, const QJsonObject &fields) {
    QJsonObject o = fields;
    // Set after the copy, so these two win over equal keys in fields.
    o["slug"] = slug;
    o["versionId"] = versionId;
    httplib::Client client("127.0.0.1", svc.port());
    auto res = client.Post("/__control/files", QJsonDocument(o).toJson().toStdString(), "application/json");
    return res && res->status == 200;
}

namespace {
bool postFileControl(int port, const char *path, const QString &slug, int versionId) {
    const QJsonObject o{{"slug", slug}, {"versionId", versionId}};
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post(path, QJsonDocument(o).toJson().toStdString(), "application/json");
    return res && res->status == 200;
}
} // namespace

bool DownloadHarness::holdFile(const QString &slug, int versionId) {
    return postFileControl(svc.port(), "/__control/files/hold", slug, versionId);
}

bool DownloadHarness::releaseFile(const QString &slug, int versionId) {
    return postFileControl(svc.port(), "/__control/files/release", slug, versionId);
}

qint64 DownloadHarness::holdsReached(const QString &slug, int versionId) const {
    return svc.counter(QStringLiteral("file-held:%1/%2").arg(slug).arg(versionId));
}

QByteArray DownloadHarness::fetchFile(const QString &slug, int versionId) {
    httplib::Client client("127.0.0.1", svc.port());
    // A loaded machine may take a while over the whole file; a file cut short would be taken for
    // the server's file.
    client.set_read_timeout(120, 0);
    auto res = client.Get(fileUrl(slug, versionId).path(QUrl::FullyEncoded).toStdString());
    return res && res->status == 200 ? QByteArray::fromStdString(res->body) : QByteArray();
}

QUrl DownloadHarness::fileUrl(const QString &slug, int versionId) const {
    // The first arg() fills both places of %1: slug "app" with version 1 gives
    // /files/app/1/app-1.dmg.
    return QUrl(svc.baseUrlString() + QStringLiteral("/files/%1/%2/%1-%2.dmg").arg(slug).arg(versionId));
}

SoftwareItem DownloadHarness::software(const QString &slug, const QString &version, const QString &postType) {
    SoftwareItem item;
    item.slug = slug;
    item.title = slug.toUpper();
    item.version = version;
    item.postType = postType;
    return item;
}

bool DownloadHarness::waitFor(const QUuid &id, const std::function<bool(const DownloadItem &)> &pred,
                              int timeoutMs) {
    return waitUntil(
        [&] {
            // An item that is not in the service counts as not there yet, so an unknown id ends in
            // a time-out.
            const auto item = m_service->item(id);
            return item && pred(*item);
        },
        timeoutMs);
}

bool DownloadHarness::waitForState(const QUuid &id, DownloadState::Kind kind, int timeoutMs) {
    return waitFor(
        id, [kind](const DownloadItem &item) { return item.state.kind() == kind; }, timeoutMs);
}

DownloadItem DownloadHarness::itemAt(const QUuid &id) const {
    // An unknown id gives a default item, so a case fails on its expectations instead of crashing.
    return m_service->item(id).value_or(DownloadItem{});
}

QList<RecordedRequest> DownloadHarness::fileRequests(const QString &slug, int versionId) const {
    QList<RecordedRequest> out;
    // The closing slash keeps version 1 from matching /files/app/12/. The User-Agent test below
    // leaves out fetchFile(), which asks for the same path with another client.
    const QString prefix = QStringLiteral("/files/%1/%2/").arg(slug).arg(versionId);
    for (const RecordedRequest &r : svc.requests())
        if (r.method == "GET" && r.path.startsWith(prefix) &&
            r.header("User-Agent").startsWith("Reveziz-Mac/"))
            out.append(r);
    return out;
}
