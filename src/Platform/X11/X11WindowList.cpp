/*
 * Reads the windows of an X11 screen from the server and from the properties a window manager
 * keeps, and tells when they change. X11WindowList turns the stacking order into records with
 * frame, layer, opacity and bottom strut; X11FullScreenWatch has a single such record made for the
 * active window and keeps its frame while that window is full screen; X11OverrideCovers holds the
 * frames of mapped, opaque windows that bypass the window manager. All three hear events through
 * the shared connection's `received` signal and choose the root's events with `listenOnRoot`.
 * Questions about several windows are sent in a batch before the first reply is awaited, since
 * each separate wait would cost a round trip.
 */
#include "Platform/X11/X11WindowList.h"

#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

// Owns one reply that xcb allocated with malloc and frees it at the end of the scope, also when a
// loop is left early with `continue`. A null reply is fine, as free() ignores it. Copying is
// deleted because two owners would free the same block.
template <typename Reply>
struct Freed {
    Reply *p = nullptr;
    explicit Freed(Reply *reply)
        : p(reply) {}
    ~Freed() { free(p); }
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    Reply *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The two NUL-separated strings of WM_CLASS.
std::pair<QString, QString> wmClass(const xcb_get_property_reply_t *reply) {
    // A property that is not set still gives a reply, with format 0, so the format has to be
    // checked as well as the pointer.
    if (!reply || reply->format != 8)
        return {};
    const char *data = static_cast<const char *>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty rest: the instance comes first,
    // the class second. A value without a separator leaves the class empty.
    const QList<QByteArray> parts = QByteArray(data, length).split('\0');
    return {parts.size() > 0 ? QString::fromLocal8Bit(parts.at(0)) : QString(),
            parts.size() > 1 ? QString::fromLocal8Bit(parts.at(1)) : QString()};
}

// The first 32-bit number of a property, or nothing when it is not set, has another format or is
// too short; callers then keep their default instead of taking a 0.
std::optional<uint32_t> cardinal(const xcb_get_property_reply_t *reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply));
}

QList<xcb_atom_t> atoms(const xcb_get_property_reply_t *reply) {
    QList<xcb_atom_t> list;
    if (!reply || reply->format != 32)
        return list;
    const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    // The value length is in bytes and each atom takes 4 of them: 12 bytes give 3 atoms.
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
        list.append(data[i]);
    return list;
}

} // namespace

X11WindowList::X11WindowList(std::shared_ptr<X11Connection> connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection)) {
    connect(m_connection.get(), &X11Connection::received, this, &X11WindowList::onEvent);
    // Restacking and the list itself come as root properties; moves, sizes and mapping of the
    // top-level windows (the window manager's frames) as the root's substructure events.
    m_connection->listenOnRoot(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

void X11WindowList::onEvent(const xcb_generic_event_t *event) {
    bool relevant = false;
    // The top bit marks events another client sent with SendEvent; masking it off lets those count
    // like the server's own.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        relevant = e->window == m_connection->root() &&
                   (e->atom == m_connection->ewmh()->_NET_CLIENT_LIST_STACKING ||
                    e->atom == m_connection->ewmh()->_NET_CLIENT_LIST);
        break;
    }
    // The window is not compared here, so such an event counts whichever window it is about, if
    // the connection delivers it. That can cause a needless `changed()`, but no missed one.
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY:
        relevant = true;
        break;
    default:
        break;
    }
    if (!relevant || m_changePending)
        return;
    // A burst of events, such as the many moves of a dragged window, ends in one `changed()` on
    // the next turn of the event loop. The flag is cleared before the signal goes out, so that an
    // event handled while a slot runs can schedule another.
    m_changePending = true;
    QTimer::singleShot(0, this, [this] {
        m_changePending = false;
        emit changed();
    });
}

