#include "PetFixture.h"

#include <gtest/gtest.h>

TEST(PetSpeech, ABubbleShowsForItsTimeThenFadesAndGoes) {
    struct Case {
        QString text;
        double requested;
        double shown;
    };
    const QList<Case> cases{
        {QStringLiteral("سلام"), 1.4, 2.0},       // 4 characters
        {QStringLiteral("۱۲۳۴۵۶۷۸۹۰"), 1.4, 3.6}, // 10 characters: 0.8 × 4.5
        {QString(40, QChar(0x0628)), 8.0, 8.0},   // 40 characters: the request wins
    };
    for (const Case &c : cases) {
        PetFixture f;
        PetController &pet = f.make();
        pet.say(c.text, BubbleStyle::comic, c.requested);
        ASSERT_EQ(pet.bubbles().size(), 1) << c.text.toStdString();
        const quint64 bubble = pet.bubbles().first();
        f.ticker.advance(c.shown - 0.01);
        EXPECT_DOUBLE_EQ(pet.stage().shown(bubble).opacity, 1) << c.text.toStdString();
        f.ticker.advance(0.16);
        EXPECT_LT(pet.stage().shown(bubble).opacity, 1);
        EXPECT_TRUE(pet.stage().exists(bubble));
        f.ticker.advance(0.16);
        EXPECT_FALSE(pet.stage().exists(bubble)) << c.text.toStdString();
    }
}

TEST(PetSpeech, BubblesOffSilenceOnlyTheBubblesWithoutATap) {
    PetFixture f;
    PetOptions options;
    options.bubbles = false;
    PetController &pet = f.make(PetFixture::species(), options);
    pet.say(QStringLiteral("سلام"));
    EXPECT_TRUE(pet.bubbles().isEmpty());
    int taps = 0;
    pet.say(QStringLiteral("بزن"), BubbleStyle::comic, 3, [&] { ++taps; });
    ASSERT_EQ(pet.bubbles().size(), 1);
    // The bubble takes the press before the pet and goes at once.
    const quint64 bubble = pet.bubbles().first();
    const QPointF centre = pet.stage().shownFrame(bubble).center();
    f.ticker.advance(0.3); // the pop has run
    pet.pressed(pet.stage().shownFrame(bubble).center(), 1, f.global(centre));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(pet.bubbles().isEmpty());
    pet.pressed(centre, 1, f.global(centre));
    EXPECT_EQ(taps, 1);
}

TEST(PetSpeech, EveryBubbleShownIsToldWithWhatItSays) {
    // Whoever follows what the pet says (the rig program) hears each bubble as it shows, and needs
    // no timer looking for it; a bubble left unshown (bubbles off, no tap) is not told.
    for (const bool bubbles : {true, false}) {
        PetFixture f;
        PetOptions options;
        options.bubbles = bubbles;
        PetController &pet = f.make(PetFixture::species(), options);
        QStringList told;
        QObject::connect(&pet, &PetController::bubbleShown, [&](quint64 bubble) {
            EXPECT_EQ(pet.bubbles(), QList<quint64>{bubble});
            told << pet.bubbleText(bubble);
        });
        pet.say(QStringLiteral("سلام"));
        pet.say(QStringLiteral("بزن"), BubbleStyle::comic, 3, [] {});
        const QStringList expected = bubbles ? QStringList{QStringLiteral("سلام"), QStringLiteral("بزن")}
                                             : QStringList{QStringLiteral("بزن")};
        EXPECT_EQ(told, expected) << (bubbles ? "bubbles on" : "bubbles off");
    }
}

TEST(PetSpeech, ANewBubbleReplacesTheOldOneAndItsTapTarget) {
    PetFixture f;
    PetController &pet = f.make();
    int taps = 0;
    pet.say(QStringLiteral("اول"), BubbleStyle::comic, 3, [&] { ++taps; });
    const quint64 first = pet.bubbles().first();
    pet.say(QStringLiteral("دوم"));
    ASSERT_EQ(pet.bubbles().size(), 1);
    EXPECT_FALSE(pet.stage().exists(first));
    const QPointF centre = pet.stage().shownFrame(pet.bubbles().first()).center();
    pet.pressed(centre, 1, f.global(centre));
    EXPECT_EQ(taps, 0);
}

TEST(PetSpeech, BubblesStandOverTheHeadInsideThePanel) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)));
    // At the lane's right end the bubble is pushed back inside the panel.
    pet.walk(pet.lane().maxX);
    f.ticker.advance(60);
    pet.haltMotion();
    pet.layoutStrip();
    pet.say(QString(30, QChar(0x0628)), BubbleStyle::comic, 3);
    const QRectF box = pet.stage().shownFrame(pet.bubbles().first(), f.ticker.mediaTime() + 1);
    EXPECT_LE(box.right(), pet.panelFrame().width() - 4 + 1e-9);
    const QPointF head = pet.head() - pet.panelFrame().topLeft();
    EXPECT_NEAR(box.bottom() - box.height(), head.y() + 10, 1e-9);

    // A hanging pet facing left: the bubble's right edge 30 points left of the head.
    PetFixture h;
    PetController &hanger = h.make(PetFixture::species(PetKind::tanbal, QSizeF(56, 40)));
    hanger.face(false);
    hanger.say(QStringLiteral("آویزونم"), BubbleStyle::comic, 3);
    const QRectF hb = hanger.stage().shownFrame(hanger.bubbles().first(), h.ticker.mediaTime() + 1);
    const QPointF hh = hanger.head() - hanger.panelFrame().topLeft();
    EXPECT_NEAR(hb.right(), hh.x() - 30, 1e-9);
}

