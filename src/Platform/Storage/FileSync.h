#pragma once

// Making a file outlive a power loss: its data flushed to the disk, and the folder entry that
// names it. Services take a FileSync so that tests can watch the order of the flushes or make
// one fail; their writes of file data and their renames go through it too, so that a test can
// make a disk slow, fill it up, or put a folder on another file system.
//
// A file written from start to end at the speed of the network (a download) is also written back
// while it grows (FileWriteBehind): left to the kernel, the whole file would wait in the page cache
// and the final flush would write all of it at the end, after the transfer rather than beside it.

#include <QString>
#include <QtGlobal>

#include <memory>

class FileSync {
public:
    virtual ~FileSync() = default;

    // Flushes the file's data to the disk (fdatasync). False, with the reason in `error`, when
    // the disk did not take it; a file system that cannot flush at all counts as done.
    virtual bool syncData(const QString &path, QString *error) = 0;
    // Flushes the folder's entries (fsync on the folder), so that a file just moved into it is
    // still there after a power loss. Same results as syncData().
    virtual bool syncFolder(const QString &path, QString *error) = 0;

    // Write-behind, for FileWriteBehind. The bytes of a growing file are handed to the disk in
    // steps of this many.
    virtual qint64 writeBehindStep() const;
    // Starts writing the range of the open file `fd` to the disk and returns without waiting for
    // it (sync_file_range). False where the file cannot be written back so (a pipe, a file system
    // without it): the final syncData() still writes everything.
    virtual bool startWriteBack(int fd, qint64 offset, qint64 length);
    // Waits until the range started earlier is on the disk, then lets the page cache drop it: a
    // file being downloaded is not read back meanwhile. Same results as startWriteBack().
    virtual bool awaitWriteBack(int fd, qint64 offset, qint64 length);
    // Once this many bytes were waited for since the last time, the file's data is also flushed
    // (flushWrittenBack): a disk that keeps what it is given in a cache of its own (a drive's, or
    // a virtual machine's host) would otherwise write all of it only when the final flush asks.
    virtual qint64 writeBehindFlushStep() const;
    // Flushes the data of the open file `fd` (fdatasync). False where it cannot be.
    virtual bool flushWrittenBack(int fd);

    // Writes to the open file `fd` (write(2)): the bytes it took, or -1 with errno set.
    virtual qint64 write(int fd, const char *data, qint64 size);
    // Gives a file another name without ever replacing a file that has it: 0, or why not, as an
    // errno value (EEXIST: the name is taken; EXDEV: it is on another file system, where the file
    // can only be copied).
    virtual int rename(const QString &from, const QString &to);
    // The longest name, in bytes, a file may have in the folder (the file system's own limit: 143
    // in an encrypted home folder, 255 on most others); 255 where the system does not say.
    virtual qint64 nameMax(const QString &folder);
    // Writes every byte through write(), again after a short write: 0, or the errno value that
    // stopped it. A write that takes nothing without saying why counts as a full disk (ENOSPC).
    static int writeAll(FileSync &disk, int fd, const char *data, qint64 size);
    // Makes the folder and those missing above it: 0, or why not as an errno value (ENOTDIR: a
    // file stands where one of them should be), with the folder that could not be made in
    // `failedAt`.
    static int makeFolder(const QString &path, QString *failedAt = nullptr);

    // The disks of this machine.
    static FileSync &system();

    // Whether the two paths (which must exist) are on one file system, so that a rename moves
    // between them rather than copying.
    static bool sameFileSystem(const QString &a, const QString &b);
};

class SystemFileSync : public FileSync {
public:
    bool syncData(const QString &path, QString *error) override;
    bool syncFolder(const QString &path, QString *error) override;
};

// Writes a file back to the disk while it is still being appended to, so that the flush at its end
// finds little left to write. Each step of new bytes is started on the disk by the write-behind
// thread (never the writer's nor the main thread, since starting may wait for the disk's queue),
// and the steps that are more than a few behind are waited for there and dropped from the page
// cache: the file's dirty pages stay a few steps however large it grows, and the writer is never
// held up by the disk. Every few dozen MiB waited for, the file is also flushed there, so that the
// disk's own cache is emptied beside the transfer too. It only ever starts and waits for
// write-back: what the file holds, and what a crash leaves of it before its final flush, stay the
// writer's.
class FileWriteBehind {
public:
    // Follows the file open for writing at `fd` (duplicated: the caller may close its own at any
    // time), whose next byte goes to `offset`. `sync` must outlive this object.
    FileWriteBehind(FileSync &sync, int fd, qint64 offset);
    // Stops following the file: what was queued is dropped, and once this returns `sync` is no
    // longer called for it. The writer's thread waits at most for a step under way.
    ~FileWriteBehind();
    FileWriteBehind(const FileWriteBehind &) = delete;
    FileWriteBehind &operator=(const FileWriteBehind &) = delete;

    // The writer appended `bytes` more. Cheap: the disk is only ever called on the write-behind
    // thread.
    void appended(qint64 bytes);

    // Steps started and not yet waited for, per file.
    static constexpr int kStepsInFlight = 4;

    struct Followed;

private:
    std::shared_ptr<Followed> m_followed;
};
