/*
 * Paints a side-view animal from fixed design-box coordinates, one image for each named frame.
 * frames() picks a colour set and calls fox() for the upright poses and curled() for the sleeping
 * ones; both pass a lambda to render(), which makes the image, scales the painter and runs the
 * lambda. Later shapes cover earlier ones, so the order of the drawing calls is part of the
 * picture.
 */
#include "Services/Pet/Art/FoxArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kIris = 0xF2B233;

enum class Eyes { open, closed, happy };

// The stroke comes second because the line is centred on the path: its inner half lies over the
// fill and would be hidden the other way round.
void outlined(QPainter &p, const QPainterPath &path, quint32 colour, quint32 outline, qreal width) {
    fill(p, path, colour);
    stroke(p, path, outline, width);
}

// The tail filled, its light tip clipped to it, then its outline.
void tail(QPainter &p, const FoxArt::Variant &v, const QPainterPath &tailPath, const QPainterPath &tip) {
    fill(p, tailPath, v.fur);
    // The clip must end before the outline is stroked, or the outer half of that line would be cut
    // off.
    p.save();
    p.setClipPath(tailPath);
    fill(p, tip, v.white);
    p.restore();
    stroke(p, tailPath, v.shade, 1.2);
}

QImage fox(const FoxArt::Variant &v, Eyes eyes, int legs, qreal low) {
    return render(FoxArt::box, FoxArt::points, [&](QPainter &p) {
        // The head sinks further than the body: at low 4 the body moves down 4 units and the
        // shapes using d move 5.6.
        const qreal d = 1.4 * low;
        QPainterPath tailPath;
        tailPath.setFillRule(Qt::WindingFill);
        tailPath.moveTo(26, 40 + low);
        tailPath.cubicTo(14, 46 + low, 2, 40 + low, 3, 28 + low);
        tailPath.cubicTo(4, 20 + low, 12, 16 + low, 18, 20 + low);
        tailPath.cubicTo(24, 24 + low, 26, 32 + low, 30, 34 + low);
        tailPath.closeSubpath();
        tail(p, v, tailPath, ellipse(5, 27 + low, 6, 8));
        // The stride spreads each pair by 2 units on both sides: the rear legs go from 28 and 35
        // to 26 and 37.
        const QList<qreal> xs = legs == 0 ? QList<qreal>{28, 35, 52, 58} : QList<qreal>{26, 37, 50, 60};
        for (qreal x : xs) {
            fill(p, rounded(x, 46, 4.5, 16 - low, 2), v.dark);
            fill(p, rounded(x, 44 + low, 4.5, 6, 2), v.fur);
        }
        outlined(p, ellipse(43, 40 + low, 20, 10.5), v.fur, v.shade, 1.2);
        fill(p, ellipse(57, 43 + low, 7, 6), v.white);
        // Both ears are painted before the head, whose fill and outline then cover their lower
        // edges.
        fill(p, poly({{59, 22 + d}, {61, 7 + d}, {67, 19 + d}}), v.fur);
        fill(p, poly({{66, 19 + d}, {72, 6 + d}, {74, 21 + d}}), v.fur);
        fill(p, poly({{61, 19 + d}, {61.7, 12 + d}, {65, 18 + d}}), v.white);
        fill(p, poly({{68.5, 19 + d}, {71.5, 11 + d}, {72.5, 20 + d}}), v.white);
        fill(p, poly({{60.2, 12 + d}, {61, 7 + d}, {63.3, 11 + d}}), v.dark);
        fill(p, poly({{70.6, 10.5 + d}, {72, 6 + d}, {72.9, 11.5 + d}}), v.dark);
        outlined(p, ellipse(66, 28 + d, 10, 9), v.fur, v.shade, 1.2);
        outlined(p, poly({{70, 25 + d}, {86, 31 + d}, {84, 33 + d}, {70, 36 + d}}), v.fur, v.shade, 1);
        fill(p, poly({{70, 33 + d}, {84, 33 + d}, {70, 36.5 + d}}), v.white);
        fill(p, ellipse(66, 33 + d, 6, 3.5), v.white);
        fill(p, ellipse(85.5, 31.6 + d, 1.9, 1.6), v.dark);
        if (eyes == Eyes::open) {
            fill(p, ellipse(70, 26.5 + d, 2.3, 1.7, -10), kIris);
            fill(p, ellipse(70.2, 26.5 + d, 0.8, 1.4), v.dark);
        } else if (eyes == Eyes::closed) {
            stroke(p, curve({67.8, 27 + d}, {70, 28.3 + d}, {72.2, 26.6 + d}), v.dark, 1.2);
        } else {
            // With the control point above the ends the line arches upwards, peaking halfway to it
            // at 26.4 + d; the closed eye has its control point below and sags.
            stroke(p, curve({67.8, 27.6 + d}, {70, 25.2 + d}, {72.2, 27.6 + d}), v.dark, 1.2);
        }
    });
}

