/*
 * Composes the donkey's frames from filled and stroked shapes, with outlines in the variant's own
 * dark colour. donkey handles the five upright poses, where low sinks the figure and legs chooses
 * the stance; lying has fixed coordinates of its own and varies the body's height for breathing.
 * Both rely on bodyWithBelly for the clipped belly and on the painting order to hide the joints
 * between parts. frames gathers the images under the keys that frameNames lists.
 */
#include "Services/Pet/Art/DonkeyArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kWhite = 0xFFFFFF;

enum class Eyes { open, closed, happy };

// The body ellipse with its belly patch clipped to it and its outline stroked over the cut.
void bodyWithBelly(QPainter &p, const DonkeyArt::Variant &v, const QPainterPath &bodyPath,
                   const QPainterPath &belly) {
    fill(p, bodyPath, v.coat);
    p.save();
    // The belly reaches below the body, to 50 against 48.5 in the standing pose, and the clip
    // trims it. The restore has to come before the outline is stroked, which would otherwise lose
    // its outer half.
    p.setClipPath(bodyPath);
    fill(p, belly, v.light);
    p.restore();
    stroke(p, bodyPath, v.dark, 1.1);
}

void outlined(QPainter &p, const QPainterPath &path, quint32 colour, quint32 outline, qreal width) {
    fill(p, path, colour);
    stroke(p, path, outline, width);
}

QImage donkey(const DonkeyArt::Variant &v, Eyes eyes, int legs, qreal low) {
    return render(DonkeyArt::box, DonkeyArt::points, [&](QPainter &p) {
        const qreal b = low;
        const qreal h = 1.3 * low;
        stroke(p, curve({24, 32 + b}, {17, 38 + b}, {19, 49 + b}), v.coat, 2);
        fill(p, ellipse(19, 50 + b, 2.2, 4), v.mane);
        const QList<qreal> xs = legs == 0 ? QList<qreal>{29, 36, 55, 61} : QList<qreal>{27, 38, 53, 63};
        for (qreal x : xs) {
            // The lower edge stays at 59, since 42 + b and 17 - b add up to it; the hoof covers
            // the end, from 56.5 to 60.
            outlined(p, rounded(x, 42 + b, 4.8, 17 - b, 2), v.coat, v.dark, 0.8);
            fill(p, rounded(x, 56.5, 4.8, 3.5, 1), v.dark);
        }
        bodyWithBelly(p, v, ellipse(45, 37 + b, 21, 11.5), ellipse(46, 45 + b, 14, 5));
        // The neck's upper corners move with the head by h and the lower ones with the body by b,
        // which keeps the two joined when they sink by different amounts: 5.2 and 4 in the crouch.
        // Filled without an outline, it also paints over the body's outline at the joint.
        fill(p, poly({{55, 33 + b}, {62, 15 + h}, {71, 17 + h}, {65, 38 + b}}), v.coat);
        fill(p, poly({{56, 31 + b}, {61, 13 + h}, {64.5, 14 + h}, {59.5, 32 + b}}), v.mane);
        outlined(p, ellipse(64, 7 + h, 2.6, 8, -12), v.coat, v.dark, 0.9);
        fill(p, ellipse(64, 8 + h, 1.2, 5.5, -12), v.light);
        outlined(p, ellipse(69.5, 7 + h, 2.6, 8, 12), v.coat, v.dark, 0.9);
        fill(p, ellipse(69.5, 8 + h, 1.2, 5.5, 12), v.light);
        outlined(p, ellipse(71, 21 + h, 7.5, 8), v.coat, v.dark, 1);
        outlined(p, rounded(70, 20 + h, 17, 11, 5.5), v.light, v.dark, 1);
        fill(p, ellipse(84, 25 + h, 1, 1.5), v.dark);
        stroke(p, curve({79, 29 + h}, {82, 30 + h}, {85, 28.5 + h}), v.dark, 0.9);
        switch (eyes) {
        case Eyes::open:
            fill(p, ellipse(71, 17.5 + h, 1.6, 2), v.dark);
            fill(p, ellipse(71.5, 16.9 + h, 0.5, 0.5), kWhite);
            break;
        case Eyes::closed:
            stroke(p, curve({69.2, 18 + h}, {71, 19.4 + h}, {72.8, 18 + h}), v.dark, 1.1);
            break;
        case Eyes::happy:
            stroke(p, curve({69.2, 18.4 + h}, {71, 16.2 + h}, {72.8, 18.4 + h}), v.dark, 1.1);
            break;
        }
    });
}

