#pragma once

// Which renderer draws the windows' scenes. Where OpenGL could only be emulated on the processor
// (a machine without a graphics device, a virtual display), Qt Quick's own software renderer
// draws these flat, mostly still windows sooner and on one core: the emulation compiles its
// shaders before the first frame and spreads every redraw over all cores.

#include <QString>
#include <QStringList>

namespace SceneBackend {

// Whether OpenGL can only be emulated: asked for (`alwaysSoftware`, the value of
// LIBGL_ALWAYS_SOFTWARE, set and not "0"), or no graphics device: no render node "renderD…" among
// `driNodes` (the names in /dev/dri) and no "nvidia…" device among `devNodes` (those in /dev).
bool openGLIsEmulated(const QStringList &driNodes, const QStringList &devNodes,
                      const QString &alwaysSoftware);

// Before the first window is made: unless the user or the environment chose a backend
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND), and on a real display (xcb or wayland), draws with the
// software renderer where OpenGL could only be emulated. Looks at the device files only, so it
// costs nothing measurable. True when it chose the software renderer.
bool chooseForThisMachine();

} // namespace SceneBackend
