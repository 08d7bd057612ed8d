#pragma once

// Child processes with argument lists. A program is always started by its path with
// each argument passed as it is; no shell command line is ever put together from
// outside input.
//
// Programs are named by their standard path ("/usr/bin/xattr"); tests map a path to a
// stand-in script with setToolPath().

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

// Starts a program that outlives this process; false when it could not be started.
bool startDetached(const QString &program, const QStringList &arguments);

// The path actually started for a program's standard path.
QString resolve(const QString &program);
// Maps a program's standard path to another executable (tests); an empty
// replacement removes the mapping.
void setToolPath(const QString &program, const QString &replacement);

} // namespace ProcessRunner
