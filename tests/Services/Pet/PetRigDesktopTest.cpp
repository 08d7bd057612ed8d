// The pet among the desktop's own rules: hidden and shown again, left alone by the
// application's Quit, paused under a full-screen window, along a panel that is not the whole
// bottom edge, and without a compositor nothing of it shows but its own pixels.

#include "PetRig.h"
#include "Services/Pet/PetControl.h"
#include "Services/Pet/Species/PetTalk.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <unistd.h>

namespace {

#define REQUIRE_RIG(rig)                                                                                     \
    if (!(rig).ok())                                                                                         \
        GTEST_SKIP() << (rig).missing.toStdString();

#define REQUIRE_XTERM()                                                                                      \
    if (!X11Rig::haveXterm())                                                                                \
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";

// Whether the window manager keeps the window as the pet's window should be: above the others,
// out of task bars and pagers, on every desktop.
bool keptAsAPanel(X11Connection &x, xcb_window_t window) {
    const QList<xcb_atom_t> states = statesOf(x, window);
    return states.contains(x.ewmh()->_NET_WM_STATE_ABOVE) &&
           states.contains(x.ewmh()->_NET_WM_STATE_SKIP_TASKBAR) &&
           states.contains(x.ewmh()->_NET_WM_STATE_SKIP_PAGER) && desktopOf(x, window) == 0xFFFFFFFFu;
}

// The pet kept quiet and still: it does only what it is told and what the desktop makes it do.
PetRigProcess stillPet(const X11Rig &rig) {
    return PetRigProcess(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                         {QStringLiteral("--quiet"), QStringLiteral("--steady")});
}

// An ordinary window behind the pet's strip and the desktop just above it, so that the desktop
// behind the pet is not one colour and a black pixel there shows; whether it came. Its stripes are
// its background, painted by the server as the window shows, and it has no frame and never takes
// the focus: nothing of it is drawn later. A terminal there drew its title and its cursor anew when
// it got the focus; on a loaded machine that could come after the shot of the desktop the pet is
// checked against was taken, and the desktop above the pet then never showed as in that shot.
bool backdropBehindTheStrip(X11Rig &rig) {
    X11Connection &x = *rig.x;
    xcb_connection_t *c = x.xcb();
    const xcb_pixmap_t tile = xcb_generate_id(c);
    xcb_create_pixmap(c, x.screen()->root_depth, tile, x.root(), 16, 16);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    uint32_t colour = 0xf0f0e0;
    xcb_create_gc(c, gc, tile, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t whole{0, 0, 16, 16}, mark{2, 6, 10, 3};
    xcb_poly_fill_rectangle(c, tile, gc, 1, &whole);
    colour = 0x708090;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
    xcb_poly_fill_rectangle(c, tile, gc, 1, &mark);
    xcb_free_gc(c, gc);
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {tile};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.root(), 0, 560, 1200, 180, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen()->root_visual, XCB_CW_BACK_PIXMAP, values);
    xcb_free_pixmap(c, tile);
    const QByteArray wmClass = QByteArrayLiteral("backdrop\0Backdrop\0");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    // Placed where asked (user-given place and size), no input (never focused), no decorations.
    uint32_t size[18] = {1 | 2, 0, 560, 1200, 180};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        size);
    const uint32_t hints[9] = {1, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    const uint32_t motif[5] = {2, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x.atom("_MOTIF_WM_HINTS"), x.atom("_MOTIF_WM_HINTS"), 32,
                        5, motif);
    xcb_map_window(c, w);
    x.flush();
    X11WindowList list(rig.x);
    return waitUntil([&] { return viewable(x, w) && !list.windows().isEmpty(); }, 30000) &&
           rig.windowManagerRoundTrip();
}

// Waits until the pet stands idle on the floor; its status then.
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
    PetRigProcess pet = stillPet(rig);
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
    PetRigProcess pet = stillPet(rig);
    ASSERT_TRUE(settled(pet));
    const xcb_window_t petWindow = pet.ask(QStringLiteral("window")).toUInt();
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, petWindow); }, 30000));

    // The main window on the screen, taken by the window manager, as the window a user quits
    // from is. (Hidden before the window manager has taken it, it would be mapped by the window
    // manager after the Quit and withdrawn later still, and that late withdrawal could swallow
    // the reopening.)
    const xcb_window_t mainWindow = pet.ask(QStringLiteral("mainwindow")).toUInt();
    ASSERT_NE(mainWindow, 0u);
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, mainWindow); }, 30000));

    // Quit (Ctrl+Q) with a tray icon: the main window goes into the tray; the pet stays.
    ASSERT_EQ(pet.ask(QStringLiteral("appquit")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !viewable(*rig.x, mainWindow); }, 30000));
    // Whatever the Quit set going in the pet's process has run, and the server has its requests.
    ASSERT_EQ(pet.ask(QStringLiteral("sync")), QStringLiteral("ok"));
    EXPECT_TRUE(viewable(*rig.x, petWindow));
    EXPECT_EQ(pet.status()->paused, QStringLiteral("-"));

    // Reopened from the tray at once, while the window manager may still be letting go of the
    // hidden window: the main window is back, and the pet is still there.
    ASSERT_EQ(pet.ask(QStringLiteral("reopen")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, mainWindow); }, 30000));
    // And it stays: once the window manager has handled everything up to now, it is still shown.
    ASSERT_TRUE(rig.windowManagerRoundTrip(30000));
    EXPECT_TRUE(viewable(*rig.x, mainWindow));
    EXPECT_TRUE(viewable(*rig.x, petWindow));
}

// Opened, closed and opened again at once, as a person clicking the tray icon twice: each time
// out of the task bar and pager, and open until the focus goes to another window.
TEST(PetRig, TheTrayPanelStaysOutOfTheTaskBarAndPager) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                      {QStringLiteral("--quiet"), QStringLiteral("--steady")},
                      {QStringLiteral("QT_QUICK_BACKEND=software")});
    ASSERT_TRUE(settled(pet));
    const xcb_window_t mainWindow = pet.ask(QStringLiteral("mainwindow")).toUInt();
    ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, mainWindow); }, 30000));
    // Shown twice: the window manager forgets a hidden window's states, and the second showing
    // still hears the focus leave the first.
    for (int shown = 1; shown <= 2; ++shown) {
        const xcb_window_t panel = pet.ask(QStringLiteral("traypanel")).toUInt();
        ASSERT_NE(panel, 0u);
        ASSERT_TRUE(waitUntil([&] { return viewable(*rig.x, panel); }, 30000)) << shown;
        ASSERT_TRUE(rig.windowManagerRoundTrip(30000));
        ASSERT_EQ(pet.ask(QStringLiteral("sync")), QStringLiteral("ok"));
        EXPECT_TRUE(viewable(*rig.x, panel)) << shown;
        const QList<xcb_atom_t> states = statesOf(*rig.x, panel);
        EXPECT_TRUE(states.contains(rig.x->ewmh()->_NET_WM_STATE_SKIP_TASKBAR)) << shown;
        EXPECT_TRUE(states.contains(rig.x->ewmh()->_NET_WM_STATE_SKIP_PAGER)) << shown;
        if (shown == 1) {
            ASSERT_EQ(pet.ask(QStringLiteral("hidetraypanel")), QStringLiteral("ok"));
            ASSERT_TRUE(waitUntil([&] { return !viewable(*rig.x, panel); }, 30000));
        } else {
            // It has the keyboard, as the panel promises, and the toolkit may not have heard the
            // focus leave it when it was closed a moment ago. A person sees it open and clicks
            // another window: that closes it. (Clicked before the panel's own request for the
            // focus reached the window manager, the window clicked was still the active one and
            // the panel took the focus after the click.)
            ASSERT_TRUE(waitUntil([&] { return activeWindow(*rig.x) == panel; }, 30000));
            ASSERT_TRUE(rig.activate(mainWindow));
            EXPECT_TRUE(waitUntil([&] { return !viewable(*rig.x, panel); }, 30000));
        }
    }
}

TEST(PetRig, AFullScreenWindowPausesThePetUntilItIsNoLongerActive) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    REQUIRE_XTERM();
    X11WindowList list(rig.x);
    PetRigProcess pet = stillPet(rig);
    ASSERT_TRUE(settled(pet));
    const std::optional<FilmOverTerminal> windows = filmOverTerminal(rig, list);
    ASSERT_TRUE(windows);
    ASSERT_TRUE(rig.activate(windows->film.id));
    std::optional<PetRigStatus> s;
    ASSERT_TRUE(
        waitUntil([&] { return (s = pet.status()) && s->paused == QLatin1String("occluded"); }, 30000))
        << (s ? s->paused.toStdString() : "no status");
    ASSERT_TRUE(rig.activate(windows->terminal.id));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->paused == QLatin1String("-"); }, 30000))
        << (s ? s->paused.toStdString() : "no status");
}

TEST(PetRig, ThePetWalksAlongTheBottomPanelWhereItIs) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    // A panel of 600 pixels at the left of the bottom edge, 40 high.
    bottomPanel(*rig.x, 100, 699, 40);

    PetRigProcess pet = stillPet(rig);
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

