#pragma once

// The display a window benchmark draws on: a virtual X display of its own (Xvfb with a window
// manager), or none when it draws offscreen; and the session bus every desktop session has.

#include "PrivateSessionBus.h"
#include "X11Rig.h"

#include <QSize>

#include <cstdio>
#include <memory>

// False, with the reason printed under the benchmark's name, when the display cannot be had. The
// display's screen is `screen` (the rig's own size when empty).
inline bool openBenchDisplay(bool offscreen, const char *bench, std::unique_ptr<X11Rig> &rig,
                             QSize screen = {}) {
    if (offscreen)
        return true;
    X11Rig::Options options;
    if (!screen.isEmpty())
        options.size = screen;
    rig = std::make_unique<X11Rig>(options);
    if (rig->ok())
        return true;
    std::fprintf(stderr, "%s: %s (--offscreen draws without a display)\n", bench, qPrintable(rig->missing));
    return false;
}

// A session bus of the benchmark's own where it runs without one, made the launches' bus: with
// none, each launch of the application would start one through dbus-launch (a fork of the whole
// process while its window is being built), which no desktop session does. Null when the
// environment has a bus already; prints which bus the launches use.
inline std::unique_ptr<PrivateSessionBus> openBenchSessionBus(const char *bench) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::printf("%s: on the session bus of the environment\n", bench);
        return nullptr;
    }
    auto bus = std::make_unique<PrivateSessionBus>();
    std::printf("%s: %s\n", bench,
                bus->address.isEmpty() ? "without a session bus (no dbus-daemon)"
                                       : "on a session bus of its own");
    return bus;
}
