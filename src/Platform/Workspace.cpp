/*
 * Opens URLs, shows files in the file manager and moves items to the Trash for the desktop.
 * Showing a file asks the file manager over D-Bus first and falls back to opening the folder.
 * Trashing does not take Qt's success as enough: it looks where the item landed and undoes the
 * move if that is no Trash.
 */
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

Workspace &Workspace::system() {
    static SystemWorkspace instance;
    return instance;
}

bool SystemWorkspace::openUrl(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

bool SystemWorkspace::revealFile(const QString &path) {
    const QFileInfo info(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // Another process reads this, so the path must be absolute and encoded as a URL: a space
        // travels as %20.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)}
             << QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDBusMessage answer = bus.call(call, QDBus::Block, 3000);
        // An error answer, or none within the three seconds this call may block, leads to the
        // folder below.
        if (answer.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool SystemWorkspace::moveToTrash(const QString &path) {
    return trashItem(path);
}

bool Workspace::trashItem(const QString &path, QString *error) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    QFile item(path);
    if (!item.moveToTrash()) {
        if (error)
            *error = item.errorString();
        return false;
    }
    // A trash keeps its items in "files" beside "info": ~/.local/share/Trash, or a volume's
    // ".Trash-<uid>" or ".Trash/<uid>".
    const QFileInfo landed(item.fileName());
    // After a successful move the QFile names the item's new place. For .Trash/1000/files/a.txt,
    // files is the folder, cdUp() leads to 1000, and its parent .Trash is what matches.
    const QDir files = landed.absoluteDir();
    QDir trash = files;
    const bool inTrash = files.dirName() == QLatin1String("files") && trash.cdUp() &&
                         (QFileInfo(trash.absolutePath()) == QFileInfo(data + QStringLiteral("/Trash")) ||
                          trash.dirName().startsWith(QLatin1String(".Trash")) ||
                          QFileInfo(trash.absolutePath()).dir().dirName() == QLatin1String(".Trash")) &&
                         QFileInfo::exists(trash.absoluteFilePath(QStringLiteral("info")));
    if (!inTrash) {
        // Moves the item back to where it was; the caller gets false, as for a failed move.
        QDir().rename(landed.absoluteFilePath(), path);
        if (error)
            *error = QStringLiteral("the item did not reach the Trash");
        return false;
    }
    return true;
}
