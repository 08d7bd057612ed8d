// The pet carried by the pointer on a real desktop (Xvfb, openbox, a bottom panel shorter than the
// screen): to every corner and edge of the screen and past both ends of its lane, looked at every
// millisecond from its own process. While held, the pointer stays on what the window shows of the
// pet, wherever the window manager has the window; let go, the pet falls from there; and a window
// moved to a new layout never shows the pet where its old picture had it.

#include "PetRig.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The pet's rig as its process draws it now (desktop pixels).
std::optional<QRect> whereIs(PetRigProcess &pet) {
    const QStringList f = pet.ask(QStringLiteral("where")).split(QLatin1Char(' '));
    if (f.size() != 5 || f[0] != QLatin1String("where"))
        return std::nullopt;
    return QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
}

int looks(PetRigProcess &pet) {
    return pet.ask(QStringLiteral("heldlooks")).section(QLatin1Char(' '), 1).toInt();
}

struct Watched {
    int looks = 0;
    double held = 0;  // the farthest the pointer was from the pet drawn while held
    double place = 0; // the farthest the pet drawn stood from where it was
    int missing = 0;  // looks at the held pet's window showing nothing
    QString first;
};

std::optional<Watched> unwatch(PetRigProcess &pet) {
    const QStringList f = pet.ask(QStringLiteral("unheldwatch")).split(QLatin1Char(' '));
    if (f.size() != 6 || f[0] != QLatin1String("held"))
        return std::nullopt;
    return Watched{f[1].toInt(), f[2].toDouble(), f[3].toDouble(), f[4].toInt(), f[5]};
}

// Where the X server has the pet's window now (root pixels), empty while it is not shown.
QRect windowOnServer(X11Rig &rig, PetRigProcess &pet) {
    const xcb_window_t window = pet.ask(QStringLiteral("window")).toUInt();
    if (window == 0)
        return {};
    xcb_connection_t *c = rig.x->xcb();
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, rig.x->root(), 0, 0), nullptr);
    QRect r;
    if (shown && size && origin)
        r = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    free(size);
    free(origin);
    return r;
}

// Puts the pointer on the pet's middle once the X server has the pet's window where the pet
// draws it: under load the window manager may still be placing it, and a press there would go to
// the desktop. Empty once it is there, else why not.
QString pointAtThePet(X11Rig &rig, PetRigProcess &pet, QPoint &at) {
    QString why = QStringLiteral("no place of the pet");
    const bool there = waitUntil(
        [&] {
            const std::optional<QRect> drawn = whereIs(pet);
            if (!drawn)
                return false;
            at = drawn->center();
            if (!rig.xdotool(
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})) {
                why = QStringLiteral("xdotool is not installed or failed (scripts/setup installs it)");
                return false;
            }
            if (!rig.windowManagerRoundTrip(30000) ||
                pet.ask(QStringLiteral("sync")) != QLatin1String("ok")) {
                why = QStringLiteral("no round trip");
                return false;
            }
            const std::optional<QRect> still = whereIs(pet);
            if (!still || !still->contains(at) || !windowOnServer(rig, pet).contains(at)) {
                why = QStringLiteral("the pet's window is not where the pet is drawn");
                return false;
            }
            return true;
        },
        30000);
    return there ? QString() : why;
}

// Takes the pet where it stands and carries it to `to` in steps of `step` pixels, each step taken
// once the pet's process has seen the last; holds it there while the watch looks a hundred times,
// and lets go. Empty when every step went, else what did not.
QString carry(X11Rig &rig, PetRigProcess &pet, QPoint to, int step) {
    QPoint from;
    if (const QString missed = pointAtThePet(rig, pet, from); !missed.isEmpty())
        return missed;
    if (!rig.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return QStringLiteral("xdotool failed");
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    const int steps = std::max(1, int(std::ceil(length / step)));
    for (int i = 1; i <= steps; ++i) {
        const QPoint p(int(std::lround(from.x() + (to.x() - from.x()) * double(i) / steps)),
                       int(std::lround(from.y() + (to.y() - from.y()) * double(i) / steps)));
        if (!rig.xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}))
            return QStringLiteral("xdotool failed");
        if (pet.ask(QStringLiteral("sync")) != QLatin1String("ok"))
            return QStringLiteral("the pet's process did not answer");
    }
    const std::optional<PetRigStatus> s = pet.status();
    if (!s || s->state != QLatin1String("drag"))
        return QStringLiteral("the pet is not held (%1)").arg(s ? s->state : QString());
    // Held still a while: nothing takes it from under the pointer.
    const int seen = looks(pet);
    if (!waitUntil([&] { return looks(pet) >= seen + 100; }, 30000))
        return QStringLiteral("the watch stopped looking");
    if (!rig.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}))
        return QStringLiteral("xdotool failed");
    return {};
}

