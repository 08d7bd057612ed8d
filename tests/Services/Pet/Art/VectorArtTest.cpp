// The vector drawing kit: frame size, orientation of the design box, the path builders and painting.

#include "ArtTestHelpers.h"

#include "Services/Pet/Art/PetArt.h"

using namespace arttest;

TEST(VectorArt, FrameHasTwoPixelsPerPointAndStretchesTheBoxPerAxis) {
    const QImage wide = VectorArt::render({96, 64}, {84, 56}, [](QPainter &) {});
    EXPECT_EQ(wide.size(), QSize(168, 112));
    EXPECT_EQ(wide.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(fullyTransparent(wide));

    // The sloth's box is scaled by 128/90 across and 144/100 down: a box circle comes out taller
    // than wide.
    const QImage tall = VectorArt::render({90, 100}, {64, 72}, [](QPainter &p) {
        VectorArt::fill(p, VectorArt::ellipse(45, 50, 20, 20), 0x000000);
    });
    ASSERT_EQ(tall.size(), QSize(128, 144));
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < tall.height(); ++y)
        if (alphaAt(tall, 64, y) > 127) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    for (int x = 0; x < tall.width(); ++x)
        if (alphaAt(tall, x, 72) > 127) {
            if (left < 0)
                left = x;
            right = x;
        }
    EXPECT_NEAR(bottom - top + 1, 40 * 1.44, 1.5);
    EXPECT_NEAR(right - left + 1, 40 * 128.0 / 90, 1.5);
}

TEST(VectorArt, BoxOriginIsTheTopLeftCornerWithYDownwards) {
    // A 4 × 4 unit square at the box origin covers the bitmap's top-left 7 × 7 pixels (1.75 per unit);
    // one at the bottom-right corner of the box covers the bitmap's bottom-right corner.
    const QImage image = VectorArt::render({96, 64}, {84, 56}, [](QPainter &p) {
        VectorArt::fill(p, VectorArt::poly({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), 0xFF0000);
        VectorArt::fill(p, VectorArt::poly({{92, 60}, {96, 60}, {96, 64}, {92, 64}}), 0x0000FF);
    });
    EXPECT_EQ(rgbAt(image, 0, 0), 0xFF0000);
    EXPECT_EQ(rgbAt(image, 6, 6), 0xFF0000);
    EXPECT_EQ(alphaAt(image, 8, 8), 0);
    EXPECT_EQ(rgbAt(image, 167, 111), 0x0000FF);
    EXPECT_EQ(alphaAt(image, 0, 111), 0);
    EXPECT_EQ(alphaAt(image, 167, 0), 0);
}

TEST(VectorArt, EllipseRotationTurnsClockwiseAboutItsCentre) {
    const QPainterPath flat = VectorArt::ellipse(50, 30, 20, 5);
    EXPECT_EQ(flat, VectorArt::ellipse(50, 30, 20, 5, 0));
    EXPECT_NEAR(flat.boundingRect().width(), 40, 0.01);
    EXPECT_NEAR(flat.boundingRect().height(), 10, 0.01);

    const QRectF upright = VectorArt::ellipse(50, 30, 20, 5, 90).boundingRect();
    EXPECT_NEAR(upright.width(), 10, 0.01);
    EXPECT_NEAR(upright.height(), 40, 0.01);
    EXPECT_NEAR(upright.center().x(), 50, 0.01);
    EXPECT_NEAR(upright.center().y(), 30, 0.01);

    // +30° with y downwards: the long axis's right end dips below the centre.
    const QPainterPath turned = VectorArt::ellipse(0, 0, 20, 2, 30);
    EXPECT_TRUE(turned.contains(QPointF(15, 8)));
    EXPECT_FALSE(turned.contains(QPointF(15, -8)));
}

TEST(VectorArt, BuildersMakeTheExpectedPaths) {
    EXPECT_TRUE(VectorArt::poly({}).isEmpty());
    const QImage nothing = VectorArt::render(
        {10, 10}, {10, 10}, [](QPainter &p) { VectorArt::fill(p, VectorArt::poly({}), 0xFF0000); });
    EXPECT_TRUE(fullyTransparent(nothing));

    const QPainterPath triangle = VectorArt::poly({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(triangle.currentPosition(), QPointF(0, 0)); // closed back to the first point
    EXPECT_TRUE(triangle.contains(QPointF(2, 2)));
    EXPECT_FALSE(triangle.contains(QPointF(8, 8)));

    const QRectF rounded = VectorArt::rounded(10, 20, 30, 12, 4).boundingRect();
    EXPECT_EQ(rounded, QRectF(10, 20, 30, 12));
    EXPECT_FALSE(VectorArt::rounded(10, 20, 30, 12, 4).contains(QPointF(10.3, 20.3))); // corner cut

    // The curve bends toward its control point without reaching it: its middle is halfway there.
    const QPainterPath arc = VectorArt::curve({0, 0}, {10, 20}, {20, 0});
    EXPECT_EQ(arc.currentPosition(), QPointF(20, 0));
    EXPECT_NEAR(arc.pointAtPercent(0.5).y(), 10, 0.5);
    EXPECT_LT(arc.boundingRect().bottom(), 20);
}

TEST(VectorArt, FillAndStrokePaintSrgbWithSeparateOpacity) {
    const QImage image = VectorArt::render({20, 10}, {20, 10}, [](QPainter &p) {
        VectorArt::fill(p, VectorArt::poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 0xFFFFFF, 0.5);
        // The top byte of a colour number plays no part.
        VectorArt::fill(p, VectorArt::poly({{10, 0}, {20, 0}, {20, 5}, {10, 5}}), 0xAB12A4E8);
    });
    const QRgb half = image.pixel(4, 4);
    EXPECT_NEAR(qAlpha(half), 128, 1);
    EXPECT_NEAR(qRed(half), 128, 1); // premultiplied
    EXPECT_EQ(rgbAt(image, 30, 3), 0x12A4E8);

    // Filled then stroked: the fill shows inside, the outline straddles the edge.
    const QPainterPath square = VectorArt::poly({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    const QImage outlined = VectorArt::render({40, 40}, {20, 20}, [&](QPainter &p) {
        VectorArt::fill(p, square, 0x00FF00);
        VectorArt::stroke(p, square, 0x000000, 4);
    });
    EXPECT_EQ(rgbAt(outlined, 20, 20), 0x00FF00);
    EXPECT_EQ(rgbAt(outlined, 10, 20), 0x000000); // on the edge
    EXPECT_EQ(rgbAt(outlined, 8, 20), 0x000000);  // 1 unit outside
    EXPECT_EQ(rgbAt(outlined, 11, 20), 0x000000); // 1 unit inside
    EXPECT_EQ(alphaAt(outlined, 5, 20), 0);
}

TEST(VectorArt, WrapVariantKeepsEveryNumberInRange) {
    struct Case {
        int variant, count, expected;
    };
    for (const Case &c : {Case{0, 3, 0}, Case{5, 3, 2}, Case{4, 4, 0}, Case{-1, 3, 2}, Case{-4, 4, 0},
                          Case{-7, 3, 2}, Case{INT_MIN, 4, 0}, Case{INT_MAX, 3, 1}})
        EXPECT_EQ(PetArt::wrapVariant(c.variant, c.count), c.expected) << c.variant << " of " << c.count;
}