TEST(PetRig, AfterTheResolutionChangesThePetFindsTheBottomPanelAgain) {
    X11Rig::Options options;
    options.size = QSize(1280, 1024);
    options.resizable = true;
    X11Rig rig(options);
    REQUIRE_RIG(rig);
    const xcb_window_t dock = bottomPanel(*rig.x, 100, 699, 40);
    PetRigProcess pet = stillPet(rig);
    std::optional<PetRigStatus> s;
    ASSERT_TRUE(waitUntil(
        [&] {
            s = pet.status();
            return s && s->lane == QLatin1String("floor") && s->panel.bottom() + 1 == 984 && s->minX == 108;
        },
        60000))
        << (s ? s->panel.bottom() : -1);
    // A smaller resolution, and the panel moves down to the new bottom edge as a panel does.
    ASSERT_TRUE(rig.resize(QSize(1024, 768)));
    const uint32_t y = 768 - 40;
    xcb_configure_window(rig.x->xcb(), dock, XCB_CONFIG_WINDOW_Y, &y);
    rig.x->flush();
    EXPECT_TRUE(waitUntil(
        [&] {
            s = pet.status();
            return s && s->lane == QLatin1String("floor") && s->panel.bottom() + 1 == 728 && s->minX == 108 &&
                   s->maxX <= 700 - 8 - 40;
        },
        60000))
        << (s ? QStringLiteral("strip bottom %1, lane %2 to %3")
                    .arg(s->panel.bottom() + 1)
                    .arg(s->minX)
                    .arg(s->maxX)
                    .toStdString()
              : "no status");
}

TEST(PetRig, WithoutACompositorOnlyThePetsOwnPixelsShow) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    ASSERT_TRUE(backdropBehindTheStrip(rig));
    PetRigProcess pet = stillPet(rig);
    std::optional<PetRigStatus> s = settled(pet);
    ASSERT_TRUE(s);
    // A bubble too: its fade must not end as a dark slab either.
    pet.ask(QStringLiteral("idle 0"));
    pet.ask(QStringLiteral("download Firefox"));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
    QTemporaryDir dir;
    const QString withPet = dir.filePath(QStringLiteral("with.png"));
    const QString mask = dir.filePath(QStringLiteral("mask.png"));
    // Taken again until the pet's window has drawn and the desktop around it holds still: a loaded
    // machine may not have let the pet or the terminal behind it paint yet.
    const auto inMask = [](const QImage &mask, int x, int y) { return qGray(mask.pixel(x, y)) > 127; };
    const auto paintedCount = [&](const QImage &mask) {
        int count = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                count += inMask(mask, x, y);
        return count;
    };
    QImage previous, previousMask;
    const auto desktopHeldStill = [&](const QImage &shot, const QImage &shotMask) {
        if (previous.size() != shot.size() || previousMask.size() != shotMask.size())
            return false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (!inMask(shotMask, x, y) && !inMask(previousMask, x, y) &&
                    shot.pixel(x, y) != previous.pixel(x, y))
                    return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            if (pet.ask(QStringLiteral("shotmask %1 %2").arg(withPet, mask)) != QStringLiteral("ok"))
                return false;
            const QImage shot(withPet), shotMask(mask);
            const bool ready = paintedCount(shotMask) > 500 && desktopHeldStill(shot, shotMask);
            previous = shot;
            previousMask = shotMask;
            return ready;
        },
        30000));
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

namespace {

// The whole screen as the server shows it.
QImage screenOf(X11Connection &x) {
    x.repliesRead();
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(x.xcb(),
                            xcb_get_image(x.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0,
                                          x.screen()->width_in_pixels, x.screen()->height_in_pixels, ~0u),
                            nullptr);
    if (!reply)
        return {};
    const QImage image = QImage(xcb_get_image_data(reply), x.screen()->width_in_pixels,
                                x.screen()->height_in_pixels, QImage::Format_RGB32)
                             .copy();
    free(reply);
    return image;
}

// What the screen shows where the pet's window is, against what it should: the pet's own picture
// where it painted, the desktop behind everywhere else. Empty when they agree.
QString shownWrongly(X11Rig &rig, PetRigProcess &pet, const QImage &desktop, const QString &folder) {
    const std::optional<PetRigStatus> s = pet.status();
    if (!s)
        return QStringLiteral("no status");
    // The window manager has followed every cut so far, and the pet has put back what that exposed.
    if (!rig.windowManagerRoundTrip(30000) || pet.ask(QStringLiteral("sync")) != QLatin1String("ok"))
        return QStringLiteral("no round trip");
    const QString shot = folder + QStringLiteral("/shot.png"), mask = folder + QStringLiteral("/mask.png"),
                  picture = folder + QStringLiteral("/picture.png");
    if (pet.ask(QStringLiteral("shotmask %1 %2 %3").arg(shot, mask, picture)) != QLatin1String("ok"))
        return QStringLiteral("no screen shot");
    const QImage screen(shot), painted(mask), own(picture);
    if (screen.size() != desktop.size() || painted.size() != desktop.size() || own.size() != desktop.size())
        return QStringLiteral("shots of another size");
    int black = 0, cutOff = 0, paintedPixels = 0;
    const QRect area = s->panel.intersected(screen.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb shown = screen.pixel(x, y) & 0xffffff;
            if (qGray(painted.pixel(x, y)) > 127) {
                ++paintedPixels;
                cutOff += shown != (own.pixel(x, y) & 0xffffff);
            } else {
                black += shown != (desktop.pixel(x, y) & 0xffffff);
            }
        }
    }
    if (paintedPixels < 300)
        return QStringLiteral("only %1 painted pixels").arg(paintedPixels);
    if (black || cutOff)
        return QStringLiteral("%1 pixels not the pet's and not the desktop's, %2 of the pet's %3 not shown")
            .arg(black)
            .arg(cutOff)
            .arg(paintedPixels);
    return {};
}

// The desktop behind the pet, once it holds still: two shots alike, with the window manager done
// with what came before the second (a round trip to it between them); a null image when it never
// does.
QImage stillDesktop(X11Rig &rig) {
    QImage desktop, previous;
    const bool still = waitUntil(
        [&] {
            previous = std::exchange(desktop, screenOf(*rig.x));
            if (!desktop.isNull() && desktop == previous)
                return true;
            rig.windowManagerRoundTrip();
            return false;
        },
        30000);
    return still ? desktop : QImage();
}

// The same, saved as a PNG for the rig's watch.
bool savedStillDesktop(X11Rig &rig, const QString &path) {
    const QImage desktop = stillDesktop(rig);
    return !desktop.isNull() && desktop.save(path);
}

// A pet just started, kept awake, that speaks (of a finished download): true once its bubble
// shows.
bool speaking(PetRigProcess &pet) {
    if (pet.ask(QStringLiteral("idle 0")) != QLatin1String("ok") || !settled(pet))
        return false;
    pet.ask(QStringLiteral("download Firefox"));
    return waitUntil(
        [&] {
            const std::optional<PetRigStatus> s = pet.status();
            return s && s->bubbles > 0;
        },
        30000);
}

// Once the pet stands idle without a bubble: the watch ends, having compared some frames, each
// shown as drawn, with no pixel black.
void idleAndShownAsDrawn(PetRigProcess &pet) {
    std::optional<PetRigStatus> s;
    ASSERT_TRUE(waitUntil(
        [&] { return (s = pet.status()) && s->bubbles == 0 && s->state == QLatin1String("idle"); }, 60000));
    const QStringList watched = pet.ask(QStringLiteral("unwatch")).split(QLatin1Char(' '));
    ASSERT_EQ(watched.size(), 5);
    EXPECT_GT(watched[1].toInt(), 0);
    EXPECT_EQ(watched[2].toInt(), 0) << "frames not shown as drawn, first " << watched[4].toStdString();
    EXPECT_EQ(watched[3].toInt(), 0) << "black pixels, first " << watched[4].toStdString();
}

} // namespace

TEST(PetRig, WithoutACompositorEveryStepShowsThePetsPixelsAndNothingElse) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    ASSERT_TRUE(backdropBehindTheStrip(rig));
    const QImage desktop = stillDesktop(rig);
    ASSERT_FALSE(desktop.isNull());
    QTemporaryDir dir;
    for (const char *kind : {"zezoz", "jeleh"}) {
        SCOPED_TRACE(kind);
        PetRigProcess pet(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                          {QStringLiteral("--quiet"), QStringLiteral("--steady"), QStringLiteral("--kind"),
                           QString::fromLatin1(kind)});
        // Someone is at the desktop all along. The server's idle time counts from its start, and
        // on a loaded machine the case outlasts the two minutes after which the pet grows drowsy
        // and then sleeps: it would stop answering the download, and stand drowsy after a walk.
        ASSERT_EQ(pet.ask(QStringLiteral("idle 0")), QStringLiteral("ok"));
        std::optional<PetRigStatus> s = settled(pet);
        ASSERT_TRUE(s);
        QString wrong;
        // Taken again while a frame drawn just before the shot grew the cut and the window manager
        // had not yet followed it. A shot with its checks takes a few seconds, and over twenty on a
        // loaded machine, where a limit of twenty seconds would leave it no second try.
        const auto shownRightly = [&](const char *after) {
            const bool right = waitUntil(
                [&] { return (wrong = shownWrongly(rig, pet, desktop, dir.path())).isEmpty(); }, 90000);
            return right ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure() << "after " << after << ": " << wrong.toStdString();
        };
        const auto walkTo = [&](double x) {
            pet.ask(QStringLiteral("walk %1").arg(x));
            const bool there = waitUntil(
                [&] {
                    s = pet.status();
                    return s && std::abs(s->x - x) < 1 && s->state == QLatin1String("idle");
                },
                30000);
            return there ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure()
                               << "walking to " << x << ": "
                               << (s ? QStringLiteral("%1 at %2").arg(s->state).arg(s->x).toStdString()
                                     : "no status");
        };
        EXPECT_TRUE(shownRightly("standing"));
        const double x = s->x;
        const double step = x + 6 <= s->maxX ? 6 : -6;
        ASSERT_TRUE(walkTo(x + step));
        EXPECT_TRUE(shownRightly("a step"));
        ASSERT_TRUE(walkTo(x + step / 2));
        EXPECT_TRUE(shownRightly("a turn"));
        pet.ask(QStringLiteral("download Firefox"));
        ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
        EXPECT_TRUE(shownRightly("a bubble"));
        ASSERT_TRUE(waitUntil(
            [&] { return (s = pet.status()) && s->bubbles == 0 && s->state == QLatin1String("idle"); },
            30000));
        pet.ask(QStringLiteral("announce «CodeSmith» تازه شد، نگاهی بیندازید"));
        ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
        EXPECT_TRUE(shownRightly("an announcement"));
    }
}

