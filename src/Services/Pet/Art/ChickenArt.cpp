/*
 * Draws the hen's frames from filled and stroked shapes in the coordinates of ChickenArt::box.
 * frames looks up the colours and calls hen for the standing poses and resting for the two sleep
 * phases. Both paint from back to front and share head, which leaves out the eye so that the
 * caller can draw it on top. The crouch comes from the low argument, which moves body and head
 * down while the feet stay.
 */
#include "Services/Pet/Art/ChickenArt.h"

using namespace VectorArt;

namespace {
constexpr quint32 kOutline = 0x3A3438;
constexpr quint32 kRed = 0xE53935;
constexpr quint32 kYellow = 0xF2A12E;
constexpr quint32 kWhite = 0xFFFFFF;

enum class Eyes { open, closed, happy };

void outlined(QPainter &p, const QPainterPath &path, quint32 colour, qreal width) {
    fill(p, path, colour);
    stroke(p, path, kOutline, width);
}

// Comb, head, beak and wattle, moved by (dx, dy).
void head(QPainter &p, const ChickenArt::Variant &v, qreal dx, qreal dy) {
    // The comb comes before the head, whose fill hides the lower parts of the three circles.
    fill(p, ellipse(42 + dx, 16 + dy, 2.6, 2.6), kRed);
    fill(p, ellipse(45.5 + dx, 15 + dy, 2.9, 2.9), kRed);
    fill(p, ellipse(49 + dx, 16.5 + dy, 2.5, 2.5), kRed);
    outlined(p, ellipse(45 + dx, 24 + dy, 7.5, 8), v.body, 1.1);
    outlined(p, poly({{51 + dx, 23 + dy}, {58 + dx, 25.5 + dy}, {51 + dx, 28 + dy}}), kYellow, 0.8);
    fill(p, ellipse(50 + dx, 30 + dy, 2, 3), kRed);
}

QImage hen(const ChickenArt::Variant &v, Eyes eyes, int legs, qreal low) {
    return render(ChickenArt::box, ChickenArt::points, [&](QPainter &p) {
        const qreal b = low;
        // The head sinks a little further than the body: the crouch, with low 5, moves the body by
        // 5 and the head by 5.5.
        const qreal h = 1.1 * low;
        // Pairs of hip x and foot x. The step spreads the feet from 10 units apart (27 and 37) to
        // 19 (22 and 41).
        const QList<QPointF> legTable =
            legs == 0 ? QList<QPointF>{{27, 27}, {36, 37}} : QList<QPointF>{{25, 22}, {38, 41}};
        for (const QPointF &tf : legTable) {
            const qreal t = tf.x();
            const qreal f = tf.y();
            // The foot end stays at 58 while the hip end follows the body, so a lowered hen has
            // shorter legs.
            stroke(p, curve({t, 46 + b}, {(t + f) / 2, 52}, {f, 58}), kYellow, 2);
            stroke(p, curve({f - 3, 59}, {f, 58.4}, {f + 4, 59.4}), kYellow, 1.6);
        }
        outlined(p, poly({{14, 34 + b}, {8, 20 + b}, {16, 24 + b}, {14, 16 + b}, {22, 28 + b}}), v.body, 1);
        fill(p, poly({{14, 32 + b}, {11, 23 + b}, {18, 28 + b}}), v.shade);
        outlined(p, ellipse(30, 37 + b, 16, 11.5), v.body, 1.2);
        outlined(p, ellipse(28, 37 + b, 9, 6, 12), v.shade, 0.8);
        head(p, v, 0, h);
        switch (eyes) {
        case Eyes::open:
            fill(p, ellipse(47.5, 22 + h, 1.4, 1.6), kOutline);
            fill(p, ellipse(47.9, 21.5 + h, 0.45, 0.45), kWhite);
            break;
        case Eyes::closed:
            stroke(p, curve({46, 22.4 + h}, {47.5, 23.5 + h}, {49, 22.4 + h}), kOutline, 1);
            break;
        case Eyes::happy:
            stroke(p, curve({46, 22.6 + h}, {47.5, 20.8 + h}, {49, 22.6 + h}), kOutline, 1);
            break;
        }
    });
}

QImage resting(const ChickenArt::Variant &v, bool breath) {
    return render(ChickenArt::box, ChickenArt::points, [&](QPainter &p) {
        outlined(p, poly({{14, 44}, {8, 30}, {16, 34}, {14, 26}, {22, 38}}), v.body, 1);
        fill(p, poly({{14, 42}, {11, 33}, {18, 38}}), v.shade);
        // Both ellipses end at 58 (46.5 + 11.5 and 47 + 11), so a breath lifts the back from 36 to
        // 35 and leaves the ground contact in place.
        outlined(p, breath ? ellipse(30, 46.5, 18, 11.5) : ellipse(30, 47, 18, 11), v.body, 1.2);
        outlined(p, ellipse(28, 47, 10, 6, 8), v.shade, 0.8);
        head(p, v, -1, 12);
        // The closed eye of hen, moved by the (-1, 12) passed to head: its start (46, 22.4)
        // becomes (45, 34.4). The two offsets have to change together.
        stroke(p, curve({45, 34.4}, {46.5, 35.5}, {48, 34.4}), kOutline, 1);
    });
}
} // namespace

const QList<ChickenArt::Variant> &ChickenArt::variants() {
    static const QList<Variant> list{{QStringLiteral("سفید"), 0xFBF8F1, 0xE2DACA},
                                     {QStringLiteral("قهوه‌ای"), 0xC9803F, 0x9C5E2A},
                                     {QStringLiteral("سیاه"), 0x403B3E, 0x252224}};
    return list;
}

const QStringList &ChickenArt::frameNames() {
    static const QStringList names{"stand", "blink", "step", "happy", "crouch", "sleep", "sleepBreath"};
    return names;
}

PetFrames ChickenArt::frames(int variant) {
    const Variant &v = variants().at(PetArt::wrapVariant(variant, int(variants().size())));
    PetFrames out;
    out.insert(QStringLiteral("stand"), hen(v, Eyes::open, 0, 0));
    out.insert(QStringLiteral("blink"), hen(v, Eyes::closed, 0, 0));
    out.insert(QStringLiteral("step"), hen(v, Eyes::open, 1, 0));
    out.insert(QStringLiteral("happy"), hen(v, Eyes::happy, 0, 0));
    out.insert(QStringLiteral("crouch"), hen(v, Eyes::open, 0, 5));
    out.insert(QStringLiteral("sleep"), resting(v, false));
    out.insert(QStringLiteral("sleepBreath"), resting(v, true));
    return out;
}
