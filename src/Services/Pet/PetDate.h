#pragma once

// A moment as the pet keeps it: seconds since 2001-01-01T00:00:00Z at double precision.
// The agenda stores dates in this form, and every rule of the pet compares plain
// differences of them in seconds.

#include <QDateTime>

#include <compare>
#include <functional>

struct PetDate {
    // Seconds since the reference date, 2001-01-01T00:00:00Z.
    double seconds = 0;

    // The reference date in Unix seconds.
    static constexpr double referenceUnixSeconds = 978307200.0;

    static PetDate fromDateTime(const QDateTime &date);
    // An invalid date for a moment outside the calendar's range.
    QDateTime toDateTime() const;
    // The current wall-clock time.
    static PetDate now();

    PetDate operator+(double interval) const { return {seconds + interval}; }
    PetDate operator-(double interval) const { return {seconds - interval}; }
    // The time from b to a, in seconds.
    friend double operator-(PetDate a, PetDate b) { return a.seconds - b.seconds; }
    friend auto operator<=>(const PetDate &, const PetDate &) = default;
};

// Gives the current time; tests pass a fake one.
using PetClock = std::function<PetDate()>;
