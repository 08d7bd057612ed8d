#include "Views/Keyboard/MenuBarKeys.h"

#include "Views/Keyboard/KeyLayers.h"

#include <QKeyEvent>
#include <QKeySequence>

MenuBarKeys::MenuBarKeys(QObject *parent)
    : QObject(parent) {}

MenuBarKeys::~MenuBarKeys() = default;

void MenuBarKeys::setMenuBar(QQuickItem *bar) {
    if (m_menuBar == bar)
        return;
    if (m_menuBar)
        disconnect(m_menuBar, nullptr, this, nullptr);
    m_menuBar = bar;
    m_window.follow(bar);
    if (bar)
        connect(bar, SIGNAL(countChanged()), this, SLOT(watchTitles()));
    watchTitles();
    emit menuBarChanged();
}

void MenuBarKeys::watchTitles() {
    if (!m_menuBar)
        return;
    const int count = m_menuBar->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *title = nullptr;
        QMetaObject::invokeMethod(m_menuBar, "itemAt", Q_RETURN_ARG(QQuickItem *, title), Q_ARG(int, i));
        if (title)
            title->installEventFilter(this);
    }
}

QList<QQuickItem *> MenuBarKeys::titles() const {
    QList<QQuickItem *> out;
    if (!m_menuBar)
        return out;
    const int count = m_menuBar->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *title = nullptr;
        QMetaObject::invokeMethod(m_menuBar, "itemAt", Q_RETURN_ARG(QQuickItem *, title), Q_ARG(int, i));
        if (title && title->isVisible() && menuOf(title))
            out.append(title);
    }
    return out;
}

QObject *MenuBarKeys::menuOf(const QQuickItem *title) {
    return title ? title->property("menu").value<QObject *>() : nullptr;
}

QQuickItem *MenuBarKeys::popupItemOf(const QObject *menu) {
    QQuickItem *at = menu ? menu->property("contentItem").value<QQuickItem *>() : nullptr;
    while (at && !at->inherits("QQuickPopupItem"))
        at = at->parentItem();
    return at;
}

int MenuBarKeys::titleWithKeys(bool *inSubmenu) const {
    if (inSubmenu)
        *inSubmenu = false;
    QQuickItem *popup = KeyLayers::popupWithKeys(m_window.window());
    if (!popup)
        return -1;
    const QList<QQuickItem *> all = titles();
    for (int i = 0; i < all.size(); ++i) {
        QObject *menu = menuOf(all[i]);
        if (popupItemOf(menu) == popup)
            return i;
        // A submenu of it: a menu whose parent menu is this one, one level down.
        for (QObject *sub : menu->findChildren<QObject *>(Qt::FindDirectChildrenOnly))
            if (sub->inherits("QQuickMenu") && popupItemOf(sub) == popup) {
                if (inSubmenu)
                    *inSubmenu = true;
                return i;
            }
        const QVariant appearance = menu->property("appearance");
        if (auto *sub = appearance.value<QObject *>(); sub && popupItemOf(sub) == popup) {
            if (inSubmenu)
                *inSubmenu = true;
            return i;
        }
    }
    return -1;
}

void MenuBarKeys::openMenu(int index) {
    const QList<QQuickItem *> all = titles();
    if (index < 0 || index >= all.size())
        return;
    QQuickItem *title = all[index];
    QObject *menu = menuOf(title);
    // As a click on its title does: the bar marks it as its current title, and moving the pointer
    // over another title then opens that one, as after a click.
    if (!menu->property("opened").toBool() && !menu->property("visible").toBool())
        QMetaObject::invokeMethod(title, "triggered");
    if (!menu->property("visible").toBool())
        QMetaObject::invokeMethod(menu, "open");
    // Its first entry that can be chosen holds the keyboard, so a reader tells the menu with it.
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        if (entry && entry->isEnabled() && entry->isVisible() && entry->inherits("QQuickMenuItem")) {
            menu->setProperty("currentIndex", i);
            break;
        }
    }
}

