#include "Services/InstalledApps/AppUpdateFlow.h"

#include "Networking/APIError.h"
#include "Platform/Storage/FileErrors.h"
#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/Workspace.h"
#include "Platform/System/Transfer.h"
#include "Services/Downloads/DownloadFiles.h"
#include "Services/InstalledApps/AppUpdateInstaller.h"
#include "Services/InstalledApps/AppUpdateSignature.h"
#include "Utilities/FileNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString downloadingText = QStringLiteral("در حال دانلود...");
const QString installingText = QStringLiteral("در حال نصب...");
const QString relaunchingText = QStringLiteral("در حال اجرای نسخه‌ی جدید...");
const QString invalidLinkText = QStringLiteral("لینک دانلود آپدیت نامعتبر است.");
const QString downloadFailedText = QStringLiteral("دانلود آپدیت ممکن نشد.");
const QString notGenuineText = QStringLiteral(
    "به‌روزرسانی دریافت‌شده اصل نبود (امضای آن تأیید نشد)؛ "
    "فایل آن پاک شد و چیزی نصب نشد.");

// Outcome of the transfer of the release file.
struct Transfer {
    QString tempPath;
    std::optional<APIError> apiError;
    bool failed = false;
};

// The transfer's temporary file is named after this, six letters and digits added.
const QString temporaryPrefix = QStringLiteral("reveziz-update-");

// Appends the bytes to the transfer's file, past Qt's buffer so that a failure keeps its reason:
// false, with why and in which folder in `error`, when the disk did not take them all.
bool writeChunk(QFile &file, const QByteArray &bytes, const QString &folder, QString *error) {
    const int code =
        FileSync::writeAll(FileSync::system(), int(file.handle()), bytes.constData(), bytes.size());
    if (code == 0)
        return true;
    *error = FileErrors::describe(code, folder);
    return false;
}

// The lock a transfer holds on its temporary file for as long as it runs (through a descriptor
// of its own, so that the file may be closed before it is moved or removed): the sweep of any
// process leaves a locked file alone.
class TransferLock {
public:
    TransferLock() = default;
    ~TransferLock() { release(); }
    TransferLock(const TransferLock &) = delete;
    TransferLock &operator=(const TransferLock &) = delete;

    // Takes the lock on the open file `fd`; false when it is locked already.
    bool take(int fd) {
        release();
        m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            release();
            return false;
        }
        return true;
    }
    // Whether the locked file still has a name: a file made named (not locked the moment it
    // appeared) may have been swept before the lock.
    bool named() const {
        struct stat st {};
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_nlink > 0;
    }
    void release() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

void sweepBeside(const QString &folder) {
    QThreadPool::globalInstance()->start([folder] { AppUpdateFlow::sweepStaleTransfers(folder); });
}

} // namespace

