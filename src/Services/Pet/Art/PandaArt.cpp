/*
 * Paints a dark-limbed animal with separate head and body ellipses into a set of named images.
 * frames() picks the colours and calls panda() for the upright poses, where the eye shape, leg
 * stance and sinking depth vary, or lying() for the two sleep phases. Both draw inside a render()
 * lambda from back to front: limbs go under the body, ears under the head, and eyes over their
 * dark patches.
 */
#include "Services/Pet/Art/PandaArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kWhite = 0xFFFFFF;

enum class Eyes { open, closed, happy };

QImage panda(const PandaArt::Variant &v, Eyes eyes, int legs, qreal low) {
    return render(PandaArt::box, PandaArt::points, [&](QPainter &p) {
        const qreal h = 1.2 * low; // the head sinks further than the body
        const QList<qreal> xs = legs == 0 ? QList<qreal>{32, 54} : QList<qreal>{29, 57};
        for (qreal x : xs)
            fill(p, rounded(x, 48 + low, 9, 12 - low, 4), v.dark);
        // Sinking also flattens the body: at low 5 its top drops 7.5 units, from 27 to 34.5, but
        // its underside only 2.5, from 57 to 59.5.
        const QPainterPath bodyPath = ellipse(46, 42 + low, 21, 15 - low / 2);
        fill(p, bodyPath, v.light);
        stroke(p, bodyPath, v.line, 1.2);
        fill(p, ellipse(46, 46 + low, 13, 9 - low / 2), kWhite, 0.5);
        // The two patches tilt 20 degrees in opposite directions, and they follow the body so that
        // they cover its outline where they cross it.
        fill(p, ellipse(32, 36 + low, 6.5, 9, 20), v.dark);
        fill(p, ellipse(60, 36 + low, 6.5, 9, -20), v.dark);
        fill(p, ellipse(25, 46 + low, 3.5, 3), v.dark);
        // The ears go in before the head, which hides their lower inner parts.
        fill(p, ellipse(51, 14 + h, 4.5, 4.5), v.dark);
        fill(p, ellipse(69, 14 + h, 4.5, 4.5), v.dark);
        const QPainterPath headPath = ellipse(60, 24 + h, 12.5, 11);
        fill(p, headPath, v.light);
        stroke(p, headPath, v.line, 1.2);
        fill(p, ellipse(55.5, 23 + h, 3.4, 4.2, 20), v.dark);
        fill(p, ellipse(64.5, 23 + h, 3.4, 4.2, -20), v.dark);
        // The offset of 9 is the distance between the eye patches at 55.5 and 64.5, so one set of
        // coordinates serves both eyes.
        for (qreal dx : {0.0, 9.0}) {
            switch (eyes) {
            // Open eyes are filled shapes instead of an arc and are painted after the loop.
            case Eyes::open:
                break;
            case Eyes::closed:
                stroke(p, curve({54.5 + dx, 22.5 + h}, {56 + dx, 23.7 + h}, {57.5 + dx, 22.5 + h}), kWhite,
                       1);
                break;
            case Eyes::happy:
                stroke(p, curve({54.5 + dx, 23 + h}, {56 + dx, 21.2 + h}, {57.5 + dx, 23 + h}), kWhite, 1);
                break;
            }
        }
        if (eyes == Eyes::open) {
            fill(p, ellipse(56, 22.5 + h, 1.3, 1.5), kWhite);
            fill(p, ellipse(65, 22.5 + h, 1.3, 1.5), kWhite);
            // The pupils sit 0.3 to the right of the white ellipses, turning the gaze that way.
            fill(p, ellipse(56.3, 22.5 + h, 0.6, 0.8), v.line);
            fill(p, ellipse(65.3, 22.5 + h, 0.6, 0.8), v.line);
        }
        fill(p, ellipse(61, 28 + h, 1.8, 1.3), v.line);
        stroke(p, curve({59, 30.5 + h}, {61, 31.8 + h}, {63, 30.5 + h}), v.line, 1);
    });
}

QImage lying(const PandaArt::Variant &v, bool breath) {
    return render(PandaArt::box, PandaArt::points, [&](QPainter &p) {
        fill(p, ellipse(40, 44, 6, 6), v.dark);
        fill(p, ellipse(54, 42, 6, 6), v.dark);
        // The legs stand up from y 46 and 44, below the top of the body, so the body painted next
        // covers their lower ends.
        fill(p, rounded(36, 32, 7, 14, 3.5), v.dark);
        fill(p, rounded(51, 30, 7, 14, 3.5), v.dark);
        // The underside stays at 62 in both phases (51.4 + 10.6 and 52 + 10), while the top rises
        // from 42 to 40.8.
        const QPainterPath bodyPath = breath ? ellipse(46, 51.4, 24, 10.6) : ellipse(46, 52, 24, 10);
        fill(p, bodyPath, v.light);
        stroke(p, bodyPath, v.line, 1.2);
        fill(p, ellipse(46, 54, 14, 6), kWhite, 0.5);
        fill(p, ellipse(66, 48, 4, 4), v.dark);
        fill(p, ellipse(78, 56, 4, 4), v.dark);
        const QPainterPath headPath = ellipse(72, 54, 11, 9.5);
        fill(p, headPath, v.light);
        stroke(p, headPath, v.line, 1.2);
        fill(p, ellipse(69, 52, 3.2, 3.8, 30), v.dark);
        // The right eye sits 2 units higher than the left and the patches have unequal tilts, so
        // the face looks tipped; the eye arcs below use the same heights, 52 and 50.
        fill(p, ellipse(77, 50, 3.2, 3.8, -10), v.dark);
        stroke(p, curve({67.5, 52}, {69, 53.2}, {70.5, 52}), kWhite, 1);
        stroke(p, curve({75.5, 50}, {77, 51.2}, {78.5, 50}), kWhite, 1);
        fill(p, ellipse(74, 58, 1.7, 1.3), v.line);
    });
}
} // namespace

const QList<PandaArt::Variant> &PandaArt::variants() {
    // The colours are given by position in the order light, dark, line. They share one type, so a
    // swapped pair would still compile.
    static const QList<Variant> list{{QStringLiteral("کلاسیک"), 0xF7F5F0, 0x2B2A2E, 0x1A191C},
                                     {QStringLiteral("قهوه‌ای"), 0xF3E7D3, 0x6B4A2F, 0x3A2718},
                                     {QStringLiteral("مهتابی"), 0xE6EAF4, 0x3A4460, 0x1F2538}};
    return list;
}

const QStringList &PandaArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepBreath"};
    return names;
}

PetFrames PandaArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), panda(v, Eyes::open, 0, 0));
    out.insert(QStringLiteral("blink"), panda(v, Eyes::closed, 0, 0));
    out.insert(QStringLiteral("step"), panda(v, Eyes::open, 1, 0));
    out.insert(QStringLiteral("happy"), panda(v, Eyes::happy, 0, 0));
    // Sinks the body by 5 and the head by 6 with the legs in the standing stance.
    out.insert(QStringLiteral("crouch"), panda(v, Eyes::open, 0, 5));
    out.insert(QStringLiteral("sleep"), lying(v, false));
    out.insert(QStringLiteral("sleepBreath"), lying(v, true));
    return out;
}
