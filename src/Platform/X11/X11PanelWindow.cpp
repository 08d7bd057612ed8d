/*
 * Drives an existing X11 window as a borderless, unfocused panel: it writes the window manager
 * properties, uploads pixels and cuts the window's input and bounding shapes. Requests about the
 * window go out on m_connection, while its structure events come in on m_events, which may be the
 * same connection, another one or null. Those events track the window manager's frame, so that the
 * frame can be cut like the window, and make the stored shapes go out again after a reparent or
 * map. The region setters only queue requests and do not flush. A separate watcher reports when a
 * compositing manager comes or goes, by selection events or by polling.
 */
#include "Platform/X11/X11PanelWindow.h"

#include <QList>
#include <QSysInfo>

#include <QTimer>

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// X rectangles hold 16-bit positions and sizes, so the region's coordinates must fit in them. An
// empty region gives an empty list, which the shape requests below turn into an empty shape.
std::vector<xcb_rectangle_t> rectanglesOf(const QRegion &region) {
    std::vector<xcb_rectangle_t> rects;
    for (const QRect &r : region)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    return rects;
}

} // namespace

X11PanelWindow::X11PanelWindow(xcb_connection_t *connection, int screenNumber, xcb_window_t window,
                               std::shared_ptr<X11Connection> events, QObject *parent)
    : QObject(parent)
    , m_events(std::move(events))
    , m_connection(connection)
    , m_screenNumber(screenNumber)
    , m_window(window) {
    // Without the shape extension the regions are still stored, but sendInput and sendBounding
    // send nothing.
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(m_connection, &xcb_shape_id);
    m_shapes = shape && shape->present;
    if (m_events) {
        // This connection's own interest in the window: its reparenting.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Event masks are kept per client, so this selection leaves alone what other connections
        // asked for on the same window.
        xcb_change_window_attributes(m_events->xcb(), m_window, XCB_CW_EVENT_MASK, &mask);
        m_events->flush();
        connect(m_events.get(), &X11Connection::received, this, &X11PanelWindow::onEvent);
    }
}

// The graphics context exists only if putPixels found the window suitable. It is freed on
// m_connection, which therefore has to outlive this object.
X11PanelWindow::~X11PanelWindow() {
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
}

// Returns false when the pixels can't be sent as they are. The window is examined on the first
// call only and the answer, yes or no, is kept in m_canPut; this also fills m_depth and m_gc,
// which put relies on. An empty region returns true before the picture is looked at, so a call
// with an empty image and region serves as a pure test of the window.
bool X11PanelWindow::putPixels(const QImage &picture, const QRegion &region) {
    if (!m_canPut) {
        // The pixels go as they are: 32 bits a pixel, least significant byte first, on a window
        // of 24 bits (the top byte unused) or 32 (premultiplied alpha, as the picture holds it).
        repliesRead();
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        bool fits = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                    QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr);
        // No geometry means depth 0, which fails the depth test below.
        m_depth = geometry ? geometry->depth : 0;
        free(geometry);
        fits = fits && (m_depth == 24 || m_depth == 32);
        if (fits) {
            // Depth and storage size differ: a server may keep depth 24 in 24 or in 32 bits a
            // pixel, and only the latter matches the rows that put copies.
            bool thirtyTwo = false;
            for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
                if (f.data->depth == m_depth)
                    thirtyTwo = f.data->bits_per_pixel == 32;
            fits = thirtyTwo;
        }
        if (fits) {
            // A graphics context works with any drawable of the same root and depth, so this one
            // also serves the pixmap that setBoundingRegion fills.
            m_gc = xcb_generate_id(m_connection);
            const uint32_t noExposures = 0;
            xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
        m_canPut = fits;
    }
    if (!*m_canPut)
        return false;
    if (region.isEmpty())
        return true;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    put(m_window, picture, region);
    return true;
}

