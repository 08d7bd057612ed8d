/*
 * Checks on a temporary folder that SystemFileSync flushes a file and its folder, fails with a
 * message for a wrong path, and compares file systems.
 */
#include "Platform/FileSync.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SystemFileSync, FlushesFilesAndFoldersOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString path = dir.filePath("file.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();

    SystemFileSync disk;
    QString error;
    EXPECT_TRUE(disk.syncData(path, &error)) << error.toStdString();
    EXPECT_TRUE(disk.syncFolder(dir.path(), &error)) << error.toStdString();

    EXPECT_FALSE(disk.syncData(dir.filePath("missing"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Emptied so that the message left by the missing file cannot satisfy the check after the next
    // call.
    error.clear();
    EXPECT_FALSE(disk.syncFolder(path, &error)); // a file is no folder
    EXPECT_FALSE(error.isEmpty());

    EXPECT_TRUE(FileSync::sameFileSystem(path, dir.path()));
    EXPECT_FALSE(FileSync::sameFileSystem(path, dir.filePath("missing")));
}