// Window ids from the bottom of the stack to the top, as both sources give them; `windows()` turns
// the order round.
QList<quint32> X11WindowList::stacking() const {
    xcb_connection_t *c = m_connection->xcb();
    QList<quint32> list;
    xcb_ewmh_get_windows_reply_t windows;
    if (m_connection->ewmh()->_NET_CLIENT_LIST_STACKING &&
        xcb_ewmh_get_client_list_stacking_reply(m_connection->ewmh(),
                                                xcb_ewmh_get_client_list_stacking(m_connection->ewmh(), 0),
                                                &windows, nullptr)) {
        for (uint32_t i = 0; i < windows.windows_len; ++i)
            list.append(windows.windows[i]);
        // `windows.windows` points into the reply that this call frees, so the ids must have been
        // copied before it.
        xcb_ewmh_get_windows_reply_wipe(&windows);
        return list;
    }
    // No window manager keeps the list: the root's children, bottom first, stand in.
    Freed tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->root()), nullptr));
    if (!tree)
        return list;
    const xcb_window_t *children = xcb_query_tree_children(tree.p);
    for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
        list.append(children[i]);
    return list;
}

QList<X11Window> X11WindowList::windows() const {
    m_connection->repliesRead();
    QList<quint32> order = stacking();
    std::reverse(order.begin(), order.end()); // front-most first
    return describeAll(order, true);
}

