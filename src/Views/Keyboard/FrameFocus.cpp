#include "Views/Keyboard/FrameFocus.h"

#include "Views/Keyboard/KeyboardFocus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <utility>

namespace {

// What a press at `scenePoint` in `item`'s subtree lands on: the innermost shown item there, in the
// branch drawn on top, that takes a press or the focus by Tab; null where none does. (Pointer
// handlers are not asked: an item pressed through a TapHandler alone is found by the Tab stop
// around it.)
QQuickItem *pressedAt(QQuickItem *item, QPointF scenePoint) {
    if (!item->isVisible() || !item->contains(item->mapFromScene(scenePoint)))
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem *found = pressedAt(*child, scenePoint))
            return found;
    // The popups' layer takes presses only for the popups it shows, which are its children.
    const bool takesPress =
        (item->acceptedMouseButtons() & Qt::LeftButton) && !item->inherits("QQuickOverlay");
    return takesPress || item->activeFocusOnTab() ? item : nullptr;
}

// Whether a shown, enabled item under `item` takes the focus by Tab (the focus chain passes over
// hidden and disabled items, and all under them).
bool holdsTabStop(const QQuickItem *item) {
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab() || holdsTabStop(child))
            return true;
    }
    return false;
}

} // namespace

FrameFocus::FrameFocus(QObject *parent)
    : QObject(parent) {}

FrameFocus::~FrameFocus() = default;

void FrameFocus::setPages(QQuickItem *pages) {
    if (m_pages == pages)
        return;
    m_pages = pages;
    m_window.follow(pages, [this] {
        disconnect(m_focusLink);
        if (QQuickWindow *window = m_window.window())
            m_focusLink =
                connect(window, &QQuickWindow::activeFocusItemChanged, this, &FrameFocus::focusChanged);
    });
    emit pagesChanged();
}

void FrameFocus::setFrame(QQuickItem *frame) {
    if (m_frame == frame)
        return;
    m_frame = frame;
    emit frameChanged();
}

bool FrameFocus::isControl(QQuickItem *item) const {
    return item && item->window() == window() && item->isVisible() && item->isEnabled() &&
           KeyboardFocus::isTabStop(item);
}

bool FrameFocus::gone(const QQuickItem *control) const {
    // Disabled is not gone: a carousel's arrow at its end, or a page under a new layer, stays
    // where it is, and the focus that fell from it is not moved on to a neighbour.
    return !control || control->window() != window() || !control->isVisible();
}

bool FrameFocus::inPages(const QQuickItem *item) const {
    return item && m_pages && m_pages->isAncestorOf(item);
}

bool FrameFocus::inFrame(const QQuickItem *item) const {
    const QQuickItem *around = frame();
    return item && around && around->isAncestorOf(item);
}

void FrameFocus::setLost(bool lost) {
    if (m_lost == lost)
        return;
    m_lost = lost;
    emit lostChanged();
}

QQuickItem *FrameFocus::firstHeading(QQuickItem *item) {
    if (!item || !item->isVisible())
        return nullptr;
    if (KeyboardFocus::isHeading(item))
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = firstHeading(child))
            return found;
    return nullptr;
}

bool FrameFocus::isHeading(QQuickItem *item) const {
    return item && item->window() == window() && item->isVisible() && inPages(item) &&
           KeyboardFocus::isHeading(item);
}

QQuickItem *FrameFocus::headingFor(QQuickItem *scope) const {
    if (!scope)
        return nullptr;
    // From the section of the page that held the control up to the page: its nearest heading.
    if (m_lostParent && scope->isAncestorOf(m_lostParent))
        for (QQuickItem *at = m_lostParent; at && at != scope; at = at->parentItem())
            if (QQuickItem *heading = firstHeading(at))
                return heading;
    return firstHeading(scope);
}

QQuickItem *FrameFocus::firstControlOf(QQuickItem *page) const {
    if (!page || !page->window())
        return nullptr;
    // Where only text fields and lists take the focus by Tab (a setting of some desktops), the
    // chain decides alone.
    if (QGuiApplication::styleHints()->tabFocusBehavior() == Qt::TabFocusAllControls && !holdsTabStop(page))
        return nullptr;
    QQuickItem *first = page->nextItemInFocusChain(true);
    return first && first != page && page->isAncestorOf(first) ? first : nullptr;
}

QQuickItem *FrameFocus::tabStopAt(QQuickItem *root, QPointF scenePoint) {
    for (QQuickItem *item = root ? pressedAt(root, scenePoint) : nullptr; item; item = item->parentItem())
        if (item->activeFocusOnTab() && item->isEnabled())
            return item;
    return nullptr;
}

