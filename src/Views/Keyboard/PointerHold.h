#pragma once

// Whether the pointer aims at an item: `held` while the pointer is over `target`, also while it
// rests there, and let go once it leaves the item or the window, or once a click was handled (the
// pointer's next move holds again). A view keeps what lies under `target` in place while held, so
// that a change from elsewhere (a strip coming in above it) does not move the item aimed at under
// a resting pointer.

#include "Views/Keyboard/WindowFilter.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class PointerHold : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)

public:
    explicit PointerHold(QObject *parent = nullptr);
    ~PointerHold() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool held() const { return m_held; }

signals:
    void targetChanged();
    void heldChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHeld(bool held);

    QPointer<QQuickItem> m_target;
    WindowFilter m_window{this};
    bool m_held = false;
};
