#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <gtest/gtest.h>

// Reading pixels of art images in tests.
namespace arttest {

// The opaque colour number of a pixel, or -1 when the pixel is not fully opaque.
inline qint64 rgbAt(const QImage &image, int x, int y) {
    const QRgb p = image.pixel(x, y); // premultiplied, as stored
    if (qAlpha(p) != 255)
        return -1;
    return qint64(p & 0xFFFFFF);
}

inline int alphaAt(const QImage &image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

// The pixel under a point of the design box of a frame drawn at `box` into this image.
inline QPoint pixelOf(const QImage &image, QSizeF box, double bx, double by) {
    return QPoint(int(bx * image.width() / box.width()), int(by * image.height() / box.height()));
}

inline qint64 rgbAtBox(const QImage &image, QSizeF box, double bx, double by) {
    const QPoint p = pixelOf(image, box, bx, by);
    return rgbAt(image, p.x(), p.y());
}

// The bounding rectangle, in design-box units, of the pixels that differ between two images of
// the same size; an empty rectangle when they are equal.
inline QRectF differingBox(const QImage &a, const QImage &b, QSizeF box) {
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    if (right < 0)
        return {};
    const double sx = box.width() / a.width();
    const double sy = box.height() / a.height();
    return QRectF(left * sx, top * sy, (right + 1 - left) * sx, (bottom + 1 - top) * sy);
}

inline bool fullyTransparent(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace arttest