// Unlike `windows()`, this also describes a window that is unmapped or minimised; the result is
// empty only if the server no longer answers for the window.
std::optional<X11Window> X11WindowList::describe(quint32 window) const {
    m_connection->repliesRead();
    const QList<X11Window> found = describeAll({window}, false);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// Results keep the order of `windows`, but entries may be left out, so a result's index is not
// that of its id in the input.
QList<X11Window> X11WindowList::describeAll(const QList<quint32> &windows, bool viewableOnly) const {
    xcb_connection_t *c = m_connection->xcb();
    xcb_ewmh_connection_t *ewmh = m_connection->ewmh();
    const xcb_window_t root = m_connection->root();
    const xcb_atom_t opacityAtom = m_connection->atom("_NET_WM_WINDOW_OPACITY");

    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t pid, extents, type, state, opacity, wmClass, strut, fullStrut;
    };
    // Every question goes out before the first answer is read: one round trip for the lot.
    std::vector<Pending> pending;
    pending.reserve(size_t(windows.size()));
    for (quint32 w : windows) {
        Pending p;
        p.attributes = xcb_get_window_attributes(c, w);
        p.geometry = xcb_get_geometry(c, w);
        // A window's own geometry is relative to its parent, which may be a window manager's
        // frame. Translating its (0, 0) to the root gives the place on the screen however deep it
        // is nested; the point lies inside the window's border.
        p.origin = xcb_translate_coordinates(c, w, root, 0, 0);
        // Lengths in these requests count 4-byte units: 1 asks for one number, 12 for the 48 bytes
        // of a partial strut, 256 for up to 1024 bytes of text.
        p.pid = xcb_get_property(c, 0, w, ewmh->_NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1);
        p.extents = xcb_get_property(c, 0, w, ewmh->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
        p.type = xcb_get_property(c, 0, w, ewmh->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 32);
        p.state = xcb_get_property(c, 0, w, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, 0, 32);
        p.opacity = xcb_get_property(c, 0, w, opacityAtom, XCB_ATOM_CARDINAL, 0, 1);
        p.wmClass = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        p.strut = xcb_get_property(c, 0, w, ewmh->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12);
        p.fullStrut = xcb_get_property(c, 0, w, ewmh->_NET_WM_STRUT, XCB_ATOM_CARDINAL, 0, 4);
        pending.push_back(p);
    }

    QList<X11Window> result;
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending &p = pending[i];
        // All replies of a window are fetched before the first `continue`: one left unread would
        // stay in xcb's memory for as long as the connection lives.
        Freed attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        Freed geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        Freed origin(xcb_translate_coordinates_reply(c, p.origin, nullptr));
        Freed pid(xcb_get_property_reply(c, p.pid, nullptr));
        Freed extents(xcb_get_property_reply(c, p.extents, nullptr));
        Freed type(xcb_get_property_reply(c, p.type, nullptr));
        Freed state(xcb_get_property_reply(c, p.state, nullptr));
        Freed opacity(xcb_get_property_reply(c, p.opacity, nullptr));
        Freed klass(xcb_get_property_reply(c, p.wmClass, nullptr));
        Freed strut(xcb_get_property_reply(c, p.strut, nullptr));
        Freed fullStrut(xcb_get_property_reply(c, p.fullStrut, nullptr));
        if (!attributes || !geometry || !origin)
            continue; // gone meanwhile
        // Viewable means that the window and all its ancestors are mapped. An input-only window
        // has no pixels, so it can cover nothing.
        if (viewableOnly && (attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                             attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY))
            continue;
        const QList<xcb_atom_t> states = atoms(state.p);
        // A window manager may keep a minimised window mapped, and then only this state tells that
        // it is not shown.
        if (viewableOnly && states.contains(ewmh->_NET_WM_STATE_HIDDEN))
            continue;

        X11Window window;
        window.id = windows.at(int(i));
        if (auto value = cardinal(pid.p))
            window.pid = qint64(*value);
        // The full 32-bit value stands for opaque: 0xffffffff gives 1.0, 0x7fffffff about 0.5.
        if (auto value = cardinal(opacity.p))
            window.alpha = double(*value) / 0xffffffffu;

        const QList<xcb_atom_t> types = atoms(type.p);
        // A window may list several types, the preferred one first; one without a type counts as a
        // normal window.
        const xcb_atom_t kind = types.isEmpty() ? ewmh->_NET_WM_WINDOW_TYPE_NORMAL : types.first();
        window.dock = kind == ewmh->_NET_WM_WINDOW_TYPE_DOCK;
        window.fullScreen = states.contains(ewmh->_NET_WM_STATE_FULLSCREEN);
        // The partial strut goes first because it says which stretch of the edge is taken: index 3
        // is the height at the bottom, 10 and 11 the first and last column. If it is present with
        // no bottom part, the older strut is not looked at.
        if (strut && strut->format == 32 && xcb_get_property_value_length(strut.p) >= 48) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(strut.p));
            if (v[3] > 0) {
                window.bottomStrut = int(v[3]);
                window.bottomStrutStart = int(v[10]);
                window.bottomStrutEnd = int(v[11]);
            }
        } else if (fullStrut && fullStrut->format == 32 && xcb_get_property_value_length(fullStrut.p) >= 16) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(fullStrut.p));
            if (v[3] > 0) {
                window.bottomStrut = int(v[3]);
                window.bottomStrutStart = 0;
                // The older strut has no stretch, so it takes the root's whole width. The end is
                // inclusive: a root 1920 wide gives 0 to 1919.
                window.bottomStrutEnd = int(m_connection->screen()->width_in_pixels) - 1;
            }
        }
        // The first match decides, so the type goes before the states: a dock marked "below" still
        // gets 20, and a utility window marked "below" gets 3. A normal window or dialog with
        // neither state keeps the record's default layer.
        if (kind == ewmh->_NET_WM_WINDOW_TYPE_DESKTOP)
            window.layer = -1000;
        else if (window.dock)
            window.layer = 20;
        else if (kind != ewmh->_NET_WM_WINDOW_TYPE_NORMAL && kind != ewmh->_NET_WM_WINDOW_TYPE_DIALOG)
            window.layer = 3; // utility, toolbar, menu, splash, notification, ...
        else if (states.contains(ewmh->_NET_WM_STATE_ABOVE))
            window.layer = 3;
        else if (states.contains(ewmh->_NET_WM_STATE_BELOW))
            window.layer = -1;

        int left = 0, right = 0, top = 0, bottom = 0;
        // The four numbers come as left, right, top, bottom, not in the order of a QRect's sides.
        // Without them the decorations count as 0.
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.p) >= 16) {
            const auto *e = static_cast<const uint32_t *>(xcb_get_property_value(extents.p));
            left = int(e[0]);
            right = int(e[1]);
            top = int(e[2]);
            bottom = int(e[3]);
        }
        // The client's own border (without a window manager) and the manager's decorations.
        const int border = geometry->border_width;
        left += border;
        right += border;
        top += border;
        bottom += border;
        // With the content at (105, 130), 800 by 600, extents of 5, 5, 30, 5 and no border, the
        // frame starts at (100, 100) and is 810 by 635.
        window.frame = QRect(origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                             geometry->height + top + bottom);
        std::tie(window.instance, window.windowClass) = wmClass(klass.p);
        result.append(window);
    }
    return result;
}

