/*
 * Paints the drone's seven frames and its light beam as vector art. One routine draws the whole
 * figure back to front in the design box, and the frames come from feeding it a hull colour, a
 * face and a rotor half-width. The box maps onto the bitmap at 1.6 pixels per unit on both axes,
 * so circles stay round. The variant list, the name list and the beam are statics built on first
 * use.
 */
#include "Services/Pet/Art/PeykArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kFrame = 0x2B3A55;
constexpr quint32 kRotor = 0x8FA6CC;
constexpr quint32 kBulb = 0xFFD34D;
constexpr quint32 kBulbDim = 0x7A6A20;
constexpr quint32 kScreen = 0x0B1630;
constexpr quint32 kGlow = 0x7FE3FF;

enum class Face { open, closed, happy, asleep, charging };

// Separate straight segments in one path.
QPainterPath segments(const QList<QLineF> &lines) {
    QPainterPath path;
    for (const QLineF &l : lines) {
        // Starts a new subpath, so no line is drawn from the end of the previous segment.
        path.moveTo(l.p1());
        path.lineTo(l.p2());
    }
    return path;
}

// `rotor` is the blade's half-width: 15 makes the left blade span x 8.5 to 38.5. Above 21.5 the
// two blades would meet in the middle, and above 23.5 they would be cut off at the box's sides.
QImage drone(quint32 hull, Face face, qreal rotor) {
    return render(PeykArt::box, PeykArt::points, [&](QPainter &p) {
        // Struts, antenna and legs start or end inside the hull's area (x 27 to 63, y 23 to 51),
        // so they must be painted before it for their ends to be hidden.
        stroke(p, segments({{24, 22, 36, 30}, {66, 22, 54, 30}}), kFrame, 3);
        fill(p, rounded(21, 14, 5, 9, 2), kFrame);
        fill(p, rounded(64, 14, 5, 9, 2), kFrame);
        fill(p, ellipse(23.5, 13, rotor, 2.6), kRotor, 0.85);
        fill(p, ellipse(66.5, 13, rotor, 2.6), kRotor, 0.85);
        stroke(p, curve({45, 24}, {45, 21}, {45, 18}), kFrame, 2);
        fill(p, ellipse(45, 17, 2.4, 2.4), face == Face::asleep ? kBulbDim : kBulb);
        stroke(p, segments({{33, 50, 30, 56}, {57, 50, 60, 56}, {26, 56, 35, 56}, {55, 56, 64, 56}}), kFrame,
               2.5);
        fill(p, rounded(27, 23, 36, 28, 12), hull);
        fill(p, rounded(31, 28, 28, 15, 6), kScreen);
        switch (face) {
        case Face::open:
            fill(p, rounded(37, 32, 4, 7, 2), kGlow);
            fill(p, rounded(49, 32, 4, 7, 2), kGlow);
            break;
        case Face::closed:
            stroke(p, curve({36, 36}, {39, 36}, {42, 36}), kGlow, 2);
            stroke(p, curve({48, 36}, {51, 36}, {54, 36}), kGlow, 2);
            break;
        case Face::happy:
            // The curve rises half way to its control point: from y 37.5 toward 33 it peaks at
            // 35.25.
            stroke(p, curve({36, 37.5}, {39, 33}, {42, 37.5}), kGlow, 2);
            stroke(p, curve({48, 37.5}, {51, 33}, {54, 37.5}), kGlow, 2);
            break;
        // The screen stays dark; the dimmed bulb above is the other sign of sleep.
        case Face::asleep:
            break;
        case Face::charging:
            stroke(p, rounded(38, 32, 13, 7, 1.5), kGlow, 1.2);
            fill(p, rounded(51.5, 34, 1.5, 3, 0.5), kGlow);
            fill(p, rounded(39.5, 33.5, 6, 4, 0.8), kGlow);
            break;
        }
    });
}
} // namespace

const QList<PeykArt::Variant> &PeykArt::variants() {
    // A variant number is an index into this list, so reordering it changes the hull a given
    // number selects.
    static const QList<Variant> list{{QStringLiteral("آبی ریوزیز"), 0x0A60FF},
                                     {QStringLiteral("گرافیتی"), 0x4A4F5C},
                                     {QStringLiteral("سبز نوروزی"), 0x2FA35A},
                                     {QStringLiteral("قرمز یلدا"), 0xD7263D}};
    return list;
}

const QStringList &PeykArt::frameNames() {
    static const QStringList names{"stand", "spin", "blink", "happy", "sleep", "charge", "held"};
    return names;
}

PetFrames PeykArt::frames(int variant) {
    // Any number is accepted: -1 gives index 3 and 5 gives index 1.
    const quint32 hull = variants().at(PetArt::wrapVariant(variant, int(variants().size()))).hull;
    PetFrames out;
    out.insert(QStringLiteral("stand"), drone(hull, Face::open, 15));
    out.insert(QStringLiteral("spin"), drone(hull, Face::open, 5));
    out.insert(QStringLiteral("blink"), drone(hull, Face::closed, 15));
    out.insert(QStringLiteral("happy"), drone(hull, Face::happy, 9));
    out.insert(QStringLiteral("sleep"), drone(hull, Face::asleep, 15));
    out.insert(QStringLiteral("charge"), drone(hull, Face::charging, 15));
    out.insert(QStringLiteral("held"), drone(hull, Face::happy, 4));
    return out;
}

const QImage &PeykArt::beam() {
    static const QImage image = VectorArt::render(QSizeF(40, 50), QSizeF(40, 50), [](QPainter &painter) {
        const QPainterPath cone = VectorArt::poly({{16, 0}, {24, 0}, {40, 50}, {0, 50}});
        painter.fillPath(cone, QColor::fromRgbF(0.5f, 0.89f, 1.0f, 0.35f));
    });
    return image;
}