AppUpdateFlow::AppUpdateFlow(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_api(client) {
    // A quit while the file comes: the flow ends (its temporary file removed) before the
    // application does.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { abandonTransfer(true); });
    // What a process killed mid-transfer left behind.
    sweepBeside(QDir::tempPath());
}

void AppUpdateFlow::setTemporaryFolder(const QString &folder) {
    m_temporaryFolder = folder;
    sweepBeside(folder);
}

void AppUpdateFlow::sweepStaleTransfers(const QString &folder) {
    static const QRegularExpression transferName(QStringLiteral("^reveziz-update-[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList({temporaryPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!transferName.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // The user's own plain file, which no running transfer holds.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file looked at: one made in its place meanwhile is not this one.
            struct stat now {};
            if (::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
                ::unlink(path.constData());
        }
        ::close(fd);
    }
}

AppUpdateFlow::~AppUpdateFlow() {
    abandonTransfer(true);
}

QString AppUpdateFlow::downloadingStatusText() {
    return downloadingText;
}

QString AppUpdateFlow::currentAppVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

std::optional<QString> AppUpdateFlow::currentAppBuild() {
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return std::nullopt;
    const QVariant value = app->property("buildVersion");
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString build = value.toString().trimmed();
    if (build.isEmpty())
        return std::nullopt;
    return build;
}

bool AppUpdateFlow::isAcceptableDownloadURL(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// ---------------------------------------------------------------------------
// The check

QCoro::Task<void> AppUpdateFlow::checkForApplicationUpdate(AppState &stateRef, bool showNoUpdateMessage) {
    QPointer<AppState> state(&stateRef);
    QPointer<AppUpdateFlow> self(this);
    std::optional<ApplicationInfo> fetched;
    QString failureText;
    try {
        auto request = m_api.application();
        fetched = co_await request;
    } catch (const APIError &error) {
        failureText = error.errorDescription();
    } catch (...) {
    }
    if (!state || !self)
        co_return;
    if (!fetched) {
        if (showNoUpdateMessage)
            state->setNotice(
                Notice::message(failureText.isEmpty() ? QStringLiteral("بررسی آپدیت ممکن نشد.") : failureText,
                                Notice::Kind::danger));
        co_return;
    }
    const ApplicationInfo info = *fetched;
    if (!info.hasDownloadURL()) {
        if (showNoUpdateMessage)
            state->setNotice(Notice::message(QStringLiteral("لینک دانلود نسخه جدید از سرور دریافت نشد."),
                                             Notice::Kind::warning));
        co_return;
    }
    if (info.isNewer(currentAppVersion(), currentAppBuild())) {
        auto enrich = enrichWithReleaseNotes(info);
        const ApplicationInfo enriched = co_await enrich;
        if (!state)
            co_return;
        state->setAppUpdate(enriched);
        state->setShowAppUpdateSheet(true);
        co_return;
    }
    if (showNoUpdateMessage)
        state->setNotice(Notice::message(
            QStringLiteral("نسخه فعلی ریوزیز به‌روز است."), Notice::Kind::success));
}

QCoro::Task<ApplicationInfo> AppUpdateFlow::enrichWithReleaseNotes(ApplicationInfo info) {
    if (info.releaseNotes && !info.releaseNotes->trimmed().isEmpty()) {
        // Notes are for reading: a feed's description past the limit keeps its beginning.
        if (info.releaseNotes->size() > releaseNotesMaxLength)
            info.releaseNotes->truncate(releaseNotesMaxLength);
        co_return info;
    }
    if (!info.releaseNotesLink)
        co_return info;
    const QUrl link(*info.releaseNotesLink);
    if (!link.isValid() || link.isEmpty())
        co_return info;
    QString text;
    try {
        auto request = m_api.releaseNotesContent(link);
        text = co_await request;
    } catch (...) {
        co_return info;
    }
    text = text.trimmed();
    if (text.isEmpty())
        co_return info;
    if (text.size() > releaseNotesMaxLength)
        text.truncate(releaseNotesMaxLength);
    info.releaseNotes = text;
    co_return info;
}

// ---------------------------------------------------------------------------
// Download and placement

QString AppUpdateFlow::moveApplicationUpdate(const QString &from, const QUrl &sourceURL,
                                             const QString &version, QString *error) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath() + QStringLiteral("/Downloads");
    // The address's last name is cleaned as any downloaded file's name, and its extension kept to
    // the letters and digits a file type is named by: no control, format or bidirectional
    // characters reach the file name.
    QString extension =
        plainExtension(DownloadFiles::safeFileName(QFileInfo(sourceURL.path(QUrl::FullyDecoded)).fileName()));
    if (extension.isEmpty())
        extension = QStringLiteral("dmg");
    // The feed's version text goes into a file name: only its digits and dots are kept (the first
    // run of them, markup and words left out).
    static const QRegularExpression versionDigits(QStringLiteral("[0-9]+(?:\\.[0-9]+)*"));
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    const QRegularExpressionMatch digits = versionDigits.match(QString(version).remove(markup));
    const QString versionPart = digits.hasMatch() ? digits.captured() : QStringLiteral("update");
    QString target = folder + QStringLiteral("/Reveziz-") + versionPart + QLatin1Char('.') + extension;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        target = folder + QStringLiteral("/Reveziz-") + versionPart + QLatin1Char('-') +
                 QString::number(QDateTime::currentSecsSinceEpoch()) + QLatin1Char('.') + extension;
    QFile file(from);
    // rename() refuses to replace an existing file.
    if (!file.rename(target)) {
        const int code = errno;
        if (error)
            *error = FileErrors::describe(code ? code : EIO, folder);
        return {};
    }
    return target;
}

QCoro::Task<void> AppUpdateFlow::downloadApplicationUpdate(AppState &stateRef) {
    QPointer<AppState> state(&stateRef);
    QPointer<AppUpdateFlow> self(this);
    const std::optional<ApplicationInfo> offer = state->appUpdate();
    if (!offer || !offer->hasDownloadURL() || !isAcceptableDownloadURL(QUrl(offer->downloadURL))) {
        state->setNotice(Notice::message(invalidLinkText, Notice::Kind::danger));
        co_return;
    }
    if (state->isDownloadingAppUpdate())
        co_return;
    state->setDownloadingAppUpdate(true);
    state->setAppUpdateStatus(downloadingText);

    const QUrl url(offer->downloadURL);
    QNetworkRequest request(url);
    // Every redirect is checked before it is followed: never off https (or off this machine).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    const QString folder = m_temporaryFolder.isEmpty() ? QDir::tempPath() : m_temporaryFolder;
    auto temp = std::make_unique<QTemporaryFile>(folder + QLatin1Char('/') + temporaryPrefix +
                                                 QStringLiteral("XXXXXX"));
    temp->setAutoRemove(false);
    Transfer transfer;
    bool abandoned = false;
    // Held until the file is moved into place or removed. The file is locked before it is named
    // where the system makes it unnamed first (asking its name names it): no sweep meets it
    // unlocked then.
    TransferLock lock;
    // Why the file could not be made or written, naming its folder; empty for any other failure.
    QString fileError;
    errno = 0;
    bool ready = temp->open();
    if (!ready)
        fileError = FileErrors::describe(errno ? errno : EIO, folder);
    ready = ready && lock.take(int(temp->handle()));
    if (ready) {
        transfer.tempPath = temp->fileName();
        ready = lock.named();
    }
    if (!ready) {
        transfer.failed = true;
    } else {
        QNetworkReply *reply = m_network.get(request);
        m_transfer = reply;
        m_abandoned = false;
        QTemporaryFile *file = temp.get();
        bool writeFailed = false;
        bool redirectRefused = false;
        bool timedOut = false;
        {
            // The connections below use this frame's locals: they end with this scope.
            QObject scope;
            // A server that sends nothing more (its head held back, or its body stopped) ends the
            // transfer after the idle time-out; every byte that comes restarts it.
            QTimer idle;
            idle.setSingleShot(true);
            idle.setInterval(std::max(1, m_idleTimeoutMs));
            QObject::connect(&idle, &QTimer::timeout, &scope, [reply, &timedOut] {
                timedOut = true;
                QTimer::singleShot(0, reply, [reply] { reply->abort(); });
            });
            idle.start();
            // A server that trickles keeps the idle time-out away: from the first head on, each
            // window must also bring the least rate on average.
            LeastRate rate(m_minimumBytesPerSecond, m_rateWindowMs, [reply, &timedOut] {
                timedOut = true;
                QTimer::singleShot(0, reply, [reply] { reply->abort(); });
            });
            QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, [&idle, &rate] {
                idle.start();
                rate.start();
            });
            QObject::connect(reply, &QNetworkReply::redirected, &scope,
                             [reply, &redirectRefused, &idle](const QUrl &target) {
                                 idle.start();
                                 if (isAcceptableDownloadURL(target)) {
                                     emit reply->redirectAllowed();
                                     return;
                                 }
                                 redirectRefused = true;
                                 QTimer::singleShot(0, reply, [reply] { reply->abort(); });
                             });
            QObject::connect(reply, &QNetworkReply::readyRead, &scope,
                             [reply, file, &writeFailed, &fileError, &folder, &idle, &rate] {
                                 idle.start();
                                 const QByteArray chunk = reply->readAll();
                                 rate.counted(chunk.size());
                                 if (!writeFailed && !writeChunk(*file, chunk, folder, &fileError))
                                     writeFailed = true;
                             });
            // The sheet closed while the file comes ("later", Escape): the user no longer wants it.
            QObject::connect(state.data(), &AppState::showAppUpdateSheetChanged, &scope, [this, state] {
                if (state && !state->showAppUpdateSheet())
                    abandonTransfer(false);
            });
            // The app-wide state goes (the application ends): nothing is left waiting.
            QObject::connect(state.data(), &QObject::destroyed, &scope, [this] { abandonTransfer(true); });
            // Ends at the latest one idle time-out after the last byte, or once abandoned.
            co_await reply;
        }
        abandoned = m_abandoned;
        m_transfer = nullptr;
        m_abandoned = false;
        const QByteArray rest = reply->readAll();
        if (!writeFailed && !writeChunk(*file, rest, folder, &fileError))
            writeFailed = true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (redirectRefused || timedOut || abandoned)
            transfer.failed = true;
        else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            transfer.apiError = APIError::server(status.toInt(), std::nullopt);
        else if (reply->error() != QNetworkReply::NoError || writeFailed)
            transfer.failed = true;
        else if (!isAcceptableDownloadURL(reply->url()))
            transfer.failed = true;
        reply->deleteLater();
        file->close();
    }
    temp.reset();
    if (!state || !self) {
        QFile::remove(transfer.tempPath);
        co_return;
    }
    if (abandoned) {
        // Nothing to say: the user closed the sheet, or the application is going.
        QFile::remove(transfer.tempPath);
        state->setAppUpdateStatus(std::nullopt);
        state->setDownloadingAppUpdate(false);
        co_return;
    }

    QString placed;
    if (!transfer.apiError && !transfer.failed) {
        placed = moveApplicationUpdate(transfer.tempPath, url, offer->latestVersion, &fileError);
    }
    if (placed.isEmpty()) {
        QFile::remove(transfer.tempPath);
        // A file that could not be made, written or placed says where and why after the failure.
        const QString text = transfer.apiError     ? transfer.apiError->errorDescription()
                             : fileError.isEmpty() ? downloadFailedText
                                                   : downloadFailedText + QLatin1Char(' ') + fileError;
        state->setNotice(Notice::message(text, Notice::Kind::danger));
        state->setAppUpdateStatus(std::nullopt);
        state->setDownloadingAppUpdate(false);
        co_return;
    }
    // In its place: no sweep looks at it there.
    lock.release();

    // Nothing is mounted, copied, started or shown unless the file is the signed release, whatever
    // its kind. A file that is not is never handed to the user either: it is deleted, and the
    // notice says so.
    if (!AppUpdateSignature::verifyFile(placed, offer->edSignature, AppUpdateSignature::publicKey())) {
        QFile::remove(placed);
        state->setShowAppUpdateSheet(false);
        state->setNotice(Notice::message(notGenuineText, Notice::Kind::danger));
        state->setAppUpdateStatus(std::nullopt);
        state->setDownloadingAppUpdate(false);
        co_return;
    }

    if (pathExtension(QFileInfo(placed).fileName()).toLower() == u"dmg") {
        auto install = installDiskImage(state, placed);
        co_await install;
        co_return;
    }
    // Any other kind of file is only shown, never opened.
    state->setShowAppUpdateSheet(false);
    Workspace &workspace = m_workspace ? *m_workspace : Workspace::system();
    workspace.revealFile(placed);
    state->setAppUpdateStatus(std::nullopt);
    state->setDownloadingAppUpdate(false);
}

void AppUpdateFlow::abandonTransfer(bool now) {
    if (!m_transfer || m_transfer->isFinished())
        return;
    m_abandoned = true;
    if (now) {
        m_transfer->abort();
        return;
    }
    // Not from inside the signal that asked: the flow ends on the next turn.
    const QPointer<QNetworkReply> reply = m_transfer;
    QTimer::singleShot(0, reply, [reply] {
        if (reply)
            reply->abort();
    });
}

// ---------------------------------------------------------------------------
// Installation

QUrl AppUpdateFlow::runningBundle() const {
    if (!m_runningBundle.isEmpty())
        return m_runningBundle;
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.dirName().endsWith(QStringLiteral(".app")))
            return QUrl::fromLocalFile(dir.absolutePath());
    } while (dir.cdUp());
    return QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
}

