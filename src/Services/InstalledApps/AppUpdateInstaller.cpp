#include "Services/InstalledApps/AppUpdateInstaller.h"

#include "Platform/AppBundles.h"
#include "Platform/ProcessRunner.h"
#include "Platform/PropertyList.h"
#include "Services/AppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstdlib>

namespace AppUpdateInstaller {

namespace {

QMutex g_seamMutex;
std::optional<QString> g_runningBundleIdentifier;
std::function<bool(const QString &)> g_writable;
std::function<void()> g_terminateForReal;
std::function<void()> g_exitNow;

std::optional<QString> runningBundleIdentifier() {
    QMutexLocker lock(&g_seamMutex);
    return g_runningBundleIdentifier;
}

bool isWritable(const QString &folder) {
    std::function<bool(const QString &)> check;
    {
        QMutexLocker lock(&g_seamMutex);
        check = g_writable;
    }
    if (check)
        return check(folder);
    return QFileInfo(folder).isWritable();
}

QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

QString newUuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Copies a bundle, keeping symbolic links as links and file permissions.
bool copyTree(const QString &source, const QString &target, QString *error) {
    const QFileInfo info(source);
    if (info.isSymLink()) {
        if (!QFile::link(info.symLinkTarget(), target)) {
            *error = QStringLiteral("cannot link %1").arg(target);
            return false;
        }
        return true;
    }
    if (info.isDir()) {
        if (!QDir().mkdir(target)) {
            *error = QStringLiteral("cannot create %1").arg(target);
            return false;
        }
        QFile::setPermissions(target, info.permissions());
        const QDir dir(source);
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (!copyTree(source + QLatin1Char('/') + entry, target + QLatin1Char('/') + entry, error))
                return false;
        }
        return true;
    }
    QFile file(source);
    if (!file.copy(target)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void removeItem(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

QCoro::Task<void> detach(QString mountPoint) {
    auto run = ProcessRunner::run(QString::fromLatin1(diskImageTool),
                                  {QStringLiteral("detach"), QStringLiteral("-quiet"), mountPoint});
    co_await run;
}

QCoro::Task<QString> mount(QString dmgPath) {
    auto run = ProcessRunner::run(QString::fromLatin1(diskImageTool),
                                  {QStringLiteral("attach"), QStringLiteral("-nobrowse"),
                                   QStringLiteral("-noverify"), QStringLiteral("-noautoopen"),
                                   QStringLiteral("-plist"), dmgPath});
    const ProcessResult result = co_await run;
    if (result.status != 0)
        throw Failure::mountFailed(result.output.trimmed());

    const QString unreadable = QStringLiteral("خروجی hdiutil قابل خواندن نبود.");
    const auto root = PropertyList::parse(result.output.toUtf8());
    if (!root || root->userType() != QMetaType::QVariantMap)
        throw Failure::mountFailed(unreadable);
    const QVariant entities = root->toMap().value(QStringLiteral("system-entities"));
    if (entities.userType() != QMetaType::QVariantList)
        throw Failure::mountFailed(unreadable);
    const QVariantList list = entities.toList();
    for (const QVariant &entity : list) {
        if (entity.userType() != QMetaType::QVariantMap)
            throw Failure::mountFailed(unreadable);
    }
    for (const QVariant &entity : list) {
        if (auto point = PropertyList::text(entity.toMap(), QStringLiteral("mount-point")))
            co_return *point;
    }
    throw Failure::mountFailed(unreadable);
}

std::optional<QString> findApp(const QString &mountPoint, const std::optional<QString> &preferring) {
    const QDir dir(mountPoint);
    if (!dir.exists() || !QFileInfo(mountPoint).isReadable())
        throw Failure::listingFailed(
            QStringLiteral("پوشه‌ی «%1» خوانده نشد.").arg(mountPoint));
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList candidates;
    for (const QString &entry : entries) {
        if (extensionOf(entry) == u"app")
            candidates << dir.filePath(entry);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    if (preferring) {
        for (const QString &candidate : candidates) {
            const auto info = AppBundles::readInfo(candidate);
            if (info && PropertyList::text(*info, QStringLiteral("CFBundleIdentifier")) == *preferring)
                return candidate;
        }
    }
    return candidates.first();
}

// Steps after the image is mounted: find, copy to the staging item, clear the
// quarantine, swap with a backup of the running copy.
QCoro::Task<QUrl> installFromMount(QString mountPoint, QUrl replacing) {
    const QString target = QFileInfo(replacing.toLocalFile()).absoluteFilePath();
    const QString parent = QFileInfo(target).absolutePath();

    const auto found = findApp(mountPoint, runningBundleIdentifier());
    if (!found)
        throw Failure::noAppInImage();

    const QString staging = parent + QStringLiteral("/.") + QFileInfo(*found).fileName() +
                            QStringLiteral(".update-") + newUuidText();
    const QString source = *found;
    QFuture<QString> copyFuture = QtConcurrent::run([source, staging]() -> QString {
        QString error;
        if (!copyTree(source, staging, &error))
            return error.isEmpty() ? QStringLiteral("copy failed") : error;
        return QString();
    });
    const QString copyError = co_await copyFuture;
    if (!copyError.isEmpty()) {
        removeItem(staging);
        throw Failure::copyFailed(copyError);
    }

    auto clear = ProcessRunner::run(QString::fromLatin1(attributeTool),
                                    {QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), staging});
    co_await clear;

    // Move the running copy aside, move the new one in, and only then let the old one go.
    std::optional<QString> backup;
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        backup = parent + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".backup-") +
                 newUuidText();
        if (!QDir().rename(target, *backup)) {
            removeItem(staging);
            throw Failure::swapFailed(QStringLiteral("«%1» کنار گذاشته نشد.").arg(target));
        }
    }
    if (!QDir().rename(staging, target)) {
        if (backup)
            QDir().rename(*backup, target);
        removeItem(staging);
        throw Failure::swapFailed(
            QStringLiteral("نسخه‌ی جدید در «%1» قرار نگرفت.").arg(target));
    }
    if (backup) {
        QFile old(*backup);
        if (!old.moveToTrash())
            removeItem(*backup);
    }
    co_return replacing;
}

} // namespace

Failure::Failure(Kind kind, QString payload, QUrl url)
    : m_kind(kind)
    , m_payload(std::move(payload))
    , m_url(std::move(url)) {
    m_what = errorDescription().toUtf8();
}

QString Failure::errorDescription() const {
    switch (m_kind) {
    case Kind::mountFailed:
        return QStringLiteral("باز کردن فایل DMG ممکن نشد. ") + m_payload;
    case Kind::destinationNotWritable:
        return QStringLiteral("اجازهٔ نوشتن در «") + QFileInfo(m_url.toLocalFile()).absolutePath() +
               QStringLiteral("» وجود ندارد.");
    case Kind::copyFailed:
        return QStringLiteral("کپی نسخهٔ جدید ممکن نشد. ") + m_payload;
    case Kind::swapFailed:
        return QStringLiteral("جایگزینی نسخهٔ قدیمی ممکن نشد. ") + m_payload;
    case Kind::noAppInImage:
        return QStringLiteral("در فایل دانلودشده برنامه‌ای پیدا نشد.");
    case Kind::listingFailed:
        return m_payload;
    }
    return {};
}

QString relaunchScript() {
    const QString open = ProcessRunner::resolve(QString::fromLatin1(openTool));
    QString quotedOpen = open;
    if (open != QLatin1String(openTool))
        quotedOpen = QLatin1Char('\'') + QString(open).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                     QLatin1Char('\'');
    return QStringLiteral("while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; shift; exec ") +
           quotedOpen + QStringLiteral(" \"$@\"");
}

QCoro::Task<QUrl> install(QUrl dmg, QUrl replacing) {
    const QString parent = QFileInfo(QFileInfo(replacing.toLocalFile()).absoluteFilePath()).absolutePath();
    if (!isWritable(parent))
        throw Failure::destinationNotWritable(replacing);

    auto mounting = mount(dmg.toLocalFile());
    const QString mountPoint = co_await mounting;

    std::exception_ptr error;
    QUrl installed;
    try {
        auto steps = installFromMount(mountPoint, replacing);
        installed = co_await steps;
    } catch (...) {
        error = std::current_exception();
    }
    // Detached on every way out; nobody waits for it.
    detach(mountPoint);
    if (error)
        std::rethrow_exception(error);
    co_return installed;
}

void relaunch(const QUrl &app) {
    ProcessRunner::startDetached(QString::fromLatin1(shellTool),
                                 {QStringLiteral("-c"), relaunchScript(), QStringLiteral("relaunch"),
                                  QString::number(QCoreApplication::applicationPid()), QStringLiteral("-a"),
                                  QFileInfo(app.toLocalFile()).absoluteFilePath()});
    std::function<void()> terminate;
    std::function<void()> exitNow;
    {
        QMutexLocker lock(&g_seamMutex);
        terminate = g_terminateForReal;
        exitNow = g_exitNow;
    }
    if (!terminate)
        terminate = [] { AppDelegate::terminateForReal(); };
    if (!exitNow)
        exitNow = [] { std::exit(0); };
    QTimer::singleShot(0, QCoreApplication::instance(), terminate);
    QTimer::singleShot(4000, QCoreApplication::instance(), exitNow);
}

void setRunningBundleIdentifier(std::optional<QString> identifier) {
    QMutexLocker lock(&g_seamMutex);
    g_runningBundleIdentifier = std::move(identifier);
}

void setWritableCheck(std::function<bool(const QString &)> check) {
    QMutexLocker lock(&g_seamMutex);
    g_writable = std::move(check);
}

void setTerminateHandlers(std::function<void()> terminateForReal, std::function<void()> exitNow) {
    QMutexLocker lock(&g_seamMutex);
    g_terminateForReal = std::move(terminateForReal);
    g_exitNow = std::move(exitNow);
}

} // namespace AppUpdateInstaller
