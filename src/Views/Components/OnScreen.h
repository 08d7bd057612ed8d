#pragma once

// Whether an item is drawn at all: it and every item above it visible, in a window that is
// shown and not minimized. Attached to any object (`OnScreen.shown`); an object that is not an
// item answers for the item it belongs to. What moves or counts by itself (spinners, shimmers,
// rotations, countdowns) runs only while it is shown, so a hidden item or a window closed to
// the tray draws no frames. It follows the visibility of each item up the chain and the window
// itself, so an item taken out of its window (a frame let go of, not yet deleted) stops too.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

class OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("OnScreen is an attached property")
    QML_ATTACHED(OnScreen)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit OnScreen(QObject *owner);
    ~OnScreen() override;

    static OnScreen *qmlAttachedProperties(QObject *object);

    bool shown() const { return m_shown; }

signals:
    void shownChanged();

private:
    void follow();
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_links;
    bool m_shown = false;
};
