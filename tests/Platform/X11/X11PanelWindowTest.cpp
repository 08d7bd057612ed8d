#include "Platform/X11/X11PanelWindow.h"
#include "Platform/System/PetDesktop.h"
#include "Platform/X11/X11WindowList.h"
#include "TestSupport.h"
#include "X11Rig.h"
#include "X11RigWindows.h"

#include <QPainter>

#include <xcb/shape.h>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every helper below reads answers on the test's connection: `repliesRead()` lets the events
// that came along with them reach their listeners.

// A window as a toolkit would make it for the pet: 32-bit with an alpha channel where the
// server has such a visual, showing a picture; it records the presses it receives.
class ToolkitWindow {
public:
    ToolkitWindow(X11Connection &x, const QRect &geometry, const QImage &picture)
        : m_x(x) {
        xcb_connection_t *c = x.xcb();
        m_window = xcb_generate_id(c);
        xcb_visualid_t visual = XCB_NONE;
        for (auto d = xcb_screen_allowed_depths_iterator(x.screen()); d.rem && !visual; xcb_depth_next(&d)) {
            if (d.data->depth == 32)
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem && !visual; xcb_visualtype_next(&v))
                    if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                        visual = v.data->visual_id;
        }
        const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
        m_depth = visual ? 32 : x.screen()->root_depth;
        if (visual) {
            m_colormap = xcb_generate_id(c);
            xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, m_colormap, x.root(), visual);
            const uint32_t values[] = {0, 0, events, m_colormap};
            xcb_create_window(c, 32, m_window, x.root(), int16_t(geometry.x()), int16_t(geometry.y()),
                              uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                              values);
        } else {
            const uint32_t values[] = {0, events};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, x.root(), int16_t(geometry.x()),
                              int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()),
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen()->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        }
        // Where the program asks to be: the window manager keeps it there.
        uint32_t hints[18] = {1 | 2 | 4 | 8, uint32_t(geometry.x()), uint32_t(geometry.y()),
                              uint32_t(geometry.width()), uint32_t(geometry.height())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        m_picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QObject::connect(&x, &X11Connection::received, &m_context, [this](const xcb_generic_event_t *e) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_EXPOSE && reinterpret_cast<const xcb_expose_event_t *>(e)->window == m_window)
                draw();
            if (type == XCB_BUTTON_PRESS) {
                const auto *b = reinterpret_cast<const xcb_button_press_event_t *>(e);
                if (b->event == m_window)
                    presses.append(QPoint(b->event_x, b->event_y));
            }
        });
    }
    ~ToolkitWindow() {
        xcb_destroy_window(m_x.xcb(), m_window);
        if (m_colormap)
            xcb_free_colormap(m_x.xcb(), m_colormap);
        m_x.flush();
    }
    void show() {
        xcb_map_window(m_x.xcb(), m_window);
        m_x.flush();
    }
    void draw() {
        xcb_connection_t *c = m_x.xcb();
        xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, m_window, 0, nullptr);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, gc, uint16_t(m_picture.width()),
                      uint16_t(m_picture.height()), 0, 0, 0, m_depth, uint32_t(m_picture.sizeInBytes()),
                      m_picture.constBits());
        xcb_free_gc(c, gc);
        m_x.flush();
    }
    xcb_window_t id() const { return m_window; }
    QList<QPoint> presses;

private:
    X11Connection &m_x;
    QObject m_context;
    xcb_window_t m_window = 0;
    xcb_colormap_t m_colormap = 0;
    uint8_t m_depth = 24;
    QImage m_picture;
};

// A transparent panel with one opaque square: the stand-in for a drawn pet.
QImage picture(QSize size, const QRect &pet) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(pet, QColor(200, 120, 40));
    return image;
}

QString atomName(X11Connection &x, xcb_atom_t atom) {
    x.repliesRead();
    xcb_get_atom_name_reply_t *reply =
        xcb_get_atom_name_reply(x.xcb(), xcb_get_atom_name(x.xcb(), atom), nullptr);
    if (!reply)
        return QString::number(atom);
    const QString name =
        QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    free(reply);
    return name;
}

