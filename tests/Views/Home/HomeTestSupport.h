/*
 * Builds content records from just the fields a test sets, reads record lists back as plain
 * strings to compare, and puts time under the test's control. While a ManualClock lives, the
 * ticker factory given to SlideRotation makes tickers that register with that clock and fire only
 * inside advance(). Tickers hold a bare pointer to their clock, so declare the clock before the
 * rotations: they are then destroyed first and can still unregister.
 */
#pragma once

// Records for the store front's rules, and a clock the slide rotations tick on.

#include "Models/Content.h"
#include "Models/Editorial.h"
#include "Models/Slider.h"
#include "Models/Software.h"
#include "Views/Home/SlideRotation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace hometest {

// The title is the slug in capitals, so a test can tell which of the two it got. Flags left out
// stay unset, which is distinct from false, and records share id 0 unless one is given.
inline SoftwareItem app(const QString &slug, std::optional<bool> pinned = std::nullopt,
                        std::optional<bool> featured = std::nullopt, qint64 id = 0) {
    SoftwareItem item;
    item.id = id;
    item.slug = slug;
    item.title = slug.toUpper();
    item.isPinned = pinned;
    item.isFeatured = featured;
    return item;
}

inline QList<SoftwareItem> apps(const QStringList &slugs) {
    QList<SoftwareItem> out;
    for (const QString &slug : slugs)
        out << app(slug);
    return out;
}

inline QStringList slugs(const QList<SoftwareItem> &items) {
    QStringList out;
    for (const SoftwareItem &i : items)
        out << i.slug;
    return out;
}

inline SliderItem slide(const QString &image, std::optional<QString> url = std::nullopt) {
    SliderItem s;
    s.backgroundImage = image;
    s.url = std::move(url);
    return s;
}

inline QStringList images(const QList<SliderItem> &slides) {
    QStringList out;
    for (const SliderItem &s : slides)
        out << s.backgroundImage;
    return out;
}

inline AppCollection collection(const QString &slug, std::optional<QString> type, qint64 count) {
    AppCollection c;
    c.slug = slug;
    c.title = slug;
    c.type = std::move(type);
    c.appCount = count;
    return c;
}

inline QStringList slugs(const QList<AppCollection> &collections) {
    QStringList out;
    for (const AppCollection &c : collections)
        out << c.slug;
    return out;
}

// Slug and title both derive from the id: 7 gives "a7".
inline ContentArticle article(qint64 id, std::optional<QString> postType = std::nullopt) {
    ContentArticle a;
    a.id = id;
    a.slug = QStringLiteral("a%1").arg(id);
    a.title = a.slug;
    a.postType = std::move(postType);
    return a;
}

// Tickers that fire only when the test moves the clock on.
class ManualClock {
public:
    class ClockTicker final : public Ticker {
    public:
        explicit ClockTicker(ManualClock *clock)
            : m_clock(clock) {}
        // Leaves the clock's list, so advance() cannot reach a destroyed ticker.
        ~ClockTicker() override { m_clock->forget(this); }
        // Starting again replaces interval and callback and waits a full interval from the clock's
        // present time: 7000 started at 5000 falls due at 12000.
        void start(int intervalMs, std::function<void()> onTick) override {
            m_interval = intervalMs;
            m_onTick = std::move(onTick);
            m_next = m_clock->m_now + intervalMs;
            m_running = true;
        }
        // The ticker stays in the clock's list; advance() passes over it while the flag is down.
        void stop() override { m_running = false; }
        bool isRunning() const override { return m_running; }

    private:
        friend class ManualClock;
        ManualClock *m_clock;
        int m_interval = 0;
        qint64 m_next = 0;
        bool m_running = false;
        std::function<void()> m_onTick;
    };

    ManualClock() {
        SlideRotation::setTickerFactory([this] {
            auto ticker = std::make_unique<ClockTicker>(this);
            // The clock only observes; the caller of the factory owns the ticker.
            m_tickers.push_back(ticker.get());
            return ticker;
        });
    }
    // The installed factory captured this clock, so it must not outlive it.
    ~ManualClock() { SlideRotation::setTickerFactory({}); }

    // Moves the clock on by `ms`, firing every tick that falls due on the way, in time order.
    void advance(qint64 ms) {
        const qint64 end = m_now + ms;
        for (;;) {
            ClockTicker *due = nullptr;
            // The search starts afresh after each tick, because a callback may start, stop or
            // destroy tickers. On a tie the one registered first fires first.
            for (ClockTicker *t : m_tickers)
                if (t->m_running && t->m_next <= end && (!due || t->m_next < due->m_next))
                    due = t;
            if (!due)
                break;
            // A ticker started by the callback counts from this tick, not from the end of the
            // advance.
            m_now = due->m_next;
            // Set before the callback, so a start() made inside it has the last word.
            due->m_next += due->m_interval;
            due->m_onTick();
        }
        m_now = end;
    }
    qint64 now() const { return m_now; }

private:
    void forget(const Ticker *ticker) {
        m_tickers.erase(std::remove(m_tickers.begin(), m_tickers.end(), ticker), m_tickers.end());
    }

    qint64 m_now = 0;
    std::vector<ClockTicker *> m_tickers;
};

} // namespace hometest
