/*
 * Steps a slide index on a repeating ticker and fades each change on a second one. Property
 * setters, the arrows, the dots and tick all reach the index through moveTo, which either starts a
 * fade or settles the slide at once. restart is the one place that starts the advance, so every
 * change that affects whether or how it runs goes through it. A fade is running exactly while
 * m_previous is not -1, and settleFade is what brings it back there.
 */
#include "Views/Home/SlideRotation.h"

#include "Services/UserPresence.h"

#include <QEasingCurve>

#include <algorithm>

namespace {

SlideRotation::TickerFactory &tickerFactory() {
    static SlideRotation::TickerFactory factory;
    return factory;
}

std::unique_ptr<Ticker> makeTicker(QObject *owner, const QString &name) {
    // The factory is consulted once for each ticker, while a rotation is constructed, so setting
    // another one later leaves existing rotations as they are.
    if (tickerFactory())
        return tickerFactory()();
    return Ticker::timer(owner, name);
}

} // namespace

SlideRotation::SlideRotation(QObject *parent)
    : QObject(parent)
    , m_ticker(makeTicker(this, QStringLiteral("slideAdvance")))
    , m_fadeTicker(makeTicker(this, QStringLiteral("slideFade"))) {}

SlideRotation::~SlideRotation() {
    // Both callbacks capture this, so neither ticker may fire once destruction has begun.
    m_ticker->stop();
    m_fadeTicker->stop();
}

void SlideRotation::setTickerFactory(TickerFactory factory) {
    tickerFactory() = std::move(factory);
}

void SlideRotation::setStyle(Style style) {
    if (style == m_style)
        return;
    m_style = style;
    emit styleChanged();
    // The replaced slide was recorded under the old style, and shownOf reads an index differently
    // under the new one, so the fade cannot go on. The restart picks up the new style's interval.
    endFade();
    restart();
}

void SlideRotation::setCount(int count) {
    count = std::max(count, 0);
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged();
    if (m_style == Style::Banner) {
        // Fewer slides than the index: back to the last slide, so one is always shown.
        if (m_index >= m_count && m_index > 0)
            moveTo(std::max(m_count - 1, 0), false);
        else
            endFade();
        restart();
    } else {
        // A hero slider keeps counting with the slides it started with; one that could not
        // start (too few slides) starts now.
        if (!advancing())
            restart();
        endFade();
        // The index itself stays, but the slide it stands for may not: index 4 shows slide 4 of 5,
        // and slide 1 once there are 3.
        emit indexChanged();
    }
}

void SlideRotation::setIndex(int index) {
    if (index < 0 || index == m_index)
        return;
    // A hero index may lie past the count because shownOf wraps it; a banner shows its index
    // unwrapped, so one outside the slides is refused.
    if (m_style == Style::Banner && index >= m_count)
        return;
    moveTo(index, true);
}

int SlideRotation::shownIndex() const {
    return shownOf(m_index);
}

int SlideRotation::previousShownIndex() const {
    return m_previous < 0 ? -1 : shownOf(m_previous);
}

int SlideRotation::shownOf(int index) const {
    if (m_style == Style::Hero)
        return m_count > 0 ? index % m_count : 0;
    return index;
}

void SlideRotation::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (!m_active)
        endFade();
    restart();
}

void SlideRotation::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit hoveredChanged();
}

void SlideRotation::setFocused(bool focused) {
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit focusedChanged();
}

void SlideRotation::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion)
        return;
    // Read when the advance starts: a running advance goes on; a running fade ends.
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged();
    if (m_reduceMotion)
        endFade();
}

void SlideRotation::previous() {
    // The index is wrapped first because a hero's can exceed the count, and the count is added so
    // the remainder is not negative: from 0 of 5, (0 - 1 + 5) % 5 gives 4.
    if (m_count > 0)
        setIndex((m_index % m_count - 1 + m_count) % m_count);
}

void SlideRotation::next() {
    if (m_count > 0)
        setIndex((m_index + 1) % m_count);
}

void SlideRotation::select(int position) {
    if (position >= 0 && position < m_count)
        setIndex(position);
}

void SlideRotation::componentComplete() {
    m_complete = true;
    restart();
}

void SlideRotation::restart() {
    const bool wasAdvancing = advancing();
    m_ticker->stop();
    // Reduced motion holds back only the banner's advance; a hero keeps advancing and its slides
    // change without a fade.
    if (m_complete && m_active && m_count >= 2 && !(m_style == Style::Banner && m_reduceMotion)) {
        m_advanceCount = m_count;
        m_ticker->start(m_style == Style::Banner ? bannerIntervalMs : heroIntervalMs, [this] { tick(); });
    }
    // This also tells when a running advance is started afresh, though the value stays true; an
    // advance that stays stopped is not announced.
    if (advancing() != wasAdvancing || advancing())
        emit advancingChanged();
}

void SlideRotation::tick() {
    if (m_advanceCount < 1)
        return;
    // Someone looks at it, or stands on it with the keyboard: it stays as it is.
    if (m_focused || (m_style == Style::Banner && m_hovered))
        return;
    // Nobody has touched the keyboard or the pointer for a while: the step is skipped.
    if (UserPresence::shared().away())
        return;
    // A hero that started with 3 slides goes from index 2 back to 0 even if 5 are there by now.
    const int next = (m_index + 1) % m_advanceCount;
    if (next == m_index)
        return;
    moveTo(next, true);
}

void SlideRotation::moveTo(int index, bool fade) {
    const int replaced = m_index;
    m_index = index;
    bool transitionMoved = false;
    // Shown slides are compared, not indexes: in a hero with 3 slides, going from index 3 to 0
    // shows the same slide, and nothing fades.
    if (fade && m_complete && m_active && !m_reduceMotion && shownOf(replaced) != shownOf(index)) {
        m_previous = replaced;
        m_fadeStep = 0;
        m_transition = 0;
        const int fadeMs = m_style == Style::Banner ? bannerFadeMs : heroFadeMs;
        m_fadeTicker->start(fadeMs / fadeSteps, [this] { fadeStep(); });
        transitionMoved = true;
    } else {
        // settleFade is used here rather than endFade so that transitionChanged is emitted after
        // indexChanged, when index and fade state already agree.
        transitionMoved = settleFade();
    }
    emit indexChanged();
    if (transitionMoved)
        emit transitionChanged();
}

void SlideRotation::fadeStep() {
    if (++m_fadeStep >= fadeSteps) {
        endFade();
        return;
    }
    // The easing turns step 2 of 10 into 0.08 and step 5 into 0.5; the last step does not come
    // here, as endFade sets exactly 1.
    m_transition = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(qreal(m_fadeStep) / fadeSteps);
    emit transitionChanged();
}

bool SlideRotation::settleFade() {
    m_fadeTicker->stop();
    m_fadeStep = fadeSteps;
    if (m_previous < 0) // no fade running: the slide shown is whole
        return false;
    m_previous = -1;
    m_transition = 1;
    return true;
}

void SlideRotation::endFade() {
    if (settleFade())
        emit transitionChanged();
}