// Copies the part of the region that lies inside the picture. Picture coordinates are used
// unchanged as drawable coordinates, so both share one origin. putPixels must have succeeded
// before, since m_gc and m_depth come from there.
void X11PanelWindow::put(xcb_drawable_t drawable, const QImage &picture, const QRegion &region) {
    // Each request within the server's limit, in bands of whole rows.
    const size_t limit = size_t(xcb_get_maximum_request_length(m_connection)) * 4 - 64;
    std::vector<uint32_t> rows;
    for (const QRect &r : region.intersected(picture.rect())) {
        const int bandRows = std::max(1, int(limit / (size_t(r.width()) * 4)));
        for (int top = r.top(); top <= r.bottom(); top += bandRows) {
            // The last band is cut to what is left: 500 rows in bands of 218 go as 218, 218 and
            // 64.
            const int height = std::min(bandRows, r.bottom() + 1 - top);
            // The band is packed without gaps, because the picture's own lines continue past the
            // rectangle's right edge.
            rows.resize(size_t(r.width()) * size_t(height));
            for (int y = 0; y < height; ++y) {
                const auto *line = reinterpret_cast<const uint32_t *>(picture.constScanLine(top + y));
                std::copy(line + r.left(), line + r.left() + r.width(),
                          rows.begin() + ptrdiff_t(y) * r.width());
            }
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, m_gc, uint16_t(r.width()),
                          uint16_t(height), int16_t(r.left()), int16_t(top), 0, m_depth,
                          uint32_t(rows.size() * 4), reinterpret_cast<const uint8_t *>(rows.data()));
        }
    }
}

// The top bit of the response type marks an event sent by another client and is masked off before
// the type is compared. Configure notices only refresh the sizes that frameFits compares. A
// reparent or map of this window sends the stored shapes again. Errors arrive here too, with
// response type 0, and leave through the last else.
void X11PanelWindow::onEvent(const xcb_generic_event_t *event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CONFIGURE_NOTIFY) {
        // Sizes as the server has them: a window manager's synthetic notice tells of the screen.
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (event->response_type & 0x80)
            return;
        if (e->window == m_window) {
            m_size = QSize(e->width, e->height);
            m_atOrigin = e->x == 0 && e->y == 0 && e->border_width == 0;
        } else if (e->window == m_parent) {
            m_frameSize = QSize(e->width, e->height);
        }
        return;
    }
    if (type == XCB_REPARENT_NOTIFY) {
        const auto *e = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        // A reparent to the frame already known changes nothing, so its geometry is not asked
        // again.
        if (e->window != m_window || e->parent == m_parent)
            return;
        frameFollowed(e->parent);
    } else if (type == XCB_MAP_NOTIFY) {
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window != m_window)
            return;
    } else {
        return;
    }
    // The window manager framed the window, and shows it: it follows the shapes from now on.
    if (m_input)
        sendInput();
    if (m_bounding)
        sendBounding();
    xcb_flush(m_connection);
}

// Moves the tracking from the old frame to the new parent. Everything goes over the events
// connection, since that is where the frame's configure notices have to arrive. With the root or
// nothing as parent the window has no frame, and m_parent becomes XCB_WINDOW_NONE.
void X11PanelWindow::frameFollowed(xcb_window_t parent) {
    xcb_connection_t *c = m_events->xcb();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The old frame's events are turned off, as its sizes no longer matter.
    if (m_parent != XCB_WINDOW_NONE && m_parent != root) {
        const uint32_t none = 0;
        xcb_change_window_attributes(c, m_parent, XCB_CW_EVENT_MASK, &none);
    }
    m_parent = parent;
    // An invalid size keeps frameFits false until the new frame's geometry is known, even if that
    // request fails.
    m_frameSize = QSize();
    if (parent == root || parent == XCB_WINDOW_NONE) {
        m_parent = XCB_WINDOW_NONE;
        return;
    }
    // The frame's size from now on, then both sizes as they are (a later change is heard).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, parent, XCB_CW_EVENT_MASK, &mask);
    // Both requests are queued before the first wait, so the two answers cost one round trip.
    const xcb_get_geometry_cookie_t frame = xcb_get_geometry(c, parent);
    const xcb_get_geometry_cookie_t own = xcb_get_geometry(c, m_window);
    if (xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, frame, nullptr)) {
        m_frameSize = QSize(g->width, g->height);
        free(g);
    }
    if (xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, own, nullptr)) {
        m_size = QSize(g->width, g->height);
        m_atOrigin = g->x == 0 && g->y == 0 && g->border_width == 0;
        free(g);
    }
    m_events->repliesRead();
}

