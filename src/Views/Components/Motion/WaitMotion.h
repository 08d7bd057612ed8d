#pragma once

// What turns or slides while something is awaited, with no end it could show: a spinner, a
// download ring's quarter arc for a queued or connecting item, a row's sliding bar. It goes round
// a cycle of `cycleMs` (rounded up to whole steps) in steps of `stepMs`, the step of the loading
// shapes (ShimmerMotion), so a spinner and a skeleton on one screen move in the same frames; and
// it plays as every stepped motion does (SteppedMotion): a few seconds each time it comes on
// screen, never off screen nor with reduced motion. Then, as long as the wait lasts, it goes on a
// step every `slowStepMs` (about a second), so a wait never looks like a program that stopped;
// `longWait` says when the view should also say in words what it awaits. It rests at the start of
// a cycle (the spinner's arc from the top, the bar in the middle of its track, where it cannot be
// taken for progress from the leading end), and stands there before it first plays, with reduced
// motion and with nobody at the screen.

#include "Views/Components/Motion/SteppedMotion.h"

class WaitMotion : public SteppedMotion {
    Q_OBJECT
    QML_ELEMENT
    // The length of one cycle; set once, before it first plays.
    Q_PROPERTY(int cycleMs READ cycleMs WRITE setCycleMs NOTIFY cycleMsChanged)
    // How far into its cycle the pose stands, from 0 up to (not including) 1.
    Q_PROPERTY(qreal fraction READ fraction NOTIFY poseChanged)
    // The same as a turn in degrees, for what rotates.
    Q_PROPERTY(qreal angle READ angle NOTIFY poseChanged)
    // For what slides there and back, at an even pace: 0.5 (the middle) at the start of the
    // cycle, out to 1, back through the middle to 0, and back to the middle.
    Q_PROPERTY(qreal swing READ swing NOTIFY poseChanged)

public:
    static constexpr int stepMs = 70;
    // The step of a wait after its play: one pose a second, in the same frames as the others.
    static constexpr int slowStepMs = 14 * stepMs;

    explicit WaitMotion(QObject *parent = nullptr);

    int cycleMs() const { return m_cycleMs; }
    void setCycleMs(int ms);
    qreal fraction() const { return qreal(time() % m_cycleMs) / qreal(m_cycleMs); }
    qreal angle() const { return 360.0 * fraction(); }
    qreal swing() const;

signals:
    void cycleMsChanged();

protected:
    qint64 restFrom(qint64 time) const override;

private:
    int m_cycleMs = 12 * stepMs;
};
