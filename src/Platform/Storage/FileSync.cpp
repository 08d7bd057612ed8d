#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why flushing `path` failed; `folder`: the path is a folder itself.
QString reason(int code, const QString &path, bool folder) {
    return FileErrors::describe(code, folder ? path : QFileInfo(path).absolutePath());
}

// Opens `path` read-only (a folder too) and flushes it; false with the reason on failure.
bool flush(const QString &path, int extraFlags, bool dataOnly, QString *error) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | extraFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = reason(errno, path, extraFlags & O_DIRECTORY);
        return false;
    }
    int result = 0;
    do {
        result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int code = result == 0 ? 0 : errno;
    ::close(fd);
    // EINVAL: a file system (or special file) that has nothing to flush to.
    if (result == 0 || code == EINVAL || code == ENOTSUP)
        return true;
    if (error)
        *error = reason(code, path, extraFlags & O_DIRECTORY);
    return false;
}

} // namespace

FileSync &FileSync::system() {
    static SystemFileSync instance;
    return instance;
}

bool FileSync::sameFileSystem(const QString &a, const QString &b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

qint64 FileSync::write(int fd, const char *data, qint64 size) {
    return ::write(fd, data, size_t(size));
}

int FileSync::rename(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL: a file system that cannot rename without replacing (NFS, some FUSE ones). A second
    // link, then the first name's removal, never replaces either.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    // Without links (FAT, exFAT): a plain rename, unless the name is taken already.
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK)
        return errno;
    struct stat taken {};
    if (::lstat(target.constData(), &taken) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

qint64 FileSync::nameMax(const QString &folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

int FileSync::makeFolder(const QString &path, QString *failedAt) {
    auto failed = [failedAt](int code, const QString &at) {
        if (failedAt)
            *failedAt = at;
        return code;
    };
    // Up from the folder to the nearest one that is there. A file in the way, or a folder that
    // cannot be looked into, ends it (a file above makes every path under it ENOTDIR).
    QStringList missing;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        struct stat info {};
        if (::stat(QFile::encodeName(at).constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                break;
            return failed(ENOTDIR, at);
        }
        const int code = errno;
        const QString parent = QFileInfo(at).path();
        if ((code != ENOENT && code != ENOTDIR) || parent == at)
            return failed(code, at);
        missing.prepend(at);
        at = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            continue;
        const int code = errno;
        struct stat info {};
        // Made meanwhile by someone else; or a file of that name.
        if (code == EEXIST && ::stat(QFile::encodeName(folder).constData(), &info) == 0 &&
            S_ISDIR(info.st_mode))
            continue;
        return failed(code == EEXIST ? ENOTDIR : code, folder);
    }
    return 0;
}

int FileSync::writeAll(FileSync &disk, int fd, const char *data, qint64 size) {
    while (size > 0) {
        const qint64 written = disk.write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}

bool SystemFileSync::syncData(const QString &path, QString *error) {
    return flush(path, 0, true, error);
}

bool SystemFileSync::syncFolder(const QString &path, QString *error) {
    return flush(path, O_DIRECTORY, false, error);
}

// --- Write-behind ------------------------------------------------------------------------------

qint64 FileSync::writeBehindStep() const {
    // A few MiB: large enough for the disk to write in long runs, small enough that the file's
    // dirty pages stay far below what the kernel would hold before it writes back by itself.
    return 4 * 1024 * 1024;
}

bool FileSync::startWriteBack(int fd, qint64 offset, qint64 length) {
    int result = 0;
    do {
        result = ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool FileSync::awaitWriteBack(int fd, qint64 offset, qint64 length) {
    int result = 0;
    do {
        result = ::sync_file_range(fd, offset, length,
                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                       SYNC_FILE_RANGE_WAIT_AFTER);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    // Only pages already clean are dropped, so this can lose nothing.
    ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
    return true;
}

qint64 FileSync::writeBehindFlushStep() const {
    // Large enough that the flushes cost little beside the transfer, small enough that the final
    // flush is short.
    return 32 * 1024 * 1024;
}

bool FileSync::flushWrittenBack(int fd) {
    int result = 0;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// One followed file. `sync`, `fd` and `step` are set before it is followed and never change; the
// rest is guarded by the write-behind thread's lock.
struct FileWriteBehind::Followed {
    FileSync *sync = nullptr;
    int fd = -1;
    qint64 step = 0;
    qint64 flushStep = 0;
    qint64 appendedEnd = 0;
    qint64 started = 0; // bytes before this were started on the disk
    qint64 awaited = 0; // and before this, waited for
    qint64 flushed = 0; // and before this, flushed
    bool stopped = false;

    bool ready() const { return !stopped && appendedEnd - started >= step; }
};

namespace {

// The one thread that starts and waits for the write-back of every followed file, one call at a
// time, taking the files in turn.
class WriteBehindThread final : public QThread {
public:
    using Followed = FileWriteBehind::Followed;

    static WriteBehindThread &instance() {
        static WriteBehindThread thread;
        return thread;
    }

    ~WriteBehindThread() override {
        {
            QMutexLocker lock(&m_lock);
            m_quitting = true;
            m_work.wakeAll();
        }
        wait();
    }

    void follow(const std::shared_ptr<Followed> &file) {
        QMutexLocker lock(&m_lock);
        m_files.append(file);
        if (!isRunning())
            start();
    }

    void appended(Followed &file, qint64 bytes) {
        QMutexLocker lock(&m_lock);
        file.appendedEnd += bytes;
        if (file.ready())
            m_work.wakeOne();
    }

    // Once this returns, the file is never called on again.
    void forget(const std::shared_ptr<Followed> &file) {
        QMutexLocker lock(&m_lock);
        file->stopped = true;
        m_files.removeOne(file);
        while (m_busy == file.get())
            m_idle.wait(&m_lock);
    }

protected:
    void run() override {
        QMutexLocker lock(&m_lock);
        for (;;) {
            std::shared_ptr<Followed> file;
            while (!m_quitting) {
                const auto found =
                    std::find_if(m_files.begin(), m_files.end(), [](const auto &f) { return f->ready(); });
                if (found != m_files.end()) {
                    file = *found;
                    // The next turn starts with another file: one fast writer does not hold back
                    // the others.
                    m_files.erase(found);
                    m_files.append(file);
                    break;
                }
                m_work.wait(&m_lock);
            }
            if (m_quitting)
                return;
            // Whole steps only: the disk writes long runs, and the last part is the final flush's.
            Call call;
            call.from = file->started;
            file->started += (file->appendedEnd - file->started) / file->step * file->step;
            call.to = file->started;
            const qint64 awaitUpTo = call.to - FileWriteBehind::kStepsInFlight * file->step;
            if (awaitUpTo > file->awaited) {
                call.awaitFrom = file->awaited;
                call.awaitTo = awaitUpTo;
                file->awaited = awaitUpTo;
                if (file->flushStep > 0 && awaitUpTo - file->flushed >= file->flushStep) {
                    call.flush = true;
                    file->flushed = awaitUpTo;
                }
            }
            m_busy = file.get();
            lock.unlock();
            const bool ok = writeBack(*file, call);
            lock.relock();
            // A file that cannot be written back so is left to its final flush.
            if (!ok)
                file->stopped = true;
            m_busy = nullptr;
            m_idle.wakeAll();
        }
    }

private:
    WriteBehindThread() { setObjectName(QStringLiteral("Reveziz write-behind")); }

    // One turn for a file: the new steps to start, and the old ones to wait for (none when empty).
    struct Call {
        qint64 from = 0, to = 0;
        qint64 awaitFrom = 0, awaitTo = 0;
        bool flush = false; // and then the file's data flushed
    };

    static bool writeBack(const Followed &file, const Call &call) {
        if (!file.sync->startWriteBack(file.fd, call.from, call.to - call.from))
            return false;
        if (call.awaitTo <= call.awaitFrom)
            return true;
        if (!file.sync->awaitWriteBack(file.fd, call.awaitFrom, call.awaitTo - call.awaitFrom))
            return false;
        return !call.flush || file.sync->flushWrittenBack(file.fd);
    }

    QMutex m_lock;
    QWaitCondition m_work; // a file is ready, or the thread quits
    QWaitCondition m_idle; // a call on a file returned
    QList<std::shared_ptr<Followed>> m_files;
    Followed *m_busy = nullptr;
    bool m_quitting = false;
};

} // namespace

FileWriteBehind::FileWriteBehind(FileSync &sync, int fd, qint64 offset) {
    const qint64 step = sync.writeBehindStep();
    const int own = fd < 0 || step <= 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return; // nothing to follow: the final flush writes the whole file
    m_followed = std::make_shared<Followed>();
    m_followed->sync = &sync;
    m_followed->fd = own;
    m_followed->step = step;
    m_followed->flushStep = sync.writeBehindFlushStep();
    m_followed->appendedEnd = offset;
    m_followed->started = offset;
    m_followed->awaited = offset;
    m_followed->flushed = offset;
    WriteBehindThread::instance().follow(m_followed);
}

FileWriteBehind::~FileWriteBehind() {
    if (!m_followed)
        return;
    WriteBehindThread::instance().forget(m_followed);
    ::close(m_followed->fd);
}

void FileWriteBehind::appended(qint64 bytes) {
    if (m_followed && bytes > 0)
        WriteBehindThread::instance().appended(*m_followed, bytes);
}