bool click(X11Rig &rig, QPoint at) {
    return rig.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

TEST(X11PanelWindow, AClickBesideThePetReachesTheWindowBelow) {
    X11Rig rig({.compositor = true});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    if (!X11Rig::haveXterm())
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";
    X11WindowList list(rig.x);
    QProcess &xterm = rig.xterm(QStringLiteral("80x24+100+100"));
    QProcess &other = rig.xterm(QStringLiteral("20x5+900+600"));
    std::optional<X11Window> below, elsewhere;
    ASSERT_TRUE(waitUntil(
        [&] {
            below = windowOf(list, xterm.processId());
            elsewhere = windowOf(list, other.processId());
            return below && elsewhere;
        },
        30000));

    const QRect geometry(150, 150, 300, 150);
    const QRect pet(20, 40, 60, 60);
    // The toolkit's connection makes the window and carries the panel's requests; the
    // panel hears of the window on a connection of its own, as in the application.
    auto toolkit = X11Connection::open(rig.display);
    ASSERT_TRUE(toolkit);
    ToolkitWindow window(*toolkit, geometry, picture(geometry.size(), pet));
    X11PanelWindow panel(toolkit->xcb(), toolkit->screenNumber(), window.id(), rig.x);
    ASSERT_TRUE(panel.hasShapes());
    EXPECT_TRUE(panel.compositorRunning());
    panel.prepare();
    panel.setInputRegion(QRegion(pet));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, window.id()); }, 30000));
    ASSERT_TRUE(waitUntil(
        [&] {
            auto self = list.describe(window.id());
            return self && self->frame.topLeft() == geometry.topLeft();
        },
        30000));
    // The window manager keeps the states of a tool window that stays out of the way.
    const QList<xcb_atom_t> states = statesOf(*rig.x, window.id());
    for (xcb_atom_t state : {rig.x->ewmh()->_NET_WM_STATE_ABOVE, rig.x->ewmh()->_NET_WM_STATE_SKIP_TASKBAR,
                             rig.x->ewmh()->_NET_WM_STATE_SKIP_PAGER})
        EXPECT_TRUE(states.contains(state)) << atomName(*rig.x, state).toStdString();
    uint32_t desktop = 0;
    ASSERT_TRUE(xcb_ewmh_get_wm_desktop_reply(
        rig.x->ewmh(), xcb_ewmh_get_wm_desktop(rig.x->ewmh(), window.id()), &desktop, nullptr));
    EXPECT_EQ(desktop, 0xFFFFFFFFu); // every desktop
    const auto self = list.describe(window.id());
    EXPECT_EQ(self->pid, qint64(::getpid()));
    EXPECT_NE(self->layer, X11Window::ordinaryLayer);
    EXPECT_EQ(shapeOf(*rig.x, window.id(), XCB_SHAPE_SK_INPUT), QRegion(pet));
    // The compositor draws the window's frame itself.
    EXPECT_TRUE(panel.redirectedByCompositor());

    // The window manager's frame around the window takes input only where the window does.
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(rig.x->xcb(), xcb_query_tree(rig.x->xcb(), window.id()), nullptr);
    ASSERT_TRUE(tree);
    const xcb_window_t frame = tree->parent;
    free(tree);
    ASSERT_NE(frame, rig.x->root());
    ASSERT_TRUE(waitUntil([&] { return shapeOf(*rig.x, frame, XCB_SHAPE_SK_INPUT) == QRegion(pet); }, 30000));

    // A click beside the pet, over the terminal, reaches the terminal: it becomes active.
    ASSERT_TRUE(rig.activate(elsewhere->id));
    ASSERT_TRUE(click(rig, geometry.topLeft() + QPoint(200, 80))) << "xdotool is needed";
    ASSERT_TRUE(waitUntil([&] { return activeWindow(*rig.x) == below->id; }, 30000));
    EXPECT_TRUE(window.presses.isEmpty());

    // A click on the pet reaches the pet, and its window takes no focus.
    ASSERT_TRUE(rig.activate(elsewhere->id));
    ASSERT_TRUE(click(rig, geometry.topLeft() + QPoint(50, 70)));
    ASSERT_TRUE(waitUntil([&] { return !window.presses.isEmpty(); }, 30000));
    EXPECT_EQ(window.presses.first(), QPoint(50, 70));
    // A window manager that acts on a click takes it before the window does: once it has
    // answered a later question, any focus it gave for the click shows.
    ASSERT_TRUE(rig.windowManagerRoundTrip());
    EXPECT_EQ(activeWindow(*rig.x), elsewhere->id);
}

