// The pixel renderer and character pictures.

#include "ArtTestHelpers.h"

#include "Services/Pet/Art/ZezozArt.h"

using namespace arttest;

// Checks PixelArt cell by cell on tiny images: render() paints a list of coloured rectangles,
// glyph() turns rows of characters into cells through a palette, and color() makes a QColor from a
// number. One cell is one pixel, so the expected results follow from the coordinates without
// scaling.
TEST(PixelArt, RendersCellRectanglesWithRowZeroOnTop) {
    const QImage image = PixelArt::render(3, 2, {{0, 0, 1, 1, 0xFF0000}});
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(rgbAt(image, 0, 0), 0xFF0000);
    for (QPoint p : {QPoint(1, 0), QPoint(2, 0), QPoint(0, 1), QPoint(1, 1), QPoint(2, 1)})
        EXPECT_EQ(alphaAt(image, p.x(), p.y()), 0) << p.x() << "," << p.y();

    // Later rectangles cover earlier ones; a full-height column; overhangs are clipped; the top
    // byte of a colour is ignored.
    const QImage layered = PixelArt::render(
        4, 3,
        {{0, 0, 4, 3, 0x112233}, {1, 0, 1, 3, 0xFF00FF00}, {3, 2, 5, 5, 0x0000FF}, {-2, -2, 3, 3, 0xFFFFFF}});
    // The rectangle from -2,-2 with size 3 by 3 ends at cell 0,0, so this is the one cell it
    // covers.
    EXPECT_EQ(rgbAt(layered, 0, 0), 0xFFFFFF);
    EXPECT_EQ(rgbAt(layered, 1, 0), 0x00FF00);
    EXPECT_EQ(rgbAt(layered, 1, 2), 0x00FF00);
    // A 5 by 5 rectangle that starts in the last cell is cut down to that cell.
    EXPECT_EQ(rgbAt(layered, 3, 2), 0x0000FF);
    EXPECT_EQ(rgbAt(layered, 2, 1), 0x112233);

    // No rectangles still give a canvas of the full size, whereas a zero width gives a null image.
    EXPECT_TRUE(fullyTransparent(PixelArt::render(5, 4, {})));
    EXPECT_TRUE(PixelArt::render(0, 4, {}).isNull());
}

TEST(PixelArt, GlyphPlacesPaletteCharactersAndRingsThemWithTheOutline) {
    const QStringList diagonal{"X.", ".X"};
    const QImage plain = PixelArt::glyph(diagonal, {{'X', 0x00AA00}});
    ASSERT_EQ(plain.size(), QSize(2, 2));
    EXPECT_EQ(rgbAt(plain, 0, 0), 0x00AA00);
    EXPECT_EQ(rgbAt(plain, 1, 1), 0x00AA00);
    EXPECT_EQ(alphaAt(plain, 1, 0), 0);
    EXPECT_EQ(alphaAt(plain, 0, 1), 0);

    // The outline adds one cell on each side, so 2 by 2 becomes 4 by 4 and the shape moves by one
    // cell right and down.
    const QImage ringed = PixelArt::glyph(diagonal, {{'X', 0x00AA00}}, 0x222222);
    ASSERT_EQ(ringed.size(), QSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The ring takes in diagonal neighbours. These two corners are two cells away from the
            // nearest X and stay empty.
            const bool corner = (x == 0 && y == 3) || (x == 3 && y == 0);
            const bool shape = (x == 1 && y == 1) || (x == 2 && y == 2);
            const qint64 expected = corner ? -1 : shape ? 0x00AA00 : 0x222222;
            if (corner)
                EXPECT_EQ(alphaAt(ringed, x, y), 0) << x << "," << y;
            else
                EXPECT_EQ(rgbAt(ringed, x, y), expected) << x << "," << y;
        }
}

TEST(PixelArt, DroppedColumnsNarrowTheCanvasAndKeepTheRightEdge) {
    const QStringList rows{"ABCDEFGHIJK"};
    QHash<QChar, quint32> palette;
    for (int i = 0; i < 11; ++i)
        palette.insert(QChar('A' + i), quint32(0x100000 * (i + 1)));
    // Three of the eleven columns go from the left, which leaves eight.
    const QImage dropped = PixelArt::glyph(rows, palette, std::nullopt, 3);
    ASSERT_EQ(dropped.size(), QSize(8, 1));
    EXPECT_EQ(rgbAt(dropped, 0, 0), 0x400000); // column 3, "D"
    EXPECT_EQ(rgbAt(dropped, 7, 0), 0xB00000); // column 10, "K"
    // The outline is added to the narrowed glyph: 8 + 2 wide and 1 + 2 high.
    EXPECT_EQ(PixelArt::glyph(rows, palette, 0x000000, 3).size(), QSize(10, 3));

    // Characters outside the palette are transparent; the first row fixes the width.
    const QImage ragged = PixelArt::glyph({"A?", "AAAA"}, {{'A', 0x123456}});
    ASSERT_EQ(ragged.size(), QSize(2, 2));
    EXPECT_EQ(alphaAt(ragged, 1, 0), 0);
    // The second row has four characters, but the first row allows two, so the rest is cut off.
    EXPECT_EQ(rgbAt(ragged, 1, 1), 0x123456);
}

TEST(PixelArt, ColourNumberBecomesOpaqueSrgb) {
    EXPECT_EQ(PixelArt::color(0xFF8E8A98), QColor(0x8E, 0x8A, 0x98));
    EXPECT_EQ(PixelArt::color(0x0A60FF).alpha(), 255);
}