namespace {

// Watched after every frame, as the pet draws it and before the window manager has heard of its
// cut: each species stepping, turning, speaking, cheering and announcing shows its own pixels where
// it painted and the desktop everywhere else, never a black pixel. The species given, unless
// REVEZIZ_RIG_SPECIES asks for others ("all", or names joined by commas): a run for every species
// takes over ten minutes on a loaded machine.
void noFrameShowsBlack(QList<PetKind> kinds) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    ASSERT_TRUE(backdropBehindTheStrip(rig));
    const QImage desktop = stillDesktop(rig);
    ASSERT_FALSE(desktop.isNull());
    QTemporaryDir dir;
    const QString desktopShot = dir.filePath(QStringLiteral("desktop.png"));
    ASSERT_TRUE(desktop.save(desktopShot));
    if (const QString asked = qEnvironmentVariable("REVEZIZ_RIG_SPECIES"); asked == QLatin1String("all")) {
        kinds = PetKinds::all();
        kinds.removeAll(PetKind::none);
    } else if (!asked.isEmpty()) {
        kinds.clear();
        for (const QString &name : asked.split(QLatin1Char(','))) {
            const std::optional<PetKind> kind = PetKinds::fromRawValue(name);
            ASSERT_TRUE(kind) << "no species named " << name.toStdString();
            kinds.append(*kind);
        }
    }
    // The watch keeps its log and its first wrong frames (as shown, as expected, and the difference)
    // in a folder of the working directory, left there when the watch finds a frame wrong: a
    // failure on a loaded machine can be read afterwards. REVEZIZ_PETRIG_KEEP, when set, says where
    // instead.
    QTemporaryDir kept(QDir::current().filePath(QStringLiteral("rig-frames-XXXXXX")));
    const bool keptHere = qEnvironmentVariableIsEmpty("REVEZIZ_PETRIG_KEEP") && kept.isValid();
    for (const PetKind kind : std::as_const(kinds)) {
        const QString name = PetKinds::rawValue(kind);
        SCOPED_TRACE(name.toStdString());
        PetRigProcess pet(
            rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
            {QStringLiteral("--quiet"), QStringLiteral("--steady"), QStringLiteral("--kind"), name},
            keptHere ? QStringList{QStringLiteral("REVEZIZ_PETRIG_KEEP=") + kept.path()} : QStringList());
        ASSERT_EQ(pet.ask(QStringLiteral("idle 0")), QStringLiteral("ok"));
        std::optional<PetRigStatus> s = settled(pet);
        ASSERT_TRUE(s);
        ASSERT_EQ(pet.ask(QStringLiteral("watch %1").arg(desktopShot)), QStringLiteral("ok"));
        const auto idleAgain = [&] {
            return waitUntil(
                [&] { return (s = pet.status()) && s->state == QLatin1String("idle") && s->bubbles == 0; },
                60000);
        };
        const double x = s->x;
        const double step = x + 40 <= s->maxX ? 40 : -40;
        pet.ask(QStringLiteral("walk %1").arg(x + step));
        ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && std::abs(s->x - (x + step)) < 1; }, 30000));
        ASSERT_TRUE(idleAgain());
        pet.ask(QStringLiteral("walk %1").arg(x));
        ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && std::abs(s->x - x) < 1; }, 30000));
        ASSERT_TRUE(idleAgain());
        pet.ask(QStringLiteral("download Firefox"));
        ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
        ASSERT_TRUE(idleAgain());
        // The cheer and the announcement: each species plays them its own way, with a bubble or not
        // (a species that shows nothing goes on after half a minute).
        const auto playing = [&] {
            return waitUntil(
                [&] { return (s = pet.status()) && (s->bubbles > 0 || s->state != QLatin1String("idle")); },
                30000);
        };
        ASSERT_EQ(pet.ask(QStringLiteral("cheer")), QStringLiteral("ok"));
        static_cast<void>(playing());
        ASSERT_TRUE(idleAgain());
        pet.ask(QStringLiteral("announce «CodeSmith» تازه شد، نگاهی بیندازید"));
        static_cast<void>(playing());
        ASSERT_TRUE(idleAgain());
        const QStringList watched = pet.ask(QStringLiteral("unwatch")).split(QLatin1Char(' '));
        ASSERT_EQ(watched.size(), 5);
        const QString where = keptHere ? QStringLiteral(" (kept in %1)").arg(kept.path()) : QString();
        if (keptHere && watched[2].toInt() > 0)
            kept.setAutoRemove(false);
        EXPECT_GT(watched[1].toInt(), 20) << "frames compared";
        EXPECT_EQ(watched[3].toInt(), 0)
            << "black pixels, first wrong frame " << watched[4].toStdString() << where.toStdString();
        EXPECT_EQ(watched[2].toInt(), 0)
            << "frames not shown as drawn, first " << watched[4].toStdString() << where.toStdString();
    }
}

} // namespace

// The cat and the jelly, the one that walks on legs and the one that squashes as it hops, each in
// a case of its own: together they outlast a case's time on a loaded machine.
TEST(PetRig, WithoutACompositorNoFrameOfTheCatShowsBlack) {
    noFrameShowsBlack({PetKind::zezoz});
}

TEST(PetRig, WithoutACompositorNoFrameOfTheJellyShowsBlack) {
    if (!qEnvironmentVariableIsEmpty("REVEZIZ_RIG_SPECIES"))
        GTEST_SKIP() << "REVEZIZ_RIG_SPECIES names the species the cat's case watches";
    noFrameShowsBlack({PetKind::jeleh});
}

// With a compositor the window is cut to the neighbourhood of the pet's drawn layers: when the
// compositor stops, the server shows the window's own pixels, clear ones black, before the pet
// hears of it, and that moment shows the pet's boxes rather than the whole strip.
TEST(PetRig, WithACompositorTheWindowIsCutToThePetNotTheStrip) {
    X11Rig rig({.compositor = true});
    REQUIRE_RIG(rig);
    PetRigProcess pet = stillPet(rig);
    std::optional<PetRigStatus> s = settled(pet);
    ASSERT_TRUE(s);
    const xcb_window_t window = pet.ask(QStringLiteral("window")).toUInt();
    QRegion bounding, input;
    const auto area = [](const QRegion &r) {
        qint64 sum = 0;
        for (const QRect &rect : r)
            sum += qint64(rect.width()) * rect.height();
        return sum;
    };
    // Read until the cut follows the drawn layers: the pet may still be drawing its first frame.
    EXPECT_TRUE(waitUntil(
        [&] {
            bounding = shapeOf(*rig.x, window, XCB_SHAPE_SK_BOUNDING);
            input = shapeOf(*rig.x, window, XCB_SHAPE_SK_INPUT);
            return !input.isEmpty() && (input - bounding).isEmpty() &&
                   area(bounding) < qint64(s->panel.width()) * s->panel.height() / 4;
        },
        30000))
        << "bounding " << area(bounding) << " px, input " << area(input) << " px, window " << s->panel.width()
        << "x" << s->panel.height();
    EXPECT_TRUE((bounding - QRegion(input.boundingRect().adjusted(-40, -40, 40, 40))).isEmpty())
        << "cut far beyond the drawn layers";
}

// A compositor that starts while the cat speaks: from its start on, away from the cat and its
// bubble the screen shows the desktop, never a block of black or pieces of earlier frames, also
// before the first picture drawn for it. A start shows the fault only now and then: a few starts,
// each on a pet of its own.
TEST(PetRig, ACompositorThatStartsShowsOnlyThePetAndTheDesktop) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
    ASSERT_TRUE(backdropBehindTheStrip(rig));
    QTemporaryDir dir;
    const QString desktopShot = dir.filePath(QStringLiteral("desktop.png"));
    // The desktop as a compositor shows it (the bare root is its own colour then).
    const QString blendedShot = dir.filePath(QStringLiteral("blended.png"));
    {
        QProcess &compositor = rig.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(waitUntil([&] { return rig.ownerOf("_NET_WM_CM_S0") != XCB_WINDOW_NONE; }, 20000));
        const QImage blended = stillDesktop(rig);
        ASSERT_FALSE(blended.isNull());
        ASSERT_TRUE(blended.save(blendedShot));
        compositor.terminate();
        ASSERT_TRUE(compositor.waitForFinished(20000));
        ASSERT_TRUE(waitUntil([&] { return rig.ownerOf("_NET_WM_CM_S0") == XCB_WINDOW_NONE; }, 20000));
    }
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        // The desktop as it is now, the last compositor gone and the pet with it.
        ASSERT_TRUE(savedStillDesktop(rig, desktopShot));
        PetRigProcess pet = stillPet(rig);
        ASSERT_TRUE(speaking(pet));
        std::optional<PetRigStatus> s;
        ASSERT_EQ(pet.ask(QStringLiteral("watch %1 %2").arg(desktopShot, blendedShot)), QStringLiteral("ok"));
        QProcess &compositor = rig.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(waitUntil([&] { return rig.ownerOf("_NET_WM_CM_S0") != XCB_WINDOW_NONE; }, 20000));
        // Watched until the bubble has gone: the frames drawn for the compositor and the time
        // before the first.
        ASSERT_TRUE(waitUntil(
            [&] { return (s = pet.status()) && s->bubbles == 0 && s->state == QLatin1String("idle"); },
            60000));
        // On a loaded machine the compositor may show its first picture only late: the screen is
        // watched until it has been looked at with the compositor too.
        ASSERT_TRUE(
            waitUntil([&] { return pet.ask(QStringLiteral("looks")) != QLatin1String("looks 0"); }, 60000));
        const QStringList watched = pet.ask(QStringLiteral("unwatch")).split(QLatin1Char(' '));
        ASSERT_EQ(watched.size(), 5);
        EXPECT_EQ(watched[2].toInt(), 0)
            << "looks that showed something else, first " << watched[4].toStdString();
        EXPECT_EQ(watched[3].toInt(), 0) << "black pixels, first " << watched[4].toStdString();
        compositor.terminate();
        ASSERT_TRUE(compositor.waitForFinished(20000));
        ASSERT_TRUE(waitUntil([&] { return rig.ownerOf("_NET_WM_CM_S0") == XCB_WINDOW_NONE; }, 20000));
    }
}

