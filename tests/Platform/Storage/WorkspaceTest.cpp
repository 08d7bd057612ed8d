/*
 * Moves a file to the trash while XDG_DATA_HOME names a folder not yet made, then tries the same
 * path again once nothing is there.
 */
#include "Platform/Storage/Workspace.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(Workspace, TheTrashWorksBeforeTheDataFolderExists) {
    // A fresh account: ~/.local/share is not there yet, and the process runs in some folder.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString fresh = testHome() + QStringLiteral("/fresh-account/.local/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(fresh));
    const QString folder = QDir::currentPath();
    QTemporaryDir cwd;
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    // Declared after cwd, so destroyed before it: the process leaves the temporary folder before
    // that is deleted, also when a later ASSERT returns early.
    struct Restore {
        QByteArray dataHome;
        QString folder;
        ~Restore() {
            qputenv("XDG_DATA_HOME", dataHome);
            QDir::setCurrent(folder);
        }
    } restore{dataHome, folder};

    QTemporaryDir downloads;
    const QString file = downloads.filePath(QStringLiteral("Tool.dmg"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("image");
    made.close();

    EXPECT_TRUE(SystemWorkspace().moveToTrash(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("/Trash/files/Tool.dmg")));
    // cwd starts empty, so a trash path wrongly taken relative to the current folder would show up
    // here.
    EXPECT_FALSE(QFileInfo::exists(cwd.filePath(QStringLiteral("files"))));

    // A missing item is refused with a reason.
    QString error;
    EXPECT_FALSE(Workspace::trashItem(file, &error));
    EXPECT_FALSE(error.isEmpty());
}
