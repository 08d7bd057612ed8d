#pragma once

// One client connection to an X server, for the parts of the desktop pet that speak X11
// directly (the window list, the active window, idle time, the pet's own window). It reads
// the server's events on the Qt event loop and hands each one to whoever listens.
//
// The session's connection exists only where the desktop is an X server (XWayland
// included); on a Wayland-only or offscreen session there is none and every X11 source
// reports that it is not available. Tests open a connection to a server of their own.

#include <QHash>
#include <QObject>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>

class QSocketNotifier;

// Asks the server for the atom of a name, waiting for the answer; XCB_ATOM_NONE when there is
// none.
xcb_atom_t x11InternAtom(xcb_connection_t *connection, const char *name);
// The toolkit's own connection, where the application's windows are on an X server (Qt's xcb
// platform); none elsewhere.
xcb_connection_t *x11ToolkitConnection();

class X11Connection final : public QObject {
    Q_OBJECT
public:
    ~X11Connection() override;

    // A new connection to the display (the DISPLAY variable when empty); none when no server
    // answers there.
    static std::shared_ptr<X11Connection> open(const QString &display = {});
    // The session's connection, opened once: none on a session without an X server, and none
    // while the application itself runs offscreen.
    static std::shared_ptr<X11Connection> session();

    xcb_connection_t *xcb() const { return m_xcb; }
    xcb_ewmh_connection_t *ewmh() { return &m_ewmh; }
    xcb_screen_t *screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    int screenNumber() const { return m_screenNumber; }
    // False once the server went away.
    bool isAlive() const;

    // The atom of a name, asked once and remembered.
    xcb_atom_t atom(const char *name);
    // Sends what is buffered.
    void flush();
    // Reads and dispatches the events already received.
    void dispatchPending();
    // To be called after reading replies: events that came with them are no longer announced by
    // the socket, so they are dispatched on the next pass of the event loop.
    void repliesRead();

    // Adds the event mask to the root window's (the masks of all listeners are combined).
    void listenOnRoot(uint32_t mask);

signals:
    // Every event as it arrives, response type and all. (Not named `event`: that would hide
    // QObject::event.)
    void received(const xcb_generic_event_t *event);
    // The server closed the connection.
    void lost();

private:
    X11Connection(xcb_connection_t *xcb, int screenNumber);
    void readEvents();

    xcb_connection_t *m_xcb = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    xcb_screen_t *m_screen = nullptr;
    int m_screenNumber = 0;
    uint32_t m_rootMask = 0;
    bool m_lost = false;
    bool m_dispatchScheduled = false;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};
