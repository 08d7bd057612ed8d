#include "Views/Components/Motion/ErrorMotion.h"

#include <QEasingCurve>

#include <cmath>

namespace {

// There and back over `periodMs`, eased in and out each way: 0 at the start, 1 halfway.
qreal swing(qint64 time, int periodMs) {
    const qint64 half = periodMs / 2;
    const qint64 at = time % periodMs;
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    return at < half ? curve.valueForProgress(qreal(at) / qreal(half))
                     : 1 - curve.valueForProgress(qreal(at - half) / qreal(half));
}

static_assert(ErrorMotion::boltMs / 2 % ErrorMotion::stepMs == 0 &&
                  ErrorMotion::boltMs % ErrorMotion::stepMs == 0,
              "the steps must reach the lit pose");

} // namespace

// The pose lights the bolt fully at the start.
ErrorMotion::ErrorMotion(QObject *parent)
    : SteppedMotion(QStringLiteral("errorMotion"), stepMs, boltMs / 2, parent) {}

qreal ErrorMotion::sparkPhase() const {
    return 2 * M_PI * qreal(time() % sparkMs) / qreal(sparkMs);
}

qreal ErrorMotion::wrenchTilt() const {
    return 35 * swing(time(), wrenchMs);
}

qreal ErrorMotion::bolt() const {
    return swing(time(), boltMs);
}

qreal ErrorMotion::floatY() const {
    return -4 * swing(time(), floatMs);
}

// The first time from `time` on that lights the bolt fully.
qint64 ErrorMotion::restFrom(qint64 time) const {
    const qint64 lit = time - time % boltMs + boltMs / 2;
    return lit >= time ? lit : lit + boltMs;
}
