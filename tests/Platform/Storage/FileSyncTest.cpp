#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/FileErrors.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include <unistd.h>

TEST(SystemFileSync, FlushesFilesAndFoldersOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString path = dir.filePath("file.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.flush();

    SystemFileSync disk;
    QString error;
    // Written back in parts while the file is open, as a growing download is.
    EXPECT_TRUE(disk.startWriteBack(f.handle(), 0, 4096));
    EXPECT_TRUE(disk.awaitWriteBack(f.handle(), 0, 4096));
    f.close();
    EXPECT_TRUE(disk.syncData(path, &error)) << error.toStdString();
    EXPECT_TRUE(disk.syncFolder(dir.path(), &error)) << error.toStdString();

    EXPECT_FALSE(disk.syncData(dir.filePath("missing"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(disk.syncFolder(path, &error)); // a file is no folder
    EXPECT_FALSE(error.isEmpty());
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_FALSE(disk.startWriteBack(pipe[1], 0, 4096)); // nothing to write back to
    ::close(pipe[0]);
    ::close(pipe[1]);

    EXPECT_TRUE(FileSync::sameFileSystem(path, dir.path()));
    EXPECT_FALSE(FileSync::sameFileSystem(path, dir.filePath("missing")));
}

namespace {
// Takes at most `most` bytes a write, and nothing once `room` is used up, without saying why.
class ShortWrites final : public SystemFileSync {
public:
    qint64 write(int fd, const char *data, qint64 size) override {
        const qint64 take = std::min({size, most, room});
        room -= take;
        return take == 0 ? 0 : SystemFileSync::write(fd, data, take);
    }
    qint64 most = 3;
    qint64 room = 1000;
};
} // namespace

// A rename never replaces a file; every byte is written through short writes, and a disk that
// takes nothing more counts as full.
// A folder is made with the folders missing above it; where one cannot be, the result says which
// and why, and the machine's disk tells the longest name its file system takes.
TEST(SystemFileSync, MakesFoldersOrSaysWhichCannotBeMadeAndWhy) {
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        const char *name;
        QString path;
        int code;
        QString failedAt;
    } rows[] = {
        {"with its parents", dir.filePath("a/b/c"), 0, {}},
        {"already there", dir.filePath("a/b"), 0, {}},
        {"a file in its place", file, ENOTDIR, file},
        {"a file above it", file + "/x/y", ENOTDIR, file},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QString failedAt;
        EXPECT_EQ(FileSync::makeFolder(row.path, &failedAt), row.code);
        EXPECT_EQ(failedAt, row.failedAt);
        if (row.code == 0)
            EXPECT_TRUE(QFileInfo(row.path).isDir());
    }
    // The file systems tests run on (ext4, tmpfs, overlay, btrfs, xfs) take 255 bytes.
    EXPECT_EQ(SystemFileSync().nameMax(dir.path()), 255);
}

// A link that cannot be made names itself and why: a file in its place, or its folder missing.
TEST(SystemFileSync, ALinkThatCannotBeMadeSaysWhereAndWhy) {
    QTemporaryDir dir;
    QFile(dir.filePath("taken")).open(QIODevice::WriteOnly);
    const struct {
        QString link;
        QString message;
    } rows[] = {
        {dir.filePath("taken"),
         "پیوند «" + dir.filePath("taken") + "» ساخته نشد؛ فایلی با همین نام جای آن را گرفته است."},
        {dir.filePath("gone/link"),
         "پیوند «" + dir.filePath("gone/link") + "» ساخته نشد؛ پوشه‌ی «" +
             dir.filePath("gone") +
             "» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.link.toStdString());
        ASSERT_NE(::symlink("target", QFile::encodeName(row.link).constData()), 0);
        EXPECT_EQ(FileErrors::linkNotMade(errno, row.link), row.message);
    }
}

TEST(SystemFileSync, RenamesWithoutReplacingAndWritesEveryByte) {
    QTemporaryDir dir;
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    auto read = [&](const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_TRUE(put("a", "first"));
    ASSERT_TRUE(put("b", "second"));
    SystemFileSync disk;
    EXPECT_EQ(disk.rename(dir.filePath("a"), dir.filePath("b")), EEXIST);
    EXPECT_EQ(read("a"), "first");
    EXPECT_EQ(read("b"), "second");
    EXPECT_EQ(disk.rename(dir.filePath("a"), dir.filePath("c")), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("a")));
    EXPECT_EQ(read("c"), "first");
    EXPECT_EQ(disk.rename(dir.filePath("a"), dir.filePath("d")), ENOENT);

    QFile out(dir.filePath("out"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ShortWrites shortWrites;
    EXPECT_EQ(FileSync::writeAll(shortWrites, out.handle(), "0123456789", 10), 0);
    shortWrites.room = 4;
    EXPECT_EQ(FileSync::writeAll(shortWrites, out.handle(), "abcdefghij", 10), ENOSPC);
    out.close();
    EXPECT_EQ(read("out"), "0123456789abcd");
}

namespace {
// The disk, in small steps, telling each write-back and flush it is asked for and the thread that
// asked.
// `holdStarts` makes every start wait for `release`.
class WriteBackRecorder final : public SystemFileSync {
public:
    struct Call {
        bool start = false; // or an await
        bool flush = false; // a flush of the file, after the await that ended at `to`
        qint64 from = 0;
        qint64 to = 0;
        std::thread::id thread;
    };
    static constexpr qint64 kStep = 4096;
    static constexpr qint64 kFlushStep = 3 * kStep;
    qint64 writeBehindStep() const override { return kStep; }
    qint64 writeBehindFlushStep() const override { return kFlushStep; }
    bool flushWrittenBack(int fd) override {
        const qint64 awaited = end(false);
        record({false, true, 0, awaited, std::this_thread::get_id()});
        return SystemFileSync::flushWrittenBack(fd);
    }
    bool startWriteBack(int fd, qint64 offset, qint64 length) override {
        record({true, false, offset, offset + length, std::this_thread::get_id()});
        if (holdStarts) {
            entered.release();
            release.acquire();
            leftHeldCall = true;
        }
        return !refuse && SystemFileSync::startWriteBack(fd, offset, length);
    }
    bool awaitWriteBack(int fd, qint64 offset, qint64 length) override {
        record({false, false, offset, offset + length, std::this_thread::get_id()});
        return SystemFileSync::awaitWriteBack(fd, offset, length);
    }
    QList<Call> calls() const {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }
    // The end of the last range started, or of the last waited for.
    qint64 end(bool started) const {
        QMutexLocker lock(&m_lock);
        for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it)
            if (!it->flush && it->start == started)
                return it->to;
        return -1;
    }

    std::atomic<bool> holdStarts{false};
    std::atomic<bool> refuse{false};
    std::atomic<bool> leftHeldCall{false};
    QSemaphore entered;
    QSemaphore release;

private:
    void record(const Call &call) {
        QMutexLocker lock(&m_lock);
        m_calls.append(call);
    }
    mutable QMutex m_lock;
    QList<Call> m_calls;
};

// Appends `bytes` bytes of a pattern to the file and tells the write-behind.
void append(QFile &file, FileWriteBehind &behind, qint64 bytes, QByteArray &written) {
    QByteArray chunk(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; ++i)
        chunk[i] = char('a' + (written.size() + i) % 26);
    ASSERT_EQ(file.write(chunk), bytes);
    written += chunk;
    behind.appended(bytes);
}
} // namespace

// A growing file is handed to the disk in whole steps, in order and beside the writer, the steps
// more than a few behind are waited for, and the file is flushed each time a few more were; the
// file holds exactly what the writer wrote.
TEST(FileWriteBehind, WritesBackEachWholeStepBesideTheWriterAndWaitsForTheOldOnes) {
    QTemporaryDir dir;
    QFile file(dir.filePath("partial"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QByteArray written;
    ASSERT_EQ(file.write(QByteArray(1000, 'p')), 1000); // a resumed file's earlier bytes
    written = QByteArray(1000, 'p');

    WriteBackRecorder disk;
    constexpr qint64 step = WriteBackRecorder::kStep;
    {
        FileWriteBehind behind(disk, file.handle(), 1000);
        append(file, behind, step - 1, written); // less than a step: nothing yet
        for (int i = 0; i < 20; ++i)
            append(file, behind, 3000, written);
        ASSERT_TRUE(waitUntil([&] { return disk.end(true) == 1000 + 15 * step; }, 60000));
    }
    // The turn that started the last step (ended by now: the destructor waits for it) also waited
    // for all but the steps in flight.
    EXPECT_EQ(disk.end(false), 1000 + (15 - FileWriteBehind::kStepsInFlight) * step);

    qint64 started = 1000;
    qint64 awaited = 1000;
    qint64 flushed = 1000;
    for (const auto &call : disk.calls()) {
        EXPECT_NE(call.thread, std::this_thread::get_id()); // never the writer's thread
        if (call.flush) {
            // Right after the await that took the file a flush step past the last flush.
            EXPECT_EQ(call.to, awaited);
            EXPECT_GE(call.to - flushed, WriteBackRecorder::kFlushStep);
            flushed = call.to;
            continue;
        }
        EXPECT_EQ((call.to - call.from) % step, 0);
        EXPECT_GT(call.to, call.from);
        if (call.start) {
            EXPECT_EQ(call.from, started);
            started = call.to;
        } else {
            EXPECT_EQ(call.from, awaited);
            EXPECT_LE(call.to, started - FileWriteBehind::kStepsInFlight * step);
            awaited = call.to;
        }
    }
    EXPECT_GT(flushed, 1000);
    EXPECT_LT(awaited - flushed, WriteBackRecorder::kFlushStep); // no flush step left unflushed
    file.close();
    QFile back(file.fileName());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), written);
}

// Once it is destroyed, the disk is not called for the file again: a call under way is waited for,
// and what was queued is dropped. A file that cannot be written back is left alone after the first
// refusal.
TEST(FileWriteBehind, EndsItsCallsBeforeItIsGoneAndStopsAtARefusal) {
    QTemporaryDir dir;
    QFile file(dir.filePath("partial"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QByteArray written;
    constexpr qint64 step = WriteBackRecorder::kStep;

    WriteBackRecorder disk;
    disk.holdStarts = true;
    auto behind = std::make_unique<FileWriteBehind>(disk, file.handle(), 0);
    append(file, *behind, step, written);
    ASSERT_TRUE(disk.entered.tryAcquire(1, 60000));
    append(file, *behind, 3 * step, written); // queued behind the held call
    std::atomic<bool> destroyed{false};
    std::atomic<bool> callEndedFirst{false};
    std::thread writer([&] {
        behind.reset();
        callEndedFirst = disk.leftHeldCall.load();
        destroyed = true;
    });
    // Not gone while the call is held (a destructor that does not wait returns at once).
    EXPECT_FALSE(waitUntil([&] { return destroyed.load(); }, 200));
    disk.release.release();
    writer.join();
    EXPECT_TRUE(callEndedFirst);
    EXPECT_EQ(disk.calls().size(), 1); // the queued steps were dropped

    // Refused at once: nothing more is asked for the file, however much it grows.
    WriteBackRecorder refusing;
    refusing.refuse = true;
    FileWriteBehind second(refusing, file.handle(), written.size());
    append(file, second, step, written);
    ASSERT_TRUE(waitUntil([&] { return refusing.calls().size() == 1; }, 60000));
    append(file, second, 8 * step, written);
    // The next file's steps show that the thread went on past the refused one.
    WriteBackRecorder other;
    QFile otherFile(dir.filePath("other"));
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QByteArray otherBytes;
    FileWriteBehind third(other, otherFile.handle(), 0);
    append(otherFile, third, 2 * step, otherBytes);
    ASSERT_TRUE(waitUntil([&] { return other.end(true) == 2 * step; }, 60000));
    EXPECT_EQ(refusing.calls().size(), 1);
}
