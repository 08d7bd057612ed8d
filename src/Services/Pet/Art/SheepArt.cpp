/*
 * Draws the sheep's seven frames from two figures, one standing and one lying, which share the
 * fleece, head and mouth helpers. Standing frames differ in eye shape, leg spacing and how far the
 * body is lowered; the lying ones differ in the height of the back. Painting runs from legs to
 * fleece to head to eye and mouth, each layer covering the edges of the one before. The head parts
 * take a common downward offset so that they move together.
 */
#include "Services/Pet/Art/SheepArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kRim = 0x3A3438;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kPupil = 0x111111;

enum class Eyes { open, closed, happy };

struct Puff {
    qreal x;
    qreal y;
    qreal r;
};

// All rims first, then all puffs, so the rims show only around the fleece's edge.
void fleece(QPainter &p, const QList<Puff> &puffs, quint32 wool) {
    for (const Puff &f : puffs)
        fill(p, ellipse(f.x, f.y, f.r + 1.2, f.r + 1.2), kRim);
    for (const Puff &f : puffs)
        fill(p, ellipse(f.x, f.y, f.r, f.r), wool);
}

// Ear, head tilted by `tilt`, topknot; moved down by d.
void head(QPainter &p, const SheepArt::Variant &v, qreal d, qreal tilt) {
    fill(p, ellipse(65, 26 + d, 5, 2.2, -25), v.face);
    fill(p, ellipse(73, 30 + d, 7.5, 9.5, tilt), v.face);
    fill(p, ellipse(70, 21 + d, 5.7, 5.7), kRim);
    fill(p, ellipse(75.5, 20 + d, 5.2, 5.2), kRim);
    fill(p, ellipse(70, 21 + d, 4.5, 4.5), v.wool);
    fill(p, ellipse(75.5, 20 + d, 4, 4), v.wool);
}

void mouth(QPainter &p, const SheepArt::Variant &v, qreal d) {
    stroke(p, curve({75, 37 + d}, {77, 38.5 + d}, {79, 36.8 + d}), v.wool, 0.9, 0.7);
}

// `legs` of 0 picks the standing spacing and any other value the stride. `low` is how many units
// the body sinks.
QImage sheep(const SheepArt::Variant &v, Eyes eyes, int legs, qreal low) {
    return render(SheepArt::box, SheepArt::points, [&](QPainter &p) {
        // The head sinks a little further than the fleece: for `low` 4 it drops 4.8.
        const qreal d = 1.2 * low;
        const QList<qreal> xs = legs == 0 ? QList<qreal>{33, 40, 55, 62} : QList<qreal>{31, 42, 53, 64};
        // Height shrinks by as much as the top sinks, so the feet stay at y 59: 42 + 17 when
        // standing, 46 + 13 in the crouch.
        for (qreal x : xs)
            fill(p, rounded(x, 42 + low, 4.5, 17 - low, 2), v.face);
        fleece(p,
               {{22, 33 + low, 4},
                {30, 33 + low, 9},
                {40, 27 + low, 10},
                {52, 27 + low, 10},
                {62, 33 + low, 9},
                {46, 39 + low, 12},
                {34, 41 + low, 8},
                {58, 41 + low, 8}},
               v.wool);
        head(p, v, d, -10);
        if (eyes == Eyes::open) {
            fill(p, ellipse(75, 29 + d, 2, 2.2), kWhite);
            // Set slightly right of and below the white's centre, so the sheep looks the way it
            // faces.
            fill(p, ellipse(75.6, 29.3 + d, 1, 1.3), kPupil);
        } else if (eyes == Eyes::closed) {
            stroke(p, curve({73, 29 + d}, {75, 30.4 + d}, {77, 29 + d}), kWhite, 1.1);
        } else {
            stroke(p, curve({73, 29.6 + d}, {75, 27.6 + d}, {77, 29.6 + d}), kWhite, 1.1);
        }
        mouth(p, v, d);
    });
}

QImage lying(const SheepArt::Variant &v, bool breath) {
    return render(SheepArt::box, SheepArt::points, [&](QPainter &p) {
        // The two back puffs alone rise for the breath, by 1.2 units or about two pixels; the rest
        // of the figure keeps still.
        const qreal top = breath ? 39.8 : 41;
        fleece(p,
               {{22, 46, 4},
                {30, 46, 9},
                {40, top, 10},
                {52, top, 10},
                {62, 46, 9},
                {46, 51, 10},
                {34, 53, 6},
                {58, 53, 6}},
               v.wool);
        head(p, v, 17, 10);
        // The closed eye of the standing figure shifted by the head's offset: 29 + 17 = 46.
        // Changing the 17 passed to the head and mouth means changing these numbers too.
        stroke(p, curve({73, 46}, {75, 47.4}, {77, 46}), kWhite, 1.1);
        mouth(p, v, 17);
    });
}
} // namespace

const QList<SheepArt::Variant> &SheepArt::variants() {
    static const QList<Variant> list{{QStringLiteral("سفید"), 0xF7F4EC, 0x2E2A2C},
                                     {QStringLiteral("کرم"), 0xEFE0C4, 0x5A4636},
                                     {QStringLiteral("سیاه"), 0x4C4749, 0x1E1C1D}};
    return list;
}

const QStringList &SheepArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepBreath"};
    return names;
}

PetFrames SheepArt::frames(int variant) {
    // The reference stays valid because the list is a static that lives until the program ends.
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), sheep(v, Eyes::open, 0, 0));
    out.insert(QStringLiteral("blink"), sheep(v, Eyes::closed, 0, 0));
    out.insert(QStringLiteral("step"), sheep(v, Eyes::open, 1, 0));
    out.insert(QStringLiteral("happy"), sheep(v, Eyes::happy, 0, 0));
    out.insert(QStringLiteral("crouch"), sheep(v, Eyes::open, 0, 4));
    out.insert(QStringLiteral("sleep"), lying(v, false));
    out.insert(QStringLiteral("sleepBreath"), lying(v, true));
    return out;
}