struct Place {
    const char *name;
    QPoint to;
};

// A 1920 × 1080 screen, with or without a compositor, with a panel 40 high from x 300 to 1619 (the
// lane ends short of both screen edges), and the pet on it, quiet and steady; `skip` says why there
// is none.
struct CarryDesk {
    explicit CarryDesk(bool compositor)
        : rig(X11Rig::Options{.compositor = compositor, .size = QSize(1920, 1080)}) {
        if (!rig.ok())
            skip = rig.missing;
        else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            skip = QStringLiteral("xdotool is not installed (scripts/setup installs it)");
        if (!skip.isEmpty())
            return;
        bottomPanel(*rig.x, 300, 1619, 40);
        pet = std::make_unique<PetRigProcess>(
            rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM),
            QStringList{QStringLiteral("--quiet"), QStringLiteral("--steady")});
    }

    X11Rig rig;
    QString skip;
    std::unique_ptr<PetRigProcess> pet;
};

#define REQUIRE_DESK(desk)                                                                                   \
    if (!(desk).skip.isEmpty())                                                                              \
        GTEST_SKIP() << (desk).skip.toStdString();

// Carries the pet to each place in turn, with or without a compositor.
void carryEverywhere(bool compositor, const QList<Place> &places) {
    CarryDesk desk(compositor);
    REQUIRE_DESK(desk);
    X11Rig &rig = desk.rig;
    PetRigProcess &pet = *desk.pet;
    std::optional<PetRigStatus> s;
    const auto standing = [&] {
        return waitUntil(
            [&] {
                s = pet.status();
                return s && s->lane == QLatin1String("floor") && s->state == QLatin1String("idle") &&
                       s->x >= s->minX - 0.5 && s->x <= s->maxX + 0.5;
            },
            60000);
    };
    ASSERT_TRUE(standing()) << (s ? s->state.toStdString() : "no status");
    pet.ask(QStringLiteral("idle 0"));
    // A step of the pointer: the drawn pet may be a step behind it, and a falling pet a step of its
    // fall (up to 80 pixels a frame) behind its model. A window thrown to the screen's top, or moved
    // with its old picture, is hundreds of pixels off.
    constexpr int step = 24;
    for (const Place &place : places) {
        ASSERT_TRUE(standing()) << place.name << ": " << (s ? s->state.toStdString() : "no status");
        ASSERT_EQ(pet.ask(QStringLiteral("heldwatch")), QStringLiteral("ok"));
        const QString carried = carry(rig, pet, place.to, step);
        ASSERT_TRUE(carried.isEmpty()) << place.name << ": " << carried.toStdString();
        // Let go: it falls, lands and comes back to its lane.
        ASSERT_TRUE(standing()) << place.name << ": " << (s ? s->state.toStdString() : "no status");
        const std::optional<Watched> w = unwatch(pet);
        ASSERT_TRUE(w) << place.name;
        EXPECT_GT(w->looks, 100) << place.name;
        EXPECT_LE(w->held, 2 * step) << place.name << ": " << w->first.toStdString();
        EXPECT_LE(w->place, 150) << place.name << ": " << w->first.toStdString();
        EXPECT_EQ(w->missing, 0) << place.name << ": " << w->first.toStdString();
    }
}

