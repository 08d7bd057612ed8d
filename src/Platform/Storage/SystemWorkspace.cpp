/*
 * Hands URLs and files to the desktop through Qt, and asks the file manager over the session bus
 * to select a file.
 */
#include "Platform/Storage/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUuid>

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
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)}
             << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Blocks the caller for up to 3 s; an error reply or a timeout falls through to opening
        // the folder.
        const QDBusMessage answer = bus.call(call, QDBus::Block, 3000);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool SystemWorkspace::moveToTrash(const QString &path) {
    return trashItem(path);
}
