#pragma once

// What a view draws in motion for a while and then rests: the error view's drawing, a loading
// shape's band. It moves in steps, not at the display's rate: one pose every `stepMs`, so the view
// draws about as many frames as steps; the steps of every motion with the same step fall on the
// same instants of one clock, so the shapes of a screen move together, in one frame a step. It
// plays when the view comes on screen, for at least `playMs`, and comes to rest at the next step
// that reaches a resting pose; a later showing plays on from the pose it rests in. It rests at
// once when the view leaves the screen (where it stands: nothing draws it), when reduced motion
// is asked for, and at the first step that finds nobody at the screen (UserPresence: idle for a
// while, the screen locked or asleep), then in a resting pose. With reduced motion the pose is a
// resting one from the start.
//
// A view that comes by itself, not in answer to the user (a placeholder that takes a page's place
// once the service is found silent), can ask to stand still when nobody has touched the keyboard
// or the pointer for longer than a play (`restsUnasked`): it shows its resting pose, and the
// screen a user left alone stays still.

#include "Views/Components/Ticker.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class SteppedMotion : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    // True while the view is drawn on screen: it plays only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // Shown long after the user's last input, it rests instead of playing.
    Q_PROPERTY(bool restsUnasked READ restsUnasked WRITE setRestsUnasked NOTIFY restsUnaskedChanged)
    // True while it moves.
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    static constexpr int playMs = 6300;

    ~SteppedMotion() override;

    // Where new motions take their ticker from (tests put a clock of their own); none: a timer of
    // the event loop, a child of the motion named after its kind ("errorMotion", "shimmerMotion").
    using TickerFactory = std::function<std::unique_ptr<Ticker>()>;
    static void setTickerFactory(TickerFactory factory);

    bool active() const { return m_active; }
    void setActive(bool active);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    bool restsUnasked() const { return m_restsUnasked; }
    void setRestsUnasked(bool rests);
    bool playing() const { return m_ticker->isRunning(); }

    // The time the pose stands at, in milliseconds of motion.
    qint64 time() const { return m_time; }

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void activeChanged();
    void reduceMotionChanged();
    void restsUnaskedChanged();
    void playingChanged();
    void poseChanged();

protected:
    // `startMs`: the pose before it first plays, a resting one.
    SteppedMotion(const QString &timerName, int stepMs, qint64 startMs, QObject *parent);
    // The first time from `time` on whose pose is a resting one; a multiple of steps away.
    virtual qint64 restFrom(qint64 time) const = 0;

private:
    void update();
    void step();
    void rest();
    // The pose moved to `time`.
    void moveTo(qint64 time);

    std::unique_ptr<Ticker> m_ticker;
    const int m_stepMs;
    bool m_active = false;
    bool m_reduceMotion = false;
    bool m_restsUnasked = false;
    bool m_complete = true;
    qint64 m_time;
    qint64 m_playEnd = 0;
};
