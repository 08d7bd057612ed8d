#pragma once

// The desktop's managed windows as the window manager lists them (EWMH
// _NET_CLIENT_LIST_STACKING), front-most first, each with its owner's process, its stacking
// layer, its opacity and its frame on the screen (the client area grown by the window
// manager's decorations, _NET_FRAME_EXTENTS). Without a window manager the root's mapped
// children stand in. `changed()` tells of a window that appeared, went, moved, was resized
// or restacked, at most once per pass of the event loop.

#include "Platform/X11/X11Connection.h"

#include <QHash>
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
    bool dock = false;       // a panel (_NET_WM_WINDOW_TYPE_DOCK)
    bool fullScreen = false; // _NET_WM_STATE_FULLSCREEN
    // The space a panel keeps free along the bottom edge of the root, from left to right
    // (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT over the whole width); none for other windows.
    std::optional<int> bottomStrut;
    int bottomStrutStart = 0;
    int bottomStrutEnd = 0;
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

    // The bottom panel over a screen's rectangle (root coordinates): the x range of the struts of
    // the panels along the bottom edge of the rectangle, joined; none without such a panel.
    static std::optional<std::pair<int, int>> bottomPanel(const QList<X11Window> &windows,
                                                          const QRect &screen, int rootHeight);

signals:
    void changed();

private:
    void onEvent(const xcb_generic_event_t *event);
    QList<quint32> stacking() const;
    QList<X11Window> describeAll(const QList<quint32> &windows, bool viewableOnly) const;

    std::shared_ptr<X11Connection> m_connection;
    bool m_changePending = false;
};

// The active window while it is full screen (a film, a presentation, a game), followed as the
// active window changes and as its states change; none otherwise.
class X11FullScreenWatch final : public QObject {
    Q_OBJECT
public:
    explicit X11FullScreenWatch(std::shared_ptr<X11Connection> connection, QObject *parent = nullptr);

    // The full-screen active window's frame in root coordinates; none when the active window is
    // not full screen.
    std::optional<QRect> frame() const { return m_frame; }

signals:
    void changed();

private:
    void onEvent(const xcb_generic_event_t *event);
    void update();

    std::shared_ptr<X11Connection> m_connection;
    X11WindowList m_list;
    xcb_window_t m_active = 0;
    std::optional<QRect> m_frame;
};

// The windows the window manager does not manage (override-redirect: a screen locker, a game
// that places itself over the screen) that nothing shows through: mapped children of the root
// drawn without transparency (not 32 bits deep, no opacity below 1), followed as they map, move
// and go. Like a full-screen window, one over a whole screen may make a compositor hand every
// window back to the server.
class X11OverrideCovers final : public QObject {
    Q_OBJECT
public:
    explicit X11OverrideCovers(std::shared_ptr<X11Connection> connection, QObject *parent = nullptr);

    // Their frames in root coordinates.
    QList<QRect> frames() const { return m_covers.values(); }

signals:
    void changed();

private:
    void onEvent(const xcb_generic_event_t *event);
    // Takes the mapped override-redirect window in when nothing shows through it.
    void consider(xcb_window_t window);

    std::shared_ptr<X11Connection> m_connection;
    QHash<xcb_window_t, QRect> m_covers;
};
