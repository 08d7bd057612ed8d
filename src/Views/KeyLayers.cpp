#include "Views/KeyLayers.h"

#include "Views/Components/OnScreen.h"

#include <QQuickItem>
#include <QQuickWindow>

KeyLayers::KeyLayers(QObject *parent)
    : QObject(parent) {}

QQuickItem *KeyLayers::popupWithKeys(const QQuickWindow *window) {
    if (!window)
        return nullptr;
    // A popup's content lies inside its own item, which the toolkit places in the window's popup
    // layer; the focus inside it is the popup's.
    for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
        if (at->inherits("QQuickPopupItem"))
            return at;
    return nullptr;
}

bool KeyLayers::coveredFor(const QQuickItem *layer) {
    if (!layer || !layer->window())
        return false;
    if (OnScreen::coveredFromOutside(layer))
        return true;
    const QQuickItem *popup = popupWithKeys(layer->window());
    return popup && popup != layer && !popup->isAncestorOf(layer);
}