bool FrameFocus::eventFilter(QObject *watched, QEvent *event) {
    if (watched != window())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressed = mouse->button() == Qt::LeftButton
                        ? tabStopAt(window()->contentItem(), mouse->scenePosition())
                        : nullptr;
    } else if (event->type() == QEvent::KeyPress) {
        m_pressed.clear();
    }
    return false;
}

void FrameFocus::layerOpened(int index) {
    if (index < 0 || !window())
        return;
    QQuickItem *opener = m_pressed ? m_pressed.data() : window()->activeFocusItem();
    m_pressed.clear();
    // Opened from above the frame (a search hit): the focus goes back where it was before.
    if (!inFrame(opener))
        opener = m_lastInFrame.find();
    m_openers.resize(index + 1);
    m_openers[index] = FocusSpot(opener);
}

QQuickItem *FrameFocus::takeOpener(int index) {
    if (index < 0 || index >= m_openers.size())
        return nullptr;
    const FocusSpot opener = m_openers.at(index);
    m_openers.resize(index);
    return opener.find();
}

QQuickItem *FrameFocus::nearestStaying(QQuickItem *scope) {
    if (!m_lost)
        return nullptr;
    setLost(false);
    // A notice that gave way to the section it stood for: the section's heading, where a Return
    // meant for the notice's retry starts nothing (none: the heading nearest the notice's place).
    if (QQuickItem *part = std::exchange(m_goesTo, nullptr);
        part && part->isVisible() && scope && scope->isAncestorOf(part)) {
        for (QQuickItem *at = part; at && at != scope; at = at->parentItem())
            if (QQuickItem *heading = firstHeading(at))
                return heading;
        return nullptr;
    }
    if (m_toHeading)
        return nullptr;
    for (const QPointer<QQuickItem> &candidate : std::as_const(m_around))
        if (isControl(candidate) && scope && scope->isAncestorOf(candidate))
            return candidate;
    return nullptr;
}

void FrameFocus::keepPlace(QQuickItem *control) {
    for (const QMetaObject::Connection &link : std::as_const(m_placeLinks))
        disconnect(link);
    m_placeLinks.clear();
    m_place = control;
    m_placeParent = control ? control->parentItem() : nullptr;
    m_hasPlace = control != nullptr;
    m_around.clear();
    if (!control)
        return;
    // A control hidden while it keeps the focus is a loss too.
    m_placeLinks << connect(control, &QQuickItem::visibleChanged, this, &FrameFocus::check);
    QList<QPointer<QQuickItem>> before;
    QList<QPointer<QQuickItem>> after;
    for (bool forward : {false, true}) {
        QList<QPointer<QQuickItem>> &side = forward ? after : before;
        QQuickItem *at = control;
        for (int step = 0; step < 3 * neighbours && side.size() < neighbours; ++step) {
            at = at->nextItemInFocusChain(forward);
            if (!at || at == control || !inPages(at))
                break;
            if (isControl(at))
                side.append(at);
        }
    }
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i < before.size())
            m_around.append(before.at(i));
        if (i < after.size())
            m_around.append(after.at(i));
    }
}

void FrameFocus::focusChanged() {
    QQuickItem *focused = window() ? window()->activeFocusItem() : nullptr;
    if (isControl(focused) && inFrame(focused))
        m_lastInFrame = FocusSpot(focused);
    if (isControl(focused) || isHeading(focused)) {
        setLost(false);
        if (focused != m_place)
            keepPlace(inPages(focused) ? focused : nullptr);
        return;
    }
    check();
}

void FrameFocus::check() {
    if (!m_hasPlace || !gone(m_place))
        return;
    QQuickItem *focused = window() ? window()->activeFocusItem() : nullptr;
    if (m_place && focused == m_place && isControl(focused))
        return;
    // The control went, and the focus is on no control: lost with it.
    for (const QMetaObject::Connection &link : std::as_const(m_placeLinks))
        disconnect(link);
    m_placeLinks.clear();
    m_hasPlace = false;
    m_lostParent = m_place ? m_place->parentItem() : m_placeParent.data();
    // A part of the page that gives way to the page (a placeholder) hands the focus to a heading
    // even where a control around it stays.
    m_toHeading = false;
    m_goesTo = nullptr;
    for (const QQuickItem *at = m_lostParent; at && at != m_pages; at = at->parentItem()) {
        if (at->property("focusGoesToHeading").toBool())
            m_toHeading = true;
        if (!m_goesTo)
            m_goesTo = at->property("focusGoesTo").value<QQuickItem *>();
    }
    m_place.clear();
    setLost(true);
    emit focusLost();
}
