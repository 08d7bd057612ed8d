#pragma once

// The desktop's managed windows as the window manager lists them (EWMH
// _NET_CLIENT_LIST_STACKING), front-most first, each with its owner's process, its stacking
// layer, its opacity and its frame on the screen (the client area grown by the window
// manager's decorations, _NET_FRAME_EXTENTS). Without a window manager the root's mapped
// children stand in. `changed()` tells of a window that appeared, went, moved, was resized
// or restacked, at most once per pass of the event loop.

#include "Platform/X11Connection.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

struct X11Window {
    // The layer of ordinary windows; others float above (dialogs kept above, docks, menus) or
    // lie below (the desktop).
    static constexpr int ordinaryLayer = 0;

    quint32 id = 0; // the client window
    std::optional<qint64> pid;
    int layer = ordinaryLayer;
    std::optional<double> alpha; // _NET_WM_WINDOW_OPACITY as 0...1
    QRect frame;                 // root coordinates: top-left origin, y downwards
    QString instance;            // WM_CLASS
    QString windowClass;
};

class X11WindowList final : public QObject {
    Q_OBJECT
public:
    explicit X11WindowList(std::shared_ptr<X11Connection> connection, QObject *parent = nullptr);

    // The viewable windows, front-most first: one round of requests, asked together.
    QList<X11Window> windows() const;
    // One window's entry, whatever its state; none when it is gone.
    std::optional<X11Window> describe(quint32 window) const;

    X11Connection &connection() const { return *m_connection; }

signals:
    void changed();

private:
    void onEvent(const xcb_generic_event_t *event);
    QList<quint32> stacking() const;
    QList<X11Window> describeAll(const QList<quint32> &windows, bool viewableOnly) const;

    std::shared_ptr<X11Connection> m_connection;
    bool m_changePending = false;
};