TEST(PetSpeech, TheLastUpdateGoingAwaySaysThanksUnlessThePetSleeps) {
    PetFixture f;
    PetController &pet = f.make();
    const PendingUpdate update{"a|2", "App", QUrl::fromLocalFile("/nowhere/App.app"), "1", "2", std::nullopt};
    pet.setPending({update});
    EXPECT_TRUE(pet.bubbles().isEmpty());
    pet.setPending({});
    EXPECT_EQ(pet.bubbles().size(), 1);

    PetFixture s;
    PetController &sleeper = s.make();
    sleeper.napNow();
    sleeper.setPending({update});
    sleeper.setPending({});
    EXPECT_TRUE(sleeper.bubbles().isEmpty());
}

// What is said stays where it was said while the strip the pet is drawn in moves under it: a
// cheer begun as the pet walks back onto its lane after a drop beyond the lane's start takes the
// pet onto the lane and speaks there, and the strip then no longer reaches back to where the pet
// was dropped.
TEST(PetSpeech, ABubbleKeepsItsPlaceOnTheScreenWhenTheStripMoves) {
    PetFixture f;
    // A panel that starts 300 points into the screen: the pet can be dropped well before it.
    f.desk.screens->list.first().bottomPanel = std::pair(300.0, 1140.0);
    PetController &pet = f.make(PetFixture::species(PetKind::jeleh, QSizeF(56, 40)), {}, {0.999});
    pet.walk(pet.lane().minX);
    f.ticker.advance(120);
    const QPointF start = f.onPet();
    pet.pressed(start, 1, f.global(start));
    pet.dragged(f.global(start) + QPointF(-150, 100));
    f.ticker.advance(0.5); // the pointer rests: a straight drop
    pet.released(1);
    for (int i = 0; i < 100 && pet.state() == PetController::State::fall; ++i)
        f.ticker.advance(1.0 / 30);
    ASSERT_EQ(pet.state(), PetController::State::walk);
    f.ticker.advance(0.2);

    f.desk.apps->launch(PetApp{300, "org.gnome.Calculator", "Calculator", {"Utility"}, true, false});
    for (int i = 0; i < 30 && pet.bubbles().isEmpty(); ++i)
        f.ticker.advance(1.0 / 30);
    ASSERT_EQ(pet.bubbles().size(), 1);
    const quint64 bubble = pet.bubbles().first();
    const auto onScreen = [&] {
        const QRectF strip = pet.panelFrame();
        return pet.stage().shown(bubble).position + QPointF(strip.x(), strip.y());
    };
    const QPointF said = onScreen();
    const double stripAtStart = pet.panelFrame().x();
    double moved = 0, farthest = 0;
    for (int i = 0; i < 150 && pet.stage().exists(bubble); ++i) {
        f.ticker.advance(1.0 / 30);
        if (!pet.stage().exists(bubble))
            break;
        moved = std::max(moved, std::abs(pet.panelFrame().x() - stripAtStart));
        farthest = std::max(farthest, QLineF(onScreen(), said).length());
    }
    EXPECT_GT(moved, 50) << "the strip moved";
    EXPECT_LT(farthest, 0.5) << "the bubble moved on the screen";
}

