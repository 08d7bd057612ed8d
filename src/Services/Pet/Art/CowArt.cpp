/*
 * Paints the cow's frames with the shared vector helpers, the standing ones in cow and the
 * sleeping ones in lying. Both build the figure from back to front: tail and legs, then the body
 * with its clipped patches, then the head, so that later shapes hide the joints of earlier ones.
 * head paints no eye; the caller adds it afterwards. frames picks the colours and stores the
 * images under the names that frameNames lists, so the two have to be kept in step.
 */
#include "Services/Pet/Art/CowArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kOutline = 0x3A3438;
constexpr quint32 kWhite = 0xFFFFFF;

enum class Eyes { open, closed, happy };

// Coat patches, clipped to the body's shape; the outline is stroked afterwards over the cut.
void patches(QPainter &p, const QPainterPath &bodyPath, const QList<QPainterPath> &spots, quint32 colour) {
    p.save();
    // Spots may reach past the body: the one at (68, 25) with a vertical radius of 6 starts at 19
    // in a standing cow, above the body's top edge at 22. Without the restore below, the clip
    // would also cut the head and whatever else follows.
    p.setClipPath(bodyPath);
    for (const QPainterPath &spot : spots)
        fill(p, spot, colour);
    p.restore();
}

// Horns, ear, head, head patch, muzzle and nostrils, moved down by h.
void head(QPainter &p, const CowArt::Variant &v, qreal h) {
    fill(p, poly({{70, 16 + h}, {68, 8 + h}, {74, 14 + h}}), v.horn);
    fill(p, poly({{79, 14 + h}, {82, 7 + h}, {83, 15 + h}}), v.horn);
    const QPainterPath ear = ellipse(66, 20 + h, 5.5, 2.6, -25);
    fill(p, ear, v.coat);
    stroke(p, ear, kOutline, 1);
    const QPainterPath face = rounded(68, 14 + h, 18, 22, 8);
    fill(p, face, v.coat);
    stroke(p, face, kOutline, 1.2);
    fill(p, ellipse(73, 19 + h, 4, 3.5), v.patch);
    const QPainterPath muzzle = rounded(71, 29 + h, 19, 11, 5.5);
    fill(p, muzzle, v.nose);
    stroke(p, muzzle, kOutline, 1);
    fill(p, ellipse(81, 33.5 + h, 1.1, 1.6), kOutline);
    fill(p, ellipse(86.5, 33.5 + h, 1.1, 1.6), kOutline);
}

QImage cow(const CowArt::Variant &v, Eyes eyes, int legs, qreal low) {
    return render(CowArt::box, CowArt::points, [&](QPainter &p) {
        const qreal h = 1.2 * low;
        stroke(p, curve({22, 30 + low}, {11, 36 + low}, {15, 48 + low}), kOutline, 1.6);
        fill(p, ellipse(15, 49 + low, 2.6, 3.6), v.patch);
        // Left edges of the four legs. The step moves the legs of each pair apart, the rear ones
        // from 8 to 12 units and the front ones from 7 to 11.
        const QList<qreal> xs = legs == 0 ? QList<qreal>{27, 35, 57, 64} : QList<qreal>{25, 37, 55, 66};
        for (qreal x : xs) {
            // The lower edge stays at 60, since 42 + low and 18 - low add up to it, and the hoof
            // (56 + 4) ends there too. With low 4 the leg runs from 46 to 60.
            const QPainterPath leg = rounded(x, 42 + low, 6, 18 - low, 2.5);
            fill(p, leg, v.coat);
            stroke(p, leg, kOutline, 1);
            fill(p, rounded(x, 56, 6, 4, 1.5), kOutline);
        }
        const QPainterPath bodyPath = rounded(19, 22 + low, 54, 26, 12);
        fill(p, bodyPath, v.coat);
        patches(p, bodyPath,
                {ellipse(33, 28 + low, 10, 8, 15), ellipse(56, 41 + low, 9, 6), ellipse(68, 25 + low, 5, 6)},
                v.patch);
        stroke(p, bodyPath, kOutline, 1.2);
        // The udder spans 46 to 52 and covers part of the body's lower outline at 48, so it has to
        // follow that stroke.
        fill(p, ellipse(55, 49 + low, 5, 3), v.nose);
        head(p, v, h);
        switch (eyes) {
        case Eyes::open:
            fill(p, ellipse(80, 23 + h, 1.8, 2.2), kOutline);
            fill(p, ellipse(80.6, 22.3 + h, 0.6, 0.6), kWhite);
            break;
        case Eyes::closed:
            stroke(p, curve({78, 23.5 + h}, {80, 25 + h}, {82, 23.5 + h}), kOutline, 1.2);
            break;
        case Eyes::happy:
            stroke(p, curve({78, 24 + h}, {80, 21.6 + h}, {82, 24 + h}), kOutline, 1.2);
            break;
        }
    });
}

QImage lying(const CowArt::Variant &v, bool breath) {
    return render(CowArt::box, CowArt::points, [&](QPainter &p) {
        stroke(p, curve({20, 50}, {10, 52}, {14, 58}), kOutline, 1.6);
        fill(p, ellipse(14, 58.5, 2.4, 2.8), v.patch);
        for (qreal x : {28.0, 54.0}) {
            const QPainterPath leg = rounded(x, 54, 12, 6, 3);
            fill(p, leg, v.coat);
            stroke(p, leg, kOutline, 1);
        }
        // The lower edge is 58 in both phases (34.8 + 23.2 and 36 + 22); a breath raises the back
        // by 1.2.
        const QPainterPath bodyPath = breath ? rounded(18, 34.8, 56, 23.2, 11) : rounded(18, 36, 56, 22, 11);
        fill(p, bodyPath, v.coat);
        patches(p, bodyPath, {ellipse(34, 42, 10, 7), ellipse(57, 50, 8, 5)}, v.patch);
        stroke(p, bodyPath, kOutline, 1.2);
        head(p, v, 18);
        // The closed eye from cow, shifted by the 18 passed to head: 23.5 becomes 41.5 and 25
        // becomes 43.
        stroke(p, curve({78, 41.5}, {80, 43}, {82, 41.5}), kOutline, 1.2);
    });
}
} // namespace

const QList<CowArt::Variant> &CowArt::variants() {
    static const QList<Variant> list{
        {QStringLiteral("سیاه‌وسفید"), 0xFBFAF6, 0x2B2A2E, 0xF4AEBB, 0xEADFC6},
        {QStringLiteral("قهوه‌ای"), 0xFFF8EE, 0x8A5A34, 0xF2B0A4, 0xEADFC6},
        {QStringLiteral("طلایی"), 0xF1D3A0, 0xB97A3E, 0xF2B0A4, 0xF7EEDA}};
    return list;
}

const QStringList &CowArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepBreath"};
    return names;
}

PetFrames CowArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), cow(v, Eyes::open, 0, 0));
    out.insert(QStringLiteral("blink"), cow(v, Eyes::closed, 0, 0));
    out.insert(QStringLiteral("step"), cow(v, Eyes::open, 1, 0));
    out.insert(QStringLiteral("happy"), cow(v, Eyes::happy, 0, 0));
    out.insert(QStringLiteral("crouch"), cow(v, Eyes::open, 0, 4));
    out.insert(QStringLiteral("sleep"), lying(v, false));
    out.insert(QStringLiteral("sleepBreath"), lying(v, true));
    return out;
}