// The columns, both ends inclusive, that docks take along the bottom edge of `screen`; empty if
// there are none.
std::optional<std::pair<int, int>> X11WindowList::bottomPanel(const QList<X11Window> &windows,
                                                              const QRect &screen, int rootHeight) {
    std::optional<std::pair<int, int>> span;
    for (const X11Window &w : windows) {
        if (!w.dock || !w.bottomStrut)
            continue;
        // The strut reaches from the root's bottom edge up: it must reach into this screen, over
        // this screen's bottom edge.
        const int top = rootHeight - *w.bottomStrut;
        // On a root 1080 high, a strut of 48 starts at row 1032: it counts for a screen whose last
        // row is 1079, but not for one ending at row 767, which it does not reach.
        if (top > screen.bottom() || rootHeight - 1 < screen.bottom())
            continue;
        // Clipping to the screen drops docks beside it: columns 0 to 1919 against a screen
        // starting at 1920 give start 1920 and end 1919.
        const int start = std::max(w.bottomStrutStart, screen.left());
        const int end = std::min(w.bottomStrutEnd, screen.right());
        if (end < start)
            continue;
        // Several docks become one span with the gap between them included: 0 to 500 and 1400 to
        // 1919 give 0 to 1919.
        span = span ? std::pair(std::min(span->first, start), std::max(span->second, end))
                    : std::pair(start, end);
    }
    return span;
}

// `m_list` is built from the member, as the parameter has been moved from by then; this needs
// `m_connection` to be declared before it. The `update()` at the end finds a window that is full
// screen already, but nobody can be connected to `changed()` yet.
X11FullScreenWatch::X11FullScreenWatch(std::shared_ptr<X11Connection> connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_list(m_connection) {
    connect(m_connection.get(), &X11Connection::received, this, &X11FullScreenWatch::onEvent);
    m_connection->listenOnRoot(XCB_EVENT_MASK_PROPERTY_CHANGE);
    update();
}

void X11FullScreenWatch::onEvent(const xcb_generic_event_t *event) {
    // A window manager may mark a window full screen before it gives it the screen's size: the
    // active window's moves and resizes are heard too, so the frame told is the one it ends with.
    if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
        // When a window manager moves its frame without resizing the client, the client only gets
        // a ConfigureNotify sent by the window manager; the masked type lets that one through too.
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (m_active != 0 && e->window == m_active)
            update();
        return;
    }
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    xcb_ewmh_connection_t *ewmh = m_connection->ewmh();
    if ((e->window == m_connection->root() && e->atom == ewmh->_NET_ACTIVE_WINDOW) ||
        (e->window == m_active && m_active != 0 && e->atom == ewmh->_NET_WM_STATE))
        update();
}

void X11FullScreenWatch::update() {
    m_connection->repliesRead();
    xcb_ewmh_connection_t *ewmh = m_connection->ewmh();
    // Stays "none" if the property is missing or cannot be read, which then ends a full-screen
    // state told before.
    xcb_window_t active = XCB_WINDOW_NONE;
    if (ewmh->_NET_ACTIVE_WINDOW)
        xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, 0), &active, nullptr);
    if (active != m_active) {
        // The states and the frame of the active window, and of it only, are heard.
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        // The new window's events are chosen before `describe()` reads its state: a change after
        // the reading then brings an event, where the other order could miss one in between.
        const uint32_t states = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (m_active)
            xcb_change_window_attributes(m_connection->xcb(), m_active, XCB_CW_EVENT_MASK, &none);
        if (active)
            xcb_change_window_attributes(m_connection->xcb(), active, XCB_CW_EVENT_MASK, &states);
        // If no window is active now, no question follows that would push the requests out, and
        // the old window's deselection would wait in xcb's buffer.
        m_connection->flush();
        m_active = active;
    }
    std::optional<QRect> frame;
    if (active) {
        if (const std::optional<X11Window> w = m_list.describe(active); w && w->fullScreen)
            frame = w->frame;
    }
    // Compares the frames, not the windows: entering, leaving or resizing full screen is told,
    // while a switch between two full-screen windows with equal frames is silent.
    if (frame == m_frame)
        return;
    m_frame = frame;
    emit changed();
}

