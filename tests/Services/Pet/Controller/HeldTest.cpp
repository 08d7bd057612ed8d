// A pet carried by the pointer: it stays under the pointer wherever it is taken, in a window that
// never leaves the screen (a window manager would put such a window back its own way), and what it
// said goes with it, never cut by its window's edge or the screen's.

#include "PetFixture.h"
#include "Services/Pet/Stage/PetPanel.h"

#include <QTest>

#include <gtest/gtest.h>

using State = PetController::State;

namespace {

const QList<double> never{0.999};

// A screen of 1920 × 1080 with a panel 40 points high from x 300 to 1620 (the lane ends short of
// the screen's), as the fixture's screen list holds it.
void wideScreenWithAShortPanel(PetFixture &f) {
    f.desk.screens->list = {
        PetScreenInfo{7, QRectF(0, 0, 1920, 1080), QRectF(0, 40, 1920, 1040), std::pair(300.0, 1620.0)}};
}

// A pet in a window of its own on the wide screen, without a compositor, drawing no chance.
PetController &windowedOnAWideScreen(PetFixture &f) {
    wideScreenWithAShortPanel(f);
    f.desk.shell->compositing = false;
    f.random = std::make_unique<PetRandom::ScopedSource>(never);
    return f.makeWindowed();
}

// The rig's place on the screen as drawn now.
QPointF rigOnScreen(PetFixture &f) {
    return f.pet->panelFrame().topLeft() + f.pet->stage().shown(f.pet->rigLayer()).position;
}

// Where the held pet is taken: every corner and edge of the screen, and past both lane ends at the
// panel's height.
struct Place {
    const char *name;
    QPointF pointer;
};
const QList<Place> places{
    {"bottom left corner", {0, 0}},
    {"top left corner", {0, 1079}},
    {"top right corner", {1919, 1079}},
    {"bottom right corner", {1919, 0}},
    {"left edge", {0, 600}},
    {"top edge", {960, 1079}},
    {"right edge", {1919, 500}},
    {"bottom edge", {960, 0}},
    {"past the lane's start", {150, 200}},
    {"past the lane's end", {1800, 200}},
    {"low past the lane's start", {150, 20}},
};

// The pet's body as drawn now, in its window's coordinates.
QRectF petBody(PetFixture &f) {
    PetController &pet = *f.pet;
    const QSizeF size = pet.species().size;
    const QPointF anchor = pet.stage().anchor(pet.rigLayer());
    const QPointF at = pet.stage().shown(pet.rigLayer()).position;
    return QRectF(at.x() - anchor.x() * size.width(), at.y() - anchor.y() * size.height(), size.width(),
                  size.height());
}

// How far below a bubble's body its tail reaches, at most (with the bubble's pop).
constexpr double tailReach = 14;

// Presses the pet and carries it in steps of 12 points to `to`, checking at every step that the
// pet is under the pointer where it was taken and its window on the screen; false once a check
// failed.
bool carry(PetFixture &f, QPointF to, const std::string &name) {
    PetController &pet = *f.pet;
    const QPointF start = f.global(f.onPet());
    const QPointF grab = start - rigOnScreen(f);
    pet.pressed(f.onPet(), 1, start);
    const double length = QLineF(start, to).length();
    const int steps = std::max(1, int(std::ceil(length / 12)));
    const QRectF screen = f.desk.screens->list.first().frame;
    for (int i = 1; i <= steps; ++i) {
        const QPointF pointer = start + (to - start) * (double(i) / steps);
        f.ticker.advance(1.0 / 60);
        pet.dragged(pointer);
        const QPointF under = pointer - rigOnScreen(f);
        const QRectF frame = pet.panelFrame();
        EXPECT_EQ(pet.state(), State::drag) << name;
        EXPECT_LT(QLineF(under, grab).length(), 0.01)
            << name << ": step " << i << " at " << pointer.x() << "," << pointer.y() << " the pet is "
            << (under - grab).x() << "," << (under - grab).y() << " from the pointer";
        EXPECT_TRUE(screen.contains(frame))
            << name << ": step " << i << " asks for a window at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
        if (::testing::Test::HasFailure())
            return false;
    }
    return true;
}

} // namespace

