/*
 * Draws the sloth's nine frames with one routine that takes the eyes, the arm pose, a flower
 * switch and a downward shift for the head. It paints arms, then body and feet, then the head with
 * its features, so the shoulders disappear behind the body and head. The box is scaled by about
 * 1.42 pixels per unit across and 1.44 down, so circles come out very slightly taller than wide.
 */
#include "Services/Pet/Art/TanbalArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kClaw = 0x3D2B1D;
constexpr quint32 kBelly = 0xD2B088;
constexpr quint32 kMaskCentre = 0xFCF3E0;
constexpr quint32 kMaskEdge = 0xDCC29A;
constexpr quint32 kEyePatch = 0x4A3424;
constexpr quint32 kPupil = 0x120B06;
constexpr quint32 kEyeLine = 0xF3E4C8;
constexpr quint32 kNose = 0x3A271A;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kPetal = 0xFF6F91;
constexpr quint32 kFlowerCentre = 0xFFD34D;

enum class Eyes { open, closed, happy };
enum class Arms { hang, reachLeft, reachRight, wave, point };

// The left and right arms are chosen by two separate switches over the same value. Each names the
// poses that move its own arm and lets the default hang, so `wave` moves the left arm and leaves
// the right one gripping. A pose added to `Arms` but to neither switch would look like `hang`.
QImage sloth(const TanbalArt::Variant &v, Eyes eyes, Arms arms, bool flower, qreal tuck) {
    return render(TanbalArt::box, TanbalArt::points, [&](QPainter &p) {
        // Left arm and claw (as seen), then right arm and claw; a reaching, waving or pointing arm
        // lets go, so its claw is left out.
        switch (arms) {
        case Arms::reachLeft:
            stroke(p, curve({33, 44}, {26, 32}, {28, 16}), v.mid, 9);
            break;
        case Arms::wave:
            stroke(p, curve({33, 44}, {16, 40}, {12, 26}), v.mid, 9);
            break;
        default:
            stroke(p, curve({33, 44}, {28, 22}, {33, 5}), v.mid, 9);
            // The claw hooks over the arm's upper end and is painted after it to stay visible. Its
            // curve peaks at y 3, half way to the control point at 0, which keeps the line inside
            // the box.
            stroke(p, curve({29, 6}, {33, 0}, {37, 6}), kClaw, 2);
            break;
        }
        switch (arms) {
        case Arms::reachRight:
            stroke(p, curve({57, 44}, {64, 32}, {62, 16}), v.mid, 9);
            break;
        case Arms::point:
            stroke(p, curve({57, 44}, {72, 46}, {86, 42}), v.mid, 9);
            break;
        default:
            stroke(p, curve({57, 44}, {62, 22}, {57, 5}), v.mid, 9);
            stroke(p, curve({53, 6}, {57, 0}, {61, 6}), kClaw, 2);
            break;
        }
        // The gradient's centre lies up and to the left of the body's own centre (45, 64), so the
        // light seems to fall from that side. The head and mask below are lit the same way.
        shade(p, ellipse(45, 64, 24, 25), v.light, v.dark, {38, 52}, 34);
        fill(p, ellipse(45, 71, 14, 13), kBelly, 0.5);
        fill(p, ellipse(34, 88, 7, 8), v.dark);
        fill(p, ellipse(56, 88, 7, 8), v.dark);

        // Whatever belongs to the head must add this to its y, gradient centres included; a part
        // without it would slide across the face in the sleeping frames.
        const qreal t = tuck; // the head group sinks by the tuck
        shade(p, ellipse(45, 42 + t, 17, 17), v.light, v.dark, {39, 34 + t}, 24);
        shade(p, ellipse(45, 45 + t, 13.5, 10.5), kMaskCentre, kMaskEdge, {41, 41 + t}, 15);
        // The patches mirror each other about x 45, the middle of the box, with opposite angles.
        // The pupils and eye lines sit on the same two centres, 38.5 and 51.5.
        fill(p, ellipse(38.5, 44 + t, 5, 2.7, 22), kEyePatch);
        fill(p, ellipse(51.5, 44 + t, 5, 2.7, -22), kEyePatch);
        switch (eyes) {
        case Eyes::open:
            fill(p, ellipse(38.5, 44 + t, 1.8, 1.8), kPupil);
            fill(p, ellipse(51.5, 44 + t, 1.8, 1.8), kPupil);
            break;
        case Eyes::closed:
            stroke(p, curve({36.5, 44 + t}, {38.5, 45.6 + t}, {40.5, 44 + t}), kEyeLine, 1.4);
            stroke(p, curve({49.5, 44 + t}, {51.5, 45.6 + t}, {53.5, 44 + t}), kEyeLine, 1.4);
            break;
        case Eyes::happy:
            // The control point lies above the ends, so the line arches up; for closed eyes it
            // lies below and the line sags.
            stroke(p, curve({36.5, 45 + t}, {38.5, 42.8 + t}, {40.5, 45 + t}), kEyeLine, 1.4);
            stroke(p, curve({49.5, 45 + t}, {51.5, 42.8 + t}, {53.5, 45 + t}), kEyeLine, 1.4);
            break;
        }
        fill(p, ellipse(45, 49 + t, 3, 2), kNose);
        stroke(p, curve({41, 52.5 + t}, {45, 55.5 + t}, {49, 52.5 + t}), kNose, 1.4);
        // A faint highlight on the forehead, painted over the head's shading.
        fill(p, ellipse(40, 33 + t, 6, 3), kWhite, 0.18);
        if (flower) {
            for (const QPointF &c :
                 {QPointF(57, 25), QPointF(62, 28), QPointF(60, 33), QPointF(54, 33), QPointF(52.5, 28)})
                fill(p, ellipse(c.x(), c.y() + t, 3.6, 3.6), kPetal);
            // Painted after the petals, which reach to within about one unit of the flower's
            // centre and would otherwise cover it.
            fill(p, ellipse(57, 29.5 + t, 2, 2), kFlowerCentre);
        }
    });
}
} // namespace

