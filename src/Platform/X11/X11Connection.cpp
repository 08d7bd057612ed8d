/*
 * Opens an X server connection through xcb and turns what arrives on it into Qt signals. A socket
 * notifier calls readEvents, which reads the socket and emits received for each event. Waiting for
 * a reply can also move events into xcb's own queue; dispatchPending drains that queue, either
 * just before the loop sleeps or from the zero timer set by repliesRead. Once m_lost is set, the
 * notifier is off and dispatchPending does nothing.
 */
#include "Platform/X11/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

X11Connection::X11Connection(xcb_connection_t *xcb, int screenNumber)
    : m_xcb(xcb)
    , m_screenNumber(screenNumber) {
    // The screen data lives inside the connection's setup block, so m_screen is valid only until
    // xcb_disconnect. With screenNumber 1 the loop steps once and stops at the second screen.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    m_screen = it.data;

    // On failure m_ewmh.connection is left null, which tells the destructor that there is nothing
    // to wipe.
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(m_xcb, &m_ewmh);
    if (!xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr))
        m_ewmh = {};

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_xcb), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Connection::readEvents);
    // Replies read while waiting for an answer may bring events along, which the socket no
    // longer announces: they are handed out before the loop sleeps again.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Connection::dispatchPending);
}

X11Connection::~X11Connection() {
    // The notifier watches the descriptor that xcb_disconnect closes, so it has to go first.
    delete m_notifier;
    if (m_ewmh.connection)
        xcb_ewmh_connection_wipe(&m_ewmh);
    xcb_disconnect(m_xcb);
}

std::shared_ptr<X11Connection> X11Connection::open(const QString &display) {
    const QByteArray name = display.toLocal8Bit();
    if (name.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int screen = 0;
    xcb_connection_t *xcb = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen);
    // xcb_connect reports a failure through an error object rather than null, and that object
    // still has to be released with xcb_disconnect.
    if (!xcb || xcb_connection_has_error(xcb)) {
        if (xcb)
            xcb_disconnect(xcb);
        return nullptr;
    }
    return std::shared_ptr<X11Connection>(new X11Connection(xcb, screen));
}

std::shared_ptr<X11Connection> X11Connection::session() {
    // Shared while anyone holds it; a lost or dropped connection is opened anew on the next ask.
    static std::weak_ptr<X11Connection> shared;
    if (auto existing = shared.lock(); existing && existing->isAlive())
        return existing;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return nullptr;
    // A failed open stores an empty weak_ptr, so the next call tries again.
    auto connection = open();
    shared = connection;
    return connection;
}

bool X11Connection::isAlive() const {
    return !m_lost && !xcb_connection_has_error(m_xcb);
}

xcb_atom_t x11InternAtom(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_connection_t *x11ToolkitConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Connection::atom(const char *name) {
    const QByteArray key(name);
    if (auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    const xcb_atom_t atom = x11InternAtom(m_xcb, name);
    repliesRead();
    // A failed lookup is not remembered, so a later call asks the server again.
    if (atom != XCB_ATOM_NONE)
        m_atoms.insert(key, atom);
    return atom;
}

void X11Connection::flush() {
    xcb_flush(m_xcb);
}

// Sends only when a new bit appears: 0x1 and then 0x4 sends 0x5, and 0x4 once more sends nothing.
void X11Connection::listenOnRoot(uint32_t mask) {
    if ((m_rootMask | mask) == m_rootMask)
        return;
    m_rootMask |= mask;
    // Keep whatever the root already selects for this client (none before the first call).
    xcb_change_window_attributes(m_xcb, root(), XCB_CW_EVENT_MASK, &m_rootMask);
    xcb_flush(m_xcb);
}

void X11Connection::readEvents() {
    while (xcb_generic_event_t *e = xcb_poll_for_event(m_xcb)) {
        // The event is freed right after the signal, so a receiver must be connected directly and
        // copy whatever it wants to keep.
        emit received(e);
        free(e);
    }
    if (!m_lost && xcb_connection_has_error(m_xcb)) {
        m_lost = true;
        // A closed socket stays readable, so an enabled notifier would keep firing.
        m_notifier->setEnabled(false);
        emit lost();
    }
}

void X11Connection::repliesRead() {
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a receiver which waits for a reply during the dispatch can
        // schedule another pass.
        m_dispatchScheduled = false;
        dispatchPending();
    });
}

void X11Connection::dispatchPending() {
    if (m_lost)
        return;
    while (xcb_generic_event_t *e = xcb_poll_for_queued_event(m_xcb)) {
        emit received(e);
        free(e);
    }
}
