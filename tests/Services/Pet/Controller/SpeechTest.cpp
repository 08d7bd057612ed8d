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
