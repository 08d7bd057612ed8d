/*
 * Drives the pet's layer stage with a ticker advanced by hand, and checks what a layer shows, when
 * the driver must next wake and which pixels are painted. Each test creates layers under the root,
 * gives them model values, adds animations under a key and moves the clock, then reads the result.
 * An animation covers the model value only while it lasts. settle() answers in seconds: 0 while
 * something moves continuously, the time to the next change for stepped frames, and infinity when
 * no animation is left.
 */
#include "Services/Pet/Stage/PetStage.h"
#include "FakePetDesktop.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage solid(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

struct Stage {
    // Has to be declared before the stage, which is built from it: members are initialised in this
    // order and destroyed in the reverse one.
    ManualPetTicker ticker;
    PetStage stage{ticker};
};

} // namespace

TEST(PetStage, ModelValuesShowAtOnceAndAnimationsKeyedOnTheClockReplaceOneAnother) {
    Stage s;
    const quint64 layer = s.stage.create(s.stage.root());
    s.stage.setBounds(layer, {10, 10});
    s.stage.setPosition(layer, {100, 50});
    EXPECT_EQ(s.stage.shown(layer).position, QPointF(100, 50));

    s.stage.add(layer, "move", PetAnimation::basic("position.x", 0, 200, 2.0));
    s.ticker.advance(0.5);
    // A quarter of the 2 seconds has passed, so x is a quarter of the way from 0 to 200. y keeps
    // its model value, because the animation names position.x alone.
    EXPECT_DOUBLE_EQ(s.stage.shown(layer).position.x(), 50);
    EXPECT_DOUBLE_EQ(s.stage.shown(layer).position.y(), 50);

    // A second animation under the same key replaces the first.
    s.stage.add(layer, "move", PetAnimation::basic("position.x", 300, 400, 1.0));
    // The new animation counts from the moment it was added, not from the stage's start, so it
    // shows its first value.
    EXPECT_DOUBLE_EQ(s.stage.shown(layer).position.x(), 300);
    s.ticker.advance(1.0);
    // Finished and not filling: the model value shows again and the animation is gone.
    EXPECT_DOUBLE_EQ(s.stage.shown(layer).position.x(), 100);
    EXPECT_FALSE(s.stage.hasAnimation(layer, "move"));
}

TEST(PetStage, AdditiveRepeatingAndReversingAnimationsAndPaths) {
    Stage s;
    const quint64 layer = s.stage.create(s.stage.root());
    s.stage.setPosition(layer, {10, 20});
    PetAnimation bob = PetAnimation::basic("position.y", 0, 4, 1.0);
    bob.additive = true;
    bob.autoreverses = true;
    bob.repeatCount = PetStage::endless;
    s.stage.add(layer, "bob", bob);
    s.ticker.advance(1.5); // half way back down
    // Up takes 1 second and down another, so at 1.5 the bob stands at 2. Being additive, it is
    // laid on the model value: 20 + 2 = 22.
    EXPECT_NEAR(s.stage.shown(layer).position.y(), 22, 1e-9);
    EXPECT_EQ(s.stage.settle(), 0); // something moves continuously
    // Left in place, the bob would be added to the y of the path checked next.
    s.stage.removeAnimation(layer, "bob");

    // A quadratic path: halfway in time is the curve's midpoint parameter.
    s.stage.add(layer, "move", PetAnimation::along({PetCurve{{0, 0}, {50, 100}, {100, 0}}}, 2.0));
    s.ticker.advance(1.0);
    // At parameter 0.5 a quadratic curve weighs its points 1/4, 1/2 and 1/4: x = 25 + 25 = 50 and
    // y = 100 / 2 = 50. The model position (10, 20) plays no part, as this animation is not
    // additive.
    EXPECT_NEAR(s.stage.shown(layer).position.x(), 50, 1e-9);
    EXPECT_NEAR(s.stage.shown(layer).position.y(), 50, 1e-9);

    // A fractional repeat count ends part-way through the last pass.
    PetAnimation hop = PetAnimation::basic("position.x", 0, 10, 1.0);
    hop.repeatCount = 2.5;
    s.stage.add(layer, "hop", hop);
    // 2.5 passes of 1 second end at 2.5: the animation is still there at 2.4 and gone at 2.6.
    s.ticker.advance(2.4);
    EXPECT_TRUE(s.stage.hasAnimation(layer, "hop"));
    s.ticker.advance(0.2);
    EXPECT_FALSE(s.stage.hasAnimation(layer, "hop"));
}

