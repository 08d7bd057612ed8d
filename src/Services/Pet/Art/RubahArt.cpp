/*
 * Builds the fox's seven frames from lists of coloured cell rectangles instead of vector paths.
 * Body parts are separate lists, joined in painting order and handed to the pixel renderer; most
 * shapes are a coloured block followed by a dark one a cell smaller on each side, which leaves a
 * one-cell outline. Standing poses swap the eye and leg lists, while the sleeping ones use a
 * figure of their own.
 */
#include "Services/Pet/Art/RubahArt.h"

#include "Services/Pet/Art/ZezozArt.h"

namespace {
constexpr quint32 kInk = 0x101A2F;
constexpr quint32 kGlint = 0xEAFDFF;

using Rects = QList<PixelArt::Rect>;

// Makes one leg, two cells wide, per column and measures it up from the grid's bottom: length 4
// starts at row 14 and ends on the last row, 17.
Rects legs(std::initializer_list<int> columns, int length, quint32 neon) {
    Rects out;
    for (int x : columns)
        out.append({x, RubahArt::height - length, 2, length, neon});
    return out;
}

// Works on its own copy of the list, so the parts passed in can be reused for other frames.
Rects moved(Rects rects, int dy) {
    for (PixelArt::Rect &r : rects)
        r.y += dy;
    return rects;
}

// `band` colours the strip along the bottom and also picks the line inside it: when it equals
// `neon` that line is the glint, otherwise ink.
Rects curled(quint32 neon, quint32 dimColour, quint32 band) {
    return {{5, 9, 18, 8, dimColour},  {6, 10, 16, 6, kInk},
            {17, 7, 7, 6, dimColour},  {18, 8, 5, 4, kInk},
            {18, 5, 2, 2, dimColour},  {21, 5, 2, 2, dimColour},
            {20, 10, 2, 1, dimColour}, {10, 11, 3, 1, dimColour},
            {5, 14, 14, 3, band},      {6, 15, 12, 1, band == neon ? kGlint : kInk}};
}
} // namespace

const QList<RubahArt::Variant> &RubahArt::variants() {
    static const QList<Variant> list{{QStringLiteral("فیروزه‌ای"), 0x41F0FF, 0xFF4FD8},
                                     {QStringLiteral("سرخابی"), 0xFF4FD8, 0x41F0FF},
                                     {QStringLiteral("آبی"), 0x3B8CFF, 0xFFD34D},
                                     {QStringLiteral("کهربایی"), 0xFFB000, 0x41F0FF}};
    return list;
}

const QStringList &RubahArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepGlow"};
    return names;
}

// The ink values 16, 26 and 47 are the channels of `kInk` and must change with it. The weights add
// up to 100, so a channel cannot overflow into its neighbour: 0x41F0FF gives 33, 100 and 119,
// which is 0x216477.
quint32 RubahArt::dim(quint32 neon) {
    auto channel = [](quint32 value, int shift, int ink) {
        const int c = int((value >> shift) & 0xFF);
        // 35 % of the neon and 65 % of the ink, in whole numbers so the truncation is exact.
        return quint32((c * 35 + ink * 65) / 100) << shift;
    };
    return channel(neon, 16, 16) | channel(neon, 8, 26) | channel(neon, 0, 47);
}

PetFrames RubahArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    const quint32 neon = v.neon;
    const quint32 dimColour = dim(neon);

    // Order matters from here on: ink follows the neon it hollows out, and the glint comes last.
    const Rects tail{{0, 3, 7, 7, neon}, {1, 4, 5, 5, kInk}, {1, 4, 2, 2, kGlint}};
    const Rects body{{6, 7, 14, 7, neon},
                     {7, 8, 12, 5, kInk},
                     {10, 10, 4, 1, neon},
                     {13, 9, 1, 1, neon},
                     {16, 11, 2, 1, neon}};
    const Rects head{{18, 1, 3, 4, neon}, {19, 2, 1, 3, kInk}, {22, 1, 3, 4, neon},
                     {23, 2, 1, 3, kInk}, {18, 4, 7, 7, neon}, {19, 5, 5, 5, kInk},
                     {24, 7, 4, 3, neon}, {24, 8, 3, 1, kInk}, {20, 8, 2, 1, kGlint}};
    const Rects openEye{{21, 6, 2, 1, v.eye}};
    const Rects shutEye{{21, 7, 2, 1, neon}};
    const Rects happyEye{{20, 7, 1, 1, neon}, {21, 6, 1, 1, neon}, {22, 7, 1, 1, neon}, {23, 8, 1, 1, v.eye}};
    const Rects standLegs = legs({8, 11, 15, 18}, 4, neon);
    // Compared with standing, each pair of legs spreads by one cell on either side: 8 and 11
    // become 7 and 12.
    const Rects strideLegs = legs({7, 12, 14, 19}, 4, neon);

    const auto render = [](const Rects &rects) { return PixelArt::render(width, height, rects); };
    PetFrames out;
    out.insert(QStringLiteral("stand"), render(tail + body + head + openEye + standLegs));
    out.insert(QStringLiteral("blink"), render(tail + body + head + shutEye + standLegs));
    out.insert(QStringLiteral("step"), render(tail + body + head + openEye + strideLegs));
    out.insert(QStringLiteral("happy"), render(tail + body + head + happyEye + standLegs));
    // The body drops one row to end at row 14, and legs of length 3 start at row 15, so the feet
    // stay on the bottom row. Moving the full legs as well would push them off the grid.
    out.insert(QStringLiteral("crouch"),
               render(moved(tail + body + head + openEye, 1) + legs({8, 11, 15, 18}, 3, neon)));
    out.insert(QStringLiteral("sleep"), render(curled(neon, dimColour, dimColour)));
    out.insert(QStringLiteral("sleepGlow"), render(curled(neon, dimColour, neon)));
    return out;
}
