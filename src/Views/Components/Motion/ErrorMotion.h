#pragma once

// The error view's drawing in motion: sparkles turning on an ellipse (7 s a turn), a wrench
// tilting to 35° and back (2.8 s), a bolt lighting up and going out (1.8 s) and the laptop
// floating 4 px up and back (4.8 s), each eased in and out. It moves in steps and rests as every
// stepped motion does (SteppedMotion), one pose every `stepMs`; its resting pose lights the bolt
// fully, and it starts in it.

#include "Views/Components/Motion/SteppedMotion.h"

class ErrorMotion : public SteppedMotion {
    Q_OBJECT
    QML_ELEMENT
    // The pose: the sparkles' turn (radians), the wrench's tilt (degrees), the bolt's light (0 to 1)
    // and the laptop's rise (pixels, 0 to -4).
    Q_PROPERTY(qreal sparkPhase READ sparkPhase NOTIFY poseChanged)
    Q_PROPERTY(qreal wrenchTilt READ wrenchTilt NOTIFY poseChanged)
    Q_PROPERTY(qreal bolt READ bolt NOTIFY poseChanged)
    Q_PROPERTY(qreal floatY READ floatY NOTIFY poseChanged)

public:
    static constexpr int stepMs = 60;
    static constexpr int sparkMs = 7000;
    static constexpr int wrenchMs = 2800;
    static constexpr int boltMs = 1800;
    static constexpr int floatMs = 4800;

    explicit ErrorMotion(QObject *parent = nullptr);

    qreal sparkPhase() const;
    qreal wrenchTilt() const;
    qreal bolt() const;
    qreal floatY() const;

protected:
    qint64 restFrom(qint64 time) const override;
};
