#pragma once

// The random draws of the pet's scenes and remarks: fresh uniform draws from the system source.
// Tests replace the source with a fixed sequence through `PetRandom::ScopedSource`.

#include <QList>

#include <functional>

namespace PetRandom {
// A real in [0, 1).
double unit();
// A real in [low, high], both ends included.
double real(double low, double high);
// An integer in [low, high], both ends included.
int integer(int low, int high);
// An index in [0, count); 0 when count is 0.
int index(int count);

// While alive, every draw takes the next value of `values` (each in [0, 1], cycling) instead of the
// system source: unit() returns it (1 is read just below 1), real() maps it onto the range and
// integer() and index() onto the integers of the range.
class ScopedSource {
public:
    explicit ScopedSource(QList<double> values);
    ~ScopedSource();
    ScopedSource(const ScopedSource &) = delete;
    ScopedSource &operator=(const ScopedSource &) = delete;
    int draws() const { return draws_; }

private:
    friend double nextFixed(bool *fixed);
    QList<double> values_;
    int draws_ = 0;
    ScopedSource *previous_ = nullptr;
};
} // namespace PetRandom
