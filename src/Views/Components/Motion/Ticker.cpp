/*
 * Implements the two repeating tickers over a QTimer owned by the caller's object. In both,
 * start() stops the timer and drops its old connections first, so starting over replaces the
 * callback instead of adding a second one. One then repeats a fixed interval from the moment it
 * was started, while the other works out a new delay at each tick to stay on multiples of the
 * interval.
 */
#include "Views/Components/Motion/Ticker.h"

#include <QTimer>

#include <chrono>

namespace {

class TimerTicker final : public Ticker {
public:
    TimerTicker(QObject *owner, const QString &name)
        : m_timer(new QTimer(owner)) {
        m_timer->setObjectName(name);
    }
    void start(int intervalMs, std::function<void()> onTick) override {
        m_timer->stop();
        m_timer->disconnect();
        QObject::connect(m_timer, &QTimer::timeout, std::move(onTick));
        m_timer->start(intervalMs);
    }
    void stop() override { m_timer->stop(); }
    bool isRunning() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

// Re-armed at every tick for the next multiple of the interval, so a late tick does not move the
// ones after it. It stays a repeating timer, as the views' other tickers are.
class StepTicker final : public Ticker {
public:
    StepTicker(QObject *owner, const QString &name)
        : m_timer(new QTimer(owner)) {
        m_timer->setObjectName(name);
        m_timer->setTimerType(Qt::PreciseTimer);
    }
    void start(int intervalMs, std::function<void()> onTick) override {
        m_timer->stop();
        m_timer->disconnect();
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this, intervalMs, onTick = std::move(onTick)] {
            // Armed before the callback runs, so a stop() made inside onTick has the last word.
            arm(intervalMs);
            onTick();
        });
        arm(intervalMs);
    }
    void stop() override { m_timer->stop(); }
    bool isRunning() const override { return m_timer->isActive(); }

private:
    void arm(int intervalMs) {
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        // The interval must be above 0. The remainder is below it, so the delay lies between 1 and
        // intervalMs: with 70 and now = 1000, the remainder is 20 and the delay 50, which lands on
        // 1050 = 15 * 70.
        m_timer->start(int(intervalMs - now % intervalMs));
    }

    QTimer *m_timer;
};

} // namespace

std::unique_ptr<Ticker> Ticker::steps(QObject *owner, const QString &name) {
    return std::make_unique<StepTicker>(owner, name);
}

std::unique_ptr<Ticker> Ticker::timer(QObject *owner, const QString &name) {
    return std::make_unique<TimerTicker>(owner, name);
}
