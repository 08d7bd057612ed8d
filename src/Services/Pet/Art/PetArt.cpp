#include "Services/Pet/Art/PetArt.h"

#include "Utilities/FontLoader.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>

QColor PetArt::color(quint32 rgb, qreal alpha) {
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(alpha));
    return c;
}

// ---------------------------------------------------------------------------------------------------
// Vector drawing kit

QImage VectorArt::render(QSizeF box, QSizeF points, const std::function<void(QPainter &)> &draw) {
    // Truncation toward zero, two pixels per point.
    const int pw = int(points.width() * 2);
    const int ph = int(points.height() * 2);
    QImage image(qMax(pw, 1), qMax(ph, 1), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The design box has its origin at the top left with y downwards, exactly as the bitmap does,
    // so the box maps onto the bitmap by one scale per axis and nothing is flipped.
    painter.scale(pw / box.width(), ph / box.height());
    QPen pen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    return image;
}

QPainterPath VectorArt::ellipse(qreal cx, qreal cy, qreal rx, qreal ry, qreal rotate) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(-rx, -ry, 2 * rx, 2 * ry));
    QTransform t;
    t.translate(cx, cy); // applied second
    t.rotate(rotate);    // applied first, about the origin
    return t.map(path);
}

QPainterPath VectorArt::poly(const QList<QPointF> &points) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    path.closeSubpath();
    return path;
}

QPainterPath VectorArt::rounded(qreal x, qreal y, qreal width, qreal height, qreal radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    return path;
}

QPainterPath VectorArt::curve(QPointF start, QPointF control, QPointF end) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(start);
    path.quadTo(control, end);
    return path;
}

void VectorArt::fill(QPainter &painter, const QPainterPath &path, quint32 rgb, qreal alpha) {
    QPainterPath p = path;
    p.setFillRule(Qt::WindingFill);
    painter.fillPath(p, PetArt::color(rgb, alpha));
}

