#pragma once

// The keyboard's focus among the main window's pages. It keeps what opened each detail layer
// (the control a click pressed, when a click opened it, or else the control with the focus; for a
// layer opened from an overlay above the frame, such as the search, the control of the frame that
// had the focus before the overlay took it), so that the focus goes back to it when the layer
// goes. And it tells when the focused control of a page went (removed or hidden, not merely
// disabled) and the focus with it, keeping the Tab stops around that control so that the focus
// can go on to the nearest one that stays, or else to the nearest heading.

#include "Views/Keyboard/FocusSpot.h"
#include "Views/Keyboard/WindowFilter.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class FrameFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The area that holds the pages: only its controls are followed.
    Q_PROPERTY(QQuickItem *pages READ pages WRITE setPages NOTIFY pagesChanged)
    // The frame around the pages (the sidebar, the toolbar and the pages); what is not in it is
    // above it. The pages alone when not set.
    Q_PROPERTY(QQuickItem *frame READ frame WRITE setFrame NOTIFY frameChanged)
    // The focused control of a page went, and the focus with it, and the focus has not been
    // placed since.
    Q_PROPERTY(bool lost READ lost NOTIFY lostChanged)

public:
    // How many Tab stops on each side of the focused control are kept.
    static constexpr int neighbours = 4;

    explicit FrameFocus(QObject *parent = nullptr);
    ~FrameFocus() override;

    QQuickItem *pages() const { return m_pages; }
    void setPages(QQuickItem *pages);
    QQuickItem *frame() const { return m_frame ? m_frame.data() : m_pages.data(); }
    void setFrame(QQuickItem *frame);
    bool lost() const { return m_lost; }

    // The layer at `index` was made: its opener is the control the last click pressed, when that
    // click was the last input, or else the one with the focus.
    Q_INVOKABLE void layerOpened(int index);
    // The opener of the layer that stood at `index` (the lowest one gone), or the item made again
    // in its place; null when neither is shown. The openers from `index` up are forgotten.
    Q_INVOKABLE QQuickItem *takeOpener(int index);
    // After the focused control of a page went: the nearest Tab stop around it that stays, shown
    // and enabled inside `scope` (nearest in the Tab order, the one before first); null when there
    // is none, or when the control went with an item of the page whose `focusGoesToHeading` is true
    // (a placeholder giving way to its page). An item of the page that stood in for another and
    // names it (`focusGoesTo`: a store front's notice for a missing section, the section it stood
    // for) gives the focus to that section's heading (the first in it, else the nearest one around
    // it), where a Return meant for the notice that went starts nothing, never to a neighbour or to
    // a card of the section. Asked once for each loss.
    Q_INVOKABLE QQuickItem *nearestStaying(QQuickItem *scope);
    // Whether the keyboard can stand on `item`: a Tab stop, shown and enabled.
    Q_INVOKABLE bool isControl(QQuickItem *item) const;
    // Where the focus goes when it went with its control and no control around it stays: the
    // heading nearest the place the control stood in `scope` (a heading of the section of the page
    // that held it, else of the page), which does nothing on Return; null while `scope` shows none.
    Q_INVOKABLE QQuickItem *headingFor(QQuickItem *scope) const;
    // Whether `item` is a shown heading of the pages.
    Q_INVOKABLE bool isHeading(QQuickItem *item) const;
    // The first control of `page` in the focus chain, or null while it has none. The frame asks
    // while a loading page holds the focus itself, at every frame the window draws; a page that
    // shows no Tab stop is answered from its own items, not by a walk of the window's focus chain,
    // which went on past the page through the whole window at each step of its skeleton.
    Q_INVOKABLE QQuickItem *firstControlOf(QQuickItem *page) const;
    // The first shown heading in `item`'s subtree, in the order of its children, or null.
    static QQuickItem *firstHeading(QQuickItem *item);

    // The Tab stop a press at `scenePoint` acts on: the item the press lands on (the innermost one
    // that takes a press or the focus by Tab) if it is a Tab stop, or the nearest one around it;
    // null where there is none.
    static QQuickItem *tabStopAt(QQuickItem *root, QPointF scenePoint);

signals:
    void pagesChanged();
    void frameChanged();
    void lostChanged();
    // The focused control of a page went, and the focus with it.
    void focusLost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QQuickWindow *window() const { return m_window.window(); }
    void focusChanged();
    void check();
    bool gone(const QQuickItem *control) const;
    bool inPages(const QQuickItem *item) const;
    bool inFrame(const QQuickItem *item) const;
    void setLost(bool lost);
    void keepPlace(QQuickItem *control);

    QPointer<QQuickItem> m_pages;
    QPointer<QQuickItem> m_frame;
    // The control of the frame that last had the focus.
    FocusSpot m_lastInFrame;
    // Where the control that went with the focus stood: its parent.
    QPointer<QQuickItem> m_lostParent;
    // The control went with a part of the page marked `focusGoesToHeading`.
    bool m_toHeading = false;
    // The section of the page named by the one the control went with (`focusGoesTo`).
    QPointer<QQuickItem> m_goesTo;
    WindowFilter m_window{this};
    QMetaObject::Connection m_focusLink;
    QList<FocusSpot> m_openers;
    // The Tab stop the last click pressed, until a key is pressed or a layer takes it.
    QPointer<QQuickItem> m_pressed;
    // The focused control of a page, and the Tab stops around it, nearest first (before, after,
    // before, …).
    QPointer<QQuickItem> m_place;
    QPointer<QQuickItem> m_placeParent;
    bool m_hasPlace = false;
    QList<QPointer<QQuickItem>> m_around;
    QList<QMetaObject::Connection> m_placeLinks;
    bool m_lost = false;
};