const QList<TanbalArt::Variant> &TanbalArt::variants() {
    static const QList<Variant> list{{QStringLiteral("قهوه‌ای"), 0xC79D70, 0x94704C, 0x674A31},
                                     {QStringLiteral("روشن"), 0xE0C29A, 0xB8936A, 0x8A6A48},
                                     {QStringLiteral("تیره"), 0xA07A55, 0x6E5038, 0x46311F}};
    return list;
}

const QStringList &TanbalArt::frameNames() {
    // These names must match the keys inserted in `frames` below; the hash keeps no order of its
    // own, so this list is what gives one.
    static const QStringList names{"stand", "blink",       "reachL", "reachR", "happy",
                                   "sleep", "sleepBreath", "wave",   "point"};
    return names;
}

PetFrames TanbalArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), sloth(v, Eyes::open, Arms::hang, false, 0));
    out.insert(QStringLiteral("blink"), sloth(v, Eyes::closed, Arms::hang, false, 0));
    out.insert(QStringLiteral("reachL"), sloth(v, Eyes::open, Arms::reachLeft, false, 0));
    out.insert(QStringLiteral("reachR"), sloth(v, Eyes::open, Arms::reachRight, false, 0));
    out.insert(QStringLiteral("happy"), sloth(v, Eyes::happy, Arms::hang, true, 0));
    out.insert(QStringLiteral("sleep"), sloth(v, Eyes::closed, Arms::hang, false, 5));
    // One unit more tuck than in `sleep`, so switching between the two moves the head by about a
    // pixel and a half while body and arms stay put.
    out.insert(QStringLiteral("sleepBreath"), sloth(v, Eyes::closed, Arms::hang, false, 6));
    out.insert(QStringLiteral("wave"), sloth(v, Eyes::happy, Arms::wave, false, 0));
    out.insert(QStringLiteral("point"), sloth(v, Eyes::open, Arms::point, false, 0));
    return out;
}
