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
//
// What shows a wait (`slowStepMs` set: a spinner, a ring, a sliding bar) does not rest after its
// play while it is seen: it goes on a step every `slowStepMs`, so a person watching sees that the
// program still waits, at a frame a second. With nobody at the screen it stands in a resting pose
// and only looks, at the same slow steps, whether someone came back; with reduced motion it stands
// still. `longWait` turns true once the wait has been seen for `wordsAfterMs`, at once with
// reduced motion and when a step finds nobody at the screen: the view then says in words what is
// awaited. A wait that is shown again is a new one (a full play, no words yet), unless the view
// says that every showing is the same wait (`sameWait`: a download whose attempts each come back
// to connecting), which goes on where it was.

#include "Views/Components/Motion/Ticker.h"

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
    // Every showing continues one wait: no fresh play, the words kept.
    Q_PROPERTY(bool sameWait READ sameWait WRITE setSameWait NOTIFY sameWaitChanged)
    // The wait has lasted long enough, or nothing moves: say in words what is awaited.
    Q_PROPERTY(bool longWait READ longWait NOTIFY longWaitChanged)

public:
    static constexpr int playMs = 6300;
    // How long a wait is seen before words say what it awaits.
    static constexpr int wordsAfterMs = 3000;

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
    bool sameWait() const { return m_sameWait; }
    void setSameWait(bool same);
    bool longWait() const { return m_longWait; }
    // Moving at the slow steps that follow a wait's play (or standing by at them, with nobody at
    // the screen); a change of it comes with `poseChanged`.
    bool slow() const { return m_slow; }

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
    void sameWaitChanged();
    void longWaitChanged();

protected:
    // `startMs`: the pose before it first plays, a resting one. `slowStepMs`: what shows a wait
    // goes on at this step after its play; 0: it rests. `slowAdvanceMs`: how far each of those slow
    // steps moves the pose (a whole number of steps); 0: one step. A shape whose single step is too
    // small to be seen (a loading shape's band) moves further, so that each second shows a change.
    SteppedMotion(const QString &timerName, int stepMs, qint64 startMs, QObject *parent, int slowStepMs = 0,
                  int slowAdvanceMs = 0);
    // The first time from `time` on whose pose is a resting one; a multiple of steps away.
    virtual qint64 restFrom(qint64 time) const = 0;

private:
    void update();
    void step();
    void rest();
    // The pose moved to `time`.
    void moveTo(qint64 time);
    void startTicking(int intervalMs);
    void setLongWait(bool longWait);
    // A step of a wait with nobody at the screen: a resting pose, words, and slow steps that only
    // look whether someone came back.
    void standBy();

    std::unique_ptr<Ticker> m_ticker;
    const int m_stepMs;
    const int m_slowStepMs;
    const int m_slowAdvanceMs;
    bool m_active = false;
    bool m_reduceMotion = false;
    bool m_restsUnasked = false;
    bool m_complete = true;
    qint64 m_time;
    qint64 m_playEnd = 0;
    bool m_sameWait = false;
    bool m_begun = false;
    bool m_slow = false;
    bool m_longWait = false;
    // How long this wait has been seen moving, in steps' time.
    qint64 m_waitedMs = 0;
};
