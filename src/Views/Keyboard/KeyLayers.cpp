#include "Views/Keyboard/KeyLayers.h"

#include "Views/Keyboard/KeyboardFocus.h"
#include "Views/Keyboard/OnScreen.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <memory>

namespace {

// One wait for what lies over a layer to leave.
struct Wait {
    QPointer<QQuickItem> layer;
    QPointer<QObject> context;
    QPointer<QQuickWindow> window;
    std::function<void()> then;
    QList<QMetaObject::Connection> links;
};

// Every wait, in the order asked for.
QList<std::shared_ptr<Wait>> &waits() {
    static QList<std::shared_ptr<Wait>> all;
    return all;
}

void drop(qsizetype at) {
    const std::shared_ptr<Wait> wait = waits().takeAt(at);
    for (const QMetaObject::Connection &link : std::as_const(wait->links))
        QObject::disconnect(link);
}

// Runs each wait whose layer nothing lies over now, and drops those whose layer went.
void settle() {
    static bool running = false;
    static bool again = false;
    if (running) {
        again = true;
        return;
    }
    running = true;
    do {
        again = false;
        for (qsizetype at = 0; at < waits().size();) {
            const std::shared_ptr<Wait> wait = waits().at(at);
            QQuickItem *layer = wait->layer;
            if (!layer || !wait->context || !wait->window || layer->window() != wait->window ||
                !layer->isVisible() || !layer->isEnabled()) {
                drop(at);
                continue;
            }
            if (KeyLayers::coveredFor(layer)) {
                ++at;
                continue;
            }
            drop(at);
            // What it does may move the focus and ask or drop other waits: look again from the top.
            wait->then();
            again = true;
            break;
        }
    } while (again);
    running = false;
}

} // namespace

KeyLayers::KeyLayers(QObject *parent)
    : QObject(parent) {}

QQuickItem *KeyLayers::popupWithKeys(const QQuickWindow *window) {
    if (!window)
        return nullptr;
    // A popup's content lies inside its own item, which the toolkit places in the window's popup
    // layer; the focus inside it is the popup's.
    for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
        if (at->inherits("QQuickPopupItem"))
            return at;
    return nullptr;
}

bool KeyLayers::coveredFor(const QQuickItem *layer) {
    if (!layer || !layer->window())
        return false;
    if (OnScreen::coveredFromOutside(layer))
        return true;
    const QQuickItem *popup = popupWithKeys(layer->window());
    return popup && popup != layer && !popup->isAncestorOf(layer);
}

void KeyLayers::whenOnTop(QQuickItem *layer, QObject *context, std::function<void()> then) {
    if (!layer || !context || !layer->window())
        return;
    if (!coveredFor(layer)) {
        then();
        return;
    }
    auto wait = std::make_shared<Wait>();
    wait->layer = layer;
    wait->context = context;
    wait->window = layer->window();
    wait->then = std::move(then);
    // What lies over it leaves: a popup gives the keyboard back (the window's focus moves), a
    // cover goes (the layer is told it is under none).
    wait->links << QObject::connect(wait->window, &QQuickWindow::activeFocusItemChanged, layer, settle,
                                    Qt::QueuedConnection);
    auto *seen = qobject_cast<OnScreen *>(qmlAttachedPropertiesObject<OnScreen>(layer, true));
    if (seen)
        wait->links << QObject::connect(seen, &OnScreen::underCoverChanged, layer, settle,
                                        Qt::QueuedConnection);
    wait->links << QObject::connect(layer, &QQuickItem::visibleChanged, layer, settle, Qt::QueuedConnection);
    wait->links << QObject::connect(layer, &QQuickItem::enabledChanged, layer, settle, Qt::QueuedConnection);
    waits().append(std::move(wait));
}

void KeyLayers::cancel(QObject *context) {
    for (qsizetype at = waits().size() - 1; at >= 0; --at)
        if (waits().at(at)->context == context)
            drop(at);
}

