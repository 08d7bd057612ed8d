/*
 * Converts between Qt date-times and seconds counted from 2001, by way of Unix milliseconds.
 */
#include "Services/Pet/PetDate.h"

#include <cmath>

PetDate PetDate::fromDateTime(const QDateTime &date) {
    return {static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceUnixSeconds};
}

QDateTime PetDate::toDateTime() const {
    const double ms = (seconds + referenceUnixSeconds) * 1000.0;
    // Beyond about 292 million years either way QDateTime has no value.
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18)
        return {};
    // Floor keeps moments before 1970 rounding towards the past, where a plain cast would round
    // them up.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(ms)), Qt::UTC);
}

PetDate PetDate::now() {
    return fromDateTime(QDateTime::currentDateTimeUtc());
}