QImage curled(const FoxArt::Variant &v, bool breath) {
    return render(FoxArt::box, FoxArt::points, [&](QPainter &p) {
        // Breathing in raises the centre and the vertical radius differently so that the underside
        // stays at 62 (49.5 + 12.5 and 50 + 12) and just the back rises, from 38 to 37.
        outlined(p, breath ? ellipse(46, 49.5, 26, 12.5) : ellipse(46, 50, 26, 12), v.fur, v.shade, 1.2);
        fill(p, poly({{60, 42}, {62, 33}, {67, 40}}), v.fur);
        fill(p, poly({{61, 37}, {62, 33}, {63.6, 36.6}}), v.dark);
        outlined(p, ellipse(64, 47, 9, 7.5), v.fur, v.shade, 1.2);
        fill(p, poly({{66, 46}, {78, 52}, {68, 54}}), v.fur);
        fill(p, ellipse(77.5, 52.2, 1.6, 1.3), v.dark);
        stroke(p, curve({63, 46}, {65.5, 47.5}, {68, 46}), v.dark, 1.2);
        QPainterPath tailPath;
        tailPath.setFillRule(Qt::WindingFill);
        tailPath.moveTo(22, 52);
        tailPath.cubicTo(30, 64, 64, 66, 82, 56);
        tailPath.cubicTo(74, 62, 40, 62, 26, 54);
        tailPath.closeSubpath();
        // Painted last so that the tail lies across the front of the body.
        tail(p, v, tailPath, ellipse(80, 56, 6, 4));
    });
}
} // namespace

const QList<FoxArt::Variant> &FoxArt::variants() {
    static const QList<Variant> list{
        {QStringLiteral("نارنجی"), 0xE8762B, 0xB2511B, 0xFFF5E8, 0x2B1D16},
        {QStringLiteral("قرمز"), 0xC9461C, 0x8F2F12, 0xFFF1E6, 0x24160F},
        {QStringLiteral("نقره‌ای"), 0x8E8E98, 0x5F5F69, 0xF2F2F4, 0x2A2A30},
        {QStringLiteral("قطبی"), 0xF1F1F4, 0xB8BDC8, 0xFFFFFF, 0x8E94A0}};
    return list;
}

const QStringList &FoxArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepBreath"};
    return names;
}

PetFrames FoxArt::frames(int variant) {
    // The reference stays valid because the list is a function-local static; at() needs an index
    // in range, hence the wrapping first.
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), fox(v, Eyes::open, 0, 0));
    out.insert(QStringLiteral("blink"), fox(v, Eyes::closed, 0, 0));
    out.insert(QStringLiteral("step"), fox(v, Eyes::open, 1, 0));
    out.insert(QStringLiteral("happy"), fox(v, Eyes::happy, 0, 0));
    out.insert(QStringLiteral("crouch"), fox(v, Eyes::open, 0, 4));
    out.insert(QStringLiteral("sleep"), curled(v, false));
    out.insert(QStringLiteral("sleepBreath"), curled(v, true));
    return out;
}
