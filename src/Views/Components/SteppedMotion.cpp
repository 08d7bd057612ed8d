/*
 * Advances a pose time in fixed steps while the motion is active and not reduced, and brings it to
 * a resting pose when it ends. The setters and componentComplete() lead to update(), which starts
 * or stops the ticker; step() then moves the time on until the play period is over. Subclasses
 * decide through restFrom() where a pose may rest.
 */
#include "Views/Components/SteppedMotion.h"

#include "Services/UserPresence.h"

namespace {

SteppedMotion::TickerFactory &tickerFactory() {
    static SteppedMotion::TickerFactory factory;
    return factory;
}

} // namespace

SteppedMotion::SteppedMotion(const QString &timerName, int stepMs, qint64 startMs, QObject *parent)
    : QObject(parent)
    , m_ticker(tickerFactory() ? tickerFactory()() : Ticker::steps(this, timerName))
    , m_stepMs(stepMs)
    , m_time(startMs) {}

SteppedMotion::~SteppedMotion() {
    m_ticker->stop();
}

void SteppedMotion::setTickerFactory(TickerFactory factory) {
    // Read in the constructor only, so motions that already exist keep their ticker.
    tickerFactory() = std::move(factory);
}

void SteppedMotion::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    update();
}

void SteppedMotion::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged();
    // update() returns early when nothing is playing, so a motion standing still is brought to
    // rest here.
    if (m_reduceMotion && !playing())
        moveTo(restFrom(m_time));
    update();
}

void SteppedMotion::setRestsUnasked(bool rests) {
    if (rests == m_restsUnasked)
        return;
    // No update() here: the flag is read the next time a motion is about to start.
    m_restsUnasked = rests;
    emit restsUnaskedChanged();
}

void SteppedMotion::componentComplete() {
    m_complete = true;
    update();
}

void SteppedMotion::update() {
    if (!m_complete)
        return;
    const bool play = m_active && !m_reduceMotion;
    if (play == playing())
        return;
    if (!play) {
        // Off screen the pose stays (nothing draws it); reduced motion rests.
        m_ticker->stop();
        if (m_reduceMotion)
            moveTo(restFrom(m_time));
        emit playingChanged();
        return;
    }
    // Come on screen by itself while the user has long been still: nothing asked for it to move.
    if (m_restsUnasked && UserPresence::shared().idleSeconds() * 1000 >= playMs) {
        moveTo(restFrom(m_time));
        return;
    }
    m_playEnd = m_time + playMs;
    m_ticker->start(m_stepMs, [this] { step(); });
    emit playingChanged();
}

void SteppedMotion::step() {
    // Nobody at the screen: it rests, as it would have come to rest.
    if (UserPresence::shared().away()) {
        rest();
        return;
    }
    moveTo(m_time + m_stepMs);
    // Past its end the motion steps on until restFrom() gives back the current time, so it stops
    // in a resting pose and not halfway.
    if (m_time >= m_playEnd && restFrom(m_time) == m_time) {
        m_ticker->stop();
        emit playingChanged();
    }
}

void SteppedMotion::rest() {
    m_ticker->stop();
    moveTo(restFrom(m_time));
    emit playingChanged();
}

void SteppedMotion::moveTo(qint64 time) {
    if (time == m_time)
        return;
    m_time = time;
    emit poseChanged();
}
