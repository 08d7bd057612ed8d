#pragma once

// The error view's drawing in motion: sparkles turning on an ellipse (7 s a turn), a wrench
// tilting to 35° and back (2.8 s), a bolt lighting up and going out (1.8 s) and the laptop
// floating 4 px up and back (4.8 s), each eased in and out.
//
// It moves in steps, not at the display's rate: one pose every `stepMs`, so the view draws about
// as many frames as steps. It plays when the view comes on screen, for at least `playMs`, and
// comes to rest at the next step that lights the bolt fully; a later showing plays on from the
// pose it rests in. It rests at once when the view leaves the screen, when reduced motion is asked
// for, and at the first step that finds nobody at the screen (UserPresence: idle for a while, the
// screen locked or asleep), then in the lit pose. With reduced motion the pose is that lit one
// from the start.

#include "Views/Components/Ticker.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ErrorMotion : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // True while the view is drawn on screen: it plays only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // True while it moves.
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // The pose: the sparkles' turn (radians), the wrench's tilt (degrees), the bolt's light (0 to 1)
    // and the laptop's rise (pixels, 0 to -4).
    Q_PROPERTY(qreal sparkPhase READ sparkPhase NOTIFY poseChanged)
    Q_PROPERTY(qreal wrenchTilt READ wrenchTilt NOTIFY poseChanged)
    Q_PROPERTY(qreal bolt READ bolt NOTIFY poseChanged)
    Q_PROPERTY(qreal floatY READ floatY NOTIFY poseChanged)

public:
    static constexpr int stepMs = 60;
    static constexpr int playMs = 6300;
    static constexpr int sparkMs = 7000;
    static constexpr int wrenchMs = 2800;
    static constexpr int boltMs = 1800;
    static constexpr int floatMs = 4800;

    explicit ErrorMotion(QObject *parent = nullptr);
    ~ErrorMotion() override;

    // Where new motions take their ticker from (tests put a clock of their own); none: a timer of
    // the event loop, a child of the motion named "errorMotion".
    using TickerFactory = std::function<std::unique_ptr<Ticker>()>;
    static void setTickerFactory(TickerFactory factory);

    bool active() const { return m_active; }
    void setActive(bool active);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    bool playing() const { return m_ticker->isRunning(); }

    // The time the pose stands at, in milliseconds of motion.
    qint64 time() const { return m_time; }
    qreal sparkPhase() const;
    qreal wrenchTilt() const;
    qreal bolt() const;
    qreal floatY() const;

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void activeChanged();
    void reduceMotionChanged();
    void playingChanged();
    void poseChanged();

private:
    void update();
    void step();
    void rest();
    // The pose moved to `time`.
    void moveTo(qint64 time);

    std::unique_ptr<Ticker> m_ticker;
    bool m_active = false;
    bool m_reduceMotion = false;
    bool m_complete = true;
    // The pose lights the bolt fully at the start.
    qint64 m_time = boltMs / 2;
    qint64 m_playEnd = 0;
};
