/*
 * Gathers the environment, the platform name and two device listings, then leaves the verdict to a
 * function that works on its arguments alone. The application object must exist first, as it
 * supplies the platform name.
 */
#include "Platform/System/SceneBackend.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace SceneBackend {

bool openGLIsEmulated(const QStringList &driNodes, const QStringList &devNodes,
                      const QString &alwaysSoftware) {
    // Any other text counts as a request, even "false".
    if (!alwaysSoftware.isEmpty() && alwaysSoftware != QLatin1String("0"))
        return true;
    for (const QString &node : driNodes)
        if (node.startsWith(QLatin1String("renderD")))
            return false;
    for (const QString &node : devNodes)
        if (node.startsWith(QLatin1String("nvidia")))
            return false;
    return true;
}

bool chooseForThisMachine() {
    // A variable set to an empty value also counts as a choice.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    const QString platform = QGuiApplication::platformName();
    if (!platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return false;
    // Device nodes are not regular files, so without System the listings would omit them. A
    // missing directory gives an empty list, which counts as no device.
    const QDir::Filters nodes = QDir::System | QDir::Files | QDir::NoDotAndDotDot;
    const QStringList dri = QDir(QStringLiteral("/dev/dri")).entryList(nodes);
    const QStringList dev = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia*")}, nodes);
    if (!openGLIsEmulated(dri, dev, qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE")))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace SceneBackend
