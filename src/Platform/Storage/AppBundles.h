#pragma once

// Where installed application bundles live and how to read one. A bundle is a folder
// whose name ends in ".app" and that holds "Contents/Info.plist", the way Mac software
// is laid out.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace AppBundles {

// Setting with further folders to scan (a list of paths), after the system's and the
// user's Applications folders.
inline constexpr const char *extraFoldersKey = "reveziz.installed.folders";

// The folders searched for applications, in order: "/Applications", the user's home
// folder followed by "/Applications", then the folders of the setting.
QStringList applicationFolders();

// Whether a folder is itself a package (a bundle of any kind): it holds
// "Contents/Info.plist". Packages are never walked into.
bool isPackage(const QString &folderPath);

// The root dictionary of "Contents/Info.plist" inside a bundle; absent when the file
// cannot be read, is no property list, or its root is not a dictionary.
std::optional<QVariantMap> readInfo(const QString &bundlePath);

} // namespace AppBundles
