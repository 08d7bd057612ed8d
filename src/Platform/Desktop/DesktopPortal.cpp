/*
 * Selects a Qt platform theme through an environment variable, but only if that variable is unset
 * or empty and a matching plugin file is found.
 */
#include "Platform/Desktop/DesktopPortal.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace DesktopPortal {

bool preferPortalDialogs(const QString &pluginsFolder) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        return false;
    const QString folder =
        pluginsFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::PluginsPath) : pluginsFolder;
    const QDir themes(folder + QStringLiteral("/platformthemes"));
    // The wildcards allow for a library prefix and suffix; a missing folder gives an empty list.
    const QStringList plugins = themes.entryList({QStringLiteral("*xdgdesktopportal*")}, QDir::Files);
    if (plugins.isEmpty())
        return false;
    qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    return true;
}

} // namespace DesktopPortal