QImage lying(const DonkeyArt::Variant &v, bool breath) {
    return render(DonkeyArt::box, DonkeyArt::points, [&](QPainter &p) {
        stroke(p, curve({24, 50}, {16, 53}, {19, 58}), v.coat, 2);
        fill(p, ellipse(19, 58.5, 2, 3), v.mane);
        outlined(p, rounded(30, 55, 12, 5, 2.5), v.coat, v.dark, 0.8);
        outlined(p, rounded(52, 55, 12, 5, 2.5), v.coat, v.dark, 0.8);
        // Both bodies rest at 60 (49.4 + 10.6 and 50 + 10), while a breath raises the back from 40
        // to 38.8. The belly keeps its place and is clipped to whichever body is drawn.
        bodyWithBelly(p, v, breath ? ellipse(45, 49.4, 23, 10.6) : ellipse(45, 50, 23, 10),
                      ellipse(46, 57, 14, 4));
        fill(p, poly({{56, 46}, {62, 38}, {70, 40}, {64, 52}}), v.coat);
        fill(p, poly({{56.5, 45}, {61, 37}, {63.5, 38}, {59, 46}}), v.mane);
        // A single ear, laid back at -72, where the standing pose has two at -12 and 12. The head
        // follows and covers its near end.
        outlined(p, ellipse(58, 40, 2.6, 8, -72), v.coat, v.dark, 0.9);
        fill(p, ellipse(58, 41, 1.2, 5.5, -72), v.light);
        outlined(p, ellipse(70, 46, 7.5, 7.5), v.coat, v.dark, 1);
        outlined(p, rounded(70, 45, 16, 10, 5), v.light, v.dark, 1);
        fill(p, ellipse(83, 49.5, 1, 1.4), v.dark);
        stroke(p, curve({68.4, 42.5}, {70, 43.8}, {71.6, 42.5}), v.dark, 1.1);
    });
}
} // namespace

const QList<DonkeyArt::Variant> &DonkeyArt::variants() {
    static const QList<Variant> list{
        {QStringLiteral("خاکستری"), 0x9C968F, 0xEDE8E1, 0x4B4541, 0x2E2A27},
        {QStringLiteral("قهوه‌ای"), 0x8E6B4D, 0xEEE2D0, 0x4A3527, 0x2A1E16},
        {QStringLiteral("سفید"), 0xE7E3DD, 0xFFFFFF, 0x9C958D, 0x55504A}};
    return list;
}

const QStringList &DonkeyArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepBreath"};
    return names;
}

PetFrames DonkeyArt::frames(int variant) {
    // wrapVariant brings the number into the range that at() needs. The reference stays valid
    // because the list is static.
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), donkey(v, Eyes::open, 0, 0));
    out.insert(QStringLiteral("blink"), donkey(v, Eyes::closed, 0, 0));
    out.insert(QStringLiteral("step"), donkey(v, Eyes::open, 1, 0));
    out.insert(QStringLiteral("happy"), donkey(v, Eyes::happy, 0, 0));
    out.insert(QStringLiteral("crouch"), donkey(v, Eyes::open, 0, 4));
    out.insert(QStringLiteral("sleep"), lying(v, false));
    out.insert(QStringLiteral("sleepBreath"), lying(v, true));
    return out;
}
