/*
 * Puts the application found in a disk image in place of an installed one, then restarts it.
 * install() mounts the image, hands the mount point to installFromMount(), and detaches the image
 * whether that returned or threw. In between, findApp() picks the bundle, BundleCopy copies it on
 * a worker thread to a hidden item beside the target, and renames swap it in. Problems leave as
 * Failure exceptions; BundleCopy reports its own as text, which installFromMount() wraps.
 * relaunch() belongs after a finished install(), because its shell opens whatever stands at the
 * path once this process has ended.
 */
#include "Services/InstalledApps/AppUpdateInstaller.h"

#include "Platform/Storage/AppBundles.h"
#include "Platform/Storage/FileErrors.h"
#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/PropertyList.h"
#include "Platform/Storage/Workspace.h"
#include "Platform/System/ProcessRunner.h"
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

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace AppUpdateInstaller {

namespace {

// Guards the four settings below, which may be set on one thread and read on another. An empty one
// means the default behaviour. Readers copy the value out and let go of the lock before using it.
QMutex g_seamMutex;
std::optional<QString> g_runningBundleIdentifier;
std::function<bool(const QString &)> g_writable;
std::function<void()> g_terminateForReal;
std::function<void()> g_exitNow;

std::optional<QString> runningBundleIdentifier() {
    QMutexLocker lock(&g_seamMutex);
    return g_runningBundleIdentifier;
}

// Asks the installed check if there is one, else the file system. The function is copied under the
// lock and called outside it: QMutex is not recursive, so a check that called one of the setters
// would otherwise deadlock.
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

// The text after the last dot, its case kept. A leading dot alone or a trailing dot counts as no
// extension: "Tool.app" gives "app", while ".app" and "Tool." give an empty text.
QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

QString newUuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

enum class EntryKind { file, folder, link, other, missing };

// What is at a path, without following a link there.
EntryKind kindOf(const QString &path) {
    struct stat st;
    // Every lstat failure is reported as missing, a folder that may not be searched included, so
    // missing means "cannot be looked at" rather than proven absence.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return EntryKind::missing;
    if (S_ISLNK(st.st_mode))
        return EntryKind::link;
    if (S_ISDIR(st.st_mode))
        return EntryKind::folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::file;
    return EntryKind::other;
}

// The text of a symbolic link, exactly as stored.
std::optional<QByteArray> linkText(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return std::nullopt;
        // readlink cuts a long text without an error and adds no terminator, so a completely
        // filled buffer may hold only part of it. Only a shorter result is taken as whole: a text
        // of 300 bytes fills the first 256, then fits after the buffer grows to 512.
        if (n < buffer.size())
            return buffer.left(n);
        buffer.resize(buffer.size() * 2);
    }
}

// Copies an application bundle out of a mounted image. Links are copied as the text they
// hold, so a relative link keeps pointing inside the copy; a link that leads out of the
// bundle (absolute, or climbing above it, directly or through other links) refuses the
// copy. Anything that is neither a file, a folder nor a link (a pipe, a socket, a device)
// is left out: opening a pipe would wait for a writer for ever.
class BundleCopy {
public:
    explicit BundleCopy(QString root)
        : m_root(std::move(root)) {}

    bool copyTo(const QString &target) { return copy(QStringList(), target); }
    QString error() const { return m_error; }

private:
    QString sourceOf(const QStringList &relative) const {
        return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative.join(QLatin1Char('/'));
    }

    // Copies one entry and, for a folder, everything below it by recursion. `relative` is the
    // entry's path inside the bundle as components, empty for the bundle itself; it locates the
    // source and is what links are judged against. The first failure stops the whole copy with
    // m_error set, and what was already written stays for the caller to remove.
    bool copy(const QStringList &relative, const QString &target) {
        const QString source = sourceOf(relative);
        switch (kindOf(source)) {
        case EntryKind::link: {
            const auto text = linkText(source);
            if (!text)
                return fail(QStringLiteral("پیوند «%1» خوانده نشد.").arg(relative.join(QLatin1Char('/'))));
            // A relative link is read from the folder that holds it, so the link's own name is
            // dropped: for Contents/MacOS/run the walk starts at Contents/MacOS.
            QStringList folder = relative.mid(0, relative.size() - 1);
            int hops = 0;
            if (!resolvesInside(folder, *text, hops))
                return fail(
                    QStringLiteral(
                        "پیوند «%1» به بیرون از برنامه اشاره می‌کند.")
                        .arg(relative.join(QLatin1Char('/'))));
            // The stored bytes are written back unchanged; the resolved path served only for the
            // check. The link's target need not have been copied yet.
            if (::symlink(text->constData(), QFile::encodeName(target).constData()) != 0)
                return fail(FileErrors::linkNotMade(errno, target));
            return true;
        }
        case EntryKind::folder: {
            if (::mkdir(QFile::encodeName(target).constData(), 0777) != 0) {
                // ENOTDIR: the folder it goes in is a file, which is told as that folder missing.
                const int code = errno;
                return fail(FileErrors::folderNotMade(code == ENOTDIR ? ENOENT : code, target));
            }
            // The mode given to mkdir is narrowed by the process's umask, so the source folder's
            // own permissions are put on afterwards.
            QFile::setPermissions(target, QFileInfo(source).permissions());
            // Hidden brings in dot files, and System brings in links whose target does not exist,
            // which QDir otherwise leaves out. System also lists pipes and sockets, which the
            // recursive call then passes over.
            const QStringList entries =
                QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (!copy(relative + QStringList{entry}, target + QLatin1Char('/') + entry))
                    return false;
            }
            return true;
        }
        case EntryKind::file: {
            QFile file(source);
            // Cleared first so that a value left by an earlier call is not taken for the reason.
            // If the copy fails without setting errno, EIO stands in for it.
            errno = 0;
            if (!file.copy(target)) {
                const int code = errno;
                return fail(FileErrors::describe(code ? code : EIO, QFileInfo(target).absolutePath()));
            }
            return true;
        }
        case EntryKind::other:
            return true;
        // The entry was listed but can no longer be looked at. This counts as a failure, unlike
        // the kinds passed over above, since the copy would lack a part of the bundle.
        case EntryKind::missing:
            break;
        }
        return fail(QStringLiteral("«%1» خوانده نشد.").arg(source));
    }

    // Follows link text from a folder of the bundle (its path inside the bundle, as
    // components), the way the system would, through any link met on the way; false when
    // it leaves the bundle or goes round in circles.
    bool resolvesInside(QStringList &folder, const QByteArray &text, int &hops) const {
        // An absolute path names a place on the system, not in the bundle, even if it happens to
        // lead to the mounted image.
        if (text.startsWith('/'))
            return false;
        const QList<QByteArray> parts = text.split('/');
        for (const QByteArray &part : parts) {
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                // An empty list is the bundle's root, so one more step up would leave it. From
                // Contents, "../../x" reaches the root with the first ".." and is refused at the
                // second.
                if (folder.isEmpty())
                    return false;
                folder.removeLast();
                continue;
            }
            folder.append(QFile::decodeName(part));
            const QString path = sourceOf(folder);
            if (kindOf(path) != EntryKind::link)
                continue;
            // The count is shared by reference with the nested calls, so it covers the whole walk.
            // Two links that name each other are refused at the 41st link met instead of recursing
            // without end.
            if (++hops > 40)
                return false;
            const auto inner = linkText(path);
            // The link's name gives way to what it points to, relative to its own folder. With
            // Versions/Current holding "A", the walk of "Versions/Current/Tool" goes on from
            // Versions/A, and a later ".." climbs from there, not from the link.
            folder.removeLast();
            if (!inner || !resolvesInside(folder, *inner, hops))
                return false;
        }
        return true;
    }

    // Returns false so that a caller can record the message and give up in one statement.
    bool fail(const QString &message) {
        m_error = message;
        return false;
    }

    QString m_root;
    QString m_error;
};