TEST(PetHeld, ThePetStaysUnderThePointerInAWindowOnTheScreenWhereverItIsTaken) {
    struct Kind {
        const char *name;
        PetKind kind;
    };
    const QList<Kind> kinds{
        {"walker", PetKind::zezoz}, {"flier", PetKind::peyk}, {"hanger", PetKind::tanbal}};
    for (const Kind &k : kinds) {
        for (const Place &place : places) {
            const std::string name = std::string(k.name) + ", " + place.name;
            PetFixture f;
            wideScreenWithAShortPanel(f);
            PetController &pet = f.make(PetFixture::species(k.kind), {}, never);
            if (pet.species().movement != Movement::hang) {
                pet.walk(pet.lane().maxX);
                f.ticker.advance(120);
            }
            if (!carry(f, place.pointer, name))
                return;
            // Held still: nothing moves it from under the pointer.
            const QPointF held = rigOnScreen(f);
            f.ticker.advance(2);
            EXPECT_LT(QLineF(rigOnScreen(f), held).length(), 0.01) << name;
            pet.released(1);
        }
    }
}

TEST(PetHeld, ALetGoPetFallsFromWhereItWasLetGo) {
    for (const Place &place : places) {
        PetFixture f;
        wideScreenWithAShortPanel(f);
        PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
        pet.walk(pet.lane().maxX);
        f.ticker.advance(120);
        if (!carry(f, place.pointer, place.name))
            return;
        f.ticker.advance(0.5); // the pointer rests: a straight drop
        const double letGo = pet.shownX();
        pet.released(1);
        // Dropped low it is set down at once, where it was let go; dropped higher it falls
        // straight down from there, bounced back only off the screen's edge.
        const double expected = pet.state() == State::fall ? std::clamp(letGo, 0.0, 1920.0 - 56) : letGo;
        double lowest = rigOnScreen(f).y();
        for (int i = 0; i < 200 && pet.state() == State::fall; ++i) {
            f.ticker.advance(1.0 / 30);
            EXPECT_NEAR(pet.shownX(), expected, 0.01) << place.name;
            EXPECT_LE(rigOnScreen(f).y(), lowest + 0.01) << place.name;
            lowest = rigOnScreen(f).y();
        }
        EXPECT_NE(pet.state(), State::fall) << place.name;
        EXPECT_NEAR(pet.shownX(), expected, 0.01) << place.name;
        EXPECT_EQ(pet.lane().kind, Lane::Kind::floor) << place.name;
    }
}

// What the pet said is carried with it and never cut: not by its window's edge, nor by the screen's,
// while it is held, while it falls, and once the strip is laid out around the lane again (dropped
// past the panel's right end, a strip without the bubble left it reaching past the strip's edge).
// Nor does it cover the pet beyond its tail (held at a top corner, the screen's edge pushed it
// onto the pet's body).
TEST(PetHeld, ABubbleGoesWithThePetAndIsNeverCut) {
    const auto whole = [](PetFixture &f, const std::string &name) {
        PetController &pet = *f.pet;
        const QRectF frame = pet.panelFrame();
        const QRectF screen = f.desk.screens->list.first().frame;
        const QRectF body = petBody(f);
        for (quint64 bubble : pet.bubbles()) {
            const QRectF box = pet.stage().shownFrame(bubble);
            // The tail hangs below the bubble's body, towards the pet.
            const QRectF said = box.adjusted(0, tailReach, 0, 0);
            EXPECT_FALSE(said.intersects(body))
                << name << ": the bubble " << box.x() << "," << box.y() << " " << box.width() << "x"
                << box.height() << " covers the pet " << body.x() << "," << body.y() << " " << body.width()
                << "x" << body.height();
            EXPECT_TRUE(QRectF(QPointF(0, 0), frame.size()).contains(box))
                << name << ": the bubble " << box.x() << "," << box.y() << " " << box.width() << "x"
                << box.height() << " reaches past its window, " << frame.width() << "x" << frame.height();
            EXPECT_TRUE(screen.contains(box.translated(frame.topLeft())))
                << name << ": the bubble reaches past the screen's edge at " << box.x() + frame.x() << ","
                << box.y() + frame.y();
        }
        return !::testing::Test::HasFailure();
    };
    for (const Place &place : places) {
        PetFixture f;
        wideScreenWithAShortPanel(f);
        PetController &pet = f.make(PetFixture::species(PetKind::zezoz), {}, never);
        pet.walk(1400);
        f.ticker.advance(120);
        // A click: the pet says its click line, then is carried off while it shows.
        const QPointF p = f.onPet();
        pet.pressed(p, 1, f.global(p));
        pet.released(1);
        f.ticker.advance(0.3);
        ASSERT_EQ(pet.bubbles().size(), 1);
        const quint64 bubble = pet.bubbles().first();
        const QPointF beside = pet.stage().position(bubble) - pet.stage().position(pet.rigLayer());
        if (!carry(f, place.pointer, place.name) || !whole(f, place.name))
            return;
        // Carried along, and moved only as far as an edge would cut it.
        const QPointF carried = pet.stage().position(bubble) - pet.stage().position(pet.rigLayer());
        const QRectF frame = pet.panelFrame();
        if (pet.stage().exists(bubble) && frame.left() > 1 && frame.right() < 1919 && frame.top() > 1 &&
            frame.bottom() < 1079)
            EXPECT_LT(QLineF(carried, beside).length(), 0.01) << place.name;
        pet.released(1);
        // Falling, landing, and walking back onto the lane: the strip is laid out anew around it.
        for (int i = 0; i < 200 && pet.stage().exists(bubble); ++i) {
            f.ticker.advance(1.0 / 30);
            if (!whole(f, place.name))
                return;
        }
    }
}

