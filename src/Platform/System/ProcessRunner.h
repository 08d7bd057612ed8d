#pragma once

// Child processes with argument lists. A program is always started by its path with
// each argument passed as it is; no shell command line is ever put together from
// outside input.
//
// Programs are named by their standard path ("/usr/bin/xattr"); tests map a path to a
// stand-in script with setToolPath().

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

struct ProcessResult {
    // The exit status; -1 when the program could not be started or crashed.
    int status = -1;
    // Standard output and standard error together, as UTF-8 (empty when not valid
    // UTF-8); the platform's message when the program could not be started.
    QString output;
};

namespace ProcessRunner {

// Runs a program to its end and delivers its status and output once. The output is
// read while the program runs, so a long output never stalls it.
QCoro::Task<ProcessResult> run(QString program, QStringList arguments);

// Starts a program whose end nobody waits for (the disk image let go after an update). Its
// process is this process's child and is owned here: it is deleted once the program ended, and
// at the application's end a program still running is given `launchedExitWaitMs` in all, then
// stopped. One that cannot be started is let go as well.
void launch(const QString &program, const QStringList &arguments);
// How long the application's end waits for launched programs still running, in milliseconds.
constexpr int launchedExitWaitMs = 2000;
// The launched programs whose process is still held (running, or ended a moment ago).
int launchedCount();
// Waits for the launched programs still running until `deadline`, then stops the rest and lets
// their processes go; done at the application's end.
void finishLaunched(QDeadlineTimer deadline);

// Starts a program that outlives this process; false when it could not be started.
bool startDetached(const QString &program, const QStringList &arguments);

// The path actually started for a program's standard path.
QString resolve(const QString &program);
// Maps a program's standard path to another executable (tests); an empty
// replacement removes the mapping.
void setToolPath(const QString &program, const QString &replacement);

} // namespace ProcessRunner
