/*
 * Checks the steps that turn a picture into the soft glow behind a collection: more saturation, a
 * blur on a larger canvas, and the render that combines a centre crop with them. Images of plain
 * colour make the results predictable, so the checks look at single pixels, sizes and total
 * weight. Empty input must give a null image.
 */
#include "Views/Apps/CollectionGlow.h"

#include "TestSupport.h"

#include <QPainter>

namespace {

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(CollectionGlow, SaturationMovesColoursAwayFromTheirGreyAndKeepsGreysAndAlpha) {
    const QImage grey = CollectionGlow::saturated(filled({2, 2}, QColor(120, 120, 120, 200)), 1.4);
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(120, 120, 120, 200));

    // The grey of this colour lies between 100 and 200, so a factor above 1 pushes red up and
    // green down.
    const QColor tinted =
        CollectionGlow::saturated(filled({1, 1}, QColor(200, 100, 100)), 1.4).pixelColor(0, 0);
    EXPECT_GT(tinted.red(), 200);
    EXPECT_LT(tinted.green(), 100);
    EXPECT_EQ(tinted.alpha(), 255);
    EXPECT_TRUE(CollectionGlow::saturated(QImage(), 1.4).isNull());
}

// The blur spreads the picture over a canvas grown by three standard deviations on each side,
// fading to nothing at its edges and keeping the picture's weight.
TEST(CollectionGlow, BlurFadesOutOnAGrownCanvas) {
    // The canvas grows by 3 × 5 = 15 on each side: 20 + 2 × 15 = 50.
    const QImage source = filled({20, 20}, QColor(255, 255, 255));
    const QImage out = CollectionGlow::blurred(source, 5);
    ASSERT_EQ(out.size(), QSize(50, 50));
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(49, 25)), 0);
    EXPECT_GT(qAlpha(out.pixel(25, 25)), 200);
    // Monotonic fall from the centre to the edge.
    for (int x = 26; x < 50; ++x)
        EXPECT_LE(qAlpha(out.pixel(x, 25)), qAlpha(out.pixel(x - 1, 25))) << x;
    qint64 weight = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            weight += qAlpha(out.pixel(x, y));
    // An opaque source weighs 20 × 20 × 255; the blur may spread that alpha but not lose more than
    // five percent.
    EXPECT_NEAR(double(weight) / (20 * 20 * 255), 1.0, 0.05);
}

TEST(CollectionGlow, RendersTheCentreSquareOfThePicture) {
    // Blue, red and green bands; the square in the middle is red.
    QImage picture(300, 100, QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 100, 100, Qt::blue);
    painter.fillRect(100, 0, 100, 100, Qt::red);
    painter.fillRect(200, 0, 100, 100, Qt::green);
    painter.end();

    const double side = 616; // 0.7 × 880
    const QImage glow = CollectionGlow::render(picture, side);
    ASSERT_FALSE(glow.isNull());
    // The glow is worked out at a reduced size, so the blur radius shrinks by workSide / side and
    // the margin with it.
    const int pad = (glow.width() - CollectionGlow::workSide) / 2;
    EXPECT_EQ(glow.height(), glow.width());
    EXPECT_NEAR(pad, 3 * CollectionGlow::blurRadius * CollectionGlow::workSide / side, 1);
    const QColor centre = glow.pixelColor(glow.width() / 2, glow.height() / 2);
    // Almost no green or blue at the centre shows the side bands were cropped away before the
    // blur.
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 20);
    EXPECT_LT(centre.blue(), 20);

    EXPECT_TRUE(CollectionGlow::render(QImage(), side).isNull());
    EXPECT_TRUE(CollectionGlow::render(picture, 0).isNull());
}

TEST(CollectionGlow, CentreStandsAtNinetyFivePercentFromTheLeadingEdge) {
    // 0.95 × 1000 = 950 from the left; mirrored, 1000 − 950 = 50. The height is not mirrored: 0.95
    // × 800 = 760.
    EXPECT_EQ(CollectionGlow::centre(QSizeF(1000, 800), false), QPointF(950, 760));
    EXPECT_EQ(CollectionGlow::centre(QSizeF(1000, 800), true), QPointF(50, 760));
}