// Why moving `from` to `to` failed (FileSync::rename's errno value): a source that went away says
// so; any other reason is told of the folder it was to go in.
QString moveReason(int code, const QString &from, const QString &to) {
    // ENOENT from a rename can mean the source or the destination folder, so the source is looked
    // at again to tell the two apart.
    if (code == ENOENT && kindOf(from) == EntryKind::missing)
        return QStringLiteral(
                   "«%1» دیگر پیدا نشد؛ شاید پاک یا جابه‌جا شده است.")
            .arg(QDir::toNativeSeparators(from));
    return FileErrors::describe(code, QFileInfo(to).absolutePath());
}

// isDir() follows links, hence the second test: for a link to a folder only the link is removed,
// never the contents of the folder it leads to.
void removeItem(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Let go on every way out of an install; nobody waits for it (ProcessRunner owns it and reaps it).
void detach(const QString &mountPoint) {
    ProcessRunner::launch(QString::fromLatin1(diskImageTool),
                          {QStringLiteral("detach"), QStringLiteral("-quiet"), mountPoint});
}

// Attaches the image and returns the first mount point in the property list hdiutil prints. The
// path is taken by value because the coroutine goes on using its parameters after its first
// suspension. Output of an unexpected shape is reported as a mount failure.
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
    // The whole list is checked before any mount point is taken, so one entry of the wrong type
    // fails the mount even when it follows a usable one.
    for (const QVariant &entity : list) {
        if (entity.userType() != QMetaType::QVariantMap)
            throw Failure::mountFailed(unreadable);
    }
    // An image usually yields several entries, such as its partition map, and those without a
    // mounted volume carry no mount point, so they are skipped.
    for (const QVariant &entity : list) {
        if (auto point = PropertyList::text(entity.toMap(), QStringLiteral("mount-point")))
            co_return *point;
    }
    throw Failure::mountFailed(unreadable);
}