// Listens before asking for the windows already there, so one mapped meanwhile is not lost; if it
// turns up both ways, `consider()` ignores the second time.
X11OverrideCovers::X11OverrideCovers(std::shared_ptr<X11Connection> connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection)) {
    connect(m_connection.get(), &X11Connection::received, this, &X11OverrideCovers::onEvent);
    m_connection->listenOnRoot(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    // The ones mapped already.
    xcb_connection_t *c = m_connection->xcb();
    const Freed<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->root()), nullptr));
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree.p);
    const int count = xcb_query_tree_children_length(tree.p);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    for (int i = 0; i < count; ++i) {
        const Freed<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, cookies[size_t(i)], nullptr));
        // Only windows that bypass the window manager count. `consider()` waits for replies of its
        // own, so this filter saves a round trip for each of the others.
        if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
            consider(children[i]);
    }
    m_connection->repliesRead();
}

void X11OverrideCovers::onEvent(const xcb_generic_event_t *event) {
    const xcb_window_t root = m_connection->root();
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        // The same change can also be reported for the window itself if this connection listens on
        // it; only the root's report is taken.
        if (e->event == root && e->override_redirect) {
            consider(e->window);
            m_connection->repliesRead();
        }
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        // Only windows accepted by `consider()` are followed; one turned down there is not looked
        // at again before its next map.
        const auto it = m_covers.find(e->window);
        if (e->event != root || it == m_covers.end())
            return;
        const QRect frame(e->x, e->y, e->width + 2 * e->border_width, e->height + 2 * e->border_width);
        if (*it != frame) {
            *it = frame;
            emit changed();
        }
        return;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        // `remove()` tells whether the window was held, so an unmap followed by a destroy gives
        // one `changed()`, and other windows give none.
        if (e->event == root && m_covers.remove(e->window))
            emit changed();
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (e->event == root && m_covers.remove(e->window))
            emit changed();
        return;
    }
    default:
        return;
    }
}

// Takes the window into the covers if it hides what lies below it. Its place needs no translation,
// as both callers pass children of the root.
void X11OverrideCovers::consider(xcb_window_t window) {
    xcb_connection_t *c = m_connection->xcb();
    const auto attributes = xcb_get_window_attributes(c, window);
    const auto geometry = xcb_get_geometry(c, window);
    const auto opacity =
        xcb_get_property(c, 0, window, m_connection->atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 0, 1);
    const Freed<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes, nullptr));
    const Freed<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometry, nullptr));
    const Freed<xcb_get_property_reply_t> o(xcb_get_property_reply(c, opacity, nullptr));
    // A depth of 32 is taken to mean an alpha channel, so such a window is left out even if it
    // happens to be drawn opaque.
    if (!a || !g || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY || g->depth == 32)
        return; // gone, never drawn, or drawn with transparency
    // No opacity property means opaque; any value below the full one lets something show through.
    if (const std::optional<uint32_t> alpha = cardinal(o.p); alpha && *alpha != 0xFFFFFFFFu)
        return;
    // The position is the border's outer corner while the size leaves the border out: 200 by 100
    // with a border of 1 covers 202 by 102.
    const QRect frame(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    // `value()` gives a null QRect for an unknown window, so `contains()` confirms that the equal
    // frame is really a stored one.
    if (m_covers.value(window) == frame && m_covers.contains(window))
        return;
    m_covers.insert(window, frame);
    emit changed();
}
