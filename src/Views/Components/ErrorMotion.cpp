/*
 * Derives four poses from one clock, m_time, which advances by stepMs at each tick. Changes of
 * active or reduceMotion, and the end of QML creation, go through update(), which starts or stops
 * the ticker; step() then moves the clock until the play is long enough and the bolt is lit. The
 * time is kept between showings.
 */
#include "Views/Components/ErrorMotion.h"

#include "Services/UserPresence.h"

#include <QEasingCurve>

#include <cmath>

namespace {

ErrorMotion::TickerFactory &tickerFactory() {
    static ErrorMotion::TickerFactory factory;
    return factory;
}

// There and back over `periodMs`, eased in and out each way: 0 at the start, 1 halfway.
qreal swing(qint64 time, int periodMs) {
    const qint64 half = periodMs / 2;
    const qint64 at = time % periodMs;
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    // With a period of 2800, time 350 is a quarter of the way out and gives 0.125; time 1400 gives
    // 1.
    return at < half ? curve.valueForProgress(qreal(at) / qreal(half))
                     : 1 - curve.valueForProgress(qreal(at - half) / qreal(half));
}

static_assert(ErrorMotion::boltMs / 2 % ErrorMotion::stepMs == 0 &&
                  ErrorMotion::boltMs % ErrorMotion::stepMs == 0,
              "the steps must reach the lit pose");

// The exact comparison works because the clock starts at 900 and stays on multiples of 60.
bool boltLit(qint64 time) {
    return time % ErrorMotion::boltMs == ErrorMotion::boltMs / 2;
}

// The first time from `time` on that lights the bolt fully.
qint64 nextLit(qint64 time) {
    // Time 900 stays 900, while 960 finds 900 already past and gives 2700.
    const qint64 lit = time - time % ErrorMotion::boltMs + ErrorMotion::boltMs / 2;
    return lit >= time ? lit : lit + ErrorMotion::boltMs;
}

} // namespace

ErrorMotion::ErrorMotion(QObject *parent)
    : QObject(parent)
    , m_ticker(tickerFactory() ? tickerFactory()() : Ticker::timer(this, QStringLiteral("errorMotion"))) {}

// The ticker's callback captures this, so it must not run on.
ErrorMotion::~ErrorMotion() {
    m_ticker->stop();
}

void ErrorMotion::setTickerFactory(TickerFactory factory) {
    tickerFactory() = std::move(factory);
}

qreal ErrorMotion::sparkPhase() const {
    return 2 * M_PI * qreal(m_time % sparkMs) / qreal(sparkMs);
}

qreal ErrorMotion::wrenchTilt() const {
    return 35 * swing(m_time, wrenchMs);
}

qreal ErrorMotion::bolt() const {
    return swing(m_time, boltMs);
}

qreal ErrorMotion::floatY() const {
    return -4 * swing(m_time, floatMs);
}

void ErrorMotion::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    update();
}

void ErrorMotion::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged();
    // At rest, update() would find nothing to change and return early, so the lit pose is set
    // here.
    if (m_reduceMotion && !playing())
        moveTo(nextLit(m_time));
    update();
}

void ErrorMotion::componentComplete() {
    m_complete = true;
    update();
}

void ErrorMotion::update() {
    // QML sets properties one by one; waiting keeps a play from starting before reduceMotion is
    // known.
    if (!m_complete)
        return;
    const bool play = m_active && !m_reduceMotion;
    if (play == playing())
        return;
    if (!play) {
        // Off screen the pose stays (nothing draws it); reduced motion rests lit.
        m_ticker->stop();
        if (m_reduceMotion)
            moveTo(nextLit(m_time));
        emit playingChanged();
        return;
    }
    // From 900 the play may end at 7200, but the bolt is next lit at 8100, so it lasts 7200 ms.
    m_playEnd = m_time + playMs;
    m_ticker->start(stepMs, [this] { step(); });
    emit playingChanged();
}

void ErrorMotion::step() {
    // Nobody at the screen: it rests lit, as it would have come to rest.
    if (UserPresence::shared().away()) {
        // With the ticker stopped, a user's return alone does not resume the play; the next
        // update() that wants it does.
        rest();
        return;
    }
    moveTo(m_time + stepMs);
    if (m_time >= m_playEnd && boltLit(m_time)) {
        m_ticker->stop();
        emit playingChanged();
    }
}

void ErrorMotion::rest() {
    m_ticker->stop();
    moveTo(nextLit(m_time));
    emit playingChanged();
}

void ErrorMotion::moveTo(qint64 time) {
    if (time == m_time)
        return;
    m_time = time;
    emit poseChanged();
}