TEST(PetHeld, ABubbleSaidWhileThePetIsHeldOrFallsGrowsItsWindowAroundIt) {
    PetFixture f;
    wideScreenWithAShortPanel(f);
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz), {}, never);
    const PendingUpdate update{"a|2", "App", QUrl::fromLocalFile("/nowhere/App.app"), "1", "2", std::nullopt};
    pet.setPending({update});
    ASSERT_TRUE(carry(f, {1900, 1000}, "held high at the right"));
    const QSizeF held = pet.panelFrame().size();
    // The thanks line: said whatever the pet does.
    pet.setPending({});
    ASSERT_EQ(pet.bubbles().size(), 1);
    const QRectF box = pet.stage().shownFrame(pet.bubbles().first(), f.ticker.mediaTime() + 0.3);
    const QRectF frame = pet.panelFrame();
    EXPECT_GT(frame.width() * frame.height(), held.width() * held.height());
    EXPECT_TRUE(QRectF(QPointF(0, 0), frame.size()).contains(box));
    EXPECT_TRUE(QRectF(0, 0, 1920, 1080).contains(frame));
    // Carried on, and said again as it falls.
    pet.dragged(QPointF(900, 900));
    f.ticker.advance(0.5);
    pet.released(1);
    f.ticker.advance(0.1);
    ASSERT_EQ(pet.state(), State::fall);
    pet.setPending({update});
    pet.setPending({});
    ASSERT_EQ(pet.bubbles().size(), 1);
    for (int i = 0; i < 60 && pet.state() == State::fall; ++i) {
        f.ticker.advance(1.0 / 30);
        for (quint64 bubble : pet.bubbles())
            EXPECT_TRUE(
                QRectF(QPointF(0, 0), pet.panelFrame().size()).contains(pet.stage().shownFrame(bubble)));
    }
}

namespace {

// Where a bubble's tail is, read from its picture: the side (top or bottom) whose outermost ink is
// narrow two points in (the tail's tip, not the body's round edge), and the x of its tip in points
// from the picture's left. None when neither side is narrow.
struct TailSeen {
    bool above = false;
    double tipX = 0;
};
std::optional<TailSeen> tailOf(const QImage &image) {
    const auto inked = [&](int y) {
        QList<int> xs;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                xs << x;
        return xs;
    };
    int top = 0, bottom = image.height() - 1;
    while (top < bottom && inked(top).isEmpty())
        ++top;
    while (bottom > top && inked(bottom).isEmpty())
        --bottom;
    const auto narrow = [&](int y) { return inked(y).size() < 14; }; // two pixels a point
    const bool tailTop = narrow(top + 4), tailBottom = narrow(bottom - 4);
    if (tailTop == tailBottom)
        return std::nullopt;
    const QList<int> tip = inked(tailTop ? top : bottom);
    return TailSeen{tailTop, (tip.first() + tip.last()) / 2.0 / 2};
}

} // namespace

