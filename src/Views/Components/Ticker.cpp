/*
 * Implements Ticker with a QTimer on the event loop, handed out through Ticker::timer.
 */
#include "Views/Components/Ticker.h"

#include <QTimer>

namespace {

class TimerTicker final : public Ticker {
public:
    TimerTicker(QObject *owner, const QString &name)
        : m_timer(new QTimer(owner)) {
        m_timer->setObjectName(name);
    }
    void start(int intervalMs, std::function<void()> onTick) override {
        m_timer->stop();
        // Drops the callback of an earlier start; otherwise a restarted ticker would call both on
        // each timeout.
        m_timer->disconnect();
        QObject::connect(m_timer, &QTimer::timeout, std::move(onTick));
        m_timer->start(intervalMs);
    }
    void stop() override { m_timer->stop(); }
    bool isRunning() const override { return m_timer->isActive(); }

private:
    // Owned by the `owner` object as its child, so the ticker must not be used after that owner is
    // gone.
    QTimer *m_timer;
};

} // namespace

std::unique_ptr<Ticker> Ticker::timer(QObject *owner, const QString &name) {
    return std::make_unique<TimerTicker>(owner, name);
}
