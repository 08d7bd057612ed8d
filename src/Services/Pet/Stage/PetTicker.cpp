/*
 * Runs delayed calls on QTimer objects held in a map by id until they fire once or are cancelled,
 * and reads media time from a clock started at construction.
 */
#include "Services/Pet/Stage/PetTicker.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

QtPetTicker::QtPetTicker() {
    m_clock.start();
}

QtPetTicker::~QtPetTicker() {
    for (QTimer *timer : std::as_const(m_timers))
        delete timer;
}

double QtPetTicker::mediaTime() const {
    return double(m_clock.nsecsElapsed()) / 1e9;
}

PetDate QtPetTicker::now() const {
    return PetDate::now();
}

quint64 QtPetTicker::after(double seconds, std::function<void()> fire, double tolerance, bool repeating) {
    // Counting up before use makes the first id 1, which leaves 0 free to mean no call.
    const quint64 id = ++m_next;
    auto *timer = new QTimer;
    timer->setSingleShot(!repeating);
    const int ms = std::max(0, int(std::lround(std::max(0.0, seconds) * 1000)));
    // A coarse timer may fire up to 5 % late; precise where the tolerance is tight.
    timer->setTimerType(tolerance >= 0.05 * seconds && tolerance > 0.01 ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, this, [this, id, repeating, fire = std::move(fire)] {
        // A one-shot leaves the map before its callback runs, so cancelling its own id there finds
        // nothing; deletion is deferred because the timer is still emitting.
        if (!repeating) {
            if (QTimer *t = m_timers.take(id))
                t->deleteLater();
        }
        fire();
    });
    m_timers.insert(id, timer);
    timer->start(ms);
    return id;
}

void QtPetTicker::cancel(quint64 id) {
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}