// Returns the top-level application whose bundle identifier equals `preferring`, else the first by
// name, or nothing when there is no application. An image that cannot be listed throws instead,
// which keeps "unreadable" apart from "empty".
std::optional<QString> findApp(const QString &mountPoint, const std::optional<QString> &preferring) {
    const QDir dir(mountPoint);
    if (!dir.exists() || !QFileInfo(mountPoint).isReadable())
        throw Failure::listingFailed(
            QStringLiteral("پوشه‌ی «%1» خوانده نشد.").arg(mountPoint));
    // Sorting by name makes the fallback choice below the same on every run for the same image.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList candidates;
    for (const QString &entry : entries) {
        // A link at the top of the image could lead anywhere: only a real folder is taken.
        if (extensionOf(entry) == u"app" && kindOf(dir.filePath(entry)) == EntryKind::folder)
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

    // Staging in the target's own folder lets the later swap be a plain rename instead of a second
    // copy. For /Applications/Tool.app the item is /Applications/.Tool.app.update-<UUID>: the dot
    // hides it, and the UUID keeps it clear of leftovers from another run.
    const QString staging = parent + QStringLiteral("/.") + QFileInfo(*found).fileName() +
                            QStringLiteral(".update-") + newUuidText();
    const QString source = *found;
    // The copy runs on a pool thread, so the calling thread stays free while files are written.
    // The paths are captured by value, and the result is a text in which empty means success; that
    // is why a failure with no message gets a general one.
    QFuture<QString> copyFuture = QtConcurrent::run([source, staging]() -> QString {
        BundleCopy copy(source);
        if (!copy.copyTo(staging))
            return copy.error().isEmpty() ? QStringLiteral("کپی ناتمام ماند.") : copy.error();
        return QString();
    });
    const QString copyError = co_await copyFuture;
    if (!copyError.isEmpty()) {
        // A failed copy may have left part of the bundle behind. The running application has not
        // been touched at this point.
        removeItem(staging);
        throw Failure::copyFailed(copyError);
    }

    auto clear = ProcessRunner::run(QString::fromLatin1(attributeTool),
                                    {QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), staging});
    // Awaited so that the attribute is dealt with before the new copy appears under its final
    // name.
    co_await clear;

    // Move the running copy aside, move the new one in, and only then let the old one go.
    std::optional<QString> backup;
    // exists() follows links and is false for a link whose target is gone, yet such a link still
    // occupies the name, so it is tested for separately and moved aside too.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        backup = parent + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".backup-") +
                 newUuidText();
        if (const int code = FileSync::system().rename(target, *backup); code != 0) {
            removeItem(staging);
            throw Failure::swapFailed(QStringLiteral("«%1» کنار گذاشته نشد؛ ").arg(target) +
                                      moveReason(code, target, *backup));
        }
    }
    // The new copy takes the old one's path and name, whatever the bundle was called in the image,
    // so the path the caller holds stays valid for relaunch().
    if (const int code = FileSync::system().rename(staging, target); code != 0) {
        if (backup)
            QDir().rename(*backup, target);
        removeItem(staging);
        throw Failure::swapFailed(
            QStringLiteral("نسخه‌ی جدید در «%1» قرار نگرفت؛ ").arg(target) +
            moveReason(code, staging, target));
    }
    if (backup) {
        // If the Trash does not take the backup it is deleted outright, so that no hidden copy
        // stays beside the application.
        if (!Workspace::trashItem(*backup))
            removeItem(*backup);
    }
    co_return replacing;
}

} // namespace