void VectorArt::stroke(QPainter &painter, const QPainterPath &path, quint32 rgb, qreal width, qreal alpha) {
    QPen pen(PetArt::color(rgb, alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(path, pen);
}

void VectorArt::shade(QPainter &painter, const QPainterPath &path, quint32 inner, quint32 outer,
                      QPointF centre, qreal radius) {
    QRadialGradient gradient(centre, radius);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, PetArt::color(inner));
    gradient.setColorAt(1, PetArt::color(outer));
    QPainterPath p = path;
    p.setFillRule(Qt::WindingFill);
    painter.fillPath(p, QBrush(gradient));
}

// ---------------------------------------------------------------------------------------------------
// Text images

namespace {

// Text is measured and drawn against a device of 72 dots per inch, so that a font's point size
// equals its size in drawing units (points), as the bubble arithmetic expects.
constexpr int kDotsPerMeter72 = 2835; // rounds to exactly 72 dpi

QImage &measureDevice() {
    thread_local QImage device = [] {
        QImage d(1, 1, QImage::Format_ARGB32_Premultiplied);
        d.setDotsPerMeterX(kDotsPerMeter72);
        d.setDotsPerMeterY(kDotsPerMeter72);
        return d;
    }();
    return device;
}

// A laid-out paragraph: right to left, centred, wrapped within `maxWidth` (no wrapping when 0).
struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
    qreal layoutWidth = 0; // the width the lines were centred in
    QSizeF natural;        // width of the widest line, total height
};

Paragraph layOut(const QString &text, qreal pointSize, qreal maxWidth, bool withLeading) {
    // Without a maximum width the text stays on one line, centred in a box far wider than it.
    constexpr qreal kUnbounded = 10000;
    Paragraph p;
    p.layout = std::make_unique<QTextLayout>(text, TextArt::font(pointSize), &measureDevice());
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(maxWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    p.layout->setTextOption(option);
    p.layout->setCacheEnabled(true);
    p.layoutWidth = maxWidth > 0 ? maxWidth : kUnbounded;

    qreal y = 0;
    qreal widest = 0;
    p.layout->beginLayout();
    for (QTextLine line = p.layout->createLine(); line.isValid(); line = p.layout->createLine()) {
        line.setLineWidth(p.layoutWidth);
        line.setLeadingIncluded(withLeading);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    p.layout->endLayout();
    p.natural = QSizeF(widest, y);
    return p;
}

QSizeF ceilSize(QSizeF s) {
    return QSizeF(std::ceil(s.width()), std::ceil(s.height()));
}

// Draws the paragraph centred in a rectangle of the measured text size whose top-left corner is
// `topLeft` (y downwards).
void drawParagraph(QPainter &painter, const Paragraph &p, QPointF topLeft, qreal textWidth,
                   const QColor &color) {
    painter.save();
    painter.setPen(color);
    const qreal dx = (textWidth - p.layoutWidth) / 2;
    p.layout->draw(&painter, QPointF(topLeft.x() + dx, topLeft.y()));
    painter.restore();
}

// Rectangle given in points with y measured up from the bottom of an image `height` points high.
QRectF up(qreal height, qreal x, qreal y, qreal w, qreal h) {
    return QRectF(x, height - y - h, w, h);
}

QPointF up(qreal height, qreal x, qreal y) {
    return QPointF(x, height - y);
}

} // namespace

TextArt::BubbleMetrics TextArt::metrics(BubbleStyle style) {
    switch (style) {
    case BubbleStyle::small:
        return {12, 170, 9, 3, 6, 7, 0};
    case BubbleStyle::comic:
        return {13, 230, 13, 8, 11, 15, 3};
    }
    return {12, 170, 9, 3, 6, 7, 0};
}

TextArt::BubbleGeometry TextArt::bubbleGeometry(BubbleStyle style, QSizeF textSize) {
    const BubbleMetrics m = metrics(style);
    const QSizeF t = ceilSize(textSize);
    const qreal bw = t.width() + 2 * m.marginX;
    const qreal bh = t.height() + 2 * m.marginY;
    const qreal w = bw + m.shadow + 2;
    const qreal h = bh + m.tailHeight + m.shadow + 2;
    const qreal tx = qMax(0.3 * bw, 18.0);
    return {QSizeF(bw, bh), QSizeF(w, h), tx, tx / w};
}

QSizeF TextArt::leafSize(QSizeF textSize) {
    const QSizeF t = ceilSize(textSize);
    return QSizeF(t.width() + 26, t.height() + 12);
}

QSizeF TextArt::bannerSize(qreal textWidth) {
    return QSizeF(std::ceil(textWidth) + 24 + 26, 26);
}

QFont TextArt::font(qreal pointSize) {
    // Asked each time: the bundled fonts may be registered after the first text image.
    const QString family = FontLoader::familyName();
    const bool haveVazirmatn =
        QFontDatabase::hasFamily(family) && QFontDatabase::styles(family).contains(QStringLiteral("Bold"));
    QFont f = haveVazirmatn ? QFont(FontLoader::familyName())
                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(QFont::Bold);
    f.setPointSizeF(pointSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage TextArt::draw(QSizeF size, const std::function<void(QPainter &)> &paint) {
    const int pw = qMax(1, int(std::ceil(size.width() * 2)));
    const int ph = qMax(1, int(std::ceil(size.height() * 2)));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // Points are the painter's units after the scale below; the device resolution matches them.
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.scale(2, 2);
        paint(painter);
    }
    return image;
}

TextArt::Bubble TextArt::bubble(const QString &text, BubbleStyle style, const BubbleTail &where) {
    const BubbleMetrics m = metrics(style);
    const Paragraph para = layOut(text, m.fontSize, m.maxTextWidth, true);
    const BubbleGeometry g = bubbleGeometry(style, para.natural);
    const QSizeF t = ceilSize(para.natural);
    const qreal H = g.image.height();
    const qreal bw = g.body.width();
    const qreal bh = g.body.height();
    const qreal b = m.bodyBottom;
    const qreal radius = style == BubbleStyle::small ? bh / 2 : 12;
    // The tail leans left: its tip 10 points left of its reference, its foot from 7 left to 6 right
    // of it, on the body's straight edge.
    constexpr qreal lean = 10;
    const qreal least = std::min(1 + radius + 7, 1 + bw / 2),
                most = std::max(1 + bw - radius - 6, 1 + bw / 2);
    const qreal tx = where.tipX ? std::clamp(*where.tipX + lean, least, most) : g.tailX;
    // In drawing coordinates (y down). The tail is as long either way: from a point inside the
    // body to the image's edge (short of the shadow below).
    const qreal length = b - m.shadow;
    const qreal bodyTop = where.above ? length : H - b - bh;
    const qreal foot = where.above ? bodyTop + 1 : bodyTop + bh - 1;
    const qreal tip = where.above ? foot - length : foot + length;

    QImage image = draw(g.image, [&](QPainter &painter) {
        QPainterPath body;
        body.setFillRule(Qt::WindingFill);
        body.addRoundedRect(QRectF(1, bodyTop, bw, bh), radius, radius);
        QPainterPath tail;
        tail.setFillRule(Qt::WindingFill);
        tail.moveTo(tx - 7, foot);
        tail.lineTo(tx - lean, tip);
        tail.lineTo(tx + 6, foot);
        tail.closeSubpath();
        QPainterPath both = body;
        both.addPath(tail);

        if (style == BubbleStyle::comic) {
            painter.fillPath(body.translated(3, 3), Qt::black); // right and down
            painter.fillPath(both, Qt::white);
            painter.strokePath(both, QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            // The body's outline where the tail meets it is covered: one white shape.
            const qreal edge = where.above ? bodyTop : bodyTop + bh;
            painter.fillRect(QRectF(tx - 6, where.above ? edge - 0.5 : edge - 2.5, 11, 3), Qt::white);
        } else {
            painter.fillPath(both, Qt::white);
        }
        const QPointF textAt(1 + m.marginX, bodyTop + m.marginY);
        drawParagraph(painter, para, textAt, t.width(), Qt::black);
    });
    return {image, g.image, tx / g.image.width(), tx - lean, least - lean, most - lean};
}

TextArt::TextImage TextArt::leaf(const QString &text) {
    const Paragraph para = layOut(text, 12, 150, false);
    const QSizeF t = ceilSize(para.natural);
    const QSizeF size = leafSize(para.natural);
    const qreal W = size.width();
    const qreal H = size.height();
    QImage image = draw(size, [&](QPainter &painter) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(up(H, 0, H / 2));
        path.cubicTo(up(H, 0.2 * W, 1.25 * H), up(H, 0.8 * W, 1.25 * H), up(H, W, H / 2));
        path.cubicTo(up(H, 0.8 * W, -0.25 * H), up(H, 0.2 * W, -0.25 * H), up(H, 0, H / 2));
        painter.fillPath(path, QColor::fromRgbF(0.36f, 0.6f, 0.3f));
        const QRectF textRect = up(H, 13, 6, t.width(), t.height());
        drawParagraph(painter, para, textRect.topLeft(), t.width(), Qt::white);
    });
    return {image, size};
}

TextArt::TextImage TextArt::banner(const QString &text) {
    const Paragraph para = layOut(text, 12, 0, false);
    const qreal tw = std::ceil(para.natural.width());
    const QSizeF size = bannerSize(para.natural.width());
    const qreal W = size.width();
    const qreal H = size.height();
    const qreal bw = tw + 24;
    const QColor ink = QColor::fromRgbF(0.17f, 0.23f, 0.33f);
    QImage image = draw(size, [&](QPainter &painter) {
        const QPen pen(ink, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawLine(up(H, W, 24), up(H, bw, 13));
        QPainterPath body;
        body.setFillRule(Qt::WindingFill);
        body.addRoundedRect(up(H, 0, 2, bw, 22), 3, 3);
        painter.fillPath(body, QColor::fromRgbF(1.0f, 0.95f, 0.72f));
        painter.strokePath(body, pen);
        // The text sits in (12, 4, tw, 18), laid out from its top.
        const QRectF textRect = up(H, 12, 4, tw, 18);
        drawParagraph(painter, para, textRect.topLeft(), tw, QColor::fromRgbF(0.1f, 0.12f, 0.2f));
    });
    return {image, size};
}
