#pragma once

// The slide index of a banner slider and its automatic advance.
//
// Banner (the store front's sliders): every 7 s the next slide, unless the pointer rests on the
// banner; no advance with fewer than two slides or with reduced motion asked for when the
// advance starts. The advance starts when the slider comes on screen and starts over, with a
// fresh wait, when the number of slides changes; arrows and dots do not restart the wait.
// When the slides shrink below the index, the index comes back to the last slide.
//
// Hero (the content-type home page): every 5 s the next slide, counted with the number of
// slides there were when the advance started; it starts each time the slider comes on screen.
// The slide shown is the index modulo the slides.
//
// Either style skips the steps that fall due while nobody is at the screen (UserPresence: idle
// for a while, the screen locked or asleep).
//
// The waits run on a Ticker, so that tests can drive them on a clock of their own.

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// A repeating tick.
class Ticker {
public:
    virtual ~Ticker() = default;
    // Starts (or starts over) ticking every `intervalMs`.
    virtual void start(int intervalMs, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

class SlideRotation : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Style style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    // The slide shown: the index, or for a hero slider the index modulo the slides.
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY indexChanged)
    // True while the slider is on screen: the advance runs only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    // The desktop's reduced-motion setting, read when the advance starts.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // True while an automatic advance runs.
    Q_PROPERTY(bool advancing READ advancing NOTIFY advancingChanged)

public:
    enum class Style { Banner, Hero };
    Q_ENUM(Style)

    static constexpr int bannerIntervalMs = 7000;
    static constexpr int heroIntervalMs = 5000;

    explicit SlideRotation(QObject *parent = nullptr);
    ~SlideRotation() override;

    // Where new rotations take their ticker from (tests put a clock of their own); none: a
    // timer of the event loop.
    using TickerFactory = std::function<std::unique_ptr<Ticker>()>;
    static void setTickerFactory(TickerFactory factory);

    Style style() const { return m_style; }
    void setStyle(Style style);
    int count() const { return m_count; }
    void setCount(int count);
    int index() const { return m_index; }
    void setIndex(int index);
    int shownIndex() const;
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    bool advancing() const { return m_ticker->isRunning(); }

    // The arrows: the slide before (from the first, the last) and after (from the last, the
    // first).
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // A dot: that slide.
    Q_INVOKABLE void select(int position);

    // Made by a view: the advance starts once all its properties are set.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void styleChanged();
    void countChanged();
    void indexChanged();
    void activeChanged();
    void hoveredChanged();
    void reduceMotionChanged();
    void advancingChanged();

private:
    void restart();
    void tick();

    std::unique_ptr<Ticker> m_ticker;
    Style m_style = Style::Banner;
    int m_count = 0;
    int m_index = 0;
    bool m_active = false;
    bool m_hovered = false;
    bool m_reduceMotion = false;
    // The number of slides the running advance counts with.
    int m_advanceCount = 0;
    bool m_complete = true;
};
