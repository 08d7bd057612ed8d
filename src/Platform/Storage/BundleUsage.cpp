/*
 * Works out when a bundle was last used from its folder's access time, and which bundles run now
 * from the executables of the processes under /proc. The running set is gathered once and then
 * passed to isRunning() for each bundle asked about.
 */
#include "Platform/Storage/BundleUsage.h"

#include <QDir>
#include <QFileInfo>

namespace BundleUsage {

std::optional<QDateTime> lastUsed(const QString &bundlePath) {
    const QFileInfo info(bundlePath);
    if (!info.exists())
        return std::nullopt;
    const QDateTime accessed = info.lastRead();
    // A time at or before the epoch is treated as no record.
    if (!accessed.isValid() || accessed.toSecsSinceEpoch() <= 0)
        return std::nullopt;
    return accessed;
}

std::optional<QString> bundleOfExecutable(const QString &executablePath) {
    const QString path = QDir::cleanPath(executablePath);
    const QStringList parts = path.split(u'/');
    // ... / Name.app / Contents / MacOS / executable
    if (!path.startsWith(u'/') || parts.size() < 5)
        return std::nullopt;
    const qsizetype n = parts.size();
    const QString &bundle = parts.at(n - 4);
    if (parts.at(n - 3) != QLatin1String("Contents") || parts.at(n - 2) != QLatin1String("MacOS") ||
        parts.at(n - 1).isEmpty() || !bundle.endsWith(QLatin1String(".app")) ||
        bundle == QLatin1String(".app"))
        return std::nullopt;
    // "/A/B.app/Contents/MacOS/B" splits into six parts, the first one empty; joining the first
    // three gives "/A/B.app", leading slash included.
    return parts.mid(0, n - 3).join(u'/');
}

QSet<QString> runningBundles() {
    QSet<QString> out;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Process folders have purely numeric names; other entries of /proc are passed over.
        bool isProcess = false;
        entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        QString executable = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        // An executable replaced on disk while it runs still belongs to the bundle it came from.
        static const QLatin1String deleted(" (deleted)");
        if (executable.endsWith(deleted))
            executable.chop(deleted.size());
        // An unreadable link gives an empty path, which is refused for lacking a leading slash.
        // Several processes of one bundle leave a single entry.
        if (const std::optional<QString> bundle = bundleOfExecutable(executable))
            out.insert(*bundle);
    }
    return out;
}

bool isRunning(const QSet<QString> &running, const QString &bundlePath) {
    if (running.isEmpty() || bundlePath.isEmpty())
        return false;
    if (running.contains(QDir::cleanPath(bundlePath)))
        return true;
    // Links are resolved only when the plain path does not match, which spares file system access;
    // a path that does not exist resolves to an empty string.
    const QString resolved = QFileInfo(bundlePath).canonicalFilePath();
    return !resolved.isEmpty() && running.contains(resolved);
}

} // namespace BundleUsage
