#pragma once

// The soft glow behind a collection's page: the collection's thumbnail, cropped to a square of
// 0.7 × the page width, with its saturation raised to 1.4, blurred with a radius of 140 and drawn
// at opacity 0.55, centred at 95 % of the page's width (from its leading edge) and height. The
// blur is worked out once per picture and size on a small copy and drawn scaled up, which a
// blur of that radius cannot tell apart from the full-size one.

#include "Views/Components/Pictures/RemoteImageView.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace CollectionGlow {

inline constexpr double sideFraction = 0.7;
inline constexpr double blurRadius = 140;
inline constexpr double opacity = 0.55;
inline constexpr double saturation = 1.4;
inline constexpr double centreFraction = 0.95;
// The side of the small copy the blur is worked on.
inline constexpr int workSide = 64;

// Saturation scaled by `factor` around each pixel's luminance (alpha kept).
QImage saturated(const QImage &image, double factor);
// A Gaussian-like blur of standard deviation `sigma` pixels (three box passes), on a canvas
// grown by 3 × sigma on every side so that the glow fades out instead of being cut.
QImage blurred(const QImage &image, double sigma);
// The glow of a picture for a square of `side` points: the centre-cropped, saturated, blurred
// small copy (its scale: `side` / workSide points per pixel). Null for a null picture or side.
QImage render(const QImage &picture, double side);
// The glow's centre in a page of `size`; `mirrored`: right to left, the leading edge on the
// right.
QPointF centre(const QSizeF &size, bool mirrored);

} // namespace CollectionGlow

// Loads its picture like a RemoteImage (url, hasImage, busy) and paints the glow of it instead.
class CollectionGlowView : public RemoteImageView {
    Q_OBJECT
    QML_ELEMENT
    // The page is laid out right to left.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)

public:
    explicit CollectionGlowView(QQuickItem *parent = nullptr);

    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

    void paint(QPainter *painter) override;

signals:
    void mirroredChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool m_mirrored = false;
    QImage m_glow;
    double m_glowSide = 0;
};