// A compositor announces itself (takes _NET_WM_CM_S0) a moment before it takes the windows off
// the screen, and until it does the server shows the pet's pixels as they are. Here that moment
// lasts while the cat speaks: the pet keeps to the pixels it drew, with the desktop all around
// them, and once the compositor has gone again it is as before.
TEST(PetRig, ACompositorThatHasNotTakenTheWindowsYetLeavesTheDesktopAsItIs) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    ASSERT_TRUE(backdropBehindTheStrip(rig));
    QTemporaryDir dir;
    const QString desktopShot = dir.filePath(QStringLiteral("desktop.png"));
    ASSERT_TRUE(savedStillDesktop(rig, desktopShot));
    PetRigProcess pet = stillPet(rig);
    ASSERT_TRUE(speaking(pet));
    std::optional<PetRigStatus> s;
    ASSERT_EQ(pet.ask(QStringLiteral("watch %1").arg(desktopShot)), QStringLiteral("ok"));
    RigCompositor compositor(*rig.x);
    ASSERT_TRUE(waitUntil([&] { return rig.ownerOf("_NET_WM_CM_S0") == compositor.owner(); }, 20000));
    // Watched from when the pet has heard of it until the bubble has gone.
    ASSERT_EQ(pet.ask(QStringLiteral("sync")), QStringLiteral("ok"));
    ASSERT_NO_FATAL_FAILURE(idleAndShownAsDrawn(pet));
    // It goes without having taken anything: the pet's next words show as they should.
    compositor.go();
    ASSERT_TRUE(waitUntil([&] { return rig.ownerOf("_NET_WM_CM_S0") == XCB_WINDOW_NONE; }, 20000));
    ASSERT_TRUE(waitUntil(
        [&] { return (s = pet.status()) && s->bubbles == 0 && s->state == QLatin1String("idle"); }, 60000));
    ASSERT_EQ(pet.ask(QStringLiteral("watch %1").arg(desktopShot)), QStringLiteral("ok"));
    pet.ask(QStringLiteral("announce «CodeSmith» تازه شد، نگاهی بیندازید"));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
    ASSERT_EQ(pet.ask(QStringLiteral("sync")), QStringLiteral("ok"));
    const QStringList after = pet.ask(QStringLiteral("unwatch")).split(QLatin1Char(' '));
    ASSERT_EQ(after.size(), 5);
    EXPECT_GT(after[1].toInt(), 0);
    EXPECT_EQ(after[2].toInt(), 0) << "frames not shown as drawn, first " << after[4].toStdString();
}

// A compositor may hand every window back to the server while a full-screen window is on top (a
// game plays faster so), keeping its selection, and take them again only some time after that
// window went below the pet: meanwhile the server shows the pet's pixels as they are. Here that
// time lasts while the cat speaks: it shows its own pixels with the film around them, and draws
// for the compositor again once that has taken the windows back.
TEST(PetRig, ACompositorThatHandsTheWindowsBackUnderAFilmLeavesOnlyThePetsPixels) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    REQUIRE_XTERM();
    X11WindowList list(rig.x);
    const std::optional<FilmOverTerminal> windows = filmOverTerminal(rig, list);
    ASSERT_TRUE(windows);
    // The desktop the pet stands on once the film is no longer active: the film below it, over
    // the whole screen. (The window manager may give the film the focus only after it is listed.)
    ASSERT_TRUE(rig.activate(windows->film.id));
    ASSERT_TRUE(rig.activate(windows->terminal.id));
    QTemporaryDir dir;
    const QString desktopShot = dir.filePath(QStringLiteral("desktop.png"));
    ASSERT_TRUE(savedStillDesktop(rig, desktopShot));
    PetRigProcess pet = stillPet(rig);
    ASSERT_EQ(pet.ask(QStringLiteral("idle 0")), QStringLiteral("ok"));
    std::optional<PetRigStatus> s = settled(pet);
    ASSERT_TRUE(s);
    // The terminal still active, the pet not paused: a film that took the focus late gives it back.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (activeWindow(*rig.x) != windows->terminal.id)
                rig.activate(windows->terminal.id);
            return (s = pet.status()) && s->paused == QLatin1String("-");
        },
        30000));
    const auto composited = [&] { return pet.ask(QStringLiteral("composited")); };
    RigCompositor compositor(*rig.x);
    ASSERT_TRUE(compositor.take());
    ASSERT_TRUE(waitUntil([&] { return composited() == QLatin1String("composited 1"); }, 30000));

    // The film in front of everything: the compositor gives the windows back.
    ASSERT_TRUE(rig.activate(windows->film.id));
    ASSERT_TRUE(
        waitUntil([&] { return (s = pet.status()) && s->paused == QLatin1String("occluded"); }, 30000));
    compositor.handBack();
    // Another window active, the film below the pet, the windows not taken again.
    ASSERT_TRUE(rig.activate(windows->terminal.id));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->paused == QLatin1String("-"); }, 30000));
    ASSERT_EQ(pet.ask(QStringLiteral("sync")), QStringLiteral("ok"));
    EXPECT_EQ(composited(), QStringLiteral("composited 0"));
    ASSERT_EQ(pet.ask(QStringLiteral("watch %1").arg(desktopShot)), QStringLiteral("ok"));
    pet.ask(QStringLiteral("download Firefox"));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
    ASSERT_NO_FATAL_FAILURE(idleAndShownAsDrawn(pet));

    // It takes them again: the pet draws for it.
    ASSERT_TRUE(compositor.take());
    EXPECT_TRUE(waitUntil([&] { return composited() == QLatin1String("composited 1"); }, 30000));
}

// The same with a window the window manager does not manage over the whole screen (a screen
// locker, a game that places itself): when it goes, the compositor takes the windows again only a
// moment later, here while the cat speaks.
TEST(PetRig, ACompositorThatHandsTheWindowsBackUnderAnUnmanagedCoverLeavesOnlyThePetsPixels) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    ASSERT_TRUE(backdropBehindTheStrip(rig));
    QTemporaryDir dir;
    const QString desktopShot = dir.filePath(QStringLiteral("desktop.png"));
    ASSERT_TRUE(savedStillDesktop(rig, desktopShot));
    PetRigProcess pet = stillPet(rig);
    ASSERT_EQ(pet.ask(QStringLiteral("idle 0")), QStringLiteral("ok"));
    std::optional<PetRigStatus> s = settled(pet);
    ASSERT_TRUE(s);
    const auto composited = [&] { return pet.ask(QStringLiteral("composited")); };
    RigCompositor compositor(*rig.x);
    ASSERT_TRUE(compositor.take());
    ASSERT_TRUE(waitUntil([&] { return composited() == QLatin1String("composited 1"); }, 30000));

    // The cover over the whole screen, opaque: the compositor gives the windows back.
    xcb_connection_t *c = rig.x->xcb();
    const xcb_window_t cover = xcb_generate_id(c);
    const uint32_t values[] = {0x102030, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, rig.x->root(), 0, 0, rig.x->screen()->width_in_pixels,
                      rig.x->screen()->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      rig.x->screen()->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    rig.x->flush();
    compositor.handBack();
    // The pet draws for the server from now on, unseen.
    ASSERT_TRUE(waitUntil([&] { return composited() == QLatin1String("composited 0"); }, 30000));
    xcb_destroy_window(c, cover);
    rig.x->flush();
    roundTrip(*rig.x);
    ASSERT_EQ(pet.ask(QStringLiteral("sync")), QStringLiteral("ok"));
    EXPECT_EQ(composited(), QStringLiteral("composited 0"));
    ASSERT_EQ(pet.ask(QStringLiteral("watch %1").arg(desktopShot)), QStringLiteral("ok"));
    pet.ask(QStringLiteral("download Firefox"));
    ASSERT_TRUE(waitUntil([&] { return (s = pet.status()) && s->bubbles > 0; }, 30000));
    ASSERT_NO_FATAL_FAILURE(idleAndShownAsDrawn(pet));

    // It takes them again: the pet draws for it.
    ASSERT_TRUE(compositor.take());
    EXPECT_TRUE(waitUntil([&] { return composited() == QLatin1String("composited 1"); }, 30000));
}

