#pragma once

// The band of a loading shape (Shimmer): it sweeps across in `sweepMs` and jumps back, in steps
// of `stepMs`, and moves and rests as every stepped motion does (SteppedMotion). It rests between
// two sweeps, where no band is drawn.

#include "Views/Components/SteppedMotion.h"

class ShimmerMotion : public SteppedMotion {
    Q_OBJECT
    QML_ELEMENT
    // The band's place, from -1.5 to 1.5 over a sweep (see ShimmerBand).
    Q_PROPERTY(qreal phase READ phase NOTIFY poseChanged)
    // A band is drawn: false at rest, between two sweeps.
    Q_PROPERTY(bool sweeping READ sweeping NOTIFY poseChanged)

public:
    static constexpr int stepMs = 70;
    static constexpr int sweepMs = 1400;

    explicit ShimmerMotion(QObject *parent = nullptr);

    qreal phase() const;
    bool sweeping() const { return playing() || time() % sweepMs != 0; }

protected:
    qint64 restFrom(qint64 time) const override;
};
