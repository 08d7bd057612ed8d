#pragma once

// The keyboard rules of a modal card, over the window that shows it: while active, Tab and
// Backtab move the focus only among the card's own controls (wrapping at either end), Escape
// asks to close the card when it may be closed that way, and when the card goes the focus
// returns to the item that had it before. A card that opens takes the focus unless one of its
// own controls already has it, and puts it on its first control where nothing inside placed it
// (`focusesFirstControl`), so a reader tells the dialog with a control. A card opened from another
// card that goes first (the sign-in card asked for by the search overlay's download) gives the
// focus back where the first would have. While something lies over the card (a sheet, a menu:
// KeyLayers), its keys are that one's, and a card that opens under it takes the focus only once
// it has gone (if the card is still there); the focus goes back where it was at that moment.

#include "Views/Keyboard/FocusSpot.h"
#include "Views/Keyboard/KeyboardFocus.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class ModalFocus : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Off where the card's own key table owns Tab (the search overlay's categories).
    Q_PROPERTY(bool cyclesTab READ cyclesTab WRITE setCyclesTab NOTIFY cyclesTabChanged)
    // Off where Escape has a rule of its own (a mandatory sheet, the search overlay's query).
    Q_PROPERTY(bool closesOnEscape READ closesOnEscape WRITE setClosesOnEscape NOTIFY closesOnEscapeChanged)
    // Off where the card's own code places the focus a moment after it opens (the sign-in card's
    // step, the search overlay's query field).
    Q_PROPERTY(bool focusesFirstControl READ focusesFirstControl WRITE setFocusesFirstControl NOTIFY
                   focusesFirstControlChanged)
    // On where the card comes by itself, over whatever the person does: it opens on its first
    // control that starts nothing (KeyLayers::focusFirstControl).
    Q_PROPERTY(bool unasked READ unasked WRITE setUnasked NOTIFY unaskedChanged)

public:
    explicit ModalFocus(QObject *parent = nullptr);
    ~ModalFocus() override;

    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool cyclesTab() const { return m_cyclesTab; }
    void setCyclesTab(bool value);
    bool closesOnEscape() const { return m_closesOnEscape; }
    void setClosesOnEscape(bool value);
    bool focusesFirstControl() const { return m_focusesFirstControl; }
    void setFocusesFirstControl(bool value);
    bool unasked() const { return m_unasked; }
    void setUnasked(bool value);

    // The focus chain's walks (KeyboardFocus), by the names the card's callers know.
    static QQuickItem *nextInside(QQuickItem *scope, QQuickItem *from, bool forward) {
        return KeyboardFocus::nextInside(scope, from, forward);
    }
    static bool contains(const QQuickItem *scope, const QQuickItem *item) {
        return KeyboardFocus::contains(scope, item);
    }

    void classBegin() override;
    void componentComplete() override;

signals:
    void scopeChanged();
    void activeChanged();
    void cyclesTabChanged();
    void closesOnEscapeChanged();
    void focusesFirstControlChanged();
    void unaskedChanged();
    // Escape while the card may be closed by it.
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void attach(QQuickWindow *window);
    void detach();
    // Takes the focus, once nothing lies over the card.
    void takeFocus();

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickWindow> m_window;
    // Where the focus was when the card came: an item made again in its place while the card was
    // up (a row's delegates remade from a new list) takes the focus back instead.
    FocusSpot m_previous;
    // The items around the scope when it was shown: the focus falls to one of them when the scope
    // is taken out of the window (a loader unloading it).
    QList<QPointer<QQuickItem>> m_scopeParents;
    // Nothing is watched until the declaration is complete: a card being built is neither shown
    // nor able to take the focus yet, and `active` may not have its bound value.
    bool m_complete = true;
    bool m_active = true;
    bool m_cyclesTab = true;
    bool m_closesOnEscape = true;
    bool m_focusesFirstControl = true;
    bool m_unasked = false;
};
