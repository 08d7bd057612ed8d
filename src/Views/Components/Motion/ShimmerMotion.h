#pragma once

// The band of a loading shape (Shimmer): it sweeps across in `sweepMs` and jumps back, in steps
// of `stepMs`, and plays as every stepped motion does (SteppedMotion). A loading shape shows a
// wait, so after its play it does not rest while it is seen: it goes on at the slow steps of every
// wait (WaitMotion::slowStepMs, in the same frames), each a quarter of a sweep (`slowAdvanceMs`),
// far enough to be seen, so a page held by a slow service never stands still in grey blocks. Its
// resting pose lies between two sweeps, where no band is drawn: before it first plays, with
// reduced motion, with nobody at the screen, and at every fourth slow step.

#include "Views/Components/Motion/SteppedMotion.h"

class ShimmerMotion : public SteppedMotion {
    Q_OBJECT
    QML_ELEMENT
    // The band's place, from -1.5 to 1.5 over a sweep (see ShimmerBand).
    Q_PROPERTY(qreal phase READ phase NOTIFY poseChanged)
    // A band is drawn: false at a resting pose, between two sweeps, once the play is over.
    Q_PROPERTY(bool sweeping READ sweeping NOTIFY poseChanged)

public:
    static constexpr int stepMs = 70;
    static constexpr int sweepMs = 1400;
    // How far each slow step after the play moves the band: a quarter of a sweep.
    static constexpr int slowAdvanceMs = sweepMs / 4;

    explicit ShimmerMotion(QObject *parent = nullptr);

    qreal phase() const;
    bool sweeping() const { return time() % sweepMs != 0 || (playing() && !slow()); }

protected:
    qint64 restFrom(qint64 time) const override;
};