// A launch cheer begun right after a drop keeps its bubbles with the pet at every frame, also when
// the pet landed beyond its lane's start and is walking back onto it: the pet reaches the lane
// before it speaks, rather than speaking where it landed and then leaping away from its words.
TEST(PetSpeech, ACheerRightAfterADropKeepsItsBubblesWithThePet) {
    struct Case {
        const char *name;
        PetKind kind;
        double dragX;   // from 600 points into the panel, which starts 300 points into the screen
        double settled; // seconds between the landing and the launch
    };
    const QList<Case> cases{
        {"jelly beyond the lane, at the landing", PetKind::jeleh, -450, 0},
        {"jelly beyond the lane, walking back", PetKind::jeleh, -450, 0.5},
        {"jelly within the lane, at the landing", PetKind::jeleh, -150, 0},
        {"hopper beyond the lane, at the landing", PetKind::hapoo, -450, 0},
        {"chicken beyond the lane, at the landing", PetKind::chicken, -450, 0},
    };
    // The bubble's tail stands over the head and its lower edge 10 points above it; the cheer's
    // squashes (4 points down), hops and jumps 12 points to either side then take the head up to
    // about 20 points from the bubble's box. A bubble left where the pet landed is 45 points or more
    // from it.
    const double tolerance = 25;
    const auto distance = [](QPointF p, const QRectF &box) {
        return std::hypot(std::max({0.0, box.left() - p.x(), p.x() - box.right()}),
                          std::max({0.0, box.top() - p.y(), p.y() - box.bottom()}));
    };
    for (const Case &c : cases) {
        PetFixture f;
        f.desk.screens->list.first().bottomPanel = std::pair(300.0, 1140.0);
        PetController &pet = f.make(PetFixture::species(c.kind), {}, {0.999});
        pet.walk(600);
        f.ticker.advance(120);
        const QPointF start = f.onPet();
        pet.pressed(start, 1, f.global(start));
        pet.dragged(f.global(start) + QPointF(c.dragX, 100));
        f.ticker.advance(0.5); // the pointer rests: a straight drop
        pet.released(1);
        // A launch while the pet falls gets no cheer.
        f.desk.apps->launch(PetApp{300, "org.gnome.Calculator", "Calculator", {"Utility"}, true, false});
        EXPECT_EQ(pet.state(), PetController::State::fall) << c.name;
        EXPECT_TRUE(pet.bubbles().isEmpty()) << c.name;
        for (int i = 0; i < 100 && pet.state() == PetController::State::fall; ++i)
            f.ticker.advance(1.0 / 30);
        f.ticker.advance(c.settled);
        f.desk.apps->launch(PetApp{301, "gimp", "GIMP", {"Graphics"}, true, false});
        ASSERT_EQ(pet.state(), PetController::State::scene) << c.name;
        int spoken = 0;
        double farthest = 0;
        for (int i = 0; i < 8 * 30; ++i) {
            f.ticker.advance(1.0 / 30);
            const QRectF body = pet.stage().shownFrame(pet.rigLayer());
            const QPointF anchor = pet.species().head;
            const QPointF head(body.left() +
                                   (pet.facingRight() ? anchor.x() : pet.size().width() - anchor.x()),
                               body.top() + anchor.y());
            for (quint64 bubble : pet.bubbles()) {
                ++spoken;
                farthest = std::max(farthest, distance(head, pet.stage().shownFrame(bubble)));
            }
        }
        EXPECT_GT(spoken, 0) << c.name;
        EXPECT_LE(farthest, tolerance) << c.name;
        EXPECT_GE(pet.x(), pet.lane().minX) << c.name;
    }
}

// A bubble is placed over the pet where it is drawn when it speaks, not where the pet is headed
// (a walk's end) nor where it was before it was picked up (held, falling).
TEST(PetSpeech, ABubbleIsPlacedOverThePetWhereItIsDrawn) {
    struct Case {
        const char *name;
        PetKind kind;
        std::function<void(PetFixture &, PetController &)> situation;
    };
    const auto pickUp = [](PetFixture &f, PetController &pet) {
        const QPointF start = f.onPet();
        pet.pressed(start, 1, f.global(start));
        pet.dragged(f.global(start) + QPointF(-150, 250));
    };
    const QList<Case> cases{
        {"jelly walking", PetKind::jeleh,
         [](PetFixture &f, PetController &pet) {
             pet.walk(1000);
             f.ticker.advance(2);
         }},
        {"jelly held up", PetKind::jeleh, pickUp},
        {"jelly falling", PetKind::jeleh,
         [pickUp](PetFixture &f, PetController &pet) {
             pickUp(f, pet);
             f.ticker.advance(0.5); // the pointer rests: a straight drop
             pet.released(1);
             f.ticker.advance(0.2);
             ASSERT_EQ(pet.state(), PetController::State::fall);
         }},
        {"hopper held up", PetKind::hapoo, pickUp},
    };
    const PendingUpdate update{"a|2", "App", QUrl::fromLocalFile("/nowhere/App.app"), "1", "2", std::nullopt};
    for (const Case &c : cases) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(c.kind), {}, {0.999});
        pet.walk(600);
        f.ticker.advance(120);
        pet.setPending({update});
        c.situation(f, pet);
        // The thanks line: said whatever the pet is doing.
        pet.setPending({});
        ASSERT_EQ(pet.bubbles().size(), 1) << c.name;
        const QRectF bubble = pet.stage().shownFrame(pet.bubbles().first(), f.ticker.mediaTime() + 0.3);
        // The head as drawn: the rig's shown centre, less half the pet, plus the head's anchor (the
        // held pet's wobble turns the box, not the centre).
        const QPointF centre = pet.stage().shown(pet.rigLayer()).position;
        const QPointF anchor = pet.species().head;
        const double hx = centre.x() - pet.size().width() / 2 +
                          (pet.facingRight() ? anchor.x() : pet.size().width() - anchor.x());
        const double hy = centre.y() - pet.size().height() / 2 + anchor.y();
        // The tail over the head, the lower edge 10 points above it.
        EXPECT_TRUE(bubble.left() <= hx && hx <= bubble.right()) << c.name;
        EXPECT_NEAR(bubble.top() - hy, 10, 0.5) << c.name;
    }
}
