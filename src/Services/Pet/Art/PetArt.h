#pragma once

// Pet art drawn in code: the vector drawing kit shared by the vector species and the text images
// (speech bubbles, the sloth's leaf, the drone's banner) with which the pet talks.
//
// Every image is a QImage in Format_ARGB32_Premultiplied, sRGB, starting fully transparent.
// Vector frames and text images carry two pixels per point; the caller shows them at their size in
// points. Colours are 24-bit 0xRRGGBB numbers (any top byte is ignored) with the opacity passed apart.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

// Every frame of one species and colour variant, keyed by frame name.
using PetFrames = QHash<QString, QImage>;

namespace PetArt {
// A stored variant number reduced into 0..count-1; negative numbers wrap from the end.
constexpr int wrapVariant(int variant, int count) {
    return count <= 0 ? 0 : ((variant % count) + count) % count;
}

// The opaque sRGB colour of a 24-bit colour number, with the given opacity.
QColor color(quint32 rgb, qreal alpha = 1.0);
} // namespace PetArt

// The drawing kit of the vector pets. Species describe their figures in a design box whose origin is
// the top-left corner with y running downwards; `render` maps that box onto the frame bitmap.
namespace VectorArt {
// Draws one frame: a bitmap of (points × 2) pixels, the box stretched over it on each axis, round
// joins and caps, antialiasing on. The closure paints in box units.
QImage render(QSizeF box, QSizeF points, const std::function<void(QPainter &)> &draw);

// Ellipse centred on (cx, cy) with radii (rx, ry), turned by `rotate` degrees about its centre
// (a positive angle turns clockwise as seen, because y runs downwards).
QPainterPath ellipse(qreal cx, qreal cy, qreal rx, qreal ry, qreal rotate = 0);
// Closed polygon through the points; an empty list gives an empty path.
QPainterPath poly(const QList<QPointF> &points);
// Rectangle with every corner rounded by `radius`.
QPainterPath rounded(qreal x, qreal y, qreal width, qreal height, qreal radius);
// Open path of one quadratic segment from `start` to `end` bending toward `control`.
QPainterPath curve(QPointF start, QPointF control, QPointF end);

// Paints the interior of the path (non-zero winding) in the colour at the given opacity.
void fill(QPainter &painter, const QPainterPath &path, quint32 rgb, qreal alpha = 1.0);
// Paints the outline of the path, centred on it, `width` box units wide, with round joins and caps.
void stroke(QPainter &painter, const QPainterPath &path, quint32 rgb, qreal width, qreal alpha = 1.0);
// Fills the path with a radial gradient from `inner` at `centre` to `outer` at `radius`, the outer
// colour continuing beyond the radius (both colours opaque).
void shade(QPainter &painter, const QPainterPath &path, quint32 inner, quint32 outer, QPointF centre,
           qreal radius);
} // namespace VectorArt

// The two looks of a speech bubble: `small` for the click line, `comic` for scenes.
enum class BubbleStyle { small, comic };

namespace TextArt {
// A text image and its size in points; the image has two pixels per point.
struct TextImage {
    QImage image;
    QSizeF size;
};

// A speech bubble, with `tail` the tail's reference x as a fraction of the width and `tipX` the x
// of the tail's tip (points from the left).
struct Bubble {
    QImage image;
    QSizeF size;
    qreal tail = 0;
    qreal tipX = 0;
    qreal leastTipX = 0, mostTipX = 0; // where the tip can be: the foot on the straight edge
};

// Where a bubble's tail points: down from its body's bottom (the bubble over the one who speaks)
// or up from its top (below them), its tip at `tipX` points from the bubble's left when given
// (kept where the tail meets the body's straight edge), else at the style's own place.
struct BubbleTail {
    bool above = false;
    std::optional<qreal> tipX;
    friend bool operator==(const BubbleTail &, const BubbleTail &) = default;
};

// The geometry of a bubble style, in points.
struct BubbleMetrics {
    qreal fontSize;
    qreal maxTextWidth;
    qreal marginX;
    qreal marginY;
    qreal tailHeight;
    qreal bodyBottom; // y of the body's bottom edge, measured up from the image's bottom
    qreal shadow;     // offset of the black shadow, 0 for none
};
BubbleMetrics metrics(BubbleStyle style);

// Sizes that follow from the measured text size (width and height rounded up to whole points).
struct BubbleGeometry {
    QSizeF body;  // bw × bh
    QSizeF image; // W × H
    qreal tailX;  // the tail's reference x
    qreal tail;   // tailX ÷ W
};
BubbleGeometry bubbleGeometry(BubbleStyle style, QSizeF textSize);
QSizeF leafSize(QSizeF textSize);
QSizeF bannerSize(qreal textWidth);

// "Vazirmatn-Bold" at the point size, or the bold system font when that face is not installed.
QFont font(qreal pointSize);

// Draws a text image of `size` points at two pixels per point. The closure paints in points with the
// origin at the top-left corner and y running downwards.
QImage draw(QSizeF size, const std::function<void(QPainter &)> &paint);

Bubble bubble(const QString &text, BubbleStyle style, const BubbleTail &tail = {});
TextImage leaf(const QString &text);
TextImage banner(const QString &text);
} // namespace TextArt