// True only when the window covers its frame exactly, for example 200x300 at 0,0 without border in
// a 200x300 frame. Only then do the window's shape coordinates hold for the frame as well; a frame
// with a title bar or margin would be cut in the wrong place.
bool X11PanelWindow::frameFits() const {
    return m_parent != XCB_WINDOW_NONE && m_atOrigin && m_size.isValid() && m_size == m_frameSize;
}

// Unlike X11Connection::atom this remembers nothing: each call waits for the server.
xcb_atom_t X11PanelWindow::atom(const char *name) {
    repliesRead();
    return x11InternAtom(m_connection, name);
}

// Writes the properties a window manager reads when it takes the window over, so it belongs before
// the window is mapped. Most of its calls wait for atoms, which makes it too slow to repeat often;
// restate covers the part that may have to be written again.
void X11PanelWindow::prepare() {
    xcb_connection_t *c = m_connection;
    auto setAtoms = [&](const char *property, const QList<const char *> &names) {
        std::vector<xcb_atom_t> values;
        for (const char *name : names)
            values.push_back(atom(name));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom(property), XCB_ATOM_ATOM, 32,
                            uint32_t(values.size()), values.data());
    };
    // A tool window above the others, on every desktop, in no task bar or pager.
    setAtoms("_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
    restate();
    const uint32_t pid = uint32_t(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    // Never the focus: no input hint, and no WM_TAKE_FOCUS among the protocols the toolkit set.
    const uint32_t wmHints[9] = {1 /* InputHint */, 0 /* input: false */};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        wmHints);
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t takeFocus = atom("WM_TAKE_FOCUS");
    repliesRead();
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr)) {
        std::vector<xcb_atom_t> kept;
        const auto *listed = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 12 bytes are three protocols. A missing
        // property has format 0 and counts as empty.
        const int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
        for (int i = 0; i < count; ++i) {
            if (listed[i] != takeFocus)
                kept.push_back(listed[i]);
        }
        // Written back only if an entry was dropped. Three protocols with WM_TAKE_FOCUS among them
        // leave two, which replace the list.
        if (int(kept.size()) != count)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, protocols, XCB_ATOM_ATOM, 32,
                                uint32_t(kept.size()), kept.data());
        free(reply);
    }
    // No title bar or border.
    const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
    const uint32_t motifHints[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, motif, motif, 32, 5, motifHints);
    // No input anywhere until the pet says where it is.
    setInputRegion(QRegion());
}

// Works on any window of any connection, without an X11PanelWindow. The new list replaces all
// states the window had, so a state not named here is dropped.
void X11PanelWindow::skipTaskbarAndPager(xcb_connection_t *c, xcb_window_t window) {
    const char *names[] = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    std::vector<xcb_atom_t> states;
    for (const char *name : names)
        states.push_back(x11InternAtom(c, name));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x11InternAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, uint32_t(states.size()), states.data());
}

// Tells whether the window manager has let go of the window. A missing property, a failed request
// and a value shorter than one field all count as withdrawn; 1 or 3 in the first field gives
// false.
bool X11PanelWindow::withdrawn(xcb_connection_t *c, xcb_window_t window) {
    const xcb_atom_t wmState = x11InternAtom(c, "WM_STATE");
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 2), nullptr);
    // The first field is the state: 0 Withdrawn, 1 Normal, 3 Iconic.
    const bool gone = !reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4 ||
                      *static_cast<const uint32_t *>(xcb_get_property_value(reply)) == 0;
    free(reply);
    return gone;
}

// Matches both a new value and a deletion of the property, since both raise the same event. It
// doesn't say which state was reached; withdrawn reads that.
bool X11PanelWindow::isStateChange(const xcb_generic_event_t *event, xcb_window_t window,
                                   xcb_atom_t wmState) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    return e->window == window && e->atom == wmState;
}

// Replaces the whole state list and the desktop number. Window managers remove these properties
// when a window is withdrawn, so they need writing again before it is next shown.
void X11PanelWindow::restate() {
    xcb_connection_t *c = m_connection;
    const xcb_atom_t states[] = {atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"),
                                 atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(std::size(states)), states);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
}

