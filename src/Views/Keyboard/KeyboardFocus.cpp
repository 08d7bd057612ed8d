#include "Views/Keyboard/KeyboardFocus.h"

#include "Views/Keyboard/ReaderReports.h"
#include "Views/Keyboard/ScreenReader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace {

bool isFlickable(const QQuickItem *item) {
    return item->inherits("QQuickFlickable");
}

// The object a reader is told of as `item` takes the focus, as Qt's own focus report names it: the
// nearest object at or around it with accessible properties of its own (a focus scope inside a
// card tells the card); none where there is none, when Qt reports nothing.
QObject *reportedFor(QQuickItem *item) {
    for (QObject *at = item; at; at = at->parent())
        if (ScreenReader::accessibleOf(at))
            return at;
    return nullptr;
}

// Moves one axis of a flickable so that [lo, hi] (in the flickable's own coordinates) is in
// [0, extent], keeping `margin` where there is room; returns the new content position.
qreal fitAxis(qreal position, qreal lo, qreal hi, qreal extent, qreal margin, qreal minPos, qreal maxPos) {
    qreal target = position;
    if (hi - lo + 2 * margin > extent)
        margin = std::max<qreal>(0, (extent - (hi - lo)) / 2);
    if (lo - margin < 0)
        target = position + (lo - margin);
    else if (hi + margin > extent)
        target = position + (hi + margin - extent);
    if (maxPos < minPos)
        maxPos = minPos;
    return std::clamp(target, minPos, maxPos);
}

// Every window's focus object, for what asks by the window.
QList<KeyboardFocus *> &everyFocus() {
    static QList<KeyboardFocus *> all;
    return all;
}

// The window whose items take the focus back as it is made active, and the update handler in place
// before the one that keeps their focus reports back meanwhile.
QQuickWindow *quietWindow = nullptr;
QAccessible::UpdateHandler beforeQuiet = nullptr;

void keepFocusOfQuietWindow(QAccessibleEvent *event) {
    const QObject *object = event->object();
    if (event->type() == QAccessible::Focus && object && object->isQuickItemType() &&
        static_cast<const QQuickItem *>(object)->window() == quietWindow)
        return;
    ReaderReports::passOn(event, beforeQuiet);
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent)
    : QObject(parent)
    , m_activation(new QTimer(this))
    , m_uncovered(new QTimer(this)) {
    m_activation->setSingleShot(true);
    m_activation->setInterval(activationSettlesMs);
    connect(m_activation, &QTimer::timeout, this, [this] { tellFocus(Telling::unlessHeard); });
    m_uncovered->setSingleShot(true);
    m_uncovered->setInterval(0);
    connect(m_uncovered, &QTimer::timeout, this, [this] { tellFocus(Telling::always); });
    everyFocus().append(this);
}

void KeyboardFocus::tellFocusUncovered(QQuickWindow *window) {
    for (KeyboardFocus *focus : std::as_const(everyFocus()))
        if (window && focus->m_window == window) {
            focus->m_uncovered->start();
            return;
        }
}

