#pragma once

// Who this application is. One id names it wherever the desktop needs an identity (the
// desktop entry and its file name, the notifications' desktop-entry hint, the single-instance
// lock, the pet's "is this our own application" check); the version and the build number
// come from the build system.

#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>

class QGuiApplication;

namespace AppIdentity {

// The reverse-domain application id, "ir.reveziz.Reveziz".
QString id();
// The Latin name: application name, settings folder and window class.
QString name();
// The name users read, "ریوزیز".
QString displayName();
// The marketing version, "1.0.0", and the build number, "1".
QString version();
QString build();

// The application icon (the storefront glyph on its blue tile), rendered at `size` pixels; each
// size is drawn once per process. Any thread.
QImage iconImage(int size);
// Every size the window offers, 16 to 256 pixels.
QIcon icon();

// Makes the running process this application: names, version, build number (the
// "buildVersion" property the API client and the update check read), desktop file name and
// window icon. The first time, the window icon has the sizes up to 64 pixels at once and the
// larger ones a moment later, drawn on another thread.
void apply(QGuiApplication &app);

// Seam: runs on the drawing thread once the large sizes are drawn, before they are handed over.
void setDrawingDoneForTesting(std::function<void()> hook);

} // namespace AppIdentity
