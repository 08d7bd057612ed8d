/*
 * Turns the stepped clock into the band's place, with the ends of sweeps as resting poses. The
 * clock starts at 0 and keeps to multiples of 70, so those ends are met exactly.
 */
#include "Views/Components/Motion/ShimmerMotion.h"

#include "Views/Components/Motion/WaitMotion.h"

static_assert(ShimmerMotion::sweepMs % ShimmerMotion::stepMs == 0, "the steps must reach a sweep's end");
static_assert(ShimmerMotion::slowAdvanceMs % ShimmerMotion::stepMs == 0,
              "a slow step is a whole number of steps");
static_assert(ShimmerMotion::stepMs == WaitMotion::stepMs,
              "loading shapes and spinners move in the same frames");

ShimmerMotion::ShimmerMotion(QObject *parent)
    : SteppedMotion(QStringLiteral("shimmerMotion"), stepMs, 0, parent, WaitMotion::slowStepMs,
                    slowAdvanceMs) {
    // A band is drawn while it plays: the pose's change of `sweeping` comes with its start and end.
    connect(this, &SteppedMotion::playingChanged, this, &SteppedMotion::poseChanged);
}

qreal ShimmerMotion::phase() const {
    // Time 350 gives -0.75; 1400 wraps to -1.5.
    return -1.5 + 3.0 * qreal(time() % sweepMs) / qreal(sweepMs);
}

qint64 ShimmerMotion::restFrom(qint64 time) const {
    // Rounds up to a sweep's end: 70 gives 1400, and 1400 stays.
    return (time + sweepMs - 1) / sweepMs * sweepMs;
}
