#pragma once

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

// A program a test starts ends with the test's process, also one that ends without its
// destructors (a failed check under the sanitizers aborts, a display going ends it with exit(1)):
// none outlives it holding the test runner's output open or a port. Of Qt alone, so that the
// stand-in's driver builds also into a benchmark, which has no test framework.
inline void diesWithTheTest(QProcess &process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