namespace {

// A desktop entry for the terminal in a data folder of its own, the only applications folder of
// the pet's process.
struct TerminalEntry {
    QTemporaryDir home, dirs;
    TerminalEntry() {
        writeEntry(home.path(), QStringLiteral("applications/org.example.Term.desktop"),
                   QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nExec=xterm\n"
                                  "StartupNotify=true\nStartupWMClass=XTerm\n"));
    }
    QStringList environment() const {
        return {QStringLiteral("XDG_DATA_HOME=") + home.path(),
                QStringLiteral("XDG_DATA_DIRS=") + dirs.path()};
    }
};

// The outcome of the last launch the pet showed, and what the desktop told of launches.
struct Launches {
    QString outcome;
    QStringList events;
};
Launches launchesOf(PetRigProcess &pet) {
    const QStringList f = pet.ask(QStringLiteral("launches")).split(QLatin1Char(' '));
    if (f.size() < 2 || f[0] != QLatin1String("launches"))
        return {};
    return {f[1], f.size() > 2 ? f[2].split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList{}};
}

// The outcome of the last launch the pet showed, and what it said in bubbles since it began to
// show it.
struct Said {
    QString outcome;
    QStringList lines;
};
Said saidOf(PetRigProcess &pet) {
    QStringList f = pet.ask(QStringLiteral("said")).split(QLatin1Char('\t'));
    const QStringList head = f.isEmpty() ? QStringList{} : f.takeFirst().split(QLatin1Char(' '));
    if (head.size() != 2 || head[0] != QLatin1String("said"))
        return {};
    return {head[1], f};
}

// What the launches are once the pet has shown an outcome other than `before` (or a minute has
// passed). The pet says what the outcome means: that the program (`name`) was open already, or, for
// a failure, where help is; the line is written to the output, after `row` where given.
Launches shownOutcome(PetRigProcess &pet, const char *row = nullptr,
                      const QString &name = QStringLiteral("Term"),
                      const QString &before = QStringLiteral("none")) {
    Launches l;
    if (!waitUntil([&] { return (l = launchesOf(pet)).outcome != before; }, 60000))
        return l;
    Said said;
    EXPECT_TRUE(waitUntil([&] { return !(said = saidOf(pet)).lines.isEmpty(); }, 30000))
        << l.outcome.toStdString() << ": the pet said nothing";
    std::cout << "  " << (row ? row + std::string(": ") : std::string()) << said.outcome.toStdString()
              << ", the pet said: " << said.lines.join(QStringLiteral(" / ")).toStdString() << std::endl;
    if (!said.lines.isEmpty()) {
        if (said.outcome == QLatin1String("unanswered"))
            EXPECT_EQ(said.lines.first(), PetVoice::launchAlreadyOpen(name));
        else if (said.outcome.startsWith(QLatin1String("failed-")))
            EXPECT_EQ(said.lines.first(), PetVoice::launchFailed);
    }
    return l;
}

const QStringList openedTerminal{QStringLiteral("launching:org.example.Term:cheered"),
                                 QStringLiteral("finished:org.example.Term")};

// The pet on the rig with the terminal's entry, settled and with the user at the keyboard.
std::unique_ptr<PetRigProcess> launchWatcher(X11Rig &rig, const TerminalEntry &entry) {
    auto pet = std::make_unique<PetRigProcess>(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
                                               QStringList{QStringLiteral("--steady")}, entry.environment());
    if (!settled(*pet) || pet->ask(QStringLiteral("idle 0")) != QLatin1String("ok"))
        return nullptr;
    return pet;
}

} // namespace

namespace {

// Once the pet's process has heard everything the desktop told it so far.
bool heardEverything(X11Rig &rig, PetRigProcess &pet) {
    roundTrip(*rig.x);
    return pet.ask(QStringLiteral("sync")) == QLatin1String("ok");
}

// The launch rows: a rig, without a compositor and with one, and the terminal's entry for the pets
// watching launches on it.
class PetRigLaunches : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { REQUIRE_RIG(rig); }

    X11Rig rig{X11Rig::Options{.compositor = GetParam()}};
    TerminalEntry entry;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(, PetRigLaunches, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return std::string(info.param ? "WithACompositor" : "WithoutACompositor");
});

TEST_P(PetRigLaunches, ALaunchersStartupSequenceIsCheeredAndEndsWithTheApplicationsWindow) {
    REQUIRE_XTERM();
    const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
    ASSERT_TRUE(pet);
    // The launcher starts the terminal: the pet cheers at once, and the launch is not over.
    sendStartup(*rig.x, "new: ID=rig-launch-1 NAME=Term APPLICATION_ID=org.example.Term.desktop");
    Launches l;
    ASSERT_TRUE(waitUntil([&] { return !(l = launchesOf(*pet)).events.isEmpty(); }, 30000));
    EXPECT_EQ(l.events, QStringList{QStringLiteral("launching:org.example.Term:cheered")});
    EXPECT_EQ(l.outcome, QStringLiteral("none"));
    // Its window ends the sequence: the opening is shown, and the window is no second launch.
    rig.xterm(QStringLiteral("40x10+100+100"));
    l = shownOutcome(*pet);
    EXPECT_EQ(l.outcome, QStringLiteral("opened"));
    EXPECT_EQ(l.events, openedTerminal);
    // The launcher's "remove:" afterwards changes nothing.
    sendStartup(*rig.x, "remove: ID=rig-launch-1");
    ASSERT_TRUE(heardEverything(rig, *pet));
    l = launchesOf(*pet);
    EXPECT_EQ(l.outcome, QStringLiteral("opened"));
    EXPECT_EQ(l.events, openedTerminal);
}

TEST_P(PetRigLaunches, WithoutAStartupSequenceOnlyAnApplicationWithAnEntryIsALaunch) {
    REQUIRE_XTERM();
    const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
    ASSERT_TRUE(pet);
    // A helper's window first (a class no entry names), then the terminal's.
    X11WindowList list(rig.x);
    QProcess &helper = rig.start(QStringLiteral("xterm"),
                                 {QStringLiteral("-class"), QStringLiteral("SomeHelper"),
                                  QStringLiteral("-geometry"), QStringLiteral("20x5+600+100"),
                                  QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return windowOf(list, helper.processId()).has_value(); }, 30000));
    rig.xterm(QStringLiteral("40x10+100+100"));
    const Launches l = shownOutcome(*pet);
    EXPECT_EQ(l.outcome, QStringLiteral("opened"));
    EXPECT_EQ(l.events, openedTerminal);
}

TEST_P(PetRigLaunches, AStartThatNeverShowsAWindowEndsAsAFailure) {
    // When the launcher gives up on the sequence, the process still running (a hung start, a
    // program waiting for a network drive): some launchers do after a few seconds, others once
    // the pet has shown the outcome.
    enum class Removed { never, early, late };
    struct Case {
        const char *name;
        bool endsEarly;
        Removed removed;
        const char *outcome;
    } cases[] = {
        {"no window in ten seconds", false, Removed::never, "failed-timedOut"},
        {"the process ends first", true, Removed::never, "failed-crashed"},
        {"a hung start the launcher gives up on early", false, Removed::early, "failed-timedOut"},
        {"a hung start the launcher gives up on late", false, Removed::late, "failed-timedOut"},
    };
    int sequence = 0;
    for (const Case &c : cases) {
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet) << c.name;
        QProcess &process = rig.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        const QString id = QStringLiteral("rig-launch-%1").arg(++sequence);
        sendStartup(*rig.x,
                    QStringLiteral("new: ID=%1 NAME=Term APPLICATION_ID=org.example.Term.desktop PID=%2")
                        .arg(id)
                        .arg(process.processId())
                        .toLatin1());
        Launches l;
        ASSERT_TRUE(waitUntil([&] { return !(l = launchesOf(*pet)).events.isEmpty(); }, 30000)) << c.name;
        EXPECT_EQ(l.events.first(), QStringLiteral("launching:org.example.Term:cheered")) << c.name;
        if (c.endsEarly) {
            process.kill();
            process.waitForFinished(5000);
        }
        if (c.removed == Removed::early) {
            // Seconds before the time-out, with the process running and no window: no opening.
            sendStartup(*rig.x, QStringLiteral("remove: ID=%1").arg(id).toLatin1());
            ASSERT_TRUE(heardEverything(rig, *pet)) << c.name;
            EXPECT_NE(launchesOf(*pet).outcome, QStringLiteral("opened")) << c.name;
        }
        EXPECT_EQ(shownOutcome(*pet, c.name).outcome, QString::fromLatin1(c.outcome)) << c.name;
        if (c.removed == Removed::late)
            sendStartup(*rig.x, QStringLiteral("remove: ID=%1").arg(id).toLatin1());
        if (c.removed != Removed::never) {
            // Nothing opened: the failure stands, and no opening is told.
            ASSERT_TRUE(heardEverything(rig, *pet)) << c.name;
            l = launchesOf(*pet);
            EXPECT_EQ(l.outcome, QString::fromLatin1(c.outcome)) << c.name;
            EXPECT_EQ(l.events, QStringList{QStringLiteral("launching:org.example.Term:cheered")}) << c.name;
        }
    }
}

