/*
 * Keeps one flag that says whether an item can be seen, by listening to the item, its ancestors
 * and its window. A change of parent or window goes to follow(), which rebuilds all the
 * connections; a change of visibility goes to update(), which only works the flag out again.
 * follow() ends in update(), so the flag is also right after a move.
 */
#include "Views/Components/OnScreen.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Starts with the object itself, then climbs its QObject parents; null when none of them is an
// item, and then the flag stays false.
QQuickItem *itemOf(QObject *object) {
    for (QObject *o = object; o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

} // namespace

OnScreen::OnScreen(QObject *owner)
    : QObject(owner)
    , m_item(itemOf(owner)) {
    follow();
}

OnScreen::~OnScreen() {
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
}

OnScreen *OnScreen::qmlAttachedProperties(QObject *object) {
    return new OnScreen(object);
}

void OnScreen::follow() {
    // The old chain is let go first, or former ancestors would go on triggering updates.
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (m_item) {
        // Every item up the chain: its visibility, and its place (a new parent is a new chain).
        for (QQuickItem *item = m_item; item; item = item->parentItem()) {
            m_links << connect(item, &QQuickItem::visibleChanged, this, &OnScreen::update);
            m_links << connect(item, &QQuickItem::parentChanged, this, &OnScreen::follow);
        }
        m_links << connect(m_item, &QQuickItem::windowChanged, this, &OnScreen::follow);
        m_window = m_item->window();
        if (m_window) {
            m_links << connect(m_window, &QWindow::visibleChanged, this, &OnScreen::update);
            m_links << connect(m_window, &QWindow::visibilityChanged, this, &OnScreen::update);
        }
    }
    update();
}

void OnScreen::update() {
    bool shown = m_item && m_window && m_window->isVisible() && m_window->visibility() != QWindow::Hidden &&
                 m_window->visibility() != QWindow::Minimized;
    // Stops at the first hidden ancestor.
    for (QQuickItem *item = m_item; shown && item; item = item->parentItem())
        shown = item->isVisible();
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}
