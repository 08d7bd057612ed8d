/*
 * Keeps a wait's cycle at whole steps and derives its swing and resting time from it.
 */
#include "Views/Components/Motion/WaitMotion.h"

#include <algorithm>

WaitMotion::WaitMotion(QObject *parent)
    : SteppedMotion(QStringLiteral("waitMotion"), stepMs, 0, parent, slowStepMs) {}

void WaitMotion::setCycleMs(int ms) {
    // 100 ms becomes (100 + 69) / 70 = 2 steps, a cycle of 140 ms.
    const int steps = std::max(1, (ms + stepMs - 1) / stepMs);
    if (steps * stepMs == m_cycleMs)
        return;
    m_cycleMs = steps * stepMs;
    emit cycleMsChanged();
    emit poseChanged();
}

qreal WaitMotion::swing() const {
    // Shifted a quarter cycle: fraction 0 gives 0.5, 0.25 gives 1, 0.75 wraps to 0.
    qreal f = fraction() + 0.25;
    if (f >= 1)
        f -= 1;
    return f < 0.5 ? 2 * f : 2 - 2 * f;
}

qint64 WaitMotion::restFrom(qint64 time) const {
    // Rounds up to a cycle's start; a time already on one stays.
    return (time + m_cycleMs - 1) / m_cycleMs * m_cycleMs;
}
