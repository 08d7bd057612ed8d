#pragma once

// The desktop side of the pet's panel window on an X11 desktop, for a window its toolkit
// created: the properties that make it a frameless tool window that stays above the others,
// never takes the focus, is left out of task bars and pagers and shows on every desktop; its
// input shape (the creature, its props and bubbles: a click anywhere else goes to the window
// below); and, where no compositor blends transparent pixels, its bounding shape following
// the drawn pixels so that no box shows around the pet.
//
// Requests go out on the connection given (the toolkit's own, so that they follow the
// window's creation in order); the caller flushes. Regions are in the window's pixels.
//
// A window manager that puts the window into a frame of its own copies the window's shapes
// onto the frame only when they change after that: with `events` given, the shapes are sent
// again whenever the window is reparented or mapped. It also copies each later cut only once it
// has heard of it: pixels put where the frame's old cut still hid them would be lost, and shown
// black once the frame's cut grew. So where the frame is just the window's own size at its
// place (no decorations), each cut goes onto the frame too, with the window's, in the order of
// the pixels that follow it; the window manager's own copy then changes nothing. A window manager also drops
// a window's states and desktop when it is withdrawn (hidden): `restate()` sets them again before each map.
//
// `X11CompositorWatch` follows the compositor's selection (_NET_WM_CM_S<n>) through the XFixes
// extension, so a compositor that stops or starts is known at once.

#include "Platform/X11/X11Connection.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

class X11PanelWindow final : public QObject {
    Q_OBJECT
public:
    X11PanelWindow(xcb_connection_t *connection, int screenNumber, xcb_window_t window,
                   std::shared_ptr<X11Connection> events = nullptr, QObject *parent = nullptr);
    ~X11PanelWindow() override;

    xcb_window_t window() const { return m_window; }
    bool hasShapes() const { return m_shapes; }

    // Once, before the window is first mapped.
    void prepare();
    // Before every later map: the states (above, every desktop, no task bar or pager entry) and
    // the desktop (all of them), which the window manager removed when the window was hidden.
    void restate();
    // Where the window takes pointer input; empty: nowhere.
    void setInputRegion(const QRegion &region);
    // The window's visible part: the drawn pixels without a compositor, none (the whole
    // window) with one.
    void setBoundingRegion(const QRegion &region);
    void clearBoundingRegion();
    // The same, with the server painting `picture` (premultiplied ARGB, the window's size in
    // device pixels) wherever the new cut exposes the window, as it cuts: the window's background
    // is that picture for the cut's requests only (otherwise none), and no other client is heard
    // between them. What the window held outside its last cut never shows. A plain cut where the
    // pixels cannot go as they are.
    void setBoundingRegion(const QRegion &region, const QImage &picture);
    // Whether cutting the window to `region` would show a part of it the present cut hides.
    bool uncovers(const QRegion &region) const { return m_bounding && !(region - *m_bounding).isEmpty(); }

    // Puts `region` of `picture` (premultiplied ARGB, the window's size) onto the window as it
    // is, without a round trip; false where the window's depth or the server's byte order do
    // not take those pixels as they are (an empty region only asks that).
    bool putPixels(const QImage &picture, const QRegion &region);

    // Whether a compositor runs on the window's screen (it owns _NET_WM_CM_S<n>); asks the server.
    bool compositorRunning();
    // Whether a compositor has taken the window off the screen to draw it itself: another client
    // holds the window's top-level window (its frame, if any) redirected by hand, which only one
    // may. A compositor announces itself a moment before it does so, and until then the server
    // shows the window's pixels as they are. Asks the server, holding it for the question: a
    // redirection found free is given back before any other client is heard, and the window's
    // pixels stay as they were.
    bool redirectedByCompositor();

    // For another window of the toolkit's, before each map: left out of task bars and pagers
    // (a popup such as the tray's panel), above the others; the toolkit adds its own states.
    static void skipTaskbarAndPager(xcb_connection_t *connection, xcb_window_t window);
    // Whether the window manager has let go of a hidden window: its WM_STATE is gone or says
    // Withdrawn. A window mapped again before that may stay unmapped, or lose the states set for
    // its new map to the window manager's late clean-up of the old one. Asks the server.
    static bool withdrawn(xcb_connection_t *connection, xcb_window_t window);
    // Whether `event` tells of a change of `window`'s WM_STATE (`wmState`: the atom).
    static bool isStateChange(const xcb_generic_event_t *event, xcb_window_t window, xcb_atom_t wmState);

private:
    xcb_atom_t atom(const char *name);
    void onEvent(const xcb_generic_event_t *event);
    void repliesRead();
    void sendInput();
    void sendBounding();
    // Puts `region` of `picture` onto `drawable` (of the window's depth) as it is.
    void put(xcb_drawable_t drawable, const QImage &picture, const QRegion &region);
    // Whether the frame is to be cut with the window: learns where the window is in it.
    void frameFollowed(xcb_window_t parent);
    bool frameFits() const;

    std::shared_ptr<X11Connection> m_events;
    std::optional<QRegion> m_input;
    std::optional<QRegion> m_bounding; // none: not shaped
    xcb_connection_t *m_connection;
    int m_screenNumber;
    xcb_window_t m_window;
    bool m_shapes = false;
    std::optional<bool> m_canPut; // known after the first put
    uint8_t m_depth = 0;
    xcb_gcontext_t m_gc = 0;
    xcb_window_t m_parent = XCB_WINDOW_NONE; // the window manager's frame, if any
    QSize m_size;                            // the window's size and its frame's, last heard
    QSize m_frameSize;
    bool m_atOrigin = false;         // the window at the frame's top left, without a border
    bool m_compositeVersion = false; // the Composite extension told which version is spoken
};

// Whether a compositor draws the screen, followed as its owner changes: the selection
// _NET_WM_CM_S<n> of the connection's screen, heard through XFixes' selection events (without
// that extension, asked again every few seconds).
class X11CompositorWatch final : public QObject {
    Q_OBJECT
public:
    explicit X11CompositorWatch(std::shared_ptr<X11Connection> connection, QObject *parent = nullptr);

    bool running() const { return m_running; }

signals:
    void changed(bool running);

private:
    void onEvent(const xcb_generic_event_t *event);
    void check();

    std::shared_ptr<X11Connection> m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    uint8_t m_fixesEvent = 0; // the extension's first event; 0 without it
    bool m_running = false;
};
