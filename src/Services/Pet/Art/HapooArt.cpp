/*
 * Builds the named images of a side-view animal with heavy outlines. frames() resolves the colour
 * set and calls stand(), loaf() or curled() with the pose settings; each draws through render() in
 * a lambda, from the back shapes to the front ones. stand() and loaf() share head() and eye(),
 * which take the same vertical offset so that the face moves as one piece, while curled() draws a
 * smaller face of its own.
 */
#include "Services/Pet/Art/HapooArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kOutline = 0x2B2118;
constexpr quint32 kTongue = 0xFF7A8A;
constexpr quint32 kWhite = 0xFFFFFF;
// In design units and centred on the path, so an outlined shape reaches 1.5 units beyond its own
// coordinates.
constexpr qreal kOutlineWidth = 3;

enum class Eyes { open, closed, happy };

void outlined(QPainter &p, const QPainterPath &path, quint32 colour) {
    fill(p, path, colour);
    stroke(p, path, kOutline, kOutlineWidth);
}

// The middle is a painted disc and not a hole, so nothing behind it shows through. With radii 10
// and 4.5 and the outline covering the inner 1.5, a coat band of 4 units remains.
void tailRing(QPainter &p, const HapooArt::Variant &v, qreal cx, qreal cy, qreal r, qreal inner) {
    outlined(p, ellipse(cx, cy, r, r), v.fur);
    fill(p, ellipse(cx, cy, inner, inner), v.cream);
}

// Ears, head, muzzle, cheek, brow spot, nose and mouth, moved down by dy.
void head(QPainter &p, const HapooArt::Variant &v, qreal dy) {
    outlined(p, poly({{55, 22 + dy}, {58, 7 + dy}, {66, 18 + dy}}), v.fur);
    outlined(p, poly({{67, 17 + dy}, {75, 6 + dy}, {78, 21 + dy}}), v.fur);
    fill(p, poly({{58.5, 18 + dy}, {59.5, 12 + dy}, {63, 17 + dy}}), v.cream);
    fill(p, poly({{70, 17 + dy}, {74, 11 + dy}, {75.5, 19 + dy}}), v.cream);
    outlined(p, ellipse(66, 31 + dy, 15, 15), v.fur);
    // The muzzle reaches x 83, past the head's right edge at 81, so it has to follow the head to
    // cover the dark outline there.
    fill(p, ellipse(73, 38 + dy, 10, 7.5), v.cream);
    fill(p, ellipse(60, 39 + dy, 6, 4.5), v.cream);
    fill(p, ellipse(65, 23.5 + dy, 2, 1.3), v.cream);
    fill(p, ellipse(82, 35 + dy, 2.8, 2.2), kOutline);
    stroke(p, curve({76, 41 + dy}, {79, 44 + dy}, {82, 41 + dy}), kOutline, 1.8);
}

void eye(QPainter &p, Eyes eyes, qreal dy) {
    switch (eyes) {
    case Eyes::open:
        fill(p, ellipse(70, 28.5 + dy, 2.3, 2.8), kOutline);
        // The glint sits up and to the right of the pupil's centre and must be painted after it.
        fill(p, ellipse(70.8, 27.6 + dy, 0.8, 0.8), kWhite);
        break;
    case Eyes::closed:
        stroke(p, curve({67.5, 29 + dy}, {70, 31 + dy}, {72.5, 29 + dy}), kOutline, 1.8);
        break;
    case Eyes::happy:
        stroke(p, curve({67.5, 30 + dy}, {70, 26.8 + dy}, {72.5, 30 + dy}), kOutline, 1.8);
        break;
    }
}