// A bubble carried with the pet to the top of the screen goes below it (said over the pet, the
// screen's edge would push it onto it) and its tail then rises from its top, its tip under the
// pet; when the pet is carried down again the bubble goes back over it, its tail hanging down. The
// pet's window keeps its size all along, so that it only moves: a window of another size is laid
// out anew, and shows nothing meanwhile.
TEST(PetHeld, ABubbleCarriedBelowThePetPointsItsTailAtItAndTheWindowOnlyMoves) {
    const QList<Place> high{places[1], places[2], places[5]};
    for (const Place &place : high) {
        PetFixture f;
        wideScreenWithAShortPanel(f);
        PetController &pet = f.make(PetFixture::species(PetKind::zezoz), {}, never);
        const PendingUpdate update{"a|2", "App", QUrl::fromLocalFile("/nowhere/App.app"),
                                   "1",   "2",   std::nullopt};
        pet.setPending({update});
        pet.walk(1400);
        f.ticker.advance(120);
        ASSERT_TRUE(carry(f, place.pointer, place.name));
        // The thanks line, said while the pet is held there.
        pet.setPending({});
        ASSERT_EQ(pet.bubbles().size(), 1) << place.name;
        const quint64 bubble = pet.bubbles().first();
        f.ticker.advance(0.25); // popped in
        const QSizeF size = pet.panelFrame().size();
        bool wentBelow = false, cameBack = false;
        // Down from there, a step at a time, until the bubble is over the pet again.
        QPointF pointer = f.global(f.onPet());
        for (int step = 0; step < 30 && pet.stage().exists(bubble); ++step) {
            const std::string name = std::string(place.name) + ", step " + std::to_string(step);
            const QRectF box = pet.stage().shownFrame(bubble);
            const QRectF body = petBody(f);
            const bool below = box.center().y() < body.center().y();
            wentBelow = wentBelow || below;
            cameBack = cameBack || (wentBelow && !below);
            const std::optional<TailSeen> tail = tailOf(pet.stage().image(bubble));
            ASSERT_TRUE(tail) << name;
            EXPECT_EQ(tail->above, below) << name;
            const double tip =
                box.left() + tail->tipX * box.width() / (pet.stage().image(bubble).width() / 2.0);
            if (below)
                EXPECT_TRUE(tip >= body.left() && tip <= body.right())
                    << name << ": the tail's tip at " << tip << ", the pet from " << body.left() << " to "
                    << body.right();
            EXPECT_EQ(pet.panelFrame().size(), size) << name;
            if (cameBack)
                break;
            pointer -= QPointF(0, 12);
            f.ticker.advance(1.0 / 60);
            pet.dragged(pointer);
        }
        EXPECT_TRUE(wentBelow) << place.name;
        EXPECT_TRUE(cameBack) << place.name;
        pet.released(1);
    }
}

// A bubble that ends while the pet is carried leaves its room: the window keeps its size and only
// moves, with the picture it shows (a window of another size would be laid out anew, and show
// nothing until the window manager put it there). A bubble said while carried grows the window,
// which takes its picture along until the new one is drawn: the pet is drawn at every step.
TEST(PetHeld, ACarryThatOutlastsItsBubbleKeepsThePetDrawn) {
    PetFixture f;
    PetController &pet = windowedOnAWideScreen(f);
    ASSERT_TRUE(pet.panel());
    PetPanel &panel = *pet.panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isExposed() && !f.desk.shell->drawn.isEmpty(); }, 10000));
    pet.say(QStringLiteral("سلام!"), BubbleStyle::comic, 1);
    f.ticker.advance(0.3);
    ASSERT_EQ(pet.bubbles().size(), 1);
    const quint64 bubble = pet.bubbles().first();
    QPointF pointer = f.global(f.onPet());
    pet.pressed(f.onPet(), 1, pointer);
    const auto step = [&](QPointF by) {
        pointer += by;
        f.ticker.advance(1.0 / 30);
        pet.dragged(pointer);
        QCoreApplication::processEvents();
    };
    step({0, 12});
    ASSERT_EQ(pet.state(), State::drag);
    // The first held frame is a new layout: drawn once it is placed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !panel.awaitingPlace() && !panel.inputRegion().isEmpty(); }, 10000));
    const QSizeF size = pet.panelFrame().size();
    int after = 0;
    for (int i = 0; i < 300 && after < 10; ++i) {
        step({3, 2});
        after += !pet.stage().exists(bubble);
        EXPECT_EQ(pet.panelFrame().size(), size) << "step " << i;
        EXPECT_FALSE(panel.awaitingPlace()) << "step " << i;
        EXPECT_FALSE(panel.inputRegion().isEmpty()) << "step " << i;
    }
    ASSERT_EQ(after, 10) << "the bubble outlasted the carry";

    // Said while carried, a longer line needs more room.
    pet.say(QStringLiteral("«CodeSmith» تازه شد، نگاهی بیندازید"), BubbleStyle::comic, 3);
    const QSizeF grown = pet.panelFrame().size();
    EXPECT_GT(grown.width() * grown.height(), size.width() * size.height());
    EXPECT_FALSE(panel.inputRegion().isEmpty()) << "the pet's picture went along";
    for (int i = 0; i < 10; ++i) {
        step({-3, 0});
        EXPECT_EQ(pet.panelFrame().size(), grown) << "step " << i;
        EXPECT_FALSE(panel.inputRegion().isEmpty()) << "step " << i;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.awaitingPlace(); }, 10000));
    pet.released(1);
    pet.close();
}
