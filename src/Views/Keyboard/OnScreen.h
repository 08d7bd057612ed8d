#pragma once

// Whether an item is seen at all: it and every item above it visible, in a window that is shown
// and not minimized, on a screen that is not locked or asleep (UserPresence), and not under a
// cover (below). Attached to any object (`OnScreen.shown`); an object that is not an item answers
// for the item it belongs to. What moves or counts by itself (spinners, shimmers, rotations,
// countdowns) runs only while it is shown, so a hidden item, a window closed to the tray or a page
// under a sheet draws no frames. It follows the visibility of each item up the chain and the
// window itself, so an item taken out of its window (a frame let go of, not yet deleted) stops
// too.
//
// Covers: an item that hides what lies under it while it is drawn (a sheet, a modal card over a
// dimmed page) says so with `OnScreen.covers: true`. An item of the same window is then not shown
// unless it lies inside that cover or is drawn above it (a sheet over the sign-in card). A cover
// being made takes effect once its component is complete: an item being made is visible until its
// bindings are set, so a card inside a layer hidden by a binding (an item page's screenshot viewer
// and versions modal, made with every item page) would cover the window for that moment, and what
// it covers would leave the screen and come back (a frame giving its page the focus again).
//
// `OnScreen.underCover`: a cover the item does not hold is drawn over it (a page under the
// screenshot viewer, the frame under the sign-in card): what a screen reader should not read.
//
// `OnScreen.inView` is stricter: shown, and at least partly inside every clipping item above it,
// so a banner scrolled out of its page is not in view. Only items that ask for it follow the
// geometry of their chain.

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
    Q_PROPERTY(bool inView READ inView NOTIFY inViewChanged)
    Q_PROPERTY(bool covers READ covers WRITE setCovers NOTIFY coversChanged)
    Q_PROPERTY(bool underCover READ underCover NOTIFY underCoverChanged)

public:
    explicit OnScreen(QObject *owner);
    ~OnScreen() override;

    static OnScreen *qmlAttachedProperties(QObject *object);

    bool shown() const { return m_shown; }
    // The first read starts following the chain's geometry.
    bool inView();
    bool covers() const { return m_covers; }
    bool underCover() const { return m_underCover; }
    void setCovers(bool covers);

    // Whether `cover` is drawn over `item`: neither inside the other's subtree in the cover's
    // favour, and later in the window's paint order (by z, then by place among siblings).
    static bool drawnOver(const QQuickItem *cover, const QQuickItem *item);
    // Whether a cover that `item` does not hold is drawn over it now (what `underCover` says of
    // an item that has the attached object).
    static bool coveredFromOutside(const QQuickItem *item);

signals:
    void shownChanged();
    void inViewChanged();
    void coversChanged();
    void underCoverChanged();

private:
    void follow();
    void update();
    // Under a cover of the window; with `fromOutside`, only under one that is not inside the item.
    bool covered(bool fromOutside = false) const;
    bool insideClips() const;
    // Every other item of the window looks again (a cover came or went).
    void tellWindow();
    // Covers the window while drawn, once made.
    void updateCovering();
    Q_SLOT void made();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_links;
    bool m_drawn = false;
    // A cover drawn and settled: what it lies over is not shown.
    bool m_covering = false;
    // Its object is still being made (its bindings may not all be set).
    bool m_making = true;
    bool m_shown = false;
    bool m_inView = false;
    bool m_followsView = false;
    bool m_covers = false;
    bool m_underCover = false;
};