// The description is built once, after the three fields it reads are set, and kept as UTF-8 in a
// member because what() hands out a pointer into it.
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
        return QStringLiteral("اجازه‌ی نوشتن در «") +
               QFileInfo(m_url.toLocalFile()).absolutePath() + QStringLiteral("» وجود ندارد.");
    case Kind::copyFailed:
        return QStringLiteral("کپی نسخه‌ی جدید ممکن نشد. ") + m_payload;
    case Kind::swapFailed:
        return QStringLiteral("جایگزینی نسخه‌ی قدیمی ممکن نشد. ") + m_payload;
    case Kind::noAppInImage:
        return QStringLiteral("در فایل دانلودشده برنامه‌ای پیدا نشد.");
    // The payload is already a full sentence here, so it gets no lead-in.
    case Kind::listingFailed:
        return m_payload;
    }
    return {};
}

// Takes the process id as $1 and the arguments for the open tool after it. `kill -0` sends no
// signal and only tests whether the process exists, so the loop polls every 0.2 s until it has
// ended; `shift` then drops the id and "$@" passes on the rest.
QString relaunchScript() {
    const QString open = ProcessRunner::resolve(QString::fromLatin1(openTool));
    QString quotedOpen = open;
    // A substituted tool may have spaces or quotes in its path, so it is put in single quotes,
    // with each inner quote closed, escaped and reopened: /tmp/it's becomes '/tmp/it'\''s'.
    if (open != QLatin1String(openTool))
        quotedOpen = QLatin1Char('\'') + QString(open).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                     QLatin1Char('\'');
    return QStringLiteral("while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; shift; exec ") +
           quotedOpen + QStringLiteral(" \"$@\"");
}

// The folder around the application must be writable, not just the application, since staging and
// swapping create and rename entries there. This is checked first so that a refusal costs no
// mount.
QCoro::Task<QUrl> install(QUrl dmg, QUrl replacing) {
    const QString parent = QFileInfo(QFileInfo(replacing.toLocalFile()).absoluteFilePath()).absolutePath();
    if (!isWritable(parent))
        throw Failure::destinationNotWritable(replacing);

    auto mounting = mount(dmg.toLocalFile());
    const QString mountPoint = co_await mounting;

    // The exception is held back so that one detach serves success and failure alike, and is
    // thrown on unchanged afterwards.
    std::exception_ptr error;
    QUrl installed;
    try {
        auto steps = installFromMount(mountPoint, replacing);
        installed = co_await steps;
    } catch (...) {
        error = std::current_exception();
    }
    detach(mountPoint);
    if (error)
        std::rethrow_exception(error);
    co_return installed;
}

// The word "relaunch" after the script fills the shell's $0, so the process id becomes $1 and "-a"
// with the application's path remain for the open tool. The shell is started detached because it
// has to outlive this process.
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
    // Both are queued on the application object and need its event loop to keep running. If the
    // first ends the process, the second never fires; otherwise the exit comes after 4000 ms,
    // which also frees the waiting shell to open the new copy.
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

// Both handlers are replaced together, and an empty function brings back the default for that one.
// relaunch() copies them when it is called, so a later change does not affect an exit already
// scheduled.
void setTerminateHandlers(std::function<void()> terminateForReal, std::function<void()> exitNow) {
    QMutexLocker lock(&g_seamMutex);
    g_terminateForReal = std::move(terminateForReal);
    g_exitNow = std::move(exitNow);
}

} // namespace AppUpdateInstaller
