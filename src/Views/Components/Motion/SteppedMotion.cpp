#include "Views/Components/Motion/SteppedMotion.h"

#include "Services/UserPresence.h"

namespace {

SteppedMotion::TickerFactory &tickerFactory() {
    static SteppedMotion::TickerFactory factory;
    return factory;
}

} // namespace

SteppedMotion::SteppedMotion(const QString &timerName, int stepMs, qint64 startMs, QObject *parent,
                             int slowStepMs, int slowAdvanceMs)
    : QObject(parent)
    , m_ticker(tickerFactory() ? tickerFactory()() : Ticker::steps(this, timerName))
    , m_stepMs(stepMs)
    , m_slowStepMs(slowStepMs)
    , m_slowAdvanceMs(slowAdvanceMs > 0 ? slowAdvanceMs : stepMs)
    , m_time(startMs) {}

SteppedMotion::~SteppedMotion() {
    m_ticker->stop();
}

void SteppedMotion::setTickerFactory(TickerFactory factory) {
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
    if (m_reduceMotion && !playing())
        moveTo(restFrom(m_time));
    update();
}

void SteppedMotion::setRestsUnasked(bool rests) {
    if (rests == m_restsUnasked)
        return;
    m_restsUnasked = rests;
    emit restsUnaskedChanged();
}

void SteppedMotion::setSameWait(bool same) {
    if (same == m_sameWait)
        return;
    m_sameWait = same;
    emit sameWaitChanged();
}

void SteppedMotion::componentComplete() {
    m_complete = true;
    update();
}

void SteppedMotion::update() {
    if (!m_complete)
        return;
    const bool waits = m_slowStepMs > 0;
    // Standing still, a wait says what it awaits from the start.
    if (waits && m_active && m_reduceMotion)
        setLongWait(true);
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
    // A wait shown again is a new one, unless every showing is the same wait.
    const bool fresh = !m_begun || !m_sameWait;
    m_begun = true;
    if (fresh && waits) {
        m_slow = false;
        m_waitedMs = 0;
        setLongWait(false);
    }
    // Come on screen by itself while the user has long been still: nothing asked for it to move.
    if (m_restsUnasked && UserPresence::shared().idleSeconds() * 1000 >= playMs) {
        moveTo(restFrom(m_time));
        return;
    }
    if (fresh)
        m_playEnd = m_time + playMs;
    startTicking(m_slow ? m_slowStepMs : m_stepMs);
    emit playingChanged();
}

void SteppedMotion::startTicking(int intervalMs) {
    m_ticker->start(intervalMs, [this] { step(); });
}

void SteppedMotion::step() {
    const bool waits = m_slowStepMs > 0;
    // Nobody at the screen: it rests, as it would have come to rest.
    if (UserPresence::shared().away()) {
        if (waits)
            standBy();
        else
            rest();
        return;
    }
    if (m_slow) {
        moveTo(m_time + m_slowAdvanceMs);
        return;
    }
    moveTo(m_time + m_stepMs);
    m_waitedMs += m_stepMs;
    if (waits && m_waitedMs >= wordsAfterMs)
        setLongWait(true);
    if (m_time >= m_playEnd && restFrom(m_time) == m_time) {
        if (waits) {
            // The play is over; the wait goes on in slow steps.
            m_slow = true;
            startTicking(m_slowStepMs);
            emit poseChanged();
            return;
        }
        m_ticker->stop();
        emit playingChanged();
    }
}

void SteppedMotion::standBy() {
    moveTo(restFrom(m_time));
    setLongWait(true);
    if (!m_slow) {
        m_slow = true;
        startTicking(m_slowStepMs);
        emit poseChanged();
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

void SteppedMotion::setLongWait(bool longWait) {
    if (longWait == m_longWait)
        return;
    m_longWait = longWait;
    emit longWaitChanged();
}
