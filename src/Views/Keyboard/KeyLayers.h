#pragma once

// Which layer of a window the keyboard belongs to. The window's key filters of a layer (the
// search overlay's key table, a modal card's Tab and Escape, the screenshot viewer's arrows) see
// every key before the focused control; each passes every key on while something lies over its
// layer: a cover it does not hold is drawn over it (a sheet, a card, the search overlay over a
// page), or the keyboard is in a popup that does not hold it (a menu, a sheet). Keys go to what is
// on top.
//
// The focus goes the same way: a layer that opens beneath something (the sign-in card asked for
// from the tray panel under the client update sheet, the search handed over under About) does
// not take the focus from what lies over it; it takes it once nothing does, if it is still there.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;
class QQuickWindow;

class KeyLayers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyLayers(QObject *parent = nullptr);

    // Whether something over `layer` has the keyboard now, as above.
    static bool coveredFor(const QQuickItem *layer);
    // The open popup's own item (a menu's, a sheet's) that holds the window's keyboard; null when
    // the keyboard is in no popup.
    static QQuickItem *popupWithKeys(const QQuickWindow *window);
    Q_INVOKABLE bool popupHasKeys(QQuickWindow *window) const { return popupWithKeys(window) != nullptr; }

    // Runs `then` now when nothing lies over `layer`, else once nothing does, while `layer` is
    // still shown and enabled in its window and `context` lives. Waits of one window run in the
    // order they were asked for, so a card's own focus step follows the card's taking the focus.
    static void whenOnTop(QQuickItem *layer, QObject *context, std::function<void()> then);
    // Drops what `context` still waits for.
    static void cancel(QObject *context);
    // Whether `context` waits for something to leave.
    static bool waiting(const QObject *context);

    // Gives `target` the active focus by the rule above; a later request for the same target
    // replaces one still waiting.
    static void giveFocus(QQuickItem *target, Qt::FocusReason reason = Qt::OtherFocusReason);
    Q_INVOKABLE void focus(QQuickItem *target, int reason = Qt::OtherFocusReason) {
        giveFocus(target, Qt::FocusReason(reason));
    }
    // A dialog that has the focus on itself rather than on a control (a sheet as it opens) gives
    // it to its default button (`isDefault`), else its first Tab stop, so a reader tells the
    // dialog with the control the keyboard is on. A dialog that came `unasked` (by itself, over
    // whatever the person was typing) gives it instead to its first control that `startsNothing`
    // (one that only closes it, or a text read out), so that a Return or a Space meant for what
    // lay beneath starts nothing; its acting controls are reached by Tab or the pointer.
    // Nothing happens where a control inside already has it, or the focus is elsewhere.
    static void focusFirstControl(QQuickItem *dialog, bool unasked = false);
    Q_INVOKABLE void firstControl(QQuickItem *dialog, bool unasked = false) {
        focusFirstControl(dialog, unasked);
    }
    // A kept dialog (a sheet, a card) opened again starts where it started the first time, on its
    // default: the control inside it that had the focus when it last closed gives up its claim,
    // which the dialog would otherwise give the focus back to as it opens (a Tab to «حذف», then
    // Escape, must not leave the next question's Return on «حذف»). Called as it opens, before it
    // takes the focus; nothing happens while it holds the active focus.
    static void forgetFocus(QQuickItem *dialog);
    Q_INVOKABLE void forget(QQuickItem *dialog) { forgetFocus(dialog); }
    // A dialog about to take the focus (shown, not yet focused) with no control claiming it has the
    // control it opens on (as `focusFirstControl` chooses it) claim it, so that the focus goes
    // there at once as the dialog takes it: a reader is told the dialog with that control in one
    // focus event, not the dialog alone and a moment later a control it no longer meets as the
    // dialog's.
    static void claimFirstControl(QQuickItem *dialog, bool unasked = false);
    Q_INVOKABLE void claimFirst(QQuickItem *dialog, bool unasked = false) {
        claimFirstControl(dialog, unasked);
    }

private:
    // The control `dialog` opens on, by the rule of `focusFirstControl`.
    static QQuickItem *openingControl(QQuickItem *dialog, bool unasked);
};
