#pragma once

// The pet's time: a monotonic media time in seconds that its animations are keyed on, the wall
// clock, and the one-shot and repeating calls of its timers. The application uses QtPetTicker;
// tests use a manual ticker whose time moves only when the test says so.

#include "Services/Pet/PetDate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>

class QTimer;

class PetTicker {
public:
    virtual ~PetTicker() = default;

    // Seconds on a monotonic clock.
    virtual double mediaTime() const = 0;
    // The wall clock.
    virtual PetDate now() const = 0;
    // Calls `fire` once after `seconds` (or every `seconds` when repeating) on the main thread, within
    // `tolerance` seconds of that; returns an id for cancel(), never 0.
    virtual quint64 after(double seconds, std::function<void()> fire, double tolerance = 0,
                          bool repeating = false) = 0;
    // Stops the call; an id of 0, an unknown or a finished one is ignored.
    virtual void cancel(quint64 id) = 0;
};

class QtPetTicker final : public QObject, public PetTicker {
public:
    QtPetTicker();
    ~QtPetTicker() override;

    double mediaTime() const override;
    PetDate now() const override;
    quint64 after(double seconds, std::function<void()> fire, double tolerance = 0,
                  bool repeating = false) override;
    void cancel(quint64 id) override;

private:
    QElapsedTimer m_clock;
    QHash<quint64, QTimer *> m_timers;
    quint64 m_next = 0;
};
