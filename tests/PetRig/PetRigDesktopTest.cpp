// The pet among the desktop's own rules: hidden and shown again, left alone by the
// application's Quit, paused under a full-screen window, along a panel that is not the whole
// bottom edge, and without a compositor nothing of it shows but its own pixels.

#include "PetRig.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

#define REQUIRE_RIG(rig)                                                                                     \
    if (!(rig).ok())                                                                                         \
        GTEST_SKIP() << (rig).missing.toStdString();

QList<xcb_atom_t> statesOf(X11Connection &x, xcb_window_t window) {
    x.repliesRead();
    QList<xcb_atom_t> states;
    xcb_ewmh_get_atoms_reply_t reply;
    if (xcb_ewmh_get_wm_state_reply(x.ewmh(), xcb_ewmh_get_wm_state(x.ewmh(), window), &reply, nullptr)) {
        for (uint32_t i = 0; i < reply.atoms_len; ++i)
            states.append(reply.atoms[i]);
        xcb_ewmh_get_atoms_reply_wipe(&reply);
    }
    return states;
}

std::optional<uint32_t> desktopOf(X11Connection &x, xcb_window_t window) {
    x.repliesRead();
    uint32_t desktop = 0;
    if (!xcb_ewmh_get_wm_desktop_reply(x.ewmh(), xcb_ewmh_get_wm_desktop(x.ewmh(), window), &desktop,
                                       nullptr))
        return std::nullopt;
    return desktop;
}

bool viewable(X11Connection &x, xcb_window_t window) {
    x.repliesRead();
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(x.xcb(), xcb_get_window_attributes(x.xcb(), window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return result;
}

// Whether the window manager keeps the window as the pet's window should be: above the others,
// out of task bars and pagers, on every desktop.
bool keptAsAPanel(X11Connection &x, xcb_window_t window) {
    const QList<xcb_atom_t> states = statesOf(x, window);
    return states.contains(x.ewmh()->_NET_WM_STATE_ABOVE) &&
           states.contains(x.ewmh()->_NET_WM_STATE_SKIP_TASKBAR) &&
           states.contains(x.ewmh()->_NET_WM_STATE_SKIP_PAGER) && desktopOf(x, window) == 0xFFFFFFFFu;
}

std::optional<X11Window> windowOf(const X11WindowList &list, qint64 pid) {
    for (const X11Window &w : list.windows())
        if (w.pid == pid)
            return w;
    return std::nullopt;
}

// Starts the pet quietly and waits until it stands on the floor.
std::optional<PetRigStatus> settled(PetRigProcess &pet) {
    std::optional<PetRigStatus> s;
    waitUntil(
        [&] {
            s = pet.status();
            return s && s->lane == QLatin1String("floor") && s->panel.height() > 1 &&
                   s->state == QLatin1String("idle");
        },
        60000);
    return s;
}

} // namespace

TEST(PetRig, HiddenForAnHourItComesBackAboveEverythingOnEveryDesktop) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                      {QStringLiteral("--quiet"), QStringLiteral("--steady")});
    ASSERT_TRUE(settled(pet));
    const xcb_window_t window = pet.ask(QStringLiteral("window")).toUInt();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, window) && keptAsAPanel(*rig.x, window); }, 30000));

    // Hidden: the window manager lets go of the window and drops its states, as it may.
    ASSERT_EQ(pet.ask(QStringLiteral("hide")), QStringLiteral("ok"));
    ASSERT_TRUE(
        waitUntil([&] { return !viewable(*rig.x, window) && statesOf(*rig.x, window).isEmpty(); }, 30000));
    // The hour is over: it is back, with every state it had.
    ASSERT_EQ(pet.ask(QStringLiteral("show")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, window); }, 30000));
    EXPECT_TRUE(waitUntil([&] { return keptAsAPanel(*rig.x, window); }, 30000))
        << statesOf(*rig.x, window).size() << " states, desktop " << desktopOf(*rig.x, window).value_or(0);
    EXPECT_EQ(pet.status()->paused, QStringLiteral("-"));
}

TEST(PetRig, TheApplicationsQuitLeavesThePetAndReopeningBringsTheWindowBack) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                      {QStringLiteral("--quiet"), QStringLiteral("--steady")});
    ASSERT_TRUE(settled(pet));
    const xcb_window_t petWindow = pet.ask(QStringLiteral("window")).toUInt();
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, petWindow); }, 30000));

    // Quit (Ctrl+Q) with a tray icon: the main window goes into the tray; the pet stays.
    const QString quit = pet.ask(QStringLiteral("appquit"));
    ASSERT_TRUE(quit.startsWith(QLatin1String("ok "))) << quit.toStdString();
    const xcb_window_t mainWindow = quit.section(QLatin1Char(' '), 1).toUInt();
    ASSERT_TRUE(waitUntil([&] { return !viewable(*rig.x, mainWindow); }, 30000));
    spinFor(300);
    EXPECT_TRUE(viewable(*rig.x, petWindow));
    EXPECT_EQ(pet.status()->paused, QStringLiteral("-"));

    // Reopened from the tray: the main window is back, and the pet is still there.
    ASSERT_EQ(pet.ask(QStringLiteral("reopen")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, mainWindow); }, 30000));
    EXPECT_TRUE(viewable(*rig.x, petWindow));
}

