#pragma once

// How an installed application is used: whether it runs now, and when it was last used. The
// desktop knows of running programs only as processes, so a bundle runs while a process's
// executable lies in the bundle's Contents/MacOS folder. It keeps no record of use for Mac
// bundles, so the bundle folder's last access time stands in for the last use.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace BundleUsage {

// The last access time of the bundle folder, absent when the file system gives none.
std::optional<QDateTime> lastUsed(const QString &bundlePath);

// The bundle whose program an executable is: "/A/B.app" for "/A/B.app/Contents/MacOS/B";
// none for an executable outside a bundle's Contents/MacOS folder.
std::optional<QString> bundleOfExecutable(const QString &executablePath);

// The bundles whose executables run as processes of this user's system now, as clean paths
// (read from /proc once per call; a process whose executable cannot be read is skipped).
QSet<QString> runningBundles();

// Whether a bundle is among `running`: its clean path, or the path with its links resolved
// (as the kernel names executables), is one of them.
bool isRunning(const QSet<QString> &running, const QString &bundlePath);

} // namespace BundleUsage
