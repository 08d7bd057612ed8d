// The cat's frames and coats, the shared heart and sleep mark, and the scene props.

#include "ArtTestHelpers.h"

#include "Services/Pet/Art/ZezozArt.h"

#include <QSet>

using namespace arttest;
using ZezozArt::Coat;

// Reads single pixels of the smoke cat on its 26 × 18 grid, where x counts columns from the left
// and y counts rows from the top. The frame tests below compare their poses against several of
// these same pixels.
TEST(ZezozArt, StandingCatHasItsInksWhereTheTablesPutThem) {
    const QImage stand = ZezozArt::image("stand", Coat::smoke);
    // A failed size stops the test here, because the pixel reads that follow reach down to the
    // bottom row, y = 17.
    ASSERT_EQ(stand.size(), QSize(26, 18));
    EXPECT_EQ(rgbAt(stand, 19, 7), 0xE9A2A8); // nose
    EXPECT_EQ(rgbAt(stand, 16, 5), 0xFFFFFF); // eye glint
    EXPECT_EQ(rgbAt(stand, 17, 5), 0x3B3742); // pupil
    EXPECT_EQ(rgbAt(stand, 18, 5), 0x8E8A98); // fur between the eyes
    EXPECT_EQ(rgbAt(stand, 6, 15), 0x8E8A98); // leg
    EXPECT_EQ(rgbAt(stand, 6, 17), 0xC9C4D0); // paw tip on the bottom row
    EXPECT_EQ(alphaAt(stand, 0, 0), 0);

    // The coat changes the first four inks only; the eyes stay amber.
    const QImage ginger = ZezozArt::image("stand", Coat::ginger);
    // The same fur pixel read 0x8E8A98 on the smoke cat, so this shows the coat's ink being
    // replaced.
    EXPECT_EQ(rgbAt(ginger, 18, 5), 0xE59A4F);
    EXPECT_EQ(rgbAt(ginger, 16, 6), 0xE38B2E);
    EXPECT_EQ(rgbAt(ginger, 4, 7), 0x6B3A1E);
}

// Each pose is told apart from the standing cat by a few pixels that only come out right if its
// own parts were drawn.
TEST(ZezozArt, FramesFollowTheirCompositions) {
    // An unknown name draws the standing cat, for every coat.
    for (Coat coat : ZezozArt::allCoats())
        EXPECT_EQ(ZezozArt::image("wave", coat), ZezozArt::image("stand", coat))
            << ZezozArt::rawValue(coat).toStdString();

    // Lying: ears' tops at row 4, the body's outline down to row 17, no legs.
    const QImage loaf = ZezozArt::image("loaf", Coat::smoke);
    EXPECT_EQ(rgbAt(loaf, 15, 4), 0x3B3742);
    EXPECT_EQ(alphaAt(loaf, 15, 3), 0);
    EXPECT_EQ(rgbAt(loaf, 4, 17), 0x3B3742);
    // On the standing cat this pixel is the paw tip, 0xC9C4D0, so a lying frame that still drew
    // the legs would fail here.
    EXPECT_EQ(rgbAt(loaf, 6, 17), 0x3B3742); // outline, not a paw

    // Column 25 is the last of the 26. The batting paw reaches it, and the next line shows that
    // the standing cat leaves it clear.
    EXPECT_EQ(rgbAt(ZezozArt::image("bat", Coat::smoke), 25, 8), 0xC9C4D0);
    EXPECT_EQ(alphaAt(ZezozArt::image("stand", Coat::smoke), 25, 8), 0);
    EXPECT_EQ(rgbAt(ZezozArt::image("flick", Coat::smoke), 0, 2), 0x3B3742);
    EXPECT_EQ(rgbAt(ZezozArt::image("happy", Coat::smoke), 15, 7), 0xE9A2A8); // blush

    // Breathing only lifts the sleeping body by one row.
    const QImage sleep = ZezozArt::image("sleep", Coat::smoke);
    const QImage breath = ZezozArt::image("sleepBreath", Coat::smoke);
    // Pixel (10, 8) lies just above the resting body, so it is clear until the breath raises the
    // outline into it.
    EXPECT_EQ(alphaAt(sleep, 10, 8), 0);
    EXPECT_EQ(rgbAt(breath, 10, 8), 0x3B3742);
    // Row 8 is the highest row that differs, so nothing above the lifted outline may change
    // between the two frames.
    EXPECT_EQ(differingBox(sleep, breath, {26, 18}).top(), 8);
}

