#pragma once

// Which layer of a window the keyboard belongs to. The window's key filters of a layer (the
// search overlay's key table, a modal card's Tab and Escape, the screenshot viewer's arrows) see
// every key before the focused control; each passes every key on while something lies over its
// layer: a cover it does not hold is drawn over it (a sheet, a card, the search overlay over a
// page), or the keyboard is in a popup that does not hold it (a menu, a sheet). Keys go to what is
// on top.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

class KeyLayers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyLayers(QObject *parent = nullptr);

    // Whether something over `layer` has the keyboard now, as above.
    static bool coveredFor(const QQuickItem *layer);
    // The open popup's own item (a menu's, a sheet's) that holds the window's keyboard; null when
    // the keyboard is in no popup.
    static QQuickItem *popupWithKeys(const QQuickWindow *window);
    Q_INVOKABLE bool popupHasKeys(QQuickWindow *window) const { return popupWithKeys(window) != nullptr; }
};
