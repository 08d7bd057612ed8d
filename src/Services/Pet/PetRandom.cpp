/*
 * Draws random numbers from the system generator, or from a fixed list while a ScopedSource is
 * alive. Every draw asks nextFixed first and falls back to the system only when it reports no
 * fixed value. The active source is one shared pointer, and sources nest by remembering the one
 * they replaced.
 */
#include "Services/Pet/PetRandom.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace PetRandom {
namespace {
ScopedSource *current = nullptr;
constexpr quint64 twoTo53 = quint64(1) << 53;
} // namespace

double nextFixed(bool *fixed) {
    if (!current || current->values_.isEmpty()) {
        *fixed = false;
        return 0;
    }
    *fixed = true;
    const double value = current->values_.at(current->draws_ % current->values_.size());
    ++current->draws_;
    return std::clamp(value, 0.0, 1.0);
}

ScopedSource::ScopedSource(QList<double> values)
    : values_(std::move(values))
    , previous_(current) {
    current = this;
}

ScopedSource::~ScopedSource() {
    // Sources must end in the reverse order of their creation, or this would bring back a source
    // that is already gone.
    current = previous_;
}

double unit() {
    bool fixed = false;
    const double value = nextFixed(&fixed);
    if (fixed) {
        return std::min(value, std::nextafter(1.0, 0.0));
    }
    return QRandomGenerator::global()->generateDouble();
}

double real(double low, double high) {
    bool fixed = false;
    const double value = nextFixed(&fixed);
    if (fixed) {
        return low + (high - low) * value;
    }
    // A uniform draw over the closed range: both ends can occur.
    const quint64 n = QRandomGenerator::global()->bounded(twoTo53 + 1);
    if (n == twoTo53) {
        return high;
    }
    return low + (high - low) * (double(n) / double(twoTo53));
}

int integer(int low, int high) {
    // An empty or single-value range returns before nextFixed, so it uses up no fixed value.
    if (high <= low) {
        return low;
    }
    bool fixed = false;
    const double value = nextFixed(&fixed);
    const qint64 span = qint64(high) - low + 1;
    if (fixed) {
        // For 1 to 4 the span is 4: 0.5 gives 1 + 2 = 3, and 1.0 would give 5 without the cap at
        // span − 1.
        return int(low + std::min<qint64>(span - 1, qint64(std::floor(value * double(span)))));
    }
    return int(low + qint64(QRandomGenerator::global()->bounded(quint64(span))));
}

int index(int count) {
    return count <= 0 ? 0 : integer(0, count - 1);
}
} // namespace PetRandom
