/*
 * Makes a soft, colour-boosted glow from a picture and paints it behind a collection's content
 * area. render() crops the picture to a square, shrinks it to a small working size, saturates it
 * and blurs it there; the view then enlarges the result while painting. The view keeps the
 * finished glow in m_glow with the side it was made for, and makes it anew only after the picture
 * or that side has changed.
 */
#include "Views/Apps/CollectionGlow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace CollectionGlow {

QImage saturated(const QImage &image, double factor) {
    if (image.isNull())
        return {};
    // Unpremultiplied pixels, so that the weights and the clamping work on the real colours even
    // where the picture is partly transparent.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto channel = [&](double c) {
                // Each channel moves away from the pixel's luminance. With factor 2, the pixel
                // 200, 100, 100 has luminance 121.26: red would reach 279 and is held at 255,
                // while green and blue fall to 79. A factor of 1 changes nothing, and 0 gives
                // grey.
                return std::clamp(int(std::lround(l + factor * (c - l))), 0, 255);
            };
            line[x] = qRgba(channel(r), channel(g), channel(b), qAlpha(p));
        }
    }
    return out;
}

namespace {

// One box pass of width 2 × radius + 1 along rows (horizontal) or columns, on premultiplied
// pixels, with transparent pixels beyond the edges. The pixels are reached through one pointer
// (a scan line asked for each pixel would check the image for sharing every time).
void boxPass(QImage &image, int radius, bool horizontal) {
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int span = 2 * radius + 1;
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    // The stride is counted in pixels, because the pointer it moves is a QRgb pointer.
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    // From one pixel of a line to the next, and from one line to the next.
    const qsizetype along = horizontal ? 1 : stride;
    const qsizetype across = horizontal ? stride : 1;
    // A copy of the line is needed because the results overwrite it, while the sliding window
    // still has to subtract the old values of pixels already written.
    std::vector<QRgb> source(length);
    for (int i = 0; i < lines; ++i) {
        QRgb *line = pixels + i * across;
        for (int j = 0; j < length; ++j)
            source[j] = line[j * along];
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int j, int sign) {
            if (j < 0 || j >= length)
                return;
            const QRgb p = source[j];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        // The window starts out centred on pixel 0. After each pixel one value leaves and one
        // enters, so the cost per pixel does not grow with the radius: with radius 1, going from
        // pixel 3 to 4 drops pixel 2 and adds pixel 5.
        for (int j = -radius; j <= radius; ++j)
            add(j, 1);
        for (int j = 0; j < length; ++j) {
            // The divisor is the full width even at the edges, which is what fades them out. All
            // four sums are divided alike, so no colour exceeds its alpha and the pixels stay
            // validly premultiplied.
            line[j * along] = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            add(j - radius, -1);
            add(j + radius + 1, 1);
        }
    }
}

} // namespace

QImage blurred(const QImage &image, double sigma) {
    if (image.isNull())
        return {};
    // The margin gives the blur room to spread; without it the glow would end in a hard edge. The
    // result is therefore larger than the input by 2 × pad each way: sigma 6 adds 18 pixels on
    // every side.
    const int pad = int(std::ceil(3 * sigma));
    QImage canvas(image.width() + 2 * pad, image.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.drawImage(pad, pad, image);
    }
    // Three boxes of this width have the variance of the Gaussian.
    const int radius = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    if (radius == 0)
        return canvas;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(canvas, radius, true);
        boxPass(canvas, radius, false);
    }
    return canvas;
}

QImage render(const QImage &picture, double side) {
    if (picture.isNull() || side <= 0)
        return {};
    // Centre-cropped to a square, as a picture filling a square frame.
    const int edge = std::min(picture.width(), picture.height());
    const QImage square =
        picture.copy((picture.width() - edge) / 2, (picture.height() - edge) / 2, edge, edge);
    const QImage small = square.scaled(workSide, workSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The blur radius is meant for the painted size, so it shrinks with the picture; enlarging by
    // side / workSide in paint() brings it back to blurRadius.
    return blurred(saturated(small, saturation), blurRadius * workSide / side);
}

// Only the horizontal place is mirrored; the height is the same in both directions.
QPointF centre(const QSizeF &size, bool mirrored) {
    const double fromLeading = centreFraction * size.width();
    return {mirrored ? size.width() - fromLeading : fromLeading, centreFraction * size.height()};
}

} // namespace CollectionGlow

CollectionGlowView::CollectionGlowView(QQuickItem *parent)
    : RemoteImageView(parent) {
    // A new picture (or none) needs its own glow.
    connect(this, &RemoteImageView::imageChanged, this, [this] { m_glow = QImage(); });
}

void CollectionGlowView::setMirrored(bool mirrored) {
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    emit mirroredChanged();
    update();
}

void CollectionGlowView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    RemoteImageView::geometryChange(newGeometry, oldGeometry);
    // A move without a change of size needs no new painting.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void CollectionGlowView::paint(QPainter *painter) {
    if (image().isNull() || width() <= 0 || height() <= 0)
        return;
    const double side = CollectionGlow::sideFraction * width();
    // Changes of up to half a unit reuse the stored glow, slightly rescaled, so that tiny size
    // changes do not repeat the blur.
    if (m_glow.isNull() || std::abs(side - m_glowSide) > 0.5) {
        m_glow = CollectionGlow::render(image(), side);
        m_glowSide = side;
    }
    if (m_glow.isNull())
        return;
    // The scale comes from the working size, not from the glow's own width, which includes the
    // blur margin. The picture part thus measures exactly `side`, and the margin spreads beyond
    // it.
    const double scale = side / CollectionGlow::workSide;
    const QSizeF drawn(m_glow.width() * scale, m_glow.height() * scale);
    const QPointF centre = CollectionGlow::centre(size(), m_mirrored);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(CollectionGlow::opacity);
    painter->drawImage(QRectF(centre - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), m_glow);
}
