/*
 * Turns an arrow key into a signed step, then finds the sibling that step lands on in child order.
 */
#include "Views/Keyboard/RadioGroupKeys.h"

int RadioGroupKeys::step(int key, int modifiers, bool mirrored) {
    // Arrows on the numeric pad carry this modifier, so it alone is let through.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    switch (key) {
    case Qt::Key_Down:
        return 1;
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Left:
        return mirrored ? 1 : -1;
    case Qt::Key_Right:
        return mirrored ? -1 : 1;
    default:
        return 0;
    }
}

QQuickItem *RadioGroupKeys::neighbour(QQuickItem *choice, int step) {
    if (!choice || !choice->parentItem() || step == 0)
        return nullptr;
    QList<QQuickItem *> choices;
    const QList<QQuickItem *> siblings = choice->parentItem()->childItems();
    // `choice` stays in even when hidden or disabled, so indexOf below finds it.
    for (QQuickItem *sibling : siblings)
        if (sibling == choice ||
            (sibling->metaObject() == choice->metaObject() && sibling->isVisible() && sibling->isEnabled()))
            choices.append(sibling);
    const qsizetype count = choices.size();
    if (count < 2)
        return nullptr;
    const qsizetype at = choices.indexOf(choice);
    // C++ remainders keep the sign: from 0 of 3, step -1 gives -1, then 2.
    return choices.at(((at + step) % count + count) % count);
}
