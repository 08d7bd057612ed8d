#pragma once

// The display a window benchmark draws on: a virtual X display of its own (Xvfb with a window
// manager), or none when it draws offscreen.

#include "X11Rig.h"

#include <cstdio>
#include <memory>

// False, with the reason printed under the benchmark's name, when the display cannot be had.
inline bool openBenchDisplay(bool offscreen, const char *bench, std::unique_ptr<X11Rig> &rig) {
    if (offscreen)
        return true;
    rig = std::make_unique<X11Rig>(X11Rig::Options{});
    if (rig->ok())
        return true;
    std::fprintf(stderr, "%s: %s (--offscreen draws without a display)\n", bench, qPrintable(rig->missing));
    return false;
}
