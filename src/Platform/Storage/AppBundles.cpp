/*
 * Lists the folders that may hold application bundles, and recognises and reads a bundle by its
 * Contents/Info.plist file.
 */
#include "Platform/Storage/AppBundles.h"

#include "Platform/Storage/PropertyList.h"
#include "Platform/Storage/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AppBundles {

// The folders are not checked for existence, and one named again in the setting appears twice.
QStringList applicationFolders() {
    QStringList folders{QStringLiteral("/Applications"), QDir::homePath() + QStringLiteral("/Applications")};
    for (const QString &extra : UserDefaults::standard().stringList(QString::fromLatin1(extraFoldersKey))) {
        if (!extra.isEmpty())
            folders << extra;
    }
    return folders;
}

bool isPackage(const QString &folderPath) {
    return QFileInfo(folderPath + QStringLiteral("/Contents/Info.plist")).isFile();
}

std::optional<QVariantMap> readInfo(const QString &bundlePath) {
    QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Info files are small; a huge one is not a real bundle's.
    if (file.size() > 16 * 1024 * 1024)
        return std::nullopt;
    const auto root = PropertyList::parse(file.readAll());
    // A list with an array or a plain value at its root is refused here, since toMap() would turn
    // it into an empty map that looks like a real dictionary without entries.
    if (!root || root->userType() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

} // namespace AppBundles
