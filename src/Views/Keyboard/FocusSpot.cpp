#include "Views/Keyboard/FocusSpot.h"

#include <limits>

FocusSpot::FocusSpot(QQuickItem *control)
    : m_control(control)
    , m_parent(control ? control->parentItem() : nullptr)
    , m_name(control ? control->objectName() : QString())
    , m_place(control ? control->position() : QPointF()) {}

QQuickItem *FocusSpot::find() const {
    // A delegate taken away from its view may live on until it is deleted, out of the window and
    // still reading as visible: the one made in its place is the control now.
    if (m_control && m_control->window() && m_control->isVisible())
        return m_control;
    if (!m_parent || m_name.isEmpty())
        return nullptr;
    QQuickItem *nearest = nullptr;
    qreal nearestDistance = std::numeric_limits<qreal>::max();
    const QList<QQuickItem *> siblings = m_parent->childItems();
    for (QQuickItem *sibling : siblings) {
        if (sibling == m_control || sibling->objectName() != m_name || !sibling->isVisible())
            continue;
        const QPointF d = sibling->position() - m_place;
        const qreal distance = d.x() * d.x() + d.y() * d.y();
        if (distance < nearestDistance) {
            nearest = sibling;
            nearestDistance = distance;
        }
    }
    return nearest;
}