TEST_P(PetRigLaunches, ALaunchersRemoveAloneIsNoOpening) {
    const QStringList cheered{QStringLiteral("launching:org.example.Term:cheered")};
    // The launcher gives up at once: no window, no process; the time-out decides.
    {
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        sendStartup(*rig.x, "new: ID=rig-gives-up NAME=Term APPLICATION_ID=org.example.Term.desktop");
        sendStartup(*rig.x, "remove: ID=rig-gives-up");
        const Launches l = shownOutcome(*pet, "removed at once");
        EXPECT_EQ(l.outcome, QStringLiteral("failed-timedOut")) << "removed at once";
        EXPECT_EQ(l.events, cheered) << "removed at once";
    }
    // The launcher gives up after the pet's time-out: the failure stands.
    {
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        sendStartup(*rig.x, "new: ID=rig-late NAME=Term APPLICATION_ID=org.example.Term.desktop");
        ASSERT_EQ(shownOutcome(*pet, "removed after the time-out").outcome,
                  QStringLiteral("failed-timedOut"));
        sendStartup(*rig.x, "remove: ID=rig-late");
        ASSERT_TRUE(heardEverything(rig, *pet));
        const Launches l = launchesOf(*pet);
        EXPECT_EQ(l.outcome, QStringLiteral("failed-timedOut")) << "removed after the time-out";
        EXPECT_EQ(l.events, cheered) << "removed after the time-out";
    }
}

namespace {

// A program that runs once (a browser, a terminal server) runs with its window, in front (the
// active window: the user launches the program they are using) or behind another application's.
// The launcher starts it again; the copy it started hands the request to the running one and
// leaves with status 0, and the running copy answers with a new window or only raises the one it
// has.
struct AgainCase {
    const char *name;
    bool inFront;
    bool pidNamed;
    QList<LaunchStep> steps;
    const char *outcome;
};

// Each case with a pet of its own, the terminal running with its window all along.
void launchAgain(X11Rig &rig, const TerminalEntry &entry, const QList<AgainCase> &cases) {
    const std::optional<RigProgram> running = runningProgram(rig);
    ASSERT_TRUE(running);
    X11WindowList list(rig.x);
    std::optional<X11Window> program;
    ASSERT_TRUE(waitUntil([&] { return (program = windowOf(list, running->pid())).has_value(); }, 30000));
    const xcb_window_t other = programWindow(*rig.x, QByteArrayLiteral("helper\0SomeHelper\0"), 0);
    static int sequence = 0;
    for (const AgainCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.activate(c.inFront ? program->id : other));
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        LaunchedCopy copy(rig);
        const QString id = QStringLiteral("rig-again-%1").arg(++sequence);
        QByteArray message =
            "new: ID=" + id.toLatin1() + " NAME=Term APPLICATION_ID=org.example.Term.desktop";
        if (c.pidNamed)
            message += " PID=" + QByteArray::number(copy.pid());
        sendStartup(*rig.x, message);
        Launches l;
        ASSERT_TRUE(waitUntil([&] { return !(l = launchesOf(*pet)).events.isEmpty(); }, 30000));
        ASSERT_EQ(l.events, QStringList{QStringLiteral("launching:org.example.Term:cheered")});
        for (LaunchStep step : c.steps) {
            ASSERT_TRUE(takeLaunchStep(rig, step, id, &*running, copy));
            ASSERT_TRUE(heardEverything(rig, *pet));
        }
        l = shownOutcome(*pet, c.name);
        EXPECT_EQ(l.outcome, QString::fromLatin1(c.outcome));
        // The launched copy's leaving told nothing: no end of the launch, no second opinion.
        ASSERT_TRUE(heardEverything(rig, *pet));
        l = launchesOf(*pet);
        EXPECT_EQ(l.outcome, QString::fromLatin1(c.outcome));
        QStringList told{QStringLiteral("launching:org.example.Term:cheered")};
        if (QByteArray(c.outcome) == "opened")
            told = openedTerminal;
        else if (c.steps.contains(LaunchStep::crash))
            told << QStringLiteral("ended:org.example.Term");
        EXPECT_EQ(l.events, told);
    }
}

} // namespace

TEST_P(PetRigLaunches, ALaunchOfAProgramThatRunsEndsWithTheRunningCopysAnswer) {
    using enum LaunchStep;
    launchAgain(
        rig, entry,
        {
            {"handed over with a process id", false, true, {window, remove, leave}, "opened"},
            {"handed over without one", false, false, {window, remove}, "opened"},
            {"the running copy only raises its window", false, true, {raise, remove, leave}, "opened"},
            {"a control: the launched copy shows its own window", false, true, {ownWindow}, "opened"},
            // The window in front is not made active again, and nothing tells of it.
            {"in front, the running copy raises it again",
             true,
             true,
             {raiseInFront, remove, leave},
             "opened"},
            {"in front, the running copy answers with nothing", true, true, {remove, leave}, "opened"},
            // Once the running copy answered, the launched copy's end is no part of the launch: many a
            // copy leaves with 1 to tell that it handed over, before the answer or after it.
            {"the running copy's new window, then the launched copy leaves 1",
             false,
             true,
             {window, remove, fail},
             "opened"},
            {"raised, then the launched copy leaves 1", false, true, {raise, remove, fail}, "opened"},
            {"in front, answered with nothing, then the launched copy leaves 1",
             true,
             true,
             {remove, fail},
             "opened"},
            {"in front, the launched copy leaves 1, then answered with nothing",
             true,
             true,
             {fail, remove},
             "opened"},
        });
}

TEST_P(PetRigLaunches, ALaunchOfAProgramThatRunsWithoutASureAnswerSendsNobodyToHelp) {
    // The program was open, and may have answered unseen (a raise the window manager refused): the
    // pet says it was open already. Only the launched copy killed before any answer is a failure.
    using enum LaunchStep;
    launchAgain(rig, entry,
                {
                    {"a hung launch the launcher gives up on", false, true, {remove}, "unanswered"},
                    {"the launched copy crashes", false, true, {crash}, "failed-crashed"},
                    {"the launched copy leaves 1", false, true, {fail}, "unanswered"},
                    // Nothing opened or raised: the launcher's "remove:" may be it giving up.
                    {"handed over, and the launcher gives up", false, true, {leave, remove}, "unanswered"},
                    {"in front, a hung launch the launcher gives up on", true, true, {remove}, "unanswered"},
                    // The user's next click came first: the program no longer stands in front.
                    {"in front, then another program's, and the launcher gives up",
                     true,
                     true,
                     {elsewhere, leave, remove},
                     "unanswered"},
                    // Without a process named, the window in front and "remove:" tell nothing either way.
                    {"in front, a launcher that names no process", true, false, {remove}, "unanswered"},
                });
}

TEST_P(PetRigLaunches, ALaunchHandedToAProcessInTheBackgroundEndsWithItsWindow) {
    // The terminal does not run: the process the launcher started starts it in the background
    // and leaves with status 0; the terminal's window comes later, from the other process.
    // Once the window showed, the launched process's end is no part of the launch, however it
    // ends (a wrapper script whose last command failed); the end of the process that showed the
    // window is the launch's.
    using enum LaunchStep;
    struct Case {
        const char *name;
        QList<LaunchStep> steps;
        bool goneBefore; // the launched process was collected before the launcher's "new:"
    } cases[] = {
        {"the program's window", {leave, backgroundWindow}, false},
        {"a window with the launch's startup id", {leave, idWindow}, false},
        {"collected before its launch was heard", {backgroundWindow}, true},
        {"the child's window, then the launched process leaves 1", {backgroundWindow, fail}, false},
        {"the child's window, then the child ends", {leave, backgroundWindow, backgroundEnds}, false},
    };
    static int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        LaunchedCopy copy(rig);
        if (c.goneBefore)
            ASSERT_TRUE(copy.leave());
        const QString id = QStringLiteral("rig-background-%1").arg(++sequence);
        sendStartup(*rig.x, "new: ID=" + id.toLatin1() +
                                " NAME=Term APPLICATION_ID=org.example.Term.desktop PID=" +
                                QByteArray::number(copy.pid()));
        Launches l;
        ASSERT_TRUE(waitUntil([&] { return !(l = launchesOf(*pet)).events.isEmpty(); }, 30000));
        bool shown = false;
        for (LaunchStep step : c.steps) {
            ASSERT_TRUE(heardEverything(rig, *pet));
            // Nothing of the program showed yet: the launch is not over.
            if (!shown)
                EXPECT_EQ(launchesOf(*pet).outcome, QStringLiteral("none"));
            ASSERT_TRUE(takeLaunchStep(rig, step, id, nullptr, copy));
            // The window answers the launch: the next step comes once the pet has heard it (its
            // desktop reads the window's process from the server in its own time).
            if (step == backgroundWindow || step == idWindow) {
                shown = true;
                ASSERT_EQ(shownOutcome(*pet, c.name).outcome, QStringLiteral("opened"));
            }
        }
        l = shownOutcome(*pet);
        ASSERT_TRUE(heardEverything(rig, *pet));
        l = launchesOf(*pet);
        if (c.steps.contains(backgroundEnds)) {
            // It quit at once, or a loaded machine took longer than the launch's few seconds
            // after its window to tell of it: either way its end is the launch's.
            EXPECT_EQ(l.events, openedTerminal + QStringList{QStringLiteral("ended:org.example.Term")});
            EXPECT_TRUE(l.outcome == QLatin1String("failed-quitAtOnce") ||
                        l.outcome == QLatin1String("opened"))
                << l.outcome.toStdString();
        } else {
            EXPECT_EQ(l.outcome, QStringLiteral("opened"));
            EXPECT_EQ(l.events, openedTerminal);
        }
    }
}

