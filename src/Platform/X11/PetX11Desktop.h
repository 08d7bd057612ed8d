#pragma once

// The desktop pet's sources on an X11 session (XWayland included): the EWMH
// window list, the active window's process and desktop entry, launches and
// exits, the screensaver extension's idle time, logind's and the screensaver's
// D-Bus signals, and the panel window's tool-window properties and shapes. On a
// session without an X server (Wayland only, or offscreen) there is none, and
// the pet stays off.

#include "Platform/System/PetDesktop.h"

#include <optional>

namespace PetX11Desktop {

// Whether this process can place and read windows of an X server: the
// application runs on Qt's xcb platform and the server answers.
bool available();
// Every source over the session's X server and buses; none when not available.
std::optional<PetDesktop> session();

} // namespace PetX11Desktop
