/*
 * Draws pixel pictures from compact data: the cat's poses as tables of rectangles, the marks and
 * props as rows of characters. Both routes end in the same renderer, which paints rectangles in
 * list order, so a later one covers an earlier one and the order within a table is part of the
 * drawing. A cat frame goes from its name to a table of inks, from the coat to the ink colours,
 * and then to an image made anew on each call. Marks and props sit in function-local statics,
 * filled on first use.
 */
#include "Services/Pet/Art/ZezozArt.h"

#include <QPainter>

// ---------------------------------------------------------------------------------------------------
// Pixel renderer

QColor PixelArt::color(quint32 hex) {
    return QColor(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

QImage PixelArt::render(int width, int height, const QList<Rect> &rects) {
    if (width < 1 || height < 1)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels, so the canvas has to be cleared before cells are left
    // unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The canvas has row 0 on top, as the rectangles count their rows, so they land as they are.
    for (const Rect &r : rects) {
        if (r.w <= 0 || r.h <= 0)
            continue;
        painter.fillRect(QRect(r.x, r.y, r.w, r.h), color(r.color));
    }
    // The painter is ended by hand because its destructor would run only after the return value
    // has been made, with the image still being painted on.
    painter.end();
    return image;
}

// Works in two passes: it first collects the coloured cells with their final positions, then turns
// them into rectangles for render(). A 4 × 4 picture with an outline comes out as 6 × 6; an 11 × 5
// one with an outline and 3 columns dropped as 10 × 7.
QImage PixelArt::glyph(const QStringList &rows, const QHash<QChar, quint32> &palette,
                       std::optional<quint32> outline, int dropColumns) {
    // One spare cell on each side keeps the ring of an edge pixel inside the canvas.
    const int pad = outline ? 1 : 0;
    struct Pixel {
        int x;
        int y;
        quint32 color;
    };
    QList<Pixel> pixels;
    for (int r = 0; r < rows.size(); ++r) {
        const QString &row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            if (c < dropColumns)
                continue;
            const auto found = palette.constFind(row.at(c));
            if (found == palette.constEnd())
                continue;
            pixels.append({c - dropColumns + pad, r + pad, found.value()});
        }
    }
    QList<Rect> rects;
    rects.reserve(pixels.size() * (outline ? 2 : 1));
    // A 3 × 3 block under each pixel makes the ring. All blocks come before all pixels; mixed
    // together, the block of one pixel would paint over its neighbour's colour.
    if (outline) {
        for (const Pixel &p : pixels)
            rects.append({p.x - 1, p.y - 1, 3, 3, *outline});
    }
    for (const Pixel &p : pixels)
        rects.append({p.x, p.y, 1, 1, p.color});
    // The first row sets the width for the whole picture, so cells of a longer row beyond it are
    // clipped. No rows and no outline give size 0 and thus a null image.
    const int firstRow = rows.isEmpty() ? 0 : int(rows.first().size());
    return render(firstRow - dropColumns + 2 * pad, int(rows.size()) + 2 * pad, rects);
}

// ---------------------------------------------------------------------------------------------------
// Cat

namespace {

// Four inks take their colour from the coat (k, g, l, c), the other three are the same for each
// coat; inkColor() makes the split.
enum class Ink { k, g, l, c, o, p, w };

// The same cell geometry as PixelArt::Rect, with an ink in place of a colour, so one table can
// serve all five coats.
struct InkRect {
    int x;
    int y;
    int w;
    int h;
    Ink ink;
};

using Table = QList<InkRect>;

constexpr Ink k = Ink::k;
constexpr Ink g = Ink::g;
constexpr Ink l = Ink::l;
constexpr Ink c = Ink::c;
constexpr Ink o = Ink::o;
constexpr Ink p = Ink::p;
constexpr Ink w = Ink::w;

// Dark shape first, then the fur one cell smaller on each side: 16 × 8 at (4, 7) under 14 × 6 at
// (5, 8) leaves a rim one cell wide.
const Table &body() {
    static const Table t{{4, 7, 16, 8, k}, {5, 8, 14, 6, g}, {7, 12, 8, 2, l},
                         {7, 8, 3, 1, l},  {11, 8, 2, 1, l}, {15, 12, 4, 2, c}};
    return t;
}

// Has no eyes of its own: standing() and lying() need an eye table in their extra part, painted
// after the head.
const Table &head() {
    static const Table t{{15, 1, 2, 2, k}, {22, 1, 2, 2, k}, {14, 2, 11, 10, k},
                         {15, 3, 9, 8, g}, {16, 2, 1, 1, p}, {22, 2, 1, 1, p},
                         {15, 8, 9, 3, c}, {19, 7, 1, 1, p}, {19, 8, 1, 1, k}};
    return t;
}

const Table &eyesOpen() {
    static const Table t{{16, 5, 2, 2, o}, {21, 5, 2, 2, o}, {17, 5, 1, 2, k},
                         {22, 5, 1, 2, k}, {16, 5, 1, 1, w}, {21, 5, 1, 1, w}};
    return t;
}

const Table &eyesClosed() {
    static const Table t{{16, 6, 2, 1, k}, {21, 6, 2, 1, k}};
    return t;
}

const Table &eyesBored() {
    static const Table t{{16, 5, 2, 1, k}, {16, 6, 2, 1, o}, {17, 6, 1, 1, k},
                         {21, 5, 2, 1, k}, {21, 6, 2, 1, o}, {22, 6, 1, 1, k}};
    return t;
}

const Table &eyesRolled() {
    static const Table t{{16, 5, 2, 2, o}, {21, 5, 2, 2, o}, {16, 5, 2, 1, k}, {21, 5, 2, 1, k}};
    return t;
}

const Table &blush() {
    static const Table t{{15, 7, 1, 1, p}, {23, 7, 1, 1, p}};
    return t;
}

const Table &mouthOpen() {
    static const Table t{{18, 8, 3, 2, k}, {19, 9, 1, 1, p}};
    return t;
}

const Table &pawLick() {
    static const Table t{{17, 9, 3, 3, k}, {18, 9, 2, 2, g}, {18, 9, 2, 1, l}, {20, 9, 1, 1, p}};
    return t;
}

const Table &pawBat() {
    static const Table t{{22, 8, 4, 3, k}, {23, 8, 3, 2, g}, {25, 8, 1, 1, l}};
    return t;
}

// The right edge in column 4 overlaps the body's left edge from row 7 to row 11, which joins tail
// and body without a gap.
const Table &tailUp() {
    static const Table t{{1, 2, 4, 10, k}, {2, 3, 2, 8, g}, {2, 3, 2, 2, l}};
    return t;
}

// Two pieces set one column apart. Both dark shapes precede both fills, so the upper fill, rows 3
// to 6, breaks through the lower shape's top edge at row 6 and the fur runs on.
const Table &tailFlick() {
    static const Table t{{0, 2, 4, 5, k}, {1, 6, 4, 6, k}, {1, 3, 2, 4, g}, {2, 7, 2, 4, g}, {1, 3, 2, 2, l}};
    return t;
}

const Table &bellyUp() {
    static const Table t{{0, 13, 5, 3, k},  {1, 14, 4, 1, g},  {4, 9, 13, 7, k},  {5, 10, 11, 5, g},
                         {6, 10, 9, 2, l},  {5, 6, 2, 3, g},   {5, 6, 2, 1, l},   {8, 6, 2, 3, g},
                         {8, 6, 2, 1, l},   {11, 6, 2, 3, g},  {11, 6, 2, 1, l},  {13, 6, 2, 3, g},
                         {13, 6, 2, 1, l},  {16, 17, 2, 1, k}, {22, 17, 2, 1, k}, {15, 7, 10, 10, k},
                         {16, 8, 8, 8, g},  {16, 8, 8, 2, c},  {19, 9, 1, 1, k},  {19, 10, 1, 1, p},
                         {17, 12, 2, 1, k}, {21, 12, 2, 1, k}, {16, 11, 1, 1, p}, {23, 11, 1, 1, p}};
    return t;
}

const Table &sleepBody() {
    static const Table t{{4, 9, 18, 9, k}, {5, 10, 16, 7, g}, {7, 11, 3, 1, l}};
    return t;
}

// One row taller than sleepBody() with the same bottom, row 17: only the back rises when the two
// take turns, and the head stays still.
const Table &sleepBodyBreath() {
    static const Table t{{4, 8, 18, 10, k}, {5, 9, 16, 8, g}, {7, 10, 3, 1, l}};
    return t;
}

// The first two rectangles lie across the body, so a sleeping body has to come before this table.
const Table &sleepHead() {
    static const Table t{{5, 14, 13, 1, k}, {5, 15, 13, 2, l}, {15, 6, 9, 9, k},  {16, 7, 7, 7, g},
                         {16, 5, 2, 1, k},  {21, 5, 2, 1, k},  {16, 12, 7, 2, c}, {17, 10, 2, 1, k},
                         {20, 10, 2, 1, k}, {19, 11, 1, 1, p}};
    return t;
}

// Gives each x a leg two cells wide in rows 15 to 17, from just under the body's last row, 14, to
// the last row of the canvas.
Table legs(std::initializer_list<int> xs) {
    Table t;
    for (int x : xs) {
        t.append({x, 15, 2, 2, g});
        t.append({x, 17, 2, 1, l});
    }
    return t;
}

const Table &legsA() {
    static const Table t = legs({6, 9, 14, 17});
    return t;
}

const Table &legsB() {
    static const Table t = legs({5, 10, 13, 18});
    return t;
}

// The sum is the paint order: the tail goes under the body, the head over the body, and the extra
// part, such as eyes or a paw, over the head.
Table standing(const Table &extra, const Table &tail, const Table &legSet) {
    return tail + body() + head() + extra + legSet;
}

// Takes its own copy of the table, so the shared static tables keep their rows.
Table shifted(Table t, int dy) {
    for (InkRect &r : t)
        r.y += dy;
    return t;
}

// Three rows down, the body's last row 14 lands on 17, the last of the canvas; there is no room
// for legs, so none are added.
Table lying(const Table &extra) {
    return shifted(tailUp() + body() + head() + extra, 3);
}

// Has to know each name that frameNames() lists. One that is missing here draws the standing pose
// without any error.
Table rects(const QString &name) {
    if (name == u"blink")
        return standing(eyesClosed(), tailUp(), legsA());
    if (name == u"step")
        return standing(eyesOpen(), tailUp(), legsB());
    if (name == u"flick")
        return standing(eyesOpen(), tailFlick(), legsA());
    if (name == u"happy")
        return standing(eyesClosed() + blush(), tailFlick(), legsA());
    if (name == u"bored")
        return standing(eyesBored(), tailUp(), legsA());
    if (name == u"roll")
        return standing(eyesRolled(), tailUp(), legsA());
    if (name == u"bat")
        return standing(eyesOpen() + pawBat(), tailUp(), legsB());
    if (name == u"loaf")
        return lying(eyesOpen());
    if (name == u"loafBlink")
        return lying(eyesClosed());
    if (name == u"loafBored")
        return lying(eyesBored());
    if (name == u"chew")
        return lying(eyesClosed() + mouthOpen());
    if (name == u"lick")
        return lying(eyesClosed() + pawLick());
    if (name == u"sleep")
        return sleepBody() + sleepHead();
    if (name == u"sleepBreath")
        return sleepBodyBreath() + sleepHead();
    if (name == u"belly")
        return bellyUp();
    return standing(eyesOpen(), tailUp(), legsA()); // "stand" and any unknown name
}

// Filled by position in coatInks(), so the order of these fields must match the order of the
// numbers there.
struct CoatInks {
    quint32 k, g, l, c;
};

CoatInks coatInks(ZezozArt::Coat coat) {
    switch (coat) {
    case ZezozArt::Coat::smoke:
        return {0x3B3742, 0x8E8A98, 0xC9C4D0, 0xF2E9DB};
    case ZezozArt::Coat::white:
        return {0x7A7480, 0xF0EDF2, 0xFFFFFF, 0xFDF8EF};
    case ZezozArt::Coat::cream:
        return {0x6E5640, 0xE3C597, 0xF3E3C6, 0xFBF1DE};
    case ZezozArt::Coat::black:
        return {0x101014, 0x34303A, 0x55505E, 0x6C6676};
    case ZezozArt::Coat::ginger:
        return {0x6B3A1E, 0xE59A4F, 0xF6C48C, 0xFBE7CC};
    }
    return {0x3B3742, 0x8E8A98, 0xC9C4D0, 0xF2E9DB};
}

quint32 inkColor(const CoatInks &inks, Ink ink) {
    switch (ink) {
    case Ink::k:
        return inks.k;
    case Ink::g:
        return inks.g;
    case Ink::l:
        return inks.l;
    case Ink::c:
        return inks.c;
    case Ink::o:
        return 0xE38B2E;
    case Ink::p:
        return 0xE9A2A8;
    case Ink::w:
        return 0xFFFFFF;
    }
    return 0;
}

} // namespace

// coatFromRawValue() searches this list, so a coat left out here could not be found by its
// identifier.
const QList<ZezozArt::Coat> &ZezozArt::allCoats() {
    static const QList<Coat> coats{Coat::smoke, Coat::white, Coat::cream, Coat::black, Coat::ginger};
    return coats;
}

QString ZezozArt::rawValue(Coat coat) {
    switch (coat) {
    case Coat::smoke:
        return QStringLiteral("smoke");
    case Coat::white:
        return QStringLiteral("white");
    case Coat::cream:
        return QStringLiteral("cream");
    case Coat::black:
        return QStringLiteral("black");
    case Coat::ginger:
        return QStringLiteral("ginger");
    }
    return {};
}

// Compares against rawValue() itself, so the two directions cannot drift apart; an unknown or
// empty identifier gives nullopt.
std::optional<ZezozArt::Coat> ZezozArt::coatFromRawValue(const QString &raw) {
    for (Coat coat : allCoats())
        if (rawValue(coat) == raw)
            return coat;
    return std::nullopt;
}

QString ZezozArt::label(Coat coat) {
    switch (coat) {
    case Coat::smoke:
        return QStringLiteral("دودی");
    case Coat::white:
        return QStringLiteral("سفید");
    case Coat::cream:
        return QStringLiteral("کرمی");
    case Coat::black:
        return QStringLiteral("مشکی");
    case Coat::ginger:
        return QStringLiteral("نارنجی");
    }
    return {};
}

QColor ZezozArt::swatch(Coat coat) {
    return PixelArt::color(coatInks(coat).g);
}

// frames() renders precisely these names, and each needs its branch in rects(), apart from
// "stand", which is the fallback.
const QStringList &ZezozArt::frameNames() {
    static const QStringList names{"stand",     "blink", "step",        "flick", "happy", "loaf",
                                   "loafBlink", "sleep", "sleepBreath", "belly", "bored", "roll",
                                   "loafBored", "bat",   "chew",        "lick"};
    return names;
}

QImage ZezozArt::image(const QString &name, Coat coat) {
    const CoatInks inks = coatInks(coat);
    const Table table = rects(name);
    QList<PixelArt::Rect> list;
    list.reserve(table.size());
    for (const InkRect &r : table)
        list.append({r.x, r.y, r.w, r.h, inkColor(inks, r.ink)});
    return PixelArt::render(width, height, list);
}

PetFrames ZezozArt::frames(Coat coat) {
    PetFrames out;
    for (const QString &name : frameNames())
        out.insert(name, image(name, coat));
    return out;
}

const QImage &ZezozArt::heart() {
    static const QImage img = PixelArt::glyph({".X.X.", "XXXXX", ".XXX.", "..X.."}, {{'X', 0xFF4F86}});
    return img;
}

const QImage &ZezozArt::zee() {
    static const QImage img = PixelArt::glyph({"XXXX", "..X.", ".X..", "XXXX"}, {{'X', 0xFFFFFF}}, 0x3B3742);
    return img;
}

// ---------------------------------------------------------------------------------------------------
// Props

namespace {
constexpr quint32 kInk = 0x3B3742;
} // namespace

// The variadic part is needed because the preprocessor splits the braced lists at their commas;
// __VA_ARGS__ joins them again as the arguments of glyph().
#define PET_PROP(name, ...)                                                                                  \
    const QImage &PetProps::name() {                                                                         \
        static const QImage img = PixelArt::glyph(__VA_ARGS__);                                              \
        return img;                                                                                          \
    }

// A last argument such as kInk asks for the ring, so this 5 × 5 picture becomes 7 × 7; entries
// without it, like spark, keep their size of 3 × 3.
PET_PROP(paper, {".XXX.", "XXYXX", "XYXXX", "XXXYX", ".XXX."}, {{'X', 0xF4F4F2}, {'Y', 0xC9C9C4}}, kInk)
PET_PROP(sock, {"YYY.", ".XX.", ".XX.", "XXX.", "XXXX", "XXX."}, {{'X', 0xE94F6B}, {'Y', 0xFFFFFF}}, kInk)
PET_PROP(can, {"XXXX", "YYYY", "XXXX", "XXXX", "YYYY", "XXXX"}, {{'X', 0x9AA4AD}, {'Y', 0xD5DBE0}}, kInk)
PET_PROP(crumbs, {"X..X...X..X", ".X....X..X."}, {{'X', 0xEFE9DC}}, kInk)
PET_PROP(puff, {".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX."}, {{'X', 0xEDEDF0}}, 0x9A9AA2)
PET_PROP(bone, {"X.......X", "XXXXXXXXX", "XXXXXXXXX", "X.......X"}, {{'X', 0xF5EFE3}}, kInk)
PET_PROP(stick, {".XXXXXXXXXXXX.", "XXXXXXXXXXXXXX", ".XXXXXXXXXXX.."}, {{'X', 0x9B6A3C}}, 0x4A2F17)
PET_PROP(stars, {".X...X...X.", "XXX.XXX.XXX", ".X...X...X."}, {{'X', 0xFFD34D}}, kInk)
PET_PROP(bug, {"X.X.X", ".XXX.", "X.X.X"}, {{'X', 0x6CFF7A}}, 0x10301A)
PET_PROP(spark, {".X.", "XXX", ".X."}, {{'X', 0xFFE066}})
PET_PROP(chip, {"XXXXX", "XYYYX", "XYYYX", "XXXXX"}, {{'X', 0x41F0FF}, {'Y', 0x101A2F}})
PET_PROP(firefly, {".Y.", "YXY", ".Y."}, {{'X', 0xFFF6B0}, {'Y', 0xFFD34D}})
PET_PROP(mouse, {"...XX..", "TXXXXXX", "TXXXXEX", "..X..X."},
         {{'X', 0x9A8F86}, {'E', 0x3B3742}, {'T', 0xE9A2A8}}, kInk)
PET_PROP(dirt, {"X.X", ".XX", "XX."}, {{'X', 0x8A5A2B}})
PET_PROP(drop, {".X.", "XXX", "XXX", ".X."}, {{'X', 0x7FC8FF}}, 0x2B5C8A)
PET_PROP(bump, {".XX.", "XXXX", "XXXX"}, {{'X', 0xFF6B7A}}, 0xB23A4A)
PET_PROP(question, {".XXX.", "X...X", "...X.", "..X..", ".....", "..X.."}, {{'X', 0xFFB000}}, kInk)
PET_PROP(exclaim, {"X", "X", "X", ".", "X"}, {{'X', 0xFF4F4F}}, kInk)
PET_PROP(note, {"..XXX", "..X..", "..X..", "XXX..", "XXX.."}, {{'X', 0x5B4BDB}})
PET_PROP(grass, {"X..X..X", "XX.X.XX", ".XXXXX."}, {{'X', 0x5DBB4A}}, 0x2F5A28)
PET_PROP(egg, {"..XX..", ".XXXX.", "XXXXXX", "XXXXXX", ".XXXX."}, {{'X', 0xFFF4E0}}, kInk)
PET_PROP(worm, {"....XX.", ".XX.X.X", "X..X..."}, {{'X', 0xF08FA0}}, 0x8A3A4A)
PET_PROP(carrot, {"...GG", "..GG.", ".OO..", "OOO..", "OO..."}, {{'O', 0xF28C28}, {'G', 0x5DBB4A}}, kInk)
PET_PROP(bamboo,
         {"..XX..", ".LXXL.", "..XX..", "..XX..", "..YY..", "..XX..", "..XX..", "LXXXL.", "..XX..", "..YY..",
          "..XX..", "..XX.."},
         {{'X', 0x7CC46B}, {'Y', 0x4E8F40}, {'L', 0xA8E08F}}, 0x2F5A28)

#undef PET_PROP

const QList<QImage> &PetProps::fish() {
    static const QList<QImage> frames = [] {
        const QStringList rows{"X...X.X.XX.", ".X..X.X.XXX", "XXXXXXXXXXX", ".X..X.X.XEX", "X...X.X.XX."};
        const QHash<QChar, quint32> palette{{'X', 0xEFE9DC}, {'E', 0x3B3742}};
        QList<QImage> out;
        // The images narrow from 13 to 10, 7 and 4 columns, ring included. The eye in column 9 is
        // still there in the last one.
        for (int drop : {0, 3, 6, 9})
            out.append(PixelArt::glyph(rows, palette, kInk, drop));
        return out;
    }();
    return frames;
}

const QList<QImage> &PetProps::butterfly() {
    static const QList<QImage> frames = [] {
        const QHash<QChar, quint32> palette{{'O', 0xFF8A3D}, {'Y', 0xFFD34D}, {'B', 0x3B3742}};
        return QList<QImage>{
            PixelArt::glyph({"OO.....OO", "OOO.B.OOO", "OOOOBOOOO", ".YY.B.YY.", "YY..B..YY"}, palette),
            PixelArt::glyph({"...O.O...", "...OBO...", "...OBO...", "...YBY...", "....B...."}, palette)};
    }();
    return frames;
}

const QList<QImage> &PetProps::bits() {
    static const QList<QImage> frames = [] {
        QList<QImage> out;
        for (quint32 colour : {0xFF5D8Fu, 0x41F0FFu, 0xFFD34Du})
            out.append(PixelArt::glyph({"XX", "XX"}, {{'X', colour}}));
        return out;
    }();
    return frames;
}

const QList<QImage> &PetProps::bee() {
    static const QList<QImage> frames = [] {
        const QHash<QChar, quint32> palette{
            {'W', 0xDDF2FF}, {'Y', 0xFFC83D}, {'K', 0x2B2A2E}, {'S', 0x2B2A2E}, {'E', 0x2B2A2E}};
        // Only the two upper rows differ; with equal sizes, 9 × 7 with the ring, the body stays in
        // place as the wings move.
        return QList<QImage>{
            PixelArt::glyph({"..W.W..", ".WW.WW.", "SYKYKYE", ".YKYKYY", "..K.K.."}, palette, kInk),
            PixelArt::glyph({".......", ".WWWWW.", "SYKYKYE", ".YKYKYY", "..K.K.."}, palette, kInk)};
    }();
    return frames;
}