// Two calls must give equal pixels in separate images. QImage's == compares the contents, while
// cacheKey stays the same for copies that share one image, so equal values with different keys
// show that each call made its own.
TEST(ZezozArt, FramesHoldTheSixteenNamesAsFreshImages) {
    const PetFrames first = ZezozArt::frames(Coat::cream);
    const PetFrames second = ZezozArt::frames(Coat::cream);
    ASSERT_EQ(ZezozArt::frameNames().size(), 16);
    // Comparing as sets leaves the order of the names out of it.
    EXPECT_EQ(QSet<QString>(first.keyBegin(), first.keyEnd()),
              QSet<QString>(ZezozArt::frameNames().begin(), ZezozArt::frameNames().end()));
    for (const QString &name : ZezozArt::frameNames()) {
        EXPECT_EQ(first.value(name), second.value(name)) << name.toStdString();
        EXPECT_NE(first.value(name).cacheKey(), second.value(name).cacheKey()) << name.toStdString();
    }
}

// The raw value is matched exactly, including case, and an unknown one gives nullopt instead of a
// default coat. The loop then checks that each coat survives the trip to its raw value and back.
TEST(ZezozArt, CoatsHaveIdentifiersLabelsAndSwatches) {
    const QList<Coat> order{Coat::smoke, Coat::white, Coat::cream, Coat::black, Coat::ginger};
    EXPECT_EQ(ZezozArt::allCoats(), order);
    EXPECT_EQ(ZezozArt::coatFromRawValue("ginger"), Coat::ginger);
    EXPECT_EQ(ZezozArt::coatFromRawValue("Ginger"), std::nullopt);
    EXPECT_EQ(ZezozArt::coatFromRawValue(""), std::nullopt);
    for (Coat coat : order)
        EXPECT_EQ(ZezozArt::coatFromRawValue(ZezozArt::rawValue(coat)), coat);
    EXPECT_EQ(ZezozArt::label(Coat::smoke), QStringLiteral("دودی"));
    EXPECT_EQ(ZezozArt::swatch(Coat::black), QColor(0x34, 0x30, 0x3A));
    // Three points for each pixel of the 26 × 18 frame: 26 × 3 = 78 and 18 × 3 = 54.
    EXPECT_EQ(ZezozArt::pointSize, QSizeF(78, 54));
}

TEST(ZezozArt, HeartAndZeeAreSharedGlyphs) {
    const QImage &heart = ZezozArt::heart();
    ASSERT_EQ(heart.size(), QSize(5, 4));
    // The clear cells are the notch at (2, 0) between the lobes and the cells outside the taper.
    // In the bottom row that leaves only the tip at x = 2, checked below.
    for (QPoint p : {QPoint(0, 0), QPoint(2, 0), QPoint(4, 0), QPoint(0, 2), QPoint(4, 2), QPoint(0, 3),
                     QPoint(1, 3), QPoint(3, 3), QPoint(4, 3)})
        EXPECT_EQ(alphaAt(heart, p.x(), p.y()), 0) << p.x() << "," << p.y();
    EXPECT_EQ(rgbAt(heart, 2, 3), 0xFF4F86);
    // Unlike the coat frames, the heart is one shared image, so asking twice gives the same key.
    EXPECT_EQ(heart.cacheKey(), ZezozArt::heart().cacheKey());

    const QImage &zee = ZezozArt::zee();
    ASSERT_EQ(zee.size(), QSize(6, 6));
    EXPECT_EQ(rgbAt(zee, 1, 1), 0xFFFFFF);
    EXPECT_EQ(rgbAt(zee, 0, 0), 0x3B3742);
}

