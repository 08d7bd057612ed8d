// The test executables' exit(): the application's (App/ProcessExit.h), so that an exit while a
// test's application runs ends as the application's does. It is linked into each test executable
// and kept out of the support library: a program that links the library beside a main of its own
// (a benchmark) would otherwise pull the test main in with the library's exit().

#include "App/ProcessExit.h"
