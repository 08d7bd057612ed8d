/*
 * Draws one translucent dome in several moods, all through gel(). frames() chooses the colours and
 * passes the eye shape, the two scale factors and the blush and glow switches. gel() paints the
 * ground shadow first, then changes the painter's coordinates, so that the body, its gradients and
 * the face deform together. The painter belongs to a single render() call, so that change does not
 * carry over into the next frame.
 */
#include "Services/Pet/Art/JelehArt.h"

#include <QLinearGradient>
#include <QRadialGradient>

using namespace VectorArt;

namespace {
constexpr quint32 kShadow = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kEye = 0x14231C;
constexpr quint32 kCheek = 0xFF7A9C;
constexpr quint32 kGlowCentre = 0xFFF3A0;

enum class Eyes { open, closed, happy };

// The dome: two cubic sides meeting at the top, closed by the straight base.
QPainterPath bodyOutline() {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(10, 72);
    path.cubicTo(8, 44, 24, 18, 45, 18);
    path.cubicTo(66, 18, 82, 44, 80, 72);
    path.closeSubpath();
    return path;
}

// Squash scales the height and stretch the width, the reverse of the order in which scale() takes
// them.
QImage gel(const JelehArt::Variant &v, Eyes eyes, qreal squash, qreal stretch, bool blush, bool glow) {
    return render(JelehArt::box, JelehArt::points, [&](QPainter &p) {
        // Drawn before the scaling, so the shadow keeps its size however the body deforms.
        fill(p, ellipse(45, 73, 30, 2.6), kShadow, 0.18);
        // Squash and stretch about the middle of the base, for everything after the shadow.
        p.translate(45, 72);
        // The base line at y 72 stays put. At squash 0.5 the top moves from 18 to 45, since 72 -
        // 54 × 0.5 = 45; at 1.12 it rises to about 11.5.
        p.scale(stretch, squash);
        p.translate(-45, -72);

        const QPainterPath outline = bodyOutline();
        // Both points have the same x, so the colour changes with height alone, from the dome's
        // top to its base.
        QLinearGradient body(QPointF(0, 18), QPointF(0, 72));
        body.setColorAt(0, PetArt::color(v.top, 0.8));
        body.setColorAt(1, PetArt::color(v.bottom, 0.8));
        p.fillPath(outline, QBrush(body));
        if (glow) {
            // The top of the dome is 34 units from the centre, 0.85 of the way to the outer
            // colour, while the base corners are about 40.3 away and so just past the radius.
            QRadialGradient light(QPointF(45, 52), 40);
            light.setSpread(QGradient::PadSpread); // beyond the radius the body stays `bottom`
            light.setColorAt(0, PetArt::color(kGlowCentre));
            light.setColorAt(1, PetArt::color(v.bottom));
            p.fillPath(outline, QBrush(light));
        }
        stroke(p, outline, v.rim, 1.2, 0.5);
        fill(p, ellipse(31, 34, 8, 4.5, -30), kWhite, 0.65);
        switch (eyes) {
        case Eyes::open:
            fill(p, ellipse(37, 46, 3.2, 4.3), kEye);
            fill(p, ellipse(55, 46, 3.2, 4.3), kEye);
            fill(p, ellipse(38.2, 44.4, 1.1, 1.1), kWhite);
            fill(p, ellipse(56.2, 44.4, 1.1, 1.1), kWhite);
            break;
        case Eyes::closed:
            // The control point is level with the ends, which makes a closed eye a straight line;
            // the happy eye raises it to 43.5 and so peaks at 45.75.
            stroke(p, curve({33.5, 47}, {37, 47}, {40.5, 47}), kEye, 2);
            stroke(p, curve({51.5, 47}, {55, 47}, {58.5, 47}), kEye, 2);
            break;
        case Eyes::happy:
            stroke(p, curve({33.5, 48}, {37, 43.5}, {40.5, 48}), kEye, 2);
            stroke(p, curve({51.5, 48}, {55, 43.5}, {58.5, 48}), kEye, 2);
            break;
        }
        if (blush) {
            fill(p, ellipse(30, 54, 3.6, 2), kCheek, 0.6);
            fill(p, ellipse(62, 54, 3.6, 2), kCheek, 0.6);
        }
    });
}
} // namespace

const QList<JelehArt::Variant> &JelehArt::variants() {
    static const QList<Variant> list{{QStringLiteral("پسته‌ای"), 0xCDF6CB, 0x43B682, 0x2F9A6C},
                                     {QStringLiteral("آلبالویی"), 0xFFC9D4, 0xE0245E, 0xB01848},
                                     {QStringLiteral("زعفرانی"), 0xFFE9B0, 0xF2A007, 0xC07C00},
                                     {QStringLiteral("آبی"), 0xD4E4FF, 0x2F78FF, 0x1C55C4}};
    return list;
}

const QStringList &JelehArt::frameNames() {
    static const QStringList names{"stand", "blink", "happy", "sleep", "glow", "held"};
    return names;
}

// Each call renders the whole set again, and only the variant list is kept between calls.
PetFrames JelehArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), gel(v, Eyes::open, 1, 1, false, false));
    out.insert(QStringLiteral("blink"), gel(v, Eyes::closed, 1, 1, false, false));
    out.insert(QStringLiteral("happy"), gel(v, Eyes::happy, 1, 1, true, false));
    out.insert(QStringLiteral("sleep"), gel(v, Eyes::closed, 0.5, 1.3, false, false));
    out.insert(QStringLiteral("glow"), gel(v, Eyes::happy, 1, 1, false, true));
    // Taller and narrower at once, which reads as hanging; "sleep" does the opposite with half the
    // height and 1.3 times the width.
    out.insert(QStringLiteral("held"), gel(v, Eyes::open, 1.12, 0.9, false, false));
    return out;
}
