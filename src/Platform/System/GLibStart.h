#pragma once

// The process's users of GLib's object system start in one order.
//
// GLib 2.74 registers a type on its first use, and two threads making the first use of related
// types at once can hold each other for good: one registers a type that implements interfaces
// and waits for the lock under which classes are made, while the other makes a class under that
// lock and waits for the first to finish registering the same type. At start two threads reach
// GLib: the main thread loads the network information backend (GIO's network monitor, which
// speaks to the system bus over GDBus), and the secret store's thread makes its first request
// (the secret service library over GDBus on the session bus). Both make the first use of the
// same GDBus, socket and stream types.
//
// So, on the main thread and before any other thread uses GLib:
// 1. registerTypes() registers every GIO type that both need, with its class (GDBus's own start,
//    the sockets and streams a bus connection is made of, GIO's built-in implementations and
//    modules and the network monitor's kinds). It only registers types: no file is opened but
//    GIO's module list, no bus is spoken to, nothing waits.
// 2. prepare() does that, then loads the network information backend, so that GIO's network
//    monitor is made on this thread, whole, before the secret store's thread exists. The secret
//    store calls it before it starts its thread; the application's main() calls it once it runs
//    as the one instance. The backend is loaded as the network monitor would load it (a slow
//    system bus holds this thread as long as it held the monitor's start); the secret store's
//    answer is never waited for here.
namespace GLibStart {

// Step 1; once per process, from any thread, before any other thread uses GLib.
void registerTypes();

// Steps 1 and 2; once per process, on the main thread with its application object made.
void prepare();

} // namespace GLibStart
