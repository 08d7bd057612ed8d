#pragma once

// Out of a screen reader's reach while it is covered: an item whose `ScreenReader.hidden` is true
// is read as one invisible node with nothing inside it, though it is drawn and takes input as
// before. For what a card, an overlay or a sheet covers behind its translucent backdrop: hiding
// the item (`visible: false`) would take it off the screen too, and `Accessible.ignored` would
// only list its children in its place. While hidden, the item is a node of the accessible tree
// of its own; shown, it is as it was (a node only with a role of its own).

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

class ScreenReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ScreenReader is an attached property")
    QML_ATTACHED(ScreenReader)
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)

public:
    explicit ScreenReader(QObject *owner);
    ~ScreenReader() override;

    static ScreenReader *qmlAttachedProperties(QObject *object);

    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden);

signals:
    void hiddenChanged();

private:
    // The item's accessible interface made again for its new state, and the readers told.
    void renew();

    QPointer<QQuickItem> m_item;
    bool m_hidden = false;
};