bool KeyLayers::waiting(const QObject *context) {
    for (const std::shared_ptr<Wait> &wait : std::as_const(waits()))
        if (wait->context == context)
            return true;
    return false;
}

void KeyLayers::giveFocus(QQuickItem *target, Qt::FocusReason reason) {
    if (!target)
        return;
    cancel(target);
    whenOnTop(target, target, [target = QPointer<QQuickItem>(target), reason] {
        if (target)
            target->forceActiveFocus(reason);
    });
}

QQuickItem *KeyLayers::openingControl(QQuickItem *dialog, bool unasked) {
    // Its default button (a sheet's marked action), else its first Tab stop; for a dialog that
    // came unasked, its first control that starts nothing, else none.
    const char *mark = unasked ? "startsNothing" : "isDefault";
    QQuickItem *first = KeyboardFocus::nextInside(dialog, dialog, true);
    for (QQuickItem *at = first; at;) {
        if (at->property(mark).toBool())
            return at;
        at = KeyboardFocus::nextInside(dialog, at, true);
        if (at == first)
            break;
    }
    return unasked ? nullptr : first;
}

void KeyLayers::focusFirstControl(QQuickItem *dialog, bool unasked) {
    if (!dialog || !dialog->window())
        return;
    QQuickItem *focused = dialog->window()->activeFocusItem();
    if (!KeyboardFocus::contains(dialog, focused))
        return;
    if (focused != dialog && KeyboardFocus::isTabStop(focused))
        return;
    if (QQuickItem *chosen = openingControl(dialog, unasked))
        chosen->forceActiveFocus(Qt::OtherFocusReason);
}

namespace {

// The control a dialog's own code marks for the focus (`focus: true` on its default button), as it
// stood before the dialog first opened.
class DeclaredDefault final : public QObject {
public:
    using QObject::QObject;
    QPointer<QQuickItem> control;
};

// The control that claims the focus down the chain of focus scopes from the dialog, if any.
QQuickItem *claimedControl(QQuickItem *dialog) {
    for (QQuickItem *scope = dialog; scope && scope->isFocusScope();) {
        QQuickItem *inner = scope->scopedFocusItem();
        if (!inner)
            return nullptr;
        if (inner->activeFocusOnTab() || KeyboardFocus::isTabStop(inner))
            return inner;
        scope = inner;
    }
    return nullptr;
}

} // namespace

void KeyLayers::forgetFocus(QQuickItem *dialog) {
    if (!dialog || dialog->hasActiveFocus())
        return;
    // The first opening keeps what the dialog's code marked; it is remembered as its default.
    static const QString mark = QStringLiteral("reveziz-declared-default");
    auto *declared =
        static_cast<DeclaredDefault *>(dialog->findChild<QObject *>(mark, Qt::FindDirectChildrenOnly));
    if (!declared) {
        declared = new DeclaredDefault(dialog);
        declared->setObjectName(mark);
        declared->control = claimedControl(dialog);
        return;
    }
    // Opened again: the control left with the focus gives up its claim, and the marked default (if
    // the dialog has one) claims it again along its chain of scopes, so the dialog gives the focus
    // to its default as the first time.
    if (QQuickItem *left = claimedControl(dialog); left && left != declared->control)
        left->setFocus(false);
    QQuickItem *control = declared->control;
    if (!control || !KeyboardFocus::contains(dialog, control))
        return;
    for (QQuickItem *at = control; at && at != dialog; at = at->parentItem())
        if (at == control || at->isFocusScope())
            at->setFocus(true);
}

void KeyLayers::claimFirstControl(QQuickItem *dialog, bool unasked) {
    if (!dialog || dialog->hasActiveFocus() || claimedControl(dialog))
        return;
    QQuickItem *control = openingControl(dialog, unasked);
    if (!control)
        return;
    for (QQuickItem *at = control; at && at != dialog; at = at->parentItem())
        if (at == control || at->isFocusScope())
            at->setFocus(true);
}