TEST(X11PanelWindow, WithoutACompositorTheBoundingShapeFollowsTheDrawnPixels) {
    X11Rig rig({.windowManager = false});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    const QSize size(200, 120);
    const QImage drawn = picture(size, QRect(20, 30, 40, 50));
    ToolkitWindow window(*rig.x, QRect(QPoint(10, 10), size), drawn);
    X11PanelWindow panel(rig.x->xcb(), rig.x->screenNumber(), window.id());
    EXPECT_FALSE(panel.compositorRunning());
    panel.prepare();
    QImage cut = drawn;
    panel.setBoundingRegion(PetPixels::solidify(cut, cut.rect()));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, window.id()); }, 30000));
    EXPECT_EQ(shapeOf(*rig.x, window.id(), XCB_SHAPE_SK_BOUNDING), QRegion(20, 30, 40, 50));
    // Nothing takes input before the pet says where it is.
    EXPECT_TRUE(shapeOf(*rig.x, window.id(), XCB_SHAPE_SK_INPUT).isEmpty());
    // Nothing draws the window but the server, also once a compositor has only announced
    // itself; asking leaves the window shown.
    EXPECT_FALSE(panel.redirectedByCompositor());
    xcb_connection_t *c = rig.x->xcb();
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, rig.x->root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, rig.x->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    EXPECT_TRUE(panel.compositorRunning());
    EXPECT_FALSE(panel.redirectedByCompositor());
    EXPECT_FALSE(panel.redirectedByCompositor());
    xcb_destroy_window(c, owner);
    EXPECT_TRUE(viewable(*rig.x, window.id()));
    // With a compositor the whole window is shown again.
    panel.clearBoundingRegion();
    EXPECT_EQ(shapeOf(*rig.x, window.id(), XCB_SHAPE_SK_BOUNDING), QRegion(0, 0, 200, 120));
}

// The colour of one pixel of a window as the server holds it (RGB; a 32-bit window's alpha left out).
QRgb pixelOf(X11Connection &x, xcb_window_t window, QPoint at) {
    x.repliesRead();
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(x.xcb(),
                            xcb_get_image(x.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(at.x()),
                                          int16_t(at.y()), 1, 1, ~0u),
                            nullptr);
    QRgb rgb = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        rgb = *reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply)) & 0xffffffu;
    free(reply);
    return rgb;
}

// A cut widened with a picture (for a compositor, which may draw before the picture's own pixels
// come): where it uncovers the window, the window holds that picture at once, not what it held
// there before.
TEST(X11PanelWindow, ACutWidenedWithAPictureUncoversThatPicture) {
    X11Rig rig({.windowManager = false});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    const QSize size(200, 120);
    const QRect pet(20, 30, 40, 50);
    ToolkitWindow window(*rig.x, QRect(QPoint(10, 10), size), picture(size, pet));
    // No background, as the toolkit makes its windows: the window keeps what it holds.
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(rig.x->xcb(), window.id(), XCB_CW_BACK_PIXMAP, &none);
    X11PanelWindow panel(rig.x->xcb(), rig.x->screenNumber(), window.id());
    panel.prepare();
    panel.setBoundingRegion(QRegion(pet));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, window.id()); }, 30000));
    ASSERT_TRUE(panel.putPixels(QImage(), QRegion())) << "the server does not take the pixels as they are";
    // The new picture: the pet and a bubble beside it, outside the last cut.
    QImage blended = picture(size, pet);
    QPainter(&blended).fillRect(QRect(100, 30, 40, 50), QColor(40, 200, 80));
    panel.setBoundingRegion(QRegion(QRect(QPoint(0, 0), size)), blended);
    EXPECT_EQ(pixelOf(*rig.x, window.id(), QPoint(120, 50)), QRgb(0x28c850));
    EXPECT_EQ(shapeOf(*rig.x, window.id(), XCB_SHAPE_SK_BOUNDING), QRegion(QRect(QPoint(0, 0), size)));
}

