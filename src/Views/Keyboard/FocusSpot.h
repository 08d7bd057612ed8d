#pragma once

// Where the keyboard's focus stood: the control, and, for one made again meanwhile (a row's
// delegates remade from a new list), the item that held it, its name and its place there, so
// that the focus can go back to the control now standing in its place.

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class FocusSpot {
public:
    FocusSpot() = default;
    explicit FocusSpot(QQuickItem *control);

    bool isEmpty() const { return !m_control && !m_parent; }
    // The control while it is shown, or else the shown item of the same name in the same parent,
    // the one nearest the place the control stood; null when there is none.
    QQuickItem *find() const;

private:
    QPointer<QQuickItem> m_control;
    QPointer<QQuickItem> m_parent;
    QString m_name;
    QPointF m_place;
};
