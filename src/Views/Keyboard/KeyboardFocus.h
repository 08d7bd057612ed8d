#pragma once

// The keyboard's focus in one window, as the focus ring draws it: which item has the focus
// and where it stands, shown only when the keyboard moved it there (Tab, Backtab, arrows or a
// shortcut; never after a click). Each time the keyboard moves the focus, the item is first
// scrolled into view inside every Flickable or ListView around it. Return and Enter press the
// focused button as Space does; the menu key and Shift+F10 open the context menu of the focused
// item or of the one around it. The mouse's back and forward buttons are reported here too, so
// the window can go back and forward.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The item the ring draws around, in the coordinates of `ringParent`.
    Q_PROPERTY(QQuickItem *ringParent READ ringParent WRITE setRingParent NOTIFY windowChanged)
    Q_PROPERTY(bool ringVisible READ ringVisible NOTIFY ringChanged)
    Q_PROPERTY(QRectF ringRect READ ringRect NOTIFY ringChanged)
    Q_PROPERTY(qreal ringRadius READ ringRadius NOTIFY ringChanged)
    // Where the ring may be drawn, in the coordinates of `ringParent`: inside every scrolling view
    // around the item along the axis it scrolls, so that a control scrolled under the page's edge
    // is not ringed over the toolbar above it. Unbounded when no view clips it.
    Q_PROPERTY(QRectF clipRect READ clipRect NOTIFY ringChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);
    ~KeyboardFocus() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    QQuickItem *ringParent() const { return m_ringParent; }
    void setRingParent(QQuickItem *item);
    bool ringVisible() const { return m_ringVisible; }
    QRectF ringRect() const { return m_ringRect; }
    qreal ringRadius() const { return m_ringRadius; }
    QRectF clipRect() const { return m_clipRect; }
    // The area of `ringParent` where a ring around `item` may be drawn (see `clipRect`).
    static QRectF visibleArea(const QQuickItem *item, const QQuickItem *ringParent);

    // Scrolls every Flickable around `item` (the innermost first) just enough that the item,
    // with `margin` around it where there is room, is inside its view. True when one moved.
    static bool scrollIntoView(QQuickItem *item, qreal margin = 12);
    // A Tab stop, or the focused child of one (a list's current row).
    static bool isTabStop(const QQuickItem *item);
    // A heading to a screen reader (`Accessible.role: Accessible.Heading`). The focus stands on
    // one where it must go on without acting on Return (a page whose controls all went), and is
    // ringed there as on a control.
    static bool isHeading(const QQuickItem *item);
    // The control inside `scope` that Tab (forward) or Backtab reaches from `from`, wrapping
    // around inside the scope; null when the scope holds no control that takes the focus.
    static QQuickItem *nextInside(QQuickItem *scope, QQuickItem *from, bool forward);
    // `item` is `scope` or inside it.
    static bool contains(const QQuickItem *scope, const QQuickItem *item);
    // Whether the focus reason is the keyboard's.
    static bool isKeyboardReason(Qt::FocusReason reason);

    // Tells a reader again where the focus is in `window`, on the next turn (several asks of one
    // turn tell once): the focus came to its item while a cover was drawn over it, when a reader
    // drops the event (the screenshot viewer's fading layer over the page the focus went back to),
    // and the cover has gone now.
    static void tellFocusUncovered(QQuickWindow *window);

    // How long the window's activity must stay as it is before the focus is told, milliseconds:
    // a burst of activations (a window manager passing the focus back and forth) tells it once.
    static constexpr int activationSettlesMs = 150;

signals:
    void windowChanged();
    void ringChanged();
    void backRequested();
    void forwardRequested();
    // A reader was told that `item` has the focus (the window was made active, or a cover over
    // the item went): the focus event sent, where a reader is there to take it, or, made active,
    // the item's own focus report told it since (the keyboard moved the focus meanwhile).
    void focusTold(QQuickItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged();
    enum class Telling { always, unlessHeard };
    // Tells a reader the focused item; `unlessHeard`: unless its own focus report told it since
    // the window was made active.
    void tellFocus(Telling telling);
    // Delivers the window's focus event (it was made active) with the focus reports of its items
    // kept back.
    void takeFocusBackQuietly(Qt::FocusReason reason);
    void updateRing();
    void setRing(bool visible, const QRectF &rect, qreal radius, const QRectF &clip = unbounded());
    static QRectF unbounded() { return {-1e6, -1e6, 2e6, 2e6}; }

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_ringParent;
    QPointer<QQuickItem> m_focused;
    // The last input of the window was a key press (not a click or touch).
    bool m_lastInputWasKey = false;
    // The window's activity settling after it changed: the focus is told once it stays active.
    QTimer *m_activation = nullptr;
    // A cover over the focused item gone: the focus is told on the next turn.
    QTimer *m_uncovered = nullptr;
    // The window's focus event is being delivered, its items' focus reports kept back.
    bool m_takingFocusBack = false;
    // What the last focus report of an item told a reader since the window was made active.
    QPointer<QObject> m_heardSinceActive;
    Qt::FocusReason m_lastReason = Qt::OtherFocusReason;
    bool m_keyboardFocus = false;
    bool m_ringVisible = false;
    QRectF m_ringRect;
    qreal m_ringRadius = 6;
    QRectF m_clipRect = unbounded();
};
