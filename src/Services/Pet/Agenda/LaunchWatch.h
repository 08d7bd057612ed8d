#pragma once

// Follows one application launch to its outcome from the events the pet controller feeds
// it: finished in time, finished late, ended before finishing, timed out, or quit at
// once. It reports the first failure only and holds no timer: every event carries its
// own time. A launch of a program that was running already may be answered by its running copy
// without a sign (a raise the window manager refused, nothing but the window in front): with no
// answer by the time-out it is `unanswered`, no failure.

#include "Services/Pet/PetDate.h"

#include <QtGlobal>

#include <optional>

struct LaunchWatch {
    enum class Reason { crashed, timedOut, quitAtOnce };

    struct Outcome {
        enum class Kind { failed, opened, slowOpened, unanswered };
        Kind kind = Kind::opened;
        Reason reason = Reason::crashed; // failed only

        static Outcome failed(Reason reason) { return {Kind::failed, reason}; }
        static Outcome opened() { return {Kind::opened}; }
        static Outcome slowOpened() { return {Kind::slowOpened}; }
        static Outcome unanswered() { return {Kind::unanswered}; }

        friend bool operator==(const Outcome &a, const Outcome &b) {
            return a.kind == b.kind && (a.kind != Kind::failed || a.reason == b.reason);
        }
    };

    qint32 pid = 0; // the launched process; the controller matches events against it
    PetDate started;
    std::optional<PetDate> finishedAt;
    bool failed = false;
    bool alreadyRunning = false; // the program ran already: a time-out is no failure

    // A launch not finished this long after the start has timed out.
    static constexpr double timeout = 10;
    // After a time-out, a finish within timeout + lateGrace of the start is slowOpened.
    static constexpr double lateGrace = 30;
    // An end this soon after the finish is a quit at once.
    static constexpr double quitWindow = 4;

    LaunchWatch(qint32 pid, PetDate started, bool alreadyRunning = false)
        : pid(pid)
        , started(started)
        , alreadyRunning(alreadyRunning) {}

    std::optional<Outcome> finished(PetDate at);
    std::optional<Outcome> terminated(PetDate at);
    std::optional<Outcome> tick(PetDate at);

    friend bool operator==(const LaunchWatch &, const LaunchWatch &) = default;
};