void AppUpdateFlow::failInstallation(AppState &state, const QString &placed, const QString &description) {
    state.setShowAppUpdateSheet(false);
    state.setNotice(Notice::message(
        QStringLiteral("نصب خودکار ممکن نشد (") + description +
            QStringLiteral(
                ") فایل DMG در پوشه‌ی دانلود‌ها نشان داده می‌شود؛ "
                "برنامه‌ی داخل آن را جایگزین نسخه‌ی فعلی کنید."),
        Notice::Kind::warning));
    Workspace &workspace = m_workspace ? *m_workspace : Workspace::system();
    workspace.revealFile(placed);
    state.setAppUpdateStatus(std::nullopt);
    state.setDownloadingAppUpdate(false);
}

QCoro::Task<void> AppUpdateFlow::installDiskImage(QPointer<AppState> state, QString placed) {
    QPointer<AppUpdateFlow> self(this);
    // The caller verified the file's signature.
    state->setAppUpdateStatus(installingText);

    QString failure;
    QUrl installed;
    try {
        auto install = AppUpdateInstaller::install(QUrl::fromLocalFile(placed), runningBundle());
        installed = co_await install;
    } catch (const AppUpdateInstaller::Failure &error) {
        failure = error.errorDescription();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = downloadFailedText;
    }
    if (!state || !self)
        co_return;
    if (!failure.isEmpty()) {
        failInstallation(*state, placed, failure);
        co_return;
    }

    state->setAppUpdateStatus(relaunchingText);
    QFile::remove(placed);
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_relaunchDelayMs));
    if (!state || !self)
        co_return;
    state->setShowAppUpdateSheet(false);
    AppUpdateInstaller::relaunch(installed);
    state->setAppUpdateStatus(std::nullopt);
    state->setDownloadingAppUpdate(false);
}
