/*
 * Runs fontconfig's FcInit once on a detached thread, which no caller can join.
 */
#include "Platform/System/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

void FontConfiguration::loadInBackground() {
    static std::once_flag started;
    std::call_once(started, [] { std::thread([] { FcInit(); }).detach(); });
}
