#pragma once

// Making a file outlive a power loss: its data flushed to the disk, and the folder entry that
// names it. Services take a FileSync so that tests can watch the order of the flushes or make
// one fail.

#include <QString>

class FileSync {
public:
    virtual ~FileSync() = default;

    // Flushes the file's data to the disk (fdatasync). False, with the reason in `error`, when
    // the disk did not take it; a file system that cannot flush at all counts as done.
    virtual bool syncData(const QString &path, QString *error) = 0;
    // Flushes the folder's entries (fsync on the folder), so that a file just moved into it is
    // still there after a power loss. Same results as syncData().
    virtual bool syncFolder(const QString &path, QString *error) = 0;

    // The disks of this machine.
    static FileSync &system();

    // Whether the two paths (which must exist) are on one file system, so that a rename moves
    // between them rather than copying.
    static bool sameFileSystem(const QString &a, const QString &b);
};

class SystemFileSync final : public FileSync {
public:
    bool syncData(const QString &path, QString *error) override;
    bool syncFolder(const QString &path, QString *error) override;
};
