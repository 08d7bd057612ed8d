#pragma once

#include <functional>
#include <memory>

class QObject;
class QString;

// A repeating tick, for what moves on screen in steps (a slider's advance and fade, the error
// view's drawing); tests put a clock of their own in its place.
class Ticker {
public:
    virtual ~Ticker() = default;
    // Starts (or starts over) ticking every `intervalMs`.
    virtual void start(int intervalMs, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // A timer of the event loop named `name`, a child of `owner` (so it shows among the objects
    // of the view that holds the owner).
    static std::unique_ptr<Ticker> timer(QObject *owner, const QString &name);
    // The same, ticking on the multiples of its interval on the steady clock: every such ticker
    // of one interval ticks at the same instants, so what several of them move is drawn in one
    // frame a tick.
    static std::unique_ptr<Ticker> steps(QObject *owner, const QString &name);
};