KeyboardFocus::~KeyboardFocus() {
    everyFocus().removeOne(this);
    if (m_window && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool KeyboardFocus::isTabStop(const QQuickItem *item) {
    if (!item)
        return false;
    if (item->activeFocusOnTab())
        return true;
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->isFocusScope())
            return p->activeFocusOnTab();
    return false;
}

bool KeyboardFocus::isHeading(const QQuickItem *item) {
    if (!item)
        return false;
    const QObject *accessible = ScreenReader::accessibleOf(item);
    return accessible && accessible->property("role").toInt() == QAccessible::Heading;
}

bool KeyboardFocus::isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

void KeyboardFocus::setWindow(QQuickWindow *window) {
    if (m_window == window)
        return;
    if (m_window) {
        QCoreApplication::instance()->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (window) {
        // On the application, so that it sees every key before a card's own key handling may
        // swallow it, and the focus events its items receive with their reasons.
        QCoreApplication::instance()->installEventFilter(this);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::focusChanged);
        // Items move under a still focus (scrolling, a relayout): the ring follows frame by frame.
        connect(window, &QQuickWindow::afterAnimating, this, &KeyboardFocus::updateRing);
        // The window made active: a reader is told the window, then where the focus is, once.
        // The items' own focus reports as the window gives them the focus back are kept back
        // (see `eventFilter`); and the focus may have gone where it is before the window was
        // active (a sheet opened at launch), when a reader drops the event, and it does not move
        // on activation: the reader would meet the bare window ("frame, 1 unfocused dialog").
        // Told once the window has stayed active a moment: once for each activation a person
        // makes.
        connect(window, &QWindow::activeChanged, this, [this] {
            m_heardSinceActive.clear();
            m_activation->start();
        });
    }
    emit windowChanged();
    focusChanged();
}

void KeyboardFocus::takeFocusBackQuietly(Qt::FocusReason reason) {
    const QScopedValueRollback giving(m_takingFocusBack, true);
    quietWindow = m_window;
    beforeQuiet = QAccessible::installUpdateHandler(&keepFocusOfQuietWindow);
    QFocusEvent focusIn(QEvent::FocusIn, reason);
    QCoreApplication::sendEvent(m_window, &focusIn);
    ReaderReports::giveBack(&keepFocusOfQuietWindow, beforeQuiet);
    quietWindow = nullptr;
}

void KeyboardFocus::tellFocus(Telling telling) {
    if (!m_window || !m_window->isActive())
        return;
    QQuickItem *focused = m_window->activeFocusItem();
    if (!focused)
        return;
    emit focusTold(focused);
    QObject *told = reportedFor(focused);
    // Its own focus report told it, the window active (the keyboard moved it meanwhile).
    if (telling == Telling::unlessHeard && told && told == m_heardSinceActive)
        return;
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(told ? told : focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void KeyboardFocus::setRingParent(QQuickItem *item) {
    if (m_ringParent == item)
        return;
    m_ringParent = item;
    emit windowChanged();
    updateRing();
}

bool KeyboardFocus::scrollIntoView(QQuickItem *item, qreal margin) {
    // A control made just before it took the focus (a row's controls shown as Tab enters it) has
    // not been placed by its row yet: the rows and layouts around it place their items first, so
    // that what is scrolled into view is where the control will be drawn.
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p && !isFlickable(p); p = p->parentItem())
        p->ensurePolished();
    bool moved = false;
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!isFlickable(p))
            continue;
        const QRectF r = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal originY = p->property("originY").toReal();
        const qreal originX = p->property("originX").toReal();
        const qreal topMargin = p->property("topMargin").toReal();
        const qreal bottomMargin = p->property("bottomMargin").toReal();
        const qreal leftMargin = p->property("leftMargin").toReal();
        const qreal rightMargin = p->property("rightMargin").toReal();
        const qreal contentY = p->property("contentY").toReal();
        const qreal contentX = p->property("contentX").toReal();
        const qreal contentHeight = p->property("contentHeight").toReal();
        const qreal contentWidth = p->property("contentWidth").toReal();
        const qreal y = fitAxis(contentY, r.top(), r.bottom(), p->height(), margin, originY - topMargin,
                                originY + contentHeight + bottomMargin - p->height());
        const qreal x = fitAxis(contentX, r.left(), r.right(), p->width(), margin, originX - leftMargin,
                                originX + contentWidth + rightMargin - p->width());
        if (!qFuzzyCompare(y + 1, contentY + 1)) {
            p->setProperty("contentY", y);
            moved = true;
        }
        if (!qFuzzyCompare(x + 1, contentX + 1)) {
            p->setProperty("contentX", x);
            moved = true;
        }
    }
    return moved;
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (watched != m_window)
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress)
            m_lastInputWasKey = true;
        // The menu key and Shift+F10 open the context menu of the focused item or of the
        // nearest item around it that has one (a function `openContextMenu()`).
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (menuKey && m_window->activeFocusItem()) {
            for (QQuickItem *p = m_window->activeFocusItem(); p; p = p->parentItem()) {
                if (p->metaObject()->indexOfMethod("openContextMenu()") < 0)
                    continue;
                if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                    QMetaObject::invokeMethod(p, "openContextMenu");
                return true;
            }
        }
        // Return and Enter press the focused button, as Space does. The Space goes through the
        // window, so that a layer's key monitor (the screenshot viewer's) still sees the key
        // before the focused control, as it sees a Space.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        QQuickItem *focused = m_window->activeFocusItem();
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && focused &&
            focused->inherits("QQuickAbstractButton") && focused->isEnabled()) {
            if (key->isAutoRepeat())
                return true;
            QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(m_window, &space);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        if (watched != m_window)
            break;
        m_lastInputWasKey = false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::BackButton) {
            emit backRequested();
            return true;
        }
        if (mouse->button() == Qt::ForwardButton) {
            emit forwardRequested();
            return true;
        }
        // A click hides the ring at once, even where it does not move the focus.
        if (m_keyboardFocus) {
            m_keyboardFocus = false;
            updateRing();
        }
        break;
    }
    case QEvent::TouchBegin:
        if (watched == m_window)
            m_lastInputWasKey = false;
        break;
    case QEvent::FocusIn: {
        // The window made active gives its items the focus back, each reporting its focus, and
        // only then reports its own activation (Qt's order): a reader that meets the window after
        // a focus inside one of its dialogs takes it for another window and tells the bare window
        // over the focus it just told ("frame, 1 unfocused dialog"), and the activation's telling
        // below tells the focus again. The window's focus event is delivered here with the items'
        // focus reports kept back, so that the reader hears the window, then the focus, once.
        if (watched == m_window && m_window && !m_takingFocusBack) {
            takeFocusBackQuietly(static_cast<QFocusEvent *>(event)->reason());
            return true;
        }
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (item && m_window && item->window() == m_window) {
            m_lastReason = static_cast<QFocusEvent *>(event)->reason();
            if (m_window->isActive() && !m_takingFocusBack)
                m_heardSinceActive = reportedFor(item);
            focusChanged();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void KeyboardFocus::focusChanged() {
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    m_focused = item;
    // Tab, Backtab and shortcuts are the keyboard's; a focus moved by the program (a card that
    // opens, a field that asks for it) counts as the keyboard's when a key press led to it.
    const bool byKeyboard =
        isKeyboardReason(m_lastReason) || (m_lastReason != Qt::MouseFocusReason && m_lastInputWasKey);
    m_keyboardFocus = item && byKeyboard && (isTabStop(item) || isHeading(item));
    if (m_keyboardFocus)
        scrollIntoView(item);
    updateRing();
}

void KeyboardFocus::updateRing() {
    QQuickItem *item = m_focused;
    if (!m_keyboardFocus || !item || !m_ringParent || !item->isVisible() || item->width() <= 0 ||
        item->height() <= 0 || !item->hasActiveFocus()) {
        setRing(false, m_ringRect, m_ringRadius, m_clipRect);
        return;
    }
    // A control inside a field's frame rings the frame (the field's own outline).
    QQuickItem *framed = item;
    for (QQuickItem *p = item->parentItem(); p && p != m_ringParent; p = p->parentItem()) {
        if (p->property("focusFrame").toBool()) {
            framed = p;
            break;
        }
    }
    const QRectF rect = framed->mapRectToItem(m_ringParent, QRectF(0, 0, framed->width(), framed->height()));
    // The ring follows the control's own corners: its radius, or its background's.
    QVariant radius = framed->property("radius");
    if (!radius.isValid())
        if (auto *background = framed->property("background").value<QQuickItem *>())
            radius = background->property("radius");
    setRing(true, rect, radius.isValid() ? radius.toReal() : 6, visibleArea(framed, m_ringParent));
}

QRectF KeyboardFocus::visibleArea(const QQuickItem *item, const QQuickItem *ringParent) {
    QRectF area = unbounded();
    for (const QQuickItem *p = item ? item->parentItem() : nullptr; p && p != ringParent;
         p = p->parentItem()) {
        if (!isFlickable(p) || !p->clip())
            continue;
        // Only along the axis it scrolls: across it, the ring may stand out of the view's edge
        // as it stands out of the control's.
        const QRectF view = p->mapRectToItem(ringParent, QRectF(0, 0, p->width(), p->height()));
        const bool vertical = p->property("contentHeight").toReal() > p->height();
        const bool horizontal = p->property("contentWidth").toReal() > p->width();
        if (vertical) {
            area.setTop(std::max(area.top(), view.top()));
            area.setBottom(std::min(area.bottom(), view.bottom()));
        }
        if (horizontal) {
            area.setLeft(std::max(area.left(), view.left()));
            area.setRight(std::min(area.right(), view.right()));
        }
    }
    return area;
}

void KeyboardFocus::setRing(bool visible, const QRectF &rect, qreal radius, const QRectF &clip) {
    if (visible == m_ringVisible && rect == m_ringRect && qFuzzyCompare(radius, m_ringRadius) &&
        clip == m_clipRect)
        return;
    m_ringVisible = visible;
    m_ringRect = rect;
    m_ringRadius = radius;
    m_clipRect = clip;
    emit ringChanged();
}

bool KeyboardFocus::contains(const QQuickItem *scope, const QQuickItem *item) {
    return scope && item && (scope == item || scope->isAncestorOf(item));
}

QQuickItem *KeyboardFocus::nextInside(QQuickItem *scope, QQuickItem *from, bool forward) {
    if (!scope)
        return nullptr;
    QQuickItem *start = contains(scope, from) ? from : scope;
    QQuickItem *candidate = start;
    // The window's focus chain is a ring; walking it once finds every control it holds.
    for (int step = 0; step < 10000; ++step) {
        QQuickItem *next = candidate->nextItemInFocusChain(forward);
        if (!next || next == candidate)
            return nullptr;
        candidate = next;
        if (candidate != scope && contains(scope, candidate) && candidate->isVisible() &&
            candidate->isEnabled())
            return candidate;
        if (candidate == start)
            return nullptr;
    }
    return nullptr;
}
