#pragma once

// Out of a screen reader's reach while it is covered: an item whose `ScreenReader.hidden` is true
// is read as one invisible node with nothing inside it, though it is drawn and takes input as
// before. For what a card, an overlay or a sheet covers behind its translucent backdrop: hiding
// the item (`visible: false`) would take it off the screen too, and `Accessible.ignored` would
// only list its children in its place. While hidden, the item is a node of the accessible tree
// of its own; shown, it is as it was (a node only with a role of its own).
//
// A text's `ScreenReader.saidAround` is true while the control or row around it (its nearest
// ancestor that is a button, a tab, a link, a list item or a menu entry) already says the text's
// words in its name: the text then leaves the tree (`Accessible.ignored`), so that a reader's
// review does not say them twice. Every `AppText` binds it.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ScreenReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ScreenReader is an attached property")
    QML_ATTACHED(ScreenReader)
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool saidAround READ saidAround NOTIFY saidAroundChanged)

public:
    explicit ScreenReader(QObject *owner);
    ~ScreenReader() override;

    static ScreenReader *qmlAttachedProperties(QObject *object);

    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool saidAround() const;

    // Words as a reader says them: letters and digits, every other mark taken as a space.
    static QString spokenWords(const QString &text);
    // Whether `name` says every word of `text`, in order, as whole words.
    static bool says(const QString &name, const QString &text);
    // The control or row around `item` that a reader reads it in, or null: the nearest item above
    // it with a control's role (a Qt Quick button is one before a reader has asked for its role).
    static QQuickItem *controlAround(QQuickItem *item);
    // The name a reader hears for `control`.
    static QString nameOf(QQuickItem *control);

    // Tells a reader that `item` is the one chosen now while the keyboard stays where it is (a
    // search's hits, chosen by the arrows from its field): the reader moves its own focus there
    // and reads it.
    Q_INVOKABLE static void pointAt(QQuickItem *item);

signals:
    void hiddenChanged();
    void saidAroundChanged();

private slots:
    // The text, its place or the name around it changed: is it still said there?
    void reconsider();

private:
    // The item's accessible interface made again for its new state, and the readers told.
    void renew();

    QPointer<QQuickItem> m_item;
    bool m_hidden = false;
    bool m_watching = false;
    bool m_saidAround = false;
    // The accessible properties of the control around, whose name is watched.
    QPointer<QObject> m_watchedName;
};

// What a screen reader is told without moving its focus: a search's count of hits, the filter
// chosen, the item a page opened on. Each `say` shows the node anew with the words as its name
// (an item of the notification role, drawing nothing), which readers speak as it appears.
class Announcer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit Announcer(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    // Says `text` (again, when it is what was said last).
    Q_INVOKABLE void say(const QString &text);

signals:
    void textChanged();
    // Each `say`, for what tests and logs watch.
    void said(const QString &text);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Shows the node anew, for readers to speak it.
    void show();

    QString m_text;
    // Said before the item was in a window (a page still being put in place): said once it is.
    bool m_pending = false;
};
