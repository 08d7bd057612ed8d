#pragma once

// The slide index of a banner slider and its automatic advance.
//
// Banner (the store front's sliders): every 7 s the next slide, unless the pointer rests on the
// banner or the keyboard's focus is on it or on one of its controls: a listener's screen reader
// would otherwise tell a new banner every 7 s, and Return would open whichever banner happened to
// be shown, not the one last heard (the focus holds a hero slider as well). The steps that fall
// due meanwhile are skipped, and the advance goes on with its rhythm once the pointer and the focus
// have left; no advance with fewer than two slides or with reduced motion asked for when the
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
// A change of slide fades: the slide shown comes in over the one it replaces (`previousIndex`)
// as `transition` goes from 0 to 1 in `fadeSteps` eased (in-out quadratic) steps over the fade's
// time, 0.45 s for a banner, 0.35 s for a hero; at 1 the replaced slide is gone (-1). The views
// draw only when the value changes, so a change of slide costs about as many frames as steps,
// whatever the display's rate. A change while a fade runs starts over from the slide that was
// coming in. With reduced motion asked for (read at each change), off screen, when the number of
// slides changes or when the slide shown stays the same, the change is whole at once; leaving the
// screen or asking for reduced motion ends a running fade.
//
// The waits and the fade's steps run on Tickers, so that tests can drive them on a clock of their
// own.

#include "Views/Components/Motion/Ticker.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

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
    // The keyboard's focus is on the slider or a control of it.
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    // The desktop's reduced-motion setting, read when the advance starts and at each change.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // True while an automatic advance runs.
    Q_PROPERTY(bool advancing READ advancing NOTIFY advancingChanged)
    // The slide being replaced while a change fades, as the index and as the shown index; -1 when
    // none.
    Q_PROPERTY(int previousIndex READ previousIndex NOTIFY transitionChanged)
    Q_PROPERTY(int previousShownIndex READ previousShownIndex NOTIFY transitionChanged)
    // How far the slide shown has come in over the one replaced: 0 at a change, 1 once it is whole.
    Q_PROPERTY(qreal transition READ transition NOTIFY transitionChanged)

public:
    enum class Style { Banner, Hero };
    Q_ENUM(Style)

    static constexpr int bannerIntervalMs = 7000;
    static constexpr int heroIntervalMs = 5000;
    static constexpr int bannerFadeMs = 450;
    static constexpr int heroFadeMs = 350;
    static constexpr int fadeSteps = 10;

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
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    bool advancing() const { return m_ticker->isRunning(); }
    int previousIndex() const { return m_previous; }
    int previousShownIndex() const;
    qreal transition() const { return m_transition; }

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
    void focusedChanged();
    void reduceMotionChanged();
    void advancingChanged();
    void transitionChanged();

private:
    void restart();
    void tick();
    // Shows `index`, fading from the slide shown before when `fade`.
    void moveTo(int index, bool fade);
    void fadeStep();
    // The replaced slide gone and the one shown whole; settleFade says whether that changed
    // anything, endFade also tells.
    bool settleFade();
    void endFade();
    int shownOf(int index) const;

    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<Ticker> m_fadeTicker;
    Style m_style = Style::Banner;
    int m_count = 0;
    int m_index = 0;
    bool m_active = false;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_reduceMotion = false;
    // The number of slides the running advance counts with.
    int m_advanceCount = 0;
    bool m_complete = true;
    int m_previous = -1;
    int m_fadeStep = fadeSteps;
    qreal m_transition = 1;
};