// Carries the pet while it says something, on past the end of its bubble, looking at every
// millisecond; a step at a time until the bubble has gone and a few more.
void carryPastItsBubble(bool compositor) {
    CarryDesk desk(compositor);
    REQUIRE_DESK(desk);
    X11Rig &rig = desk.rig;
    PetRigProcess &pet = *desk.pet;
    std::optional<PetRigStatus> s;
    ASSERT_TRUE(waitUntil(
        [&] {
            s = pet.status();
            return s && s->lane == QLatin1String("floor") && s->state == QLatin1String("idle");
        },
        60000))
        << (s ? s->state.toStdString() : "no status");
    pet.ask(QStringLiteral("idle 0"));
    QPoint at;
    const QString missed = pointAtThePet(rig, pet, at);
    ASSERT_TRUE(missed.isEmpty()) << missed.toStdString();
    ASSERT_EQ(pet.ask(QStringLiteral("heldwatch")), QStringLiteral("ok"));
    ASSERT_TRUE(rig.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    const auto step = [&](QPoint by) {
        at += by;
        return rig.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) &&
               pet.ask(QStringLiteral("sync")) == QLatin1String("ok");
    };
    ASSERT_TRUE(step({0, -24}));
    ASSERT_TRUE(step({0, -24}));
    s = pet.status();
    ASSERT_TRUE(s && s->state == QLatin1String("drag")) << (s ? s->state.toStdString() : "no status");
    ASSERT_EQ(pet.ask(QStringLiteral("say سلام!")), QStringLiteral("ok"));
    // Carried up and across while the bubble shows, then on after it went.
    int after = 0;
    for (int i = 0; i < 600 && after < 8; ++i) {
        ASSERT_TRUE(step({i % 2 ? 6 : -6, i < 20 ? -12 : 0}));
        s = pet.status();
        ASSERT_TRUE(s && s->state == QLatin1String("drag"));
        after += s->bubbles == 0;
    }
    ASSERT_EQ(after, 8) << "the bubble outlasted the carry";
    const int seen = looks(pet);
    ASSERT_TRUE(waitUntil([&] { return looks(pet) >= seen + 50; }, 30000));
    ASSERT_TRUE(rig.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    const std::optional<Watched> w = unwatch(pet);
    ASSERT_TRUE(w);
    EXPECT_GT(w->looks, 100);
    EXPECT_EQ(w->missing, 0) << w->first.toStdString();
    EXPECT_LE(w->held, 48) << w->first.toStdString();
}

} // namespace

// Every corner and edge of the screen, and past both ends of the lane.
const QList<Place> everyPlace{
    {"past the lane's start", {150, 880}},
    {"top left corner", {0, 0}},
    {"left edge", {0, 540}},
    {"bottom left corner", {0, 1079}},
    {"bottom edge", {960, 1079}},
    {"bottom right corner", {1919, 1079}},
    {"right edge", {1919, 540}},
    {"top right corner", {1919, 0}},
    {"top edge", {960, 0}},
    {"past the lane's end", {1800, 880}},
};

TEST(PetRig, AHeldPetStaysUnderThePointerInEveryCornerAndNoMovedWindowShowsItsOldPicture) {
    carryEverywhere(false, {everyPlace[0], everyPlace[1], everyPlace[3], everyPlace[5], everyPlace[7]});
}

TEST(PetRig, AHeldPetStaysUnderThePointerAlongEveryEdgeAndPastTheLanesEnd) {
    carryEverywhere(false, {everyPlace[2], everyPlace[4], everyPlace[6], everyPlace[8], everyPlace[9]});
}

TEST(PetRig, WithACompositorAHeldPetStaysUnderThePointerAndNoMovedWindowShowsItsOldPicture) {
    // Past both lane ends and two opposite corners.
    carryEverywhere(true, {everyPlace[0], everyPlace[1], everyPlace[5], everyPlace[9]});
}

TEST(PetRig, AHeldPetIsDrawnAtEveryLookAsItsBubbleEnds) {
    carryPastItsBubble(false);
}

TEST(PetRig, WithACompositorAHeldPetIsDrawnAtEveryLookAsItsBubbleEnds) {
    carryPastItsBubble(true);
}
