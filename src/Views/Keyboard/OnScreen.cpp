#include "Views/Keyboard/OnScreen.h"

#include "Services/UserPresence.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QQuickItem *itemOf(QObject *object) {
    for (QObject *o = object; o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

// Every attached object alive, for the covers to tell the items of their window.
QList<OnScreen *> &everyOne() {
    static QList<OnScreen *> all;
    return all;
}

// The items from the top of the chain down to `item`.
QList<const QQuickItem *> chainOf(const QQuickItem *item) {
    QList<const QQuickItem *> chain;
    for (const QQuickItem *i = item; i; i = i->parentItem())
        chain.prepend(i);
    return chain;
}

} // namespace

OnScreen::OnScreen(QObject *owner)
    : QObject(owner)
    , m_item(itemOf(owner)) {
    everyOne().append(this);
    connect(&UserPresence::shared(), &UserPresence::screenHiddenChanged, this, &OnScreen::update);
    // Whole a turn of the event loop later at the latest (a cover, sooner: see setCovers).
    QMetaObject::invokeMethod(this, &OnScreen::made, Qt::QueuedConnection);
    follow();
}

void OnScreen::made() {
    if (!m_making)
        return;
    m_making = false;
    updateCovering();
}

OnScreen::~OnScreen() {
    everyOne().removeOne(this);
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    if (m_covering)
        tellWindow();
}

OnScreen *OnScreen::qmlAttachedProperties(QObject *object) {
    return new OnScreen(object);
}

bool OnScreen::inView() {
    if (!m_followsView) {
        // Read by a binding: the value is worked out here without a change signal, which the
        // binding reading it would take for a loop.
        m_followsView = true;
        const QSignalBlocker quiet(this);
        follow();
    }
    return m_inView;
}

void OnScreen::setCovers(bool covers) {
    if (covers == m_covers)
        return;
    m_covers = covers;
    emit coversChanged();
    // Set while its object is being made by a component, the object is whole once the component
    // completes: every binding of what it made is set by then.
    if (m_covers && m_making)
        if (QObject *component = qmlAttachedPropertiesObject<QQmlComponent>(parent(), true))
            connect(component, SIGNAL(completed()), this, SLOT(made()), Qt::UniqueConnection);
    updateCovering();
}

void OnScreen::updateCovering() {
    const bool covering = m_covers && m_drawn && !m_making;
    if (covering == m_covering)
        return;
    m_covering = covering;
    tellWindow();
}

void OnScreen::follow() {
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (m_item) {
        // Every item up the chain: its visibility, and its place (a new parent is a new chain);
        // where the view is followed, where each lies and how big it is.
        for (QQuickItem *item = m_item; item; item = item->parentItem()) {
            m_links << connect(item, &QQuickItem::visibleChanged, this, &OnScreen::update);
            m_links << connect(item, &QQuickItem::parentChanged, this, &OnScreen::follow);
            if (m_followsView) {
                m_links << connect(item, &QQuickItem::xChanged, this, &OnScreen::update);
                m_links << connect(item, &QQuickItem::yChanged, this, &OnScreen::update);
                m_links << connect(item, &QQuickItem::widthChanged, this, &OnScreen::update);
                m_links << connect(item, &QQuickItem::heightChanged, this, &OnScreen::update);
                m_links << connect(item, &QQuickItem::clipChanged, this, &OnScreen::update);
            }
        }
        m_links << connect(m_item, &QQuickItem::windowChanged, this, &OnScreen::follow);
        const QPointer<QQuickWindow> before = m_window;
        m_window = m_item->window();
        if (m_covering && before != m_window && before) {
            // Leaving a window: the items left behind are no longer under this cover.
            m_covering = false;
            m_drawn = false;
            for (OnScreen *other : std::as_const(everyOne()))
                if (other != this && other->m_window == before)
                    other->update();
        }
        if (m_window) {
            m_links << connect(m_window, &QWindow::visibleChanged, this, &OnScreen::update);
            m_links << connect(m_window, &QWindow::visibilityChanged, this, &OnScreen::update);
        }
    }
    update();
}

void OnScreen::update() {
    bool drawn = m_item && m_window && m_window->isVisible() && m_window->visibility() != QWindow::Hidden &&
                 m_window->visibility() != QWindow::Minimized && !UserPresence::shared().screenHidden();
    for (QQuickItem *item = m_item; drawn && item; item = item->parentItem())
        drawn = item->isVisible();
    m_drawn = drawn;
    updateCovering();
    const bool shown = drawn && !covered();
    const bool inView = shown && (!m_followsView || insideClips());
    const bool underCover = drawn && !shown && covered(true);
    const bool shownMoved = shown != m_shown;
    const bool viewMoved = inView != m_inView;
    const bool coverMoved = underCover != m_underCover;
    m_shown = shown;
    m_inView = inView;
    m_underCover = underCover;
    if (shownMoved)
        emit shownChanged();
    if (viewMoved)
        emit inViewChanged();
    if (coverMoved)
        emit underCoverChanged();
}

bool OnScreen::covered(bool fromOutside) const {
    for (const OnScreen *other : std::as_const(everyOne()))
        if (other != this && other->m_covering && other->m_window == m_window && other->m_item &&
            drawnOver(other->m_item, m_item) && !(fromOutside && m_item->isAncestorOf(other->m_item)))
            return true;
    return false;
}

bool OnScreen::coveredFromOutside(const QQuickItem *item) {
    if (!item || !item->window())
        return false;
    for (const OnScreen *other : std::as_const(everyOne()))
        if (other->m_covering && other->m_window == item->window() && other->m_item &&
            other->m_item != item && !item->isAncestorOf(other->m_item) && drawnOver(other->m_item, item))
            return true;
    return false;
}

bool OnScreen::insideClips() const {
    const QRectF own(0, 0, m_item->width(), m_item->height());
    for (QQuickItem *above = m_item->parentItem(); above; above = above->parentItem()) {
        if (!above->clip())
            continue;
        const QRectF inside = m_item->mapRectToItem(above, own);
        if (!inside.intersects(QRectF(0, 0, above->width(), above->height())))
            return false;
    }
    return true;
}

void OnScreen::tellWindow() {
    const QList<OnScreen *> all = everyOne();
    for (OnScreen *other : all)
        if (other != this && other->m_window == m_window && everyOne().contains(other))
            other->update();
}

bool OnScreen::drawnOver(const QQuickItem *cover, const QQuickItem *item) {
    if (!cover || !item)
        return false;
    const QList<const QQuickItem *> coverChain = chainOf(cover);
    const QList<const QQuickItem *> itemChain = chainOf(item);
    if (coverChain.first() != itemChain.first())
        return false; // not in one tree
    qsizetype split = 0;
    while (split < coverChain.size() && split < itemChain.size() && coverChain[split] == itemChain[split])
        ++split;
    if (split == coverChain.size())
        return false; // the item lies inside the cover
    if (split == itemChain.size())
        return true; // the cover is drawn over the item's own drawing
    const QQuickItem *coverSide = coverChain[split];
    const QQuickItem *itemSide = itemChain[split];
    if (coverSide->z() != itemSide->z())
        return coverSide->z() > itemSide->z();
    const QList<QQuickItem *> siblings = coverChain[split - 1]->childItems();
    return siblings.indexOf(const_cast<QQuickItem *>(coverSide)) >
           siblings.indexOf(const_cast<QQuickItem *>(itemSide));
}