TEST_P(PetRigLaunches, AProgramThatForksOpensWithTheWindowOfItsOtherProcess) {
    REQUIRE_XTERM();
    const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
    ASSERT_TRUE(pet);
    // The launcher runs a command that starts the terminal in the background and leaves (here once
    // the pet has heard of the launch, so that it sees the leaving); the terminal opens a moment
    // later (once told to, here).
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    QProcess &launched = rig.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "(while [ ! -e \"$1\" ]; do sleep 0.02; done; exec xterm -geometry 40x10+100+100 -e sleep "
             "600) >/dev/null 2>&1 & read line; exit 0"),
         QStringLiteral("sh"), go});
    sendStartup(*rig.x,
                QStringLiteral("new: ID=rig-forks NAME=Term APPLICATION_ID=org.example.Term.desktop PID=%1")
                    .arg(launched.processId())
                    .toLatin1());
    Launches l;
    ASSERT_TRUE(waitUntil([&] { return !(l = launchesOf(*pet)).events.isEmpty(); }, 30000));
    EXPECT_EQ(l.events, QStringList{QStringLiteral("launching:org.example.Term:cheered")});
    ASSERT_TRUE(heardEverything(rig, *pet));
    launched.closeWriteChannel();
    ASSERT_TRUE(launched.waitForFinished(10000));
    EXPECT_EQ(launched.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launched.exitCode(), 0);
    // The launched process has left: no failure, the launch goes on.
    ASSERT_TRUE(heardEverything(rig, *pet));
    l = launchesOf(*pet);
    EXPECT_EQ(l.outcome, QStringLiteral("none"));
    EXPECT_EQ(l.events, QStringList{QStringLiteral("launching:org.example.Term:cheered")});
    QFile flag(go);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    l = shownOutcome(*pet);
    EXPECT_EQ(l.outcome, QStringLiteral("opened"));
    EXPECT_EQ(l.events, openedTerminal);
}

TEST_P(PetRigLaunches, ACrashedLaunchEndsItsSequenceAndTheRetrysWindowOpensIt) {
    REQUIRE_XTERM();
    // The process the launcher named dies before its window; the user tries again through the
    // launcher, and the terminal opens.
    const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
    ASSERT_TRUE(pet);
    QProcess &process = rig.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    sendStartup(*rig.x,
                QStringLiteral("new: ID=rig-crash NAME=Term APPLICATION_ID=org.example.Term.desktop PID=%1")
                    .arg(process.processId())
                    .toLatin1());
    Launches l;
    ASSERT_TRUE(waitUntil([&] { return !(l = launchesOf(*pet)).events.isEmpty(); }, 30000));
    process.kill();
    process.waitForFinished(5000);
    ASSERT_EQ(shownOutcome(*pet).outcome, QStringLiteral("failed-crashed"));
    // The pet cheers one launch in 20 seconds: the launcher's retry is sent again until the pet
    // follows one (the window then belongs to the newest sequence, that one).
    int retries = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            sendStartup(*rig.x, QStringLiteral("new: ID=rig-retry-%1 NAME=Term "
                                               "APPLICATION_ID=org.example.Term.desktop")
                                    .arg(++retries)
                                    .toLatin1());
            return waitUntil(
                [&] {
                    l = launchesOf(*pet);
                    const qsizetype launches =
                        l.events.filter(QRegularExpression(QStringLiteral("^launching:"))).size();
                    return launches == retries + 1 && l.events.last().endsWith(QLatin1String(":cheered"));
                },
                1000);
        },
        60000))
        << l.events.join(QLatin1Char(' ')).toStdString();
    rig.xterm(QStringLiteral("40x10+100+100"));
    ASSERT_TRUE(
        waitUntil([&] { return (l = launchesOf(*pet)).outcome != QLatin1String("failed-crashed"); }, 60000))
        << l.events.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(l.outcome, QStringLiteral("opened"));
    EXPECT_EQ(l.events.last(), QStringLiteral("finished:org.example.Term"));
}

namespace {

// More programs in the pet's applications folder: a sandboxed one, and two entries of one office
// suite whose one process shows both.
void moreEntries(const TerminalEntry &entry) {
    const auto write = [&](const char *id, const char *name, const char *windowClass) {
        writeEntry(
            entry.home.path(), QStringLiteral("applications/%1.desktop").arg(QLatin1String(id)),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nStartupNotify=true\n"
                           "StartupWMClass=%2\n")
                .arg(QLatin1String(name), QLatin1String(windowClass)));
    };
    write("org.example.FlatApp", "Flat App", "FlatApp");
    write("org.example.HostWriter", "Host Writer", "HostA");
    write("org.example.HostSheet", "Host Sheet", "HostB");
}

// A launcher's start of the entry naming the launched process, once the pet follows it.
bool launchFollowed(X11Rig &rig, PetRigProcess &pet, const QString &id, const QString &entryId, qint64 pid) {
    sendStartup(
        *rig.x,
        QStringLiteral("new: ID=%1 APPLICATION_ID=%2.desktop PID=%3").arg(id, entryId).arg(pid).toLatin1());
    Launches l;
    return waitUntil([&] { return !(l = launchesOf(pet)).events.isEmpty(); }, 30000) &&
           l.events == QStringList{QStringLiteral("launching:%1:cheered").arg(entryId)};
}

} // namespace

TEST_P(PetRigLaunches, ASandboxedProgramOnceClosedIsNotOpenAndItsNextLaunchEndsAsItsOwn) {
    // A sandboxed program's window names its process as the sandbox numbers it, which on the host is
    // another process that lives on: the kernel's second, or the rig's own parent. The pet sees the
    // window, the program quits, and its next launch, the launched copy living on as a sandbox's
    // launcher does, is of a program that was not open: a failure with help at the time-out, told
    // opened when the window comes late; a failure when the copy leaves 1 with no window.
    moreEntries(entry);
    struct Case {
        const char *name;
        qint64 named;
        bool windowComes;
    } cases[] = {
        {"named process 2, closed, then a slow start", 2, true},
        {"named the rig's parent, closed, then a failed start", qint64(::getppid()), false},
    };
    int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray named = QByteArray::number(c.named);
        X11WindowList list(rig.x);
        const RigProgram program(rig);
        const std::optional<xcb_window_t> window = program.show("flatapp", "FlatApp", named);
        ASSERT_TRUE(window && listedSoon(list, *window));
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        program.process().closeWriteChannel();
        ASSERT_TRUE(program.process().waitForFinished(10000));
        ASSERT_TRUE(listedSoon(list, *window, false));
        ASSERT_TRUE(heardEverything(rig, *pet));
        LaunchedCopy copy(rig);
        ASSERT_TRUE(launchFollowed(rig, *pet, QStringLiteral("rig-sandboxed-%1").arg(++sequence),
                                   QStringLiteral("org.example.FlatApp"), copy.pid()));
        if (c.windowComes) {
            ASSERT_EQ(shownOutcome(*pet, c.name, QStringLiteral("Flat App")).outcome,
                      QStringLiteral("failed-timedOut"));
            const RigProgram late(rig);
            ASSERT_TRUE(late.show("flatapp", "FlatApp", named));
            const Launches l = shownOutcome(*pet, "its window comes late", QStringLiteral("Flat App"),
                                            QStringLiteral("failed-timedOut"));
            EXPECT_EQ(l.outcome, QStringLiteral("slowOpened"));
            EXPECT_EQ(l.events, (QStringList{QStringLiteral("launching:org.example.FlatApp:cheered"),
                                             QStringLiteral("finished:org.example.FlatApp")}));
            EXPECT_EQ(saidOf(*pet).lines.value(0), PetVoice::launchSlow);
            // The program quits: the next row begins with nothing of it shown.
            late.process().closeWriteChannel();
            ASSERT_TRUE(late.process().waitForFinished(10000));
        } else {
            ASSERT_TRUE(copy.fail());
            const Launches l = shownOutcome(*pet, c.name, QStringLiteral("Flat App"));
            EXPECT_EQ(l.outcome, QStringLiteral("failed-crashed"));
            EXPECT_EQ(l.events, (QStringList{QStringLiteral("launching:org.example.FlatApp:cheered"),
                                             QStringLiteral("ended:org.example.FlatApp")}));
        }
    }
}

TEST_P(PetRigLaunches, AProgramKeptInTheBackgroundWithNoWindowWasOpenAlready) {
    // The program's process lives on with its window closed: a launch of it that nothing answers is
    // of a program open already, no failure.
    X11WindowList list(rig.x);
    const RigProgram kept(rig);
    const std::optional<xcb_window_t> window = kept.show("xterm", "XTerm");
    ASSERT_TRUE(window && listedSoon(list, *window));
    const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
    ASSERT_TRUE(pet);
    ASSERT_TRUE(kept.closeWindows());
    ASSERT_TRUE(listedSoon(list, *window, false));
    ASSERT_TRUE(heardEverything(rig, *pet));
    LaunchedCopy copy(rig);
    ASSERT_TRUE(launchFollowed(rig, *pet, QStringLiteral("rig-kept"), QStringLiteral("org.example.Term"),
                               copy.pid()));
    ASSERT_TRUE(copy.leave());
    sendStartup(*rig.x, "remove: ID=rig-kept");
    const Launches l = shownOutcome(*pet, "kept in the background with no window");
    EXPECT_EQ(l.outcome, QStringLiteral("unanswered"));
    EXPECT_EQ(l.events, QStringList{QStringLiteral("launching:org.example.Term:cheered")});
}