// An unset region differs from an empty one: unset means that nothing was ever asked for and the
// server's default stays, while empty takes the window out of the way of the pointer.
void X11PanelWindow::setInputRegion(const QRegion &region) {
    if (m_input == region)
        return;
    m_input = region;
    sendInput();
}

// Also called from onEvent, which is why it reads the stored region rather than taking one. Zero
// rectangles set an empty input shape, so clicks go to whatever lies below.
void X11PanelWindow::sendInput() {
    if (!m_shapes || !m_input)
        return;
    const std::vector<xcb_rectangle_t> rects = rectanglesOf(*m_input);
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         m_window, 0, 0, uint32_t(rects.size()), rects.data());
}

// Cuts the window without supplying pixels for the area that becomes visible. The overload with a
// picture falls back to this one.
void X11PanelWindow::setBoundingRegion(const QRegion &region) {
    if (m_bounding == region)
        return;
    m_bounding = region;
    sendBounding();
}

void X11PanelWindow::sendBounding() {
    if (!m_shapes || !m_bounding)
        return;
    const std::vector<xcb_rectangle_t> rects = rectanglesOf(*m_bounding);
    // The frame first: where it is cut as the window is, the pixels that follow are never hidden.
    if (frameFits())
        xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, m_parent, 0, 0, uint32_t(rects.size()),
                             rects.data());
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         m_window, 0, 0, uint32_t(rects.size()), rects.data());
}

// Changes the shape so that newly uncovered parts already show the picture. The picture is set as
// the window's background for the moment of the change, and the server paints uncovered areas with
// the background. The same region again returns at once, even with a different picture. Where the
// pixels can't be sent, only the shape changes.
void X11PanelWindow::setBoundingRegion(const QRegion &region, const QImage &picture) {
    if (m_bounding == region)
        return;
    // The empty image and region send nothing; the call only makes sure that m_depth and m_gc are
    // ready.
    if (!m_shapes || picture.format() != QImage::Format_ARGB32_Premultiplied ||
        !putPixels(QImage(), QRegion())) {
        setBoundingRegion(region);
        return;
    }
    m_bounding = region;
    // Pixels exist only inside the picture: a 400x400 region over a 300x300 picture uploads
    // 300x300, though the whole region becomes the shape.
    const QRegion within = region.intersected(picture.rect());
    const QRect bounds = within.boundingRect();
    // With nothing to upload the shape goes out alone and no pixmap is made.
    if (bounds.isEmpty()) {
        sendBounding();
        return;
    }
    // A pixmap of the window's size: a background tiles from the window's origin.
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_depth, pixmap, m_window, uint16_t(picture.width()),
                      uint16_t(picture.height()));
    // Filled before the server is grabbed, so other clients are not held up during the upload.
    put(pixmap, picture, within);
    // A compositor drawing between the frame's cut and the window's would show the frame's
    // background where the window's picture goes.
    xcb_grab_server(m_connection);
    xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXMAP, &pixmap);
    sendBounding();
    // Without this the server would go on painting later exposures with a picture that may be out
    // of date.
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXMAP, &none);
    xcb_ungrab_server(m_connection);
    xcb_free_pixmap(m_connection, pixmap);
}

// Gives the window its full rectangle back. It stores "no region" rather than an empty one, so
// onEvent sends no bounding shape afterwards.
void X11PanelWindow::clearBoundingRegion() {
    if (!m_bounding)
        return;
    m_bounding.reset();
    if (!m_shapes)
        return;
    // The window is opened before its frame, the reverse of sendBounding: the other way round, the
    // frame's background would show where the window is still cut.
    xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_window, 0, 0, XCB_NONE);
    if (frameFits())
        xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_parent, 0, 0, XCB_NONE);
}

// With two separate connections, waiting on m_connection can't swallow events of m_events, so
// there is nothing to schedule.
void X11PanelWindow::repliesRead() {
    // Replies read on the connection that also brings this window's events.
    if (m_events && m_events->xcb() == m_connection)
        m_events->repliesRead();
}

