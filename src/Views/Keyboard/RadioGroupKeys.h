#pragma once

// The keys of a group of choices read as radio buttons (the settings' tiles and segments): the
// group is one Tab stop, its chosen choice, and the arrows move the choice within the group, as
// they do in a desktop's own radio groups. The arrows go the way they point: where the row is
// mirrored (right to left, its first choice at the right end), Left goes on to the next choice
// and Right back to the one before; Up goes back and Down on in either direction. The ends wrap
// around.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class RadioGroupKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // +1 (the next choice), -1 (the one before) or 0 (not a key of the group) for a key pressed
    // without modifiers (`modifiers` as the key event's).
    Q_INVOKABLE static int step(int key, int modifiers, bool mirrored);
    // The choice `step` places away from `choice` among its siblings of the same kind that are
    // shown and enabled, wrapping at either end; null when the group has no other choice.
    Q_INVOKABLE static QQuickItem *neighbour(QQuickItem *choice, int step);
};
