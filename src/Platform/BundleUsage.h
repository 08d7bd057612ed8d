#pragma once

// When an installed application was last used. The desktop keeps no such record for
// Mac bundles, so the bundle folder's last access time stands in for it.

#include <QDateTime>
#include <QString>

#include <optional>

namespace BundleUsage {

// The last access time of the bundle folder, absent when the file system gives none.
std::optional<QDateTime> lastUsed(const QString &bundlePath);

} // namespace BundleUsage
