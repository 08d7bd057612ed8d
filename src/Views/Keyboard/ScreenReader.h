#pragma once

// Out of a screen reader's reach while it is covered: an item whose `ScreenReader.hidden` is true
// is read as one invisible node with nothing inside it, though it is drawn and takes input as
// before. For what a card, an overlay or a sheet covers behind its translucent backdrop: hiding
// the item (`visible: false`) would take it off the screen too, and `Accessible.ignored` would
// only list its children in its place. While hidden, the item is a node of the accessible tree
// of its own; shown, it is as it was (a node only with a role of its own).
//
// A text's `ScreenReader.saidAround` is true while the control or row around it (its nearest
// ancestor that is a button, a tab, a link, a list item, a menu entry or a named text read whole)
// already says the text's words in its name: the text then leaves the tree (`Accessible.ignored`),
// so that a reader's review does not say them twice. Every `AppText` binds it.
//
// The focus that came into a hidden item (given back to the page as the card over it fades out) is
// told to a reader again once the item is shown to readers: told while hidden, it was dropped.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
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

    // The accessible properties Qt Quick attached to `object` (`Accessible.*`), if it has them;
    // never made here, since an item with them becomes a node of the tree.
    static QObject *accessibleOf(const QObject *object);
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
    // The accessible nodes of every item inside `item`, made anew when next asked for; not those
    // of `keep` and of the items around it.
    static void forgetNodesInside(QQuickItem *item, const QQuickItem *keep);
    // Hidden, notes the focus coming inside; shown again, tells it where it came meanwhile.
    void watchFocus();

    QPointer<QQuickItem> m_item;
    // The item's address, for its removal from the hidden items as it goes.
    const QObject *const m_owner;
    bool m_hidden = false;
    bool m_watching = false;
    bool m_saidAround = false;
    // The accessible properties of the control around, whose name is watched.
    QPointer<QObject> m_watchedName;
    // While hidden: the focus came to an item inside, which a reader was told out of its reach.
    bool m_focusCameHidden = false;
    QMetaObject::Connection m_focusWatch;
};

// What a screen reader is told without moving its focus: a search's count of hits, the filter
// chosen, the item a page opened on, a sign-in error. Each telling is a node of its own (an item
// of the notification role with the words as its name, drawing nothing), which readers speak as it
// appears. The nodes stand in the window's own holder, not under the announcer: a telling outlives
// the page or overlay that said it, and is never hidden and shown again with it (a reader speaks a
// notification each time it shows). A node stands in the tree for `standsMs`, then leaves it (as
// the next telling of its announcer comes, at once); it keeps its words while it lives, `keptMs`
// more, since a reader reads a node's name when it comes to the event, seconds later on a loaded
// machine, and one read after its words went or it was gone would be spoken empty. The announcer
// itself is not in the tree.
// Words said while the announcer is out of a reader's reach (its page still under the card or
// overlay it was opened from, `ScreenReader.hidden`, or not yet in a window) are kept and told
// once it is reachable; words not yet told when it goes are dropped with it (what a closed page
// would have said no longer holds). Words said before the last was told are replaced by it (a
// search's count for a query typed on), unless the announcer `tellsEach`: then each is told in
// turn, and each node stands its whole time beside the next (things that happened, such as a
// download asked for and its end a moment later). Words that stand told in the window by another
// announcer at that moment (two sections waiting for the same answer) are not told again.
class Announcer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(bool tellsEach MEMBER m_tellsEach NOTIFY tellsEachChanged)

public:
    explicit Announcer(QQuickItem *parent = nullptr);

    // How long a telling's node stands in the tree, milliseconds: long enough for a reader to
    // find it there.
    static constexpr int standsMs = 3000;
    // How long a telling's node lives on, with its words, once out of the tree, milliseconds: a
    // reader that lags reads it still.
    static constexpr int keptMs = 60000;
    // How long a telling waits for the keyboard's focus to settle, milliseconds: a reader speaks
    // a focus change first and drops a notification that came before it (a page that tells its
    // name as it takes the focus); each focus move in the window meanwhile waits again.
    static constexpr int afterFocusMs = 300;

    QString text() const { return m_text; }
    // Words said and not yet told (out of a reader's reach until now, or waiting for the focus).
    bool pending() const { return !m_pending.isEmpty(); }
    // The pending words only wait for the focus to settle: they are told in a moment.
    bool settling() const { return pending() && m_settles->isActive(); }
    // The node of the last telling while it stands in the tree, else null.
    QQuickItem *node() const;
    // The node of the last telling while it lives, in the tree or out of it.
    QQuickItem *lastNode() const { return m_node; }
    // Says `text` (again, when it is what was said last).
    Q_INVOKABLE void say(const QString &text);
    // Takes `text` back where it is said and not yet told: what it tells is no longer so.
    Q_INVOKABLE void withdraw(const QString &text);

signals:
    void textChanged();
    void pendingChanged();
    void tellsEachChanged();
    // Each `say`, for what tests and logs watch.
    void said(const QString &text);
    // The words shown to readers (at the `say`, or once reachable), its node standing.
    void told(const QString &text);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Tells the pending words, once the focus has settled, if a reader can reach the announcer.
    void tell();
    void tellNow();
    // Shows `words` as a node of their own in `holder`.
    void show(QQuickItem *holder, const QString &words);
    // Follows the focus of the window the announcer is in.
    void followFocus();
    // A telling's node leaves the tree, its words kept until it goes.
    static void leave(QQuickItem *node);
    void setPending(const QStringList &pending);

    QString m_text;
    // Said, not yet told, oldest first.
    QStringList m_pending;
    bool m_tellsEach = false;
    QPointer<QQuickItem> m_node;
    QTimer *m_settles = nullptr;
    QMetaObject::Connection m_focusLink;
};
