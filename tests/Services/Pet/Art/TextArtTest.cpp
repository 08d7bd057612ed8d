// Speech bubbles, the leaf and the banner: their size arithmetic, and the pixels that show the shapes.

#include "ArtTestHelpers.h"

#include "Services/Pet/Art/PetArt.h"

using namespace arttest;

TEST(TextArt, BubbleSizesFollowFromTheMeasuredText) {
    struct Case {
        BubbleStyle style;
        QSizeF text;
        QSizeF body, image;
        double tailX;
    };
    const QList<Case> cases{
        // small: margins 9 × 3, tail 6, edges 1; a short text keeps the tail at 18.
        {BubbleStyle::small, {40, 16}, {58, 22}, {60, 30}, 18},
        // Measured sizes are rounded up to whole points first.
        {BubbleStyle::small, {40.2, 15.1}, {59, 22}, {61, 30}, 18},
        {BubbleStyle::small, {170, 48}, {188, 54}, {190, 62}, 56.4},
        // comic: margins 13 × 8, tail 11, shadow 3: the image is 5 wider and 16 taller than the body.
        {BubbleStyle::comic, {20, 17}, {46, 33}, {51, 49}, 18},
        {BubbleStyle::comic, {100, 18}, {126, 34}, {131, 50}, 37.8},
    };
    for (const Case &c : cases) {
        const TextArt::BubbleGeometry g = TextArt::bubbleGeometry(c.style, c.text);
        EXPECT_EQ(g.body, c.body) << c.text.width();
        EXPECT_EQ(g.image, c.image) << c.text.width();
        EXPECT_DOUBLE_EQ(g.tailX, c.tailX) << c.text.width();
        EXPECT_DOUBLE_EQ(g.tail, c.tailX / c.image.width()) << c.text.width();
    }
    EXPECT_EQ(TextArt::leafSize({50.5, 14}), QSizeF(77, 26));
    EXPECT_EQ(TextArt::bannerSize(80.2), QSizeF(131, 26));
}

TEST(TextArt, PersianFaceWithBoldFallback) {
    const QFont font = TextArt::font(12);
    EXPECT_EQ(font.family(), QStringLiteral("Vazirmatn")); // registered by the test main
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12);
}

TEST(TextArt, BubbleImageIsTwicePointSizeAndLongTextWraps) {
    const TextArt::Bubble one = TextArt::bubble(QStringLiteral("سلام"), BubbleStyle::small);
    EXPECT_EQ(one.image.size(), (one.size * 2).toSize());
    EXPECT_EQ(one.size.width(), std::ceil(one.size.width()));
    EXPECT_DOUBLE_EQ(one.tail, std::max(0.3 * (one.size.width() - 2), 18.0) / one.size.width());

    // Any text gives an image, the empty one too.
    EXPECT_FALSE(TextArt::bubble(QString(), BubbleStyle::comic).image.isNull());
    EXPECT_FALSE(TextArt::leaf(QString()).image.isNull());
    EXPECT_EQ(TextArt::banner(QString()).size, QSizeF(50, 26));

    const QString longText =
        QStringLiteral("این یک جمله‌ی بلند است که باید در حباب کوچک به چند خط شکسته شود تا "
                       "از پهنای بیشینه بیرون نزند و خوانا بماند.");
    for (BubbleStyle style : {BubbleStyle::small, BubbleStyle::comic}) {
        const TextArt::BubbleMetrics m = TextArt::metrics(style);
        const TextArt::Bubble wrapped = TextArt::bubble(longText, style);
        const TextArt::Bubble single = TextArt::bubble(QStringLiteral("سلام"), style);
        EXPECT_LE(wrapped.size.width(), m.maxTextWidth + 2 * m.marginX + m.shadow + 2);
        const double frame = 2 * m.marginY + m.tailHeight + m.shadow + 2;
        EXPECT_GE(wrapped.size.height() - frame, 2 * (single.size.height() - frame) - 1); // two lines or more
        EXPECT_EQ(wrapped.image.size(), (wrapped.size * 2).toSize());
    }
}