TEST(PetProps, ImagesHaveThePicturesSizes) {
    struct Case {
        const char *name;
        // A reference, so the list relies on the props outliving it; a prop returned by value
        // would leave it dangling once the list is built.
        const QImage &image;
        QSize size;
    };
    const QList<Case> cases{
        {"paper", PetProps::paper(), {7, 7}},       {"sock", PetProps::sock(), {6, 8}},
        {"can", PetProps::can(), {6, 8}},           {"crumbs", PetProps::crumbs(), {13, 4}},
        {"puff", PetProps::puff(), {9, 6}},         {"bone", PetProps::bone(), {11, 6}},
        {"stick", PetProps::stick(), {16, 5}},      {"stars", PetProps::stars(), {13, 5}},
        {"bug", PetProps::bug(), {7, 5}},           {"spark", PetProps::spark(), {3, 3}},
        {"chip", PetProps::chip(), {5, 4}},         {"firefly", PetProps::firefly(), {3, 3}},
        {"mouse", PetProps::mouse(), {9, 6}},       {"dirt", PetProps::dirt(), {3, 3}},
        {"drop", PetProps::drop(), {5, 6}},         {"bump", PetProps::bump(), {6, 5}},
        {"question", PetProps::question(), {7, 8}}, {"exclaim", PetProps::exclaim(), {3, 7}},
        {"note", PetProps::note(), {5, 5}},         {"grass", PetProps::grass(), {9, 5}},
        {"egg", PetProps::egg(), {8, 7}},           {"worm", PetProps::worm(), {9, 5}},
        {"carrot", PetProps::carrot(), {7, 7}},     {"bamboo", PetProps::bamboo(), {8, 14}}};
    for (const Case &c : cases)
        EXPECT_EQ(c.image.size(), c.size) << c.name;

    for (const QImage &frame : PetProps::butterfly())
        EXPECT_EQ(frame.size(), QSize(9, 5));
    // Stops here on a wrong count, since the next line indexes into the list.
    ASSERT_EQ(PetProps::bits().size(), 3);
    EXPECT_EQ(rgbAt(PetProps::bits().at(1), 1, 1), 0x41F0FF);
    ASSERT_EQ(PetProps::bee().size(), 2);
    EXPECT_EQ(PetProps::bee().at(0).size(), QSize(9, 7));
}

TEST(PetProps, FishIsEatenFromTheTail) {
    const QList<QImage> &fish = PetProps::fish();
    ASSERT_EQ(fish.size(), 4);
    const QList<int> widths{13, 10, 7, 4};
    // Each bite takes three columns off the left. The full 13 are 11 picture columns plus a ring
    // column on either side; dropping 0, 3, 6 and 9 of them leaves 13, 10, 7 and 4.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fish.at(i).width(), widths.at(i));
        EXPECT_EQ(fish.at(i).height(), 7);
    }
    // The last frame is the head: columns 9 and 10 of the picture inside the ring, with the eye
    // (column 9, row 3) in the outline colour.
    const QImage &head = fish.at(3);
    // The ring shifts the picture by one pixel each way, so x = 1 is column 9 and y = 4 is row 3:
    // the eye.
    EXPECT_EQ(rgbAt(head, 1, 4), 0x3B3742);
    EXPECT_EQ(rgbAt(head, 2, 4), 0xEFE9DC);
    EXPECT_EQ(rgbAt(head, 1, 1), 0xEFE9DC);
}

TEST(PetProps, ExclaimGapShowsTheOutlineAndPropsAreShared) {
    const QImage &exclaim = PetProps::exclaim();
    // The image is 3 wide, so x = 1 is the mark's only column between the ring's two sides; y = 3
    // ends the stroke and y = 5 is the dot.
    EXPECT_EQ(rgbAt(exclaim, 1, 3), 0xFF4F4F);
    EXPECT_EQ(rgbAt(exclaim, 1, 4), 0x3B3742); // the gap, covered by both rings
    EXPECT_EQ(rgbAt(exclaim, 1, 5), 0xFF4F4F);

    EXPECT_EQ(PetProps::bee().at(0).cacheKey(), PetProps::bee().at(0).cacheKey());
    // The list itself is shared too, so its address must not change between calls.
    EXPECT_EQ(&PetProps::bee(), &PetProps::bee());
    EXPECT_EQ(PetProps::paper().cacheKey(), PetProps::paper().cacheKey());
}
