/*
 * Opens a file or folder by path, asks the kernel to flush it, and reports a failure as the
 * system's error text. Both SystemFileSync methods go through flush(), differing only in the open
 * flags and the kind of flush, and system() hands out one shared instance.
 */
#include "Platform/FileSync.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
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
            *error = reason(errno);
        return false;
    }
    int result = 0;
    do {
        result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // The code is saved before close(), which may overwrite errno.
    const int code = result == 0 ? 0 : errno;
    ::close(fd);
    // EINVAL: a file system (or special file) that has nothing to flush to.
    if (result == 0 || code == EINVAL || code == ENOTSUP)
        return true;
    if (error)
        *error = reason(code);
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
    // A path that stat() cannot read gives false, the same answer as two different devices.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

bool SystemFileSync::syncData(const QString &path, QString *error) {
    return flush(path, 0, true, error);
}

bool SystemFileSync::syncFolder(const QString &path, QString *error) {
    // O_DIRECTORY makes the open fail when the path names something other than a folder.
    return flush(path, O_DIRECTORY, false, error);
}
