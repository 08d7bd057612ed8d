/*
 * Reads a bundle folder's last access time, giving none for a missing path or a time at or before
 * the epoch.
 */
#include "Platform/BundleUsage.h"

#include <QFileInfo>

namespace BundleUsage {

std::optional<QDateTime> lastUsed(const QString &bundlePath) {
    const QFileInfo info(bundlePath);
    if (!info.exists())
        return std::nullopt;
    const QDateTime accessed = info.lastRead();
    if (!accessed.isValid() || accessed.toSecsSinceEpoch() <= 0)
        return std::nullopt;
    return accessed;
}

} // namespace BundleUsage
