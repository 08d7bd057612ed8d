#include "Views/Keyboard/ModalFocus.h"

#include "Views/Keyboard/KeyLayers.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace {

// Every card watching its window now.
QList<ModalFocus *> &attached() {
    static QList<ModalFocus *> all;
    return all;
}

} // namespace

ModalFocus::ModalFocus(QObject *parent)
    : QObject(parent) {}

ModalFocus::~ModalFocus() {
    detach();
    attached().removeOne(this);
}

void ModalFocus::classBegin() {
    m_complete = false;
}

void ModalFocus::componentComplete() {
    m_complete = true;
    update();
}

void ModalFocus::setScope(QQuickItem *scope) {
    if (m_scope == scope)
        return;
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (scope) {
        connect(scope, &QQuickItem::windowChanged, this, [this] { update(); });
        connect(scope, &QQuickItem::visibleChanged, this, [this] { update(); });
        connect(scope, &QObject::destroyed, this, [this] { detach(); });
    }
    emit scopeChanged();
    update();
}

void ModalFocus::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    update();
}

void ModalFocus::setCyclesTab(bool value) {
    if (m_cyclesTab == value)
        return;
    m_cyclesTab = value;
    emit cyclesTabChanged();
}

void ModalFocus::setClosesOnEscape(bool value) {
    if (m_closesOnEscape == value)
        return;
    m_closesOnEscape = value;
    emit closesOnEscapeChanged();
}

void ModalFocus::setFocusesFirstControl(bool value) {
    if (m_focusesFirstControl == value)
        return;
    m_focusesFirstControl = value;
    emit focusesFirstControlChanged();
}

void ModalFocus::setUnasked(bool value) {
    if (m_unasked == value)
        return;
    m_unasked = value;
    emit unaskedChanged();
}

void ModalFocus::update() {
    const bool shown = m_complete && m_active && m_scope && m_scope->isVisible() && m_scope->window();
    if (shown && m_window != m_scope->window())
        attach(m_scope->window());
    else if (!shown)
        detach();
}

void ModalFocus::attach(QQuickWindow *window) {
    detach();
    m_window = window;
    attached().append(this);
    m_scopeParents.clear();
    for (QQuickItem *p = m_scope->parentItem(); p; p = p->parentItem())
        m_scopeParents.append(p);
    window->installEventFilter(this);
    // Opened under a sheet or a menu, the card leaves the focus there until it has gone.
    KeyLayers::whenOnTop(m_scope, this, [this] { takeFocus(); });
}

void ModalFocus::takeFocus() {
    if (!m_window || !m_scope)
        return;
    QQuickItem *focused = m_window->activeFocusItem();
    m_previous = FocusSpot(contains(m_scope, focused) ? nullptr : focused);
    if (!contains(m_scope, focused)) {
        // Opened again, it starts on its first control, not where it was left; the focus goes
        // there in one step, so a reader meets the card with that control.
        if (m_focusesFirstControl) {
            KeyLayers::forgetFocus(m_scope);
            KeyLayers::claimFirstControl(m_scope, m_unasked);
        }
        m_scope->forceActiveFocus(Qt::PopupFocusReason);
    }
    if (m_focusesFirstControl)
        KeyLayers::focusFirstControl(m_scope, m_unasked);
}

void ModalFocus::detach() {
    KeyLayers::cancel(this);
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    // The cards opened after this one, while it was up.
    const qsizetype place = attached().indexOf(this);
    const QList<ModalFocus *> later = place < 0 ? QList<ModalFocus *>() : attached().mid(place + 1);
    attached().removeOne(this);
    QQuickWindow *window = m_window;
    m_window.clear();
    // The focus goes back where it was, unless the user has put it elsewhere meanwhile.
    QQuickItem *focused = window->activeFocusItem();
    const bool stillInside = !focused || focused == window->contentItem() || contains(m_scope, focused) ||
                             m_scopeParents.contains(focused);
    m_scopeParents.clear();
    const FocusSpot previous = std::exchange(m_previous, FocusSpot());
    if (!stillInside) {
        // The focus is in a card opened from this one, which would give it back to what this card
        // showed: it gives it back where this card would have.
        for (ModalFocus *other : later)
            if (other->m_window == window && contains(other->m_scope, focused))
                other->m_previous = previous;
        return;
    }
    QQuickItem *back = previous.find();
    if (!back || back->window() != window)
        return;
    if (window->isVisible()) {
        back->forceActiveFocus(Qt::PopupFocusReason);
        return;
    }
    // A window closed (to the tray, or on its way to be deleted, taking its items out one by one):
    // the focus goes back on the next turn, if the window is still there.
    QMetaObject::invokeMethod(
        window,
        [window, back = QPointer<QQuickItem>(back)] {
            if (back && back->window() == window)
                back->forceActiveFocus(Qt::PopupFocusReason);
        },
        Qt::QueuedConnection);
}

bool ModalFocus::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_scope)
        return false;
    // A sheet or a menu over the card has the keys.
    if (KeyLayers::coveredFor(m_scope))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (!m_closesOnEscape)
            return false;
        emit escapePressed();
        return true;
    }
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_cyclesTab &&
        mods == Qt::NoModifier) {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (QQuickItem *next = nextInside(m_scope, m_window->activeFocusItem(), forward))
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}
