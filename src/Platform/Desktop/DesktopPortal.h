#pragma once

// The desktop portal's file chooser for Qt's own dialogs (the download folder's chooser): Qt
// asks the portal for its dialogs through the "xdgdesktopportal" platform theme, which falls
// back to the desktop's own theme wherever no portal runs.

#include <QString>

namespace DesktopPortal {

// Before the application object exists: chooses the portal's theme when the user has chosen
// no theme of their own and the theme's plugin is installed under `pluginsFolder` (empty: Qt's
// own plugin folder). True when it was chosen.
bool preferPortalDialogs(const QString &pluginsFolder = {});

} // namespace DesktopPortal
