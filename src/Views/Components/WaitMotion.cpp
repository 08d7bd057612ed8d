/*
 * A cyclic motion on SteppedMotion's clock that rests at whole cycles, which setCycleMs keeps a
 * multiple of the step.
 */
#include "Views/Components/WaitMotion.h"

#include <algorithm>

WaitMotion::WaitMotion(QObject *parent)
    : SteppedMotion(QStringLiteral("waitMotion"), stepMs, 0, parent) {}

void WaitMotion::setCycleMs(int ms) {
    const int steps = std::max(1, (ms + stepMs - 1) / stepMs);
    if (steps * stepMs == m_cycleMs)
        return;
    m_cycleMs = steps * stepMs;
    emit cycleMsChanged();
    emit poseChanged();
}

qreal WaitMotion::swing() const {
    const qreal f = fraction();
    // Out and back, eased at both ends: fractions 0, 0.25, 0.5 and 0.75 give 0, 0.5, 1 and 0.5.
    const qreal travel = f < 0.5 ? 2 * f : 2 - 2 * f;
    return travel < 0.5 ? 2 * travel * travel : 1 - 2 * (1 - travel) * (1 - travel);
}

qint64 WaitMotion::restFrom(qint64 time) const {
    // Rounds up to a whole cycle; a time already on one is returned unchanged.
    return (time + m_cycleMs - 1) / m_cycleMs * m_cycleMs;
}