// Asks the server at each call. A compositing manager owns a selection named after its screen,
// _NET_WM_CM_S0 for screen 0; no owner, or no reply, means none is running.
bool X11PanelWindow::compositorRunning() {
    repliesRead();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom(name.constData())), nullptr);
    const bool running = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return running;
}

// Finds out whether another client has taken this window's top-level ancestor off the screen, by
// trying to do the same. Only one client at a time may redirect a window manually, so the server
// refuses with an access error if someone already has. Any other error gives false.
bool X11PanelWindow::redirectedByCompositor() {
    repliesRead();
    xcb_connection_t *c = m_connection;
    const xcb_query_extension_reply_t *composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (!composite || !composite->present)
        return false; // nothing can take a window off the screen
    if (!m_compositeVersion) {
        // The extension answers only a client that said which version it speaks.
        free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        m_compositeVersion = true;
    }
    // The grab keeps the window tree and the redirection as they are between the walk and the
    // test, and hides the short trial redirect from other clients.
    xcb_grab_server(c);
    xcb_window_t top = m_window;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        const xcb_window_t parent = tree ? tree->parent : XCB_WINDOW_NONE;
        const xcb_window_t root = tree ? tree->root : XCB_WINDOW_NONE;
        free(tree);
        // For a window in a frame on the root, the first pass moves top to the frame and the
        // second finds the root as parent and stops. A failed query also stops, at the last window
        // reached.
        if (parent == XCB_WINDOW_NONE || parent == root)
            break;
        top = parent;
    }
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_composite_redirect_window_checked(c, top, XCB_COMPOSITE_REDIRECT_MANUAL));
    const bool taken = error && error->error_code == XCB_ACCESS;
    // The trial succeeded, so it is undone at once; otherwise this client would be the one keeping
    // the window off the screen.
    if (!error)
        xcb_composite_unredirect_window(c, top, XCB_COMPOSITE_REDIRECT_MANUAL);
    free(error);
    xcb_ungrab_server(c);
    // The release of the grab is only buffered until here, and other clients stay blocked until it
    // reaches the server.
    xcb_flush(c);
    repliesRead();
    return taken;
}

// Watches the screen's compositor selection through the XFixes extension or, without it, asks
// every five seconds. The starting state goes into m_running without a signal, so changed reports
// only later differences.
X11CompositorWatch::X11CompositorWatch(std::shared_ptr<X11Connection> connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection)) {
    xcb_connection_t *c = m_connection->xcb();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_connection->screenNumber());
    m_selection = m_connection->atom(name.constData());
    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        // The extension answers only a client that said which version it speaks.
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        m_connection->repliesRead();
        // Extension event numbers are handed out by the server, so this base is needed to
        // recognise the notice in onEvent.
        m_fixesEvent = fixes->first_event;
        xcb_xfixes_select_selection_input(c, m_connection->root(), m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        m_connection->flush();
        connect(m_connection.get(), &X11Connection::received, this, &X11CompositorWatch::onEvent);
    } else {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &X11CompositorWatch::check);
        timer->start(5000);
    }
    // Asked after the selection is watched, so no change falls between the two.
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    m_running = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    m_connection->repliesRead();
}

void X11CompositorWatch::onEvent(const xcb_generic_event_t *event) {
    // The type is the server's base plus the notice's own offset. A base of 0 means that XFixes
    // isn't in use.
    if (!m_fixesEvent || (event->response_type & 0x7f) != m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return;
    const auto *e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (e->selection != m_selection)
        return;
    // The notices for a destroyed owner window or a closed client count as "not running", whatever
    // their owner field holds.
    const bool running =
        e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e->owner != XCB_WINDOW_NONE;
    // One compositor replacing another directly leaves the value true, so no signal is sent.
    if (running == m_running)
        return;
    m_running = running;
    emit changed(running);
}

// The polling counterpart of onEvent: a compositor that stops and returns between two ticks goes
// unnoticed.
void X11CompositorWatch::check() {
    xcb_connection_t *c = m_connection->xcb();
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    const bool running = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    m_connection->repliesRead();
    if (running == m_running)
        return;
    m_running = running;
    emit changed(running);
}
