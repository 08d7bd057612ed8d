#pragma once

// The desktop's font configuration (fontconfig): its files and caches are read once per process,
// which costs the first text tens of milliseconds. Read on another thread from the process's
// start, they are ready by the time the application registers its fonts.
namespace FontConfiguration {

// Starts reading the configuration on another thread, once per process; needs no application
// object. Whoever asks for fonts before it is done reads the configuration itself.
void loadInBackground();

} // namespace FontConfiguration
