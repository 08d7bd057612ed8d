#pragma once

// Whether the pictures a person sees in a view are in: no picture (a RemoteImageView) under
// `scope` that is shown and reaches into `view` (through every clipping item on its way) is still
// fetched or worked on. A page uses it to make what lies below the view only once what is in it
// is drawn whole: making cards far below competes with the pictures in view for the main thread.
// A picture that is slow to come never holds that up for more than `limitMs`.
//
// Once `active`, the pictures are first looked at when the window has drawn a frame (what is in
// view is laid out then: `drawn`); `settled` turns true when the pictures in view are in or the
// limit has passed, and stays so until `active` is cleared.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class RemoteImageView;

class PicturesInView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int limitMs READ limitMs WRITE setLimitMs NOTIFY limitMsChanged)
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY drawnChanged)

public:
    explicit PicturesInView(QObject *parent = nullptr);

    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    bool active() const { return m_active; }
    void setActive(bool active);
    int limitMs() const { return m_limit.interval(); }
    void setLimitMs(int ms);
    bool settled() const { return m_settled; }
    bool drawn() const { return m_drawn; }

    // The pictures under `scope` that are shown, reach into `view` and are not in yet.
    static QList<RemoteImageView *> awaited(QQuickItem *scope, QQuickItem *view);

signals:
    void scopeChanged();
    void viewChanged();
    void activeChanged();
    void limitMsChanged();
    void settledChanged();
    void drawnChanged();

private:
    void check();
    // A look once the event loop turns, where one is due (the scope or the view changed).
    void lookAgain();
    void setSettled(bool settled);
    void forget();
    void setDrawn(bool drawn);

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_view;
    bool m_active = false;
    bool m_settled = false;
    bool m_drawn = false;
    QMetaObject::Connection m_frame;
    // A look at the pictures once the event loop turns: many pictures coming in one turn are
    // looked at once.
    QTimer m_look;
    QTimer m_limit;
    QList<QMetaObject::Connection> m_watched;
};
