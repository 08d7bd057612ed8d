/*
 * Judges a launch as a small state machine on finishedAt and failed. Only tick() notices a
 * time-out, so the caller must keep calling it; a finish at 12 seconds with no tick before it
 * counts as opened.
 */
#include "Services/Pet/Agenda/LaunchWatch.h"

std::optional<LaunchWatch::Outcome> LaunchWatch::finished(PetDate at) {
    if (finishedAt)
        return std::nullopt;
    finishedAt = at;
    if (failed) {
        // A program that ran already and gave no sign by the time-out: a later one is no news.
        if (alreadyRunning)
            return std::nullopt;
        // After a time-out at 10 seconds, a finish at 25 is slowOpened; from 40 on it is recorded
        // without a report.
        if (at - started < timeout + lateGrace)
            return Outcome::slowOpened();
        return std::nullopt;
    }
    return Outcome::opened();
}

std::optional<LaunchWatch::Outcome> LaunchWatch::terminated(PetDate at) {
    if (failed)
        return std::nullopt;
    if (!finishedAt) {
        failed = true;
        return Outcome::failed(Reason::crashed);
    }
    if (at - *finishedAt < quitWindow) {
        failed = true;
        return Outcome::failed(Reason::quitAtOnce);
    }
    return std::nullopt;
}

std::optional<LaunchWatch::Outcome> LaunchWatch::tick(PetDate at) {
    if (finishedAt || failed)
        return std::nullopt;
    if (at - started >= timeout) {
        failed = true;
        return alreadyRunning ? Outcome::unanswered() : Outcome::failed(Reason::timedOut);
    }
    return std::nullopt;
}