TEST(TextArt, BubbleShapesLandWhereTheGeometrySays) {
    const TextArt::Bubble small = TextArt::bubble(QStringLiteral("سلام"), BubbleStyle::small);
    const double H = small.size.height();
    // Body bottom at 7 points above the image's bottom; below it, left of the tail, nothing.
    EXPECT_EQ(rgbAt(small.image, 2 * 6, int(2 * (H - 12))), 0xFFFFFF); // inside the body, left end
    EXPECT_EQ(alphaAt(small.image, int(2 * (small.size.width() - 2)), int(2 * H - 2)), 0);
    // The tail's tip, 10 points left of its reference x, 1 point above the bottom.
    const double smallTx = small.tail * small.size.width();
    EXPECT_GT(alphaAt(small.image, int(2 * (smallTx - 8)), int(2 * (H - 2.5))), 0);

    const TextArt::Bubble comic = TextArt::bubble(QStringLiteral("سلام"), BubbleStyle::comic);
    const TextArt::BubbleMetrics m = TextArt::metrics(BubbleStyle::comic);
    const double W = comic.size.width();
    const double CH = comic.size.height();
    const double bw = W - 5;
    const double bh = CH - 16;
    const double midY = CH - m.bodyBottom - bh / 2; // from the top, in points
    // The shadow shows right of the body's outline, and below it; the body is white inside.
    EXPECT_EQ(rgbAt(comic.image, int(2 * (bw + 3.2)), int(2 * midY)), 0x000000);
    const double tx = comic.tail * W;
    EXPECT_EQ(rgbAt(comic.image, int(2 * (tx + 12)), int(2 * (CH - m.bodyBottom + 2))), 0x000000);
    EXPECT_EQ(rgbAt(comic.image, int(2 * 6), int(2 * midY)), 0xFFFFFF);
    EXPECT_EQ(alphaAt(comic.image, 1, 1), 0);
}

TEST(TextArt, LeafAndBanner) {
    const TextArt::TextImage leaf = TextArt::leaf(QStringLiteral("آهسته"));
    EXPECT_EQ(leaf.image.size(), (leaf.size * 2).toSize());
    const int mid = int(leaf.size.height());        // half the height, in pixels
    EXPECT_EQ(rgbAt(leaf.image, 4, mid), 0x5C994D); // (0.36, 0.6, 0.3), near the left tip
    EXPECT_EQ(rgbAt(leaf.image, leaf.image.width() - 5, mid), 0x5C994D);
    EXPECT_EQ(alphaAt(leaf.image, 0, 0), 0);

    const TextArt::TextImage shortBanner = TextArt::banner(QStringLiteral("سلام"));
    const TextArt::TextImage longBanner = TextArt::banner(QStringLiteral(
        "یک نوشته‌ی خیلی خیلی بلند که روی یک خط می‌ماند و شکسته "
        "نمی‌شود"));
    for (const TextArt::TextImage &b : {shortBanner, longBanner}) {
        EXPECT_EQ(b.size.height(), 26);
        EXPECT_EQ(b.image.height(), 52);
        EXPECT_EQ(b.image.width(), int(2 * b.size.width()));
        EXPECT_EQ(rgbAt(b.image, 2 * 4, 2 * 13), 0xFFF2B8); // body, left of the text
        EXPECT_EQ(alphaAt(b.image, 2 * 4, 1), 0);           // above the body, far from the rope
    }
    EXPECT_GT(longBanner.size.width(), 3 * shortBanner.size.width());
}

TEST(TextArt, ParagraphRunsRightToLeftEvenWhenItStartsWithLatin) {
    // The first word stands at the right: the wide Latin word of "WWWWWWWW ب" lands right of the
    // text's middle, where a left-to-right paragraph would put the narrow Persian letter.
    const TextArt::TextImage b = TextArt::banner(QStringLiteral("WWWWWWWW ب"));
    const int left = 2 * 12, right = 2 * (int(b.size.width()) - 26 - 12); // the text's box, in pixels
    double weighted = 0, ink = 0;
    for (int y = 2 * 4; y < 2 * 22; ++y)
        for (int x = left; x < right; ++x)
            if (qRed(b.image.pixel(x, y)) < 128) {
                weighted += x;
                ink += 1;
            }
    ASSERT_GT(ink, 0);
    EXPECT_GT(weighted / ink, (left + right) / 2.0);
}