TEST(PetStage, DiscreteFramesWakeTheDriverOnlyAtTheirKeyTimes) {
    Stage s;
    const quint64 sprite = s.stage.create(s.stage.root());
    PetAnimation frames;
    frames.property = "contents";
    frames.images = {solid(1, 1, Qt::red), solid(1, 1, Qt::green)};
    // One more key time than images: each image holds from its own time to the next. Over 4
    // seconds, red shows for the first and green for the other three.
    frames.keyTimes = {0, 0.25, 1};
    frames.discrete = true;
    frames.duration = 4;
    frames.repeatCount = PetStage::endless;
    s.stage.add(sprite, "frames", frames);
    EXPECT_EQ(s.stage.shown(sprite).image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_NEAR(s.stage.settle(), 1.0, 1e-9);
    s.ticker.advance(1.5);
    EXPECT_EQ(s.stage.shown(sprite).image.pixelColor(0, 0), QColor(Qt::green));
    // Green is the last image, so the next change is the start of the next pass: 4 - 1.5 = 2.5
    // seconds away.
    EXPECT_NEAR(s.stage.settle(), 2.5, 1e-9);
    s.stage.removeAllAnimations(sprite);
    EXPECT_TRUE(std::isinf(s.stage.settle()));
}

TEST(PetStage, DrawnWholeAFadeWakesTheDriverOnlyWhereItHidesOrShowsTheLayer) {
    struct Case {
        const char *name;
        double from, to;
        double after; // seconds into the 2-second fade
        // The results wanted from settle() and from settle(true), which takes a layer as either
        // fully drawn or hidden.
        double blended, solid;
    } cases[] = {
        {"fading out", 1, 0, 0.5, 0, 1.5},          // shown whole until it ends
        {"fading in, still hidden", 0, 1, 0, 0, 0}, // may show any moment
        {"fading in, shown", 0, 1, 1.0, 0, 1.0},
    };
    for (const Case &c : cases) {
        // A new stage for each case, so that no clock time or fade carries over from the one
        // before.
        Stage s;
        const quint64 layer = s.stage.create(s.stage.root());
        s.stage.setImage(layer, solid(4, 4, Qt::red));
        s.stage.setBounds(layer, {4, 4});
        s.stage.add(layer, "fade", PetAnimation::basic("opacity", c.from, c.to, 2.0));
        s.ticker.advance(c.after);
        EXPECT_NEAR(s.stage.settle(), c.blended, 1e-9) << c.name;
        // In the last case half the fade is over and the layer already shows, so nothing visible
        // changes until it ends 1 second later.
        EXPECT_NEAR(s.stage.settle(true), c.solid, 1e-9) << c.name;
    }
}

TEST(PetStage, PaintsPixelArtUnsmoothedWithYUpAndTheAnchorAsPivot) {
    Stage s;
    s.stage.setRootSize({40, 20});
    const quint64 rig = s.stage.create(s.stage.root());
    QImage art(2, 1, QImage::Format_ARGB32_Premultiplied);
    art.setPixelColor(0, 0, Qt::red);
    art.setPixelColor(1, 0, Qt::blue);
    s.stage.setImage(rig, art);
    // Two source pixels across 8 points and one across 4 give the 4 × 4 blocks checked below.
    s.stage.setBounds(rig, {8, 4});
    s.stage.setAnchor(rig, {0, 0});
    s.stage.setPosition(rig, {4, 2}); // bottom-left corner 2 points above the bottom

    QImage out(40, 20, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&out);
        s.stage.paint(p, 20);
    }
    // y down on the device: rows 14..17 hold the layer; each source pixel is a crisp 4 × 4 block.
    EXPECT_EQ(out.pixelColor(4, 17), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(7, 14), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(8, 14), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(4, 18).alpha(), 0);
    // The boxes stay in the stage's own coordinates, with y up: 2 is the distance from the bottom,
    // not a device row.
    EXPECT_EQ(s.stage.drawnBoxes(), QList<QRectF>{QRectF(4, 2, 8, 4)});

    // Mirrored about its centre, the colours swap sides.
    s.stage.setAnchor(rig, {0.5, 0.5});
    // With the anchor at the centre, the position has to move by half the size to keep the layer
    // in place: 4 + 8 / 2 = 8 and 2 + 4 / 2 = 4.
    s.stage.setPosition(rig, {8, 4});
    s.stage.setTransform(rig, PetTransform::mirrored(true));
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        s.stage.paint(p, 20);
    }
    EXPECT_EQ(out.pixelColor(4, 15), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(11, 15), QColor(Qt::red));
}