TEST(X11PanelWindow, PutPixelsPutsTheAskedPartOfThePictureOntoTheWindow) {
    X11Rig rig({.windowManager = false});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    const QSize size(200, 120);
    const QImage before = picture(size, QRect(0, 0, 200, 120));
    ToolkitWindow window(*rig.x, QRect(QPoint(10, 10), size), before);
    X11PanelWindow panel(rig.x->xcb(), rig.x->screenNumber(), window.id());
    window.show();
    const QRgb old = QColor(200, 120, 40).rgb() & 0xffffffu;
    ASSERT_TRUE(waitUntil([&] { return pixelOf(*rig.x, window.id(), QPoint(100, 60)) == old; }, 30000));

    // Asked first with no pixels: whether it can, without putting anything.
    ASSERT_TRUE(panel.putPixels(QImage(), QRegion()));
    QImage next(size, QImage::Format_ARGB32_Premultiplied);
    next.fill(QColor(30, 140, 220));
    // Two parts, one of them past the picture's edge: only what lies within it is put.
    ASSERT_TRUE(panel.putPixels(next, QRegion(20, 30, 40, 50) + QRegion(190, 100, 40, 40)));
    const QRgb now = QColor(30, 140, 220).rgb() & 0xffffffu;
    EXPECT_EQ(pixelOf(*rig.x, window.id(), QPoint(20, 30)), now);
    EXPECT_EQ(pixelOf(*rig.x, window.id(), QPoint(59, 79)), now);
    EXPECT_EQ(pixelOf(*rig.x, window.id(), QPoint(199, 119)), now);
    EXPECT_EQ(pixelOf(*rig.x, window.id(), QPoint(60, 30)), old);
    EXPECT_EQ(pixelOf(*rig.x, window.id(), QPoint(19, 80)), old);
    // A picture in another format is not put.
    EXPECT_FALSE(panel.putPixels(next.convertToFormat(QImage::Format_RGB888), QRegion(0, 0, 10, 10)));
}

TEST(PetPixels, PixelsAboveHalfAlphaAreMadeWholeAndTheRestClear) {
    QImage image(6, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(1, 0, qRgba(64, 0, 0, 128));  // half-opaque red, premultiplied
    image.setPixel(2, 0, qRgba(127, 0, 0, 127)); // not above one half
    image.setPixel(3, 0, qRgba(255, 0, 0, 255));
    image.setPixel(4, 0, qRgba(255, 0, 0, 255));
    image.setPixel(5, 1, qRgba(0, 0, 0, 255));
    QImage part = image;
    EXPECT_EQ(PetPixels::solidify(part, QRect(4, 0, 2, 2)), QRegion(4, 0, 1, 1) + QRegion(5, 1, 1, 1));
    EXPECT_EQ(part.pixel(2, 0), image.pixel(2, 0)); // outside the rectangle: left alone
    EXPECT_EQ(PetPixels::solidify(image, image.rect()),
              QRegion(1, 0, 1, 1) + QRegion(3, 0, 2, 1) + QRegion(5, 1, 1, 1));
    // Its own colour, whole: no dark edge where nothing blends it.
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
    EXPECT_NEAR(qRed(image.pixel(1, 0)), 127, 1);
    EXPECT_EQ(image.pixel(2, 0), 0u);
}