// The tail angle is in degrees, and positive values turn it clockwise on screen because y runs
// downwards.
QImage stand(const HapooArt::Variant &v, int legs, Eyes eyes, bool tongue, qreal tail) {
    return render(HapooArt::box, HapooArt::points, [&](QPainter &p) {
        // The tail ring turns about its root on the back.
        p.save();
        p.translate(26, 40);
        // Coordinates pass through these calls in reverse: the root goes to the origin, is turned
        // and goes back. At 22 degrees the ring's centre moves from (20, 30) to about (24.2,
        // 28.5).
        p.rotate(tail);
        p.translate(-26, -40);
        tailRing(p, v, 20, 30, 10, 4.5);
        // Without this the legs, body and head would be turned along with the tail.
        p.restore();
        const QList<qreal> xs = legs == 0 ? QList<qreal>{24, 34, 48, 58} : QList<qreal>{21, 37, 45, 61};
        for (qreal x : xs)
            outlined(p, rounded(x, 52, 8, 16, 4), v.fur);
        outlined(p, ellipse(42, 46, 25, 15), v.fur);
        fill(p, ellipse(52, 52, 12, 6.5), v.cream);
        head(p, v, 0);
        if (tongue) {
            QPainterPath t = curve({77, 42}, {79.5, 54}, {82, 42});
            // Closing adds the straight top edge, so the stroke runs all round the tongue. The
            // curve reaches only halfway to its control point, to y 48.
            t.closeSubpath();
            fill(p, t, kTongue);
            stroke(p, t, kOutline, 1.2);
        }
        eye(p, eyes, 0);
    });
}

QImage loaf(const HapooArt::Variant &v, Eyes eyes) {
    return render(HapooArt::box, HapooArt::points, [&](QPainter &p) {
        tailRing(p, v, 20, 46, 10, 4.5);
        outlined(p, ellipse(42, 56, 27, 12), v.fur);
        // The bar ends at y 68, level with the underside of the body and with the feet in stand().
        outlined(p, rounded(56, 60, 20, 8, 4), v.fur);
        fill(p, ellipse(52, 60, 11, 5), v.cream);
        head(p, v, 10);
        eye(p, eyes, 10);
    });
}

QImage curled(const HapooArt::Variant &v, bool breath) {
    return render(HapooArt::box, HapooArt::points, [&](QPainter &p) {
        // Both phases rest on y 70 (56.4 + 13.6 and 57 + 13), so the breath lifts the back by 1.2
        // without moving the ground line.
        outlined(p, breath ? ellipse(44, 56.4, 30, 13.6) : ellipse(44, 57, 30, 13), v.fur);
        outlined(p, poly({{60, 44}, {62, 34}, {68, 42}}), v.fur);
        outlined(p, ellipse(64, 53, 12, 12), v.fur);
        fill(p, ellipse(71, 58, 7, 5), v.cream);
        stroke(p, curve({61, 52}, {64, 54}, {67, 52}), kOutline, 1.8);
        tailRing(p, v, 26, 60, 8, 3.5);
    });
}
} // namespace

const QList<HapooArt::Variant> &HapooArt::variants() {
    static const QList<Variant> list{{QStringLiteral("قرمز"), 0xE8873A, 0xFFF1DC},
                                     {QStringLiteral("کنجدی"), 0xC0884F, 0xF6E6CC},
                                     {QStringLiteral("مشکی و قهوه‌ای"), 0x3A3333, 0xE9C9A0},
                                     {QStringLiteral("کرم"), 0xF0D3A8, 0xFFF8EC}};
    return list;
}

// These names repeat the keys inserted in frames() by hand, so a frame added or renamed in one
// place needs the same change in the other.
const QStringList &HapooArt::frameNames() {
    static const QStringList names{"stand", "blink",     "step",  "wag",         "happy",
                                   "loaf",  "loafBlink", "sleep", "sleepBreath", "held"};
    return names;
}

PetFrames HapooArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), stand(v, 0, Eyes::open, false, 0));
    out.insert(QStringLiteral("blink"), stand(v, 0, Eyes::closed, false, 0));
    out.insert(QStringLiteral("step"), stand(v, 1, Eyes::open, false, 12));
    // Differs from "stand" in the tail angle alone.
    out.insert(QStringLiteral("wag"), stand(v, 0, Eyes::open, false, 22));
    out.insert(QStringLiteral("happy"), stand(v, 0, Eyes::happy, true, 22));
    out.insert(QStringLiteral("loaf"), loaf(v, Eyes::open));
    out.insert(QStringLiteral("loafBlink"), loaf(v, Eyes::closed));
    out.insert(QStringLiteral("sleep"), curled(v, false));
    out.insert(QStringLiteral("sleepBreath"), curled(v, true));
    out.insert(QStringLiteral("held"), stand(v, 0, Eyes::happy, true, -10));
    return out;
}