void MenuBarKeys::closeMenu(int index) {
    QObject *menu = menuOf(titles().value(index));
    if (!menu)
        return;
    if (const QVariant sub = menu->property("appearance"); sub.value<QObject *>())
        QMetaObject::invokeMethod(sub.value<QObject *>(), "close");
    QMetaObject::invokeMethod(menu, "close");
}

void MenuBarKeys::openByMnemonic(int index) {
    const int open = titleWithKeys();
    // Open already: it stays open, on its first entry again. A title's letter opens its menu and
    // never closes it, so that a press that comes twice leaves it open.
    if (open == index) {
        openMenu(index);
        return;
    }
    // A sheet has the keys: the bar is beneath it, as for F10.
    if (open < 0 && KeyLayers::popupWithKeys(m_window.window()))
        return;
    if (open >= 0)
        closeMenu(open);
    openMenu(index);
}

bool MenuBarKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Shortcut && watched != m_window.window()) {
        // A title's mnemonic (Alt and its marked letter, matched by the application's shortcuts):
        // its menu opens as F10 opens the first, rather than by the title's own press, which opens
        // it on no entry, told nothing, and closes it when pressed again.
        const int index = titles().indexOf(qobject_cast<QQuickItem *>(watched));
        if (index < 0 || !m_menuBar || !m_menuBar->isVisible())
            return false;
        openByMnemonic(index);
        return true;
    }
    if (watched != m_window.window() || !m_menuBar || !m_menuBar->isVisible())
        return false;
    // The Alt key alone leaves an open menu of the bar as it is. Its press may come after the
    // mnemonic it was part of: the application's shortcuts see Alt+R as it is typed, while a
    // screen reader that listens to the keys hands the plain presses back late, and Alt would
    // close the menu its own Alt+R just opened.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt && titleWithKeys() >= 0)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // A title's mnemonic while a menu of the bar has the keys: the open menu takes the key before
    // the application's shortcuts would, so it is matched here.
    if (mods == Qt::AltModifier && !key->isAutoRepeat() && titleWithKeys() >= 0) {
        const QKeySequence typed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
        const QList<QQuickItem *> all = titles();
        for (int i = 0; i < all.size(); ++i)
            if (QKeySequence::mnemonic(all[i]->property("text").toString()) == typed) {
                openByMnemonic(i);
                return true;
            }
    }
    if (mods != Qt::NoModifier)
        return false;
    bool inSubmenu = false;
    const int open = titleWithKeys(&inSubmenu);
    if (key->key() == Qt::Key_F10) {
        if (key->isAutoRepeat())
            return true;
        if (open >= 0) {
            // F10 again closes the menu; the focus goes back where it was.
            closeMenu(open);
            return true;
        }
        // A sheet or another menu has the keys: they are its.
        if (KeyLayers::popupWithKeys(m_window.window()))
            return false;
        openMenu(0);
        return true;
    }
    if ((key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) || open < 0)
        return false;
    const QList<QQuickItem *> all = titles();
    QObject *menu = menuOf(all.at(open));
    if (inSubmenu)
        return false; // the submenu's own: back to its menu
    // An entry with a submenu opens it by the key that points into it, as the menu does.
    QQuickItem *popup = popupItemOf(menu);
    const bool intoSubmenuKey = (popup && popup->property("mirrored").toBool()) ? key->key() == Qt::Key_Left
                                                                                : key->key() == Qt::Key_Right;
    QQuickItem *current = nullptr;
    const int currentIndex = menu->property("currentIndex").toInt();
    if (currentIndex >= 0)
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, current),
                                  Q_ARG(int, currentIndex));
    if (intoSubmenuKey && current && current->property("subMenu").value<QObject *>())
        return false;
    // The next title is the one the reading direction leads to: leftwards in a right-to-left bar.
    const bool mirrored = m_menuBar->property("mirrored").toBool();
    const bool next = mirrored ? key->key() == Qt::Key_Left : key->key() == Qt::Key_Right;
    const int to = (open + (next ? 1 : all.size() - 1)) % all.size();
    if (to == open)
        return true;
    QMetaObject::invokeMethod(menu, "close");
    openMenu(to);
    return true;
}
