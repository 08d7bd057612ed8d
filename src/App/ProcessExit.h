#pragma once

// The process's own exit(), for the file that holds main() of an executable that runs the
// application: include it there once. The executable exports the name (its link option
// "--export-dynamic-symbol=exit"), so every exit() of the process, those of Qt's plugins
// included, comes here before any exit handler or static destructor runs.

#include "App/RevezizApp.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

extern "C" void exit(int status) noexcept {
    RevezizApp::endBeforeExit(status);
    // No application runs: the C library's exit, with its handlers and static destructors, once.
    // A second exit() meanwhile (another thread's) ends the process without running them again.
    static std::atomic<bool> begun = false;
    if (begun.exchange(true)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    static const auto systemExit = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_NEXT, "exit"));
    systemExit(status);
    __builtin_unreachable();
}