TEST_P(PetRigLaunches, AProgramsOneProcessAnswersALaunchOfAnotherOfItsEntriesWithANewWindow) {
    // An office suite's process shows a window of one of its entries; the other is launched, the
    // launched copy hands over and leaves 0, and the suite's process opens a window of the launched
    // entry, naming no startup id, which becomes the active one.
    moreEntries(entry);
    X11WindowList list(rig.x);
    const RigProgram suite(rig);
    const std::optional<xcb_window_t> writer = suite.show("hostwriter", "HostA");
    ASSERT_TRUE(writer && listedSoon(list, *writer));
    const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
    ASSERT_TRUE(pet);
    LaunchedCopy copy(rig);
    ASSERT_TRUE(launchFollowed(rig, *pet, QStringLiteral("rig-suite"),
                               QStringLiteral("org.example.HostSheet"), copy.pid()));
    ASSERT_TRUE(copy.leave());
    ASSERT_TRUE(heardEverything(rig, *pet));
    EXPECT_EQ(launchesOf(*pet).outcome, QStringLiteral("none"));
    const std::optional<xcb_window_t> sheet = suite.show("hostsheet", "HostB");
    ASSERT_TRUE(sheet && listedSoon(list, *sheet));
    ASSERT_TRUE(rig.activate(*sheet));
    sendStartup(*rig.x, "remove: ID=rig-suite");
    const Launches l = shownOutcome(*pet, "another entry's process opens the launched entry's window");
    EXPECT_EQ(l.outcome, QStringLiteral("opened"));
    EXPECT_EQ(l.events, (QStringList{QStringLiteral("launching:org.example.HostSheet:cheered"),
                                     QStringLiteral("finished:org.example.HostSheet")}));
}

TEST_P(PetRigLaunches, AnEntryIsNotOpenWhileItsProcessShowsOnlyAnotherEntrysWindows) {
    // An office suite's one process shows its writer and its sheet; the sheet's window is closed,
    // the writer's stays. A launch of the sheet, whose launched copy hands over and leaves 0, is of a
    // program not open: the suite's window of it after the time-out is a late opening; with none,
    // the launch failed, and the pet offers help.
    moreEntries(entry);
    struct Case {
        const char *name;
        bool windowComes;
    } cases[] = {
        {"the sheet closed, the writer open, the sheet's window at 12 s", true},
        {"the sheet closed, the writer open, no window", false},
    };
    const QString sheetName = QStringLiteral("Host Sheet");
    const QStringList cheered{QStringLiteral("launching:org.example.HostSheet:cheered")};
    int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        X11WindowList list(rig.x);
        const RigProgram suite(rig);
        const std::optional<xcb_window_t> writer = suite.show("hostwriter", "HostA");
        const std::optional<xcb_window_t> sheet = suite.show("hostsheet", "HostB");
        ASSERT_TRUE(writer && sheet && listedSoon(list, *writer) && listedSoon(list, *sheet));
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        ASSERT_TRUE(suite.closeWindow(*sheet));
        ASSERT_TRUE(listedSoon(list, *sheet, false));
        ASSERT_TRUE(heardEverything(rig, *pet));
        LaunchedCopy copy(rig);
        ASSERT_TRUE(launchFollowed(rig, *pet, QStringLiteral("rig-sheet-%1").arg(++sequence),
                                   QStringLiteral("org.example.HostSheet"), copy.pid()));
        ASSERT_TRUE(copy.leave());
        ASSERT_EQ(shownOutcome(*pet, c.name, sheetName).outcome, QStringLiteral("failed-timedOut"));
        if (c.windowComes) {
            ASSERT_TRUE(suite.show("hostsheet", "HostB"));
            const Launches l = shownOutcome(*pet, "the sheet's window comes late", sheetName,
                                            QStringLiteral("failed-timedOut"));
            EXPECT_EQ(l.outcome, QStringLiteral("slowOpened"));
            EXPECT_EQ(l.events, cheered + QStringList{QStringLiteral("finished:org.example.HostSheet")});
            EXPECT_EQ(saidOf(*pet).lines.value(0), PetVoice::launchSlow);
        } else {
            EXPECT_EQ(launchesOf(*pet).events, cheered);
        }
        suite.process().closeWriteChannel();
        ASSERT_TRUE(suite.process().waitForFinished(10000));
    }
}

TEST_P(PetRigLaunches, AProgramThatDaemonizesKeepsItsWindowAndItsLaunchIsAnOpening) {
    // A program that daemonizes: the process that made its connection, the one the X server names
    // for its window, leaves with 0, and a process it started keeps the connection and the window;
    // or that process has ended before the window is seen, a zombie its parent has not collected.
    // Launched, it opened, and nothing more is told; seen with its window, a later launch that the
    // running copy answers by raising that window (its launched copy leaving 1) is an opening.
    struct Case {
        const char *name;
        RigParent parent;
        bool launched; // launched while the pet watches, else launched again later
    } cases[] = {
        {"launched, shows its window, then daemonizes", RigParent::test, true},
        {"launched, daemonizes, its maker not collected, then shows its window", RigParent::neverCollects,
         true},
        {"daemonizes with its window shown, then launched again and raised", RigParent::test, false},
        {"its maker a zombie as its window is first seen, then launched again and raised",
         RigParent::neverCollects, false},
    };
    int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        X11WindowList list(rig.x);
        const RigProgram daemon(rig, c.parent);
        std::unique_ptr<PetRigProcess> pet;
        if (c.launched) {
            pet = launchWatcher(rig, entry);
            ASSERT_TRUE(pet);
            ASSERT_TRUE(launchFollowed(rig, *pet, QStringLiteral("rig-daemon-%1").arg(++sequence),
                                       QStringLiteral("org.example.Term"), daemon.pid()));
        }
        // The program's window, and its maker's end: the window first (the child keeps it), or the
        // maker's end first (the child shows it). A pet not watching yet starts as the window shows.
        const std::optional<Daemonized> daemonized = daemonize(daemon, list, [&] {
            if (!pet)
                pet = launchWatcher(rig, entry);
            return pet != nullptr;
        });
        ASSERT_TRUE(daemonized);
        const xcb_window_t window = daemonized->window;
        DaemonChild keeper(daemonized->child);
        ASSERT_TRUE(heardEverything(rig, *pet));
        if (c.launched) {
            EXPECT_EQ(shownOutcome(*pet, c.name).outcome, QStringLiteral("opened"));
        } else {
            LaunchedCopy copy(rig);
            const QString id = QStringLiteral("rig-daemon-%1").arg(++sequence);
            ASSERT_TRUE(launchFollowed(rig, *pet, id, QStringLiteral("org.example.Term"), copy.pid()));
            ASSERT_TRUE(copy.fail());
            ASSERT_TRUE(rig.activate(programWindow(*rig.x, QByteArrayLiteral("helper\0SomeHelper\0"), 0)));
            ASSERT_TRUE(rig.activate(window));
            sendStartup(*rig.x, "remove: ID=" + id.toLatin1());
            EXPECT_EQ(shownOutcome(*pet, c.name).outcome, QStringLiteral("opened"));
        }
        // Nothing more is told: the program runs on.
        ASSERT_TRUE(heardEverything(rig, *pet));
        const Launches l = launchesOf(*pet);
        EXPECT_EQ(l.outcome, QStringLiteral("opened"));
        EXPECT_EQ(l.events, openedTerminal);
        // Its window goes with it: the next row begins with no terminal shown.
        keeper.end();
        ASSERT_TRUE(listedSoon(list, window, false));
    }
}

TEST_P(PetRigLaunches, AProgramRunningHiddenAnswersALaunchWhoseCopyLeaves1) {
    // A program that started hidden (its window withdrawn before the pet started, a tray icon
    // alone) is launched again: the launched copy hands the launch over and leaves with 1, as many
    // tell their caller so, and the running copy shows its window a moment later: an opening. With
    // no window at all, the launch failed, and the pet offers help.
    struct Case {
        const char *name;
        bool windowComes;
    } cases[] = {
        {"hidden, the launched copy leaves 1, then the running copy's window", true},
        {"hidden, the launched copy leaves 1, and no window", false},
    };
    const QStringList cheered{QStringLiteral("launching:org.example.Term:cheered")};
    int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        X11WindowList list(rig.x);
        const RigProgram hidden(rig);
        const std::optional<xcb_window_t> withdrawn = hidden.show("xterm", "XTerm");
        ASSERT_TRUE(withdrawn && listedSoon(list, *withdrawn));
        ASSERT_TRUE(hidden.closeWindows());
        ASSERT_TRUE(listedSoon(list, *withdrawn, false));
        const std::unique_ptr<PetRigProcess> pet = launchWatcher(rig, entry);
        ASSERT_TRUE(pet);
        LaunchedCopy copy(rig);
        ASSERT_TRUE(launchFollowed(rig, *pet, QStringLiteral("rig-hidden-%1").arg(++sequence),
                                   QStringLiteral("org.example.Term"), copy.pid()));
        ASSERT_TRUE(copy.fail());
        if (c.windowComes) {
            // The copy's leaving is heard, and told as nothing yet.
            ASSERT_TRUE(heardEverything(rig, *pet));
            EXPECT_EQ(launchesOf(*pet).events, cheered);
            ASSERT_TRUE(hidden.show("xterm", "XTerm"));
            const Launches l = shownOutcome(*pet, c.name);
            EXPECT_EQ(l.outcome, QStringLiteral("opened"));
            EXPECT_EQ(l.events, openedTerminal);
        } else {
            const Launches l = shownOutcome(*pet, c.name);
            EXPECT_EQ(l.outcome, QStringLiteral("failed-crashed"));
            EXPECT_EQ(l.events, cheered + QStringList{QStringLiteral("ended:org.example.Term")});
        }
        hidden.process().closeWriteChannel();
        ASSERT_TRUE(hidden.process().waitForFinished(10000));
    }
}
