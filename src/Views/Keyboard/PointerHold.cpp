#include "Views/Keyboard/PointerHold.h"

#include <QMouseEvent>

PointerHold::PointerHold(QObject *parent)
    : QObject(parent) {}

PointerHold::~PointerHold() = default;

void PointerHold::setTarget(QQuickItem *target) {
    if (m_target == target)
        return;
    m_target = target;
    // In another window, the pointer aims at nothing there yet.
    m_window.follow(target, [this] { setHeld(false); });
    emit targetChanged();
}

bool PointerHold::eventFilter(QObject *watched, QEvent *event) {
    // Only looks: every event goes on to the window as it came.
    if (watched != m_window.window() || !m_target)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPointF at = static_cast<QMouseEvent *>(event)->scenePosition();
        setHeld(m_target->isVisible() && m_target->contains(m_target->mapFromScene(at)));
        break;
    }
    case QEvent::MouseButtonRelease:
        // A click ends the aim: once the control under the pointer has taken it, what was held
        // goes where it belongs.
        if (m_held)
            QMetaObject::invokeMethod(
                this, [this] { setHeld(false); }, Qt::QueuedConnection);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        setHeld(false);
        break;
    default:
        break;
    }
    return false;
}

void PointerHold::setHeld(bool held) {
    if (held == m_held)
        return;
    m_held = held;
    emit heldChanged();
}