TEST(PetRig, AFullScreenWindowPausesThePetUntilItIsNoLongerActive) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    if (!X11Rig::haveXterm())
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";
    X11WindowList list(rig.x);
    QProcess &small = rig.xterm(QStringLiteral("40x10+100+100"));
    PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                      {QStringLiteral("--quiet"), QStringLiteral("--steady")});
    ASSERT_TRUE(settled(pet));
    QProcess &film = rig.start(QStringLiteral("xterm"), {QStringLiteral("-fullscreen"), QStringLiteral("-e"),
                                                         QStringLiteral("sleep"), QStringLiteral("600")});
    std::optional<X11Window> smallWindow, filmWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            smallWindow = windowOf(list, small.processId());
            filmWindow = windowOf(list, film.processId());
            return smallWindow && filmWindow;
        },
        30000));
    rig.activate(filmWindow->id);
    std::optional<PetRigStatus> s;
    ASSERT_TRUE(
        waitUntil([&] { return (s = pet.status()) && s->paused == QLatin1String("occluded"); }, 30000))
        << (s ? s->paused.toStdString() : "no status");
    rig.activate(smallWindow->id);
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->paused == QLatin1String("-"); }, 30000))
        << (s ? s->paused.toStdString() : "no status");
}

TEST(PetRig, ThePetWalksAlongTheBottomPanelWhereItIs) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    // A panel of 600 pixels at the left of the bottom edge, 40 high.
    xcb_connection_t *c = rig.x->xcb();
    const xcb_window_t dock = xcb_generate_id(c);
    const uint32_t background[] = {0x303030};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, dock, rig.x->root(), 100, 800 - 40, 600, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, rig.x->screen()->root_visual, XCB_CW_BACK_PIXEL,
                      background);
    const xcb_atom_t type = rig.x->ewmh()->_NET_WM_WINDOW_TYPE_DOCK;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, rig.x->ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32,
                        1, &type);
    const uint32_t strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 100, 699};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, rig.x->ewmh()->_NET_WM_STRUT_PARTIAL,
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_map_window(c, dock);
    rig.x->flush();

    PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                      {QStringLiteral("--quiet"), QStringLiteral("--steady")});
    std::optional<PetRigStatus> s;
    ASSERT_TRUE(waitUntil(
        [&] {
            s = pet.status();
            return s && s->lane == QLatin1String("floor") && s->panel.bottom() + 1 == 760;
        },
        60000))
        << (s ? s->panel.bottom() : -1);
    // From 8 points inside the panel's left end to 8 inside its right end, the pet's width taken.
    EXPECT_EQ(s->minX, 108);
    EXPECT_LE(s->maxX, 700 - 8 - 40);
    EXPECT_GT(s->maxX, 500);
    EXPECT_GE(s->x, s->minX);
    EXPECT_LE(s->x, s->maxX);
}

TEST(PetRig, WithoutACompositorOnlyThePetsOwnPixelsShow) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    if (!X11Rig::haveXterm())
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";
    // A terminal behind the pet's strip, so the desktop behind it is not one colour.
    X11WindowList list(rig.x);
    QProcess &behind = rig.xterm(QStringLiteral("200x12+0+560"));
    ASSERT_TRUE(waitUntil([&] { return windowOf(list, behind.processId()).has_value(); }, 30000));
    PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                      {QStringLiteral("--quiet"), QStringLiteral("--steady")});
    std::optional<PetRigStatus> s = settled(pet);
    ASSERT_TRUE(s);
    // A bubble too: its fade must not end as a dark slab either.
    pet.ask(QStringLiteral("idle 0"));
    pet.ask(QStringLiteral("download Firefox"));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
    QTemporaryDir dir;
    const QString withPet = dir.filePath(QStringLiteral("with.png"));
    const QString mask = dir.filePath(QStringLiteral("mask.png"));
    ASSERT_EQ(pet.ask(QStringLiteral("shotmask %1 %2").arg(withPet, mask)), QStringLiteral("ok"));
    const xcb_window_t window = pet.ask(QStringLiteral("window")).toUInt();
    ASSERT_EQ(pet.ask(QStringLiteral("hide")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !viewable(*rig.x, window); }, 30000));
    const QString without = dir.filePath(QStringLiteral("without.png"));
    ASSERT_EQ(pet.ask(QStringLiteral("shot %1").arg(without)), QStringLiteral("ok"));

    const QImage a(withPet), b(without), painted(mask);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(painted.size(), a.size());
    int differing = 0, outside = 0, paintedPixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool mine = qGray(painted.pixel(x, y)) > 127;
            paintedPixels += mine;
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            ++differing;
            outside += !mine;
        }
    }
    EXPECT_GT(paintedPixels, 500);
    EXPECT_GT(differing, 0);
    EXPECT_EQ(outside, 0) << "of " << differing << " pixels that differ from the desktop behind";
}
