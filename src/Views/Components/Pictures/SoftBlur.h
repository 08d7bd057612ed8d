#pragma once

// Blurred pictures worked out on the processor, once per picture and size, so that they look
// the same under every scene graph renderer (the software one draws no shader effects):
// soft shadows under cards and sheets, and blurred, colour-boosted washes of remote pictures.
// The blurs are Gaussian-like (three box passes) and are worked on a reduced copy drawn scaled
// up, which a blur this wide cannot tell apart from the full-size one.

#include "Views/Components/Pictures/RemoteImageView.h"

#include <QFutureWatcher>
#include <QImage>
#include <QQuickImageProvider>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace SoftBlur {

// The pixels a blur of `blur` points reaches past what casts it (three standard deviations of
// blur / 2).
int reach(double blur);
// The shadow of a rounded rectangle of `size` and corner `radius`: black at `strength` where
// fully covered, blurred by `blur` points, on a canvas grown by `reach(blur)` on every side.
// Cached by its parameters.
QImage shadow(const QSize &size, double radius, double blur, double strength);
// A picture cropped to fill `frame` (points), its saturation scaled by `saturation`, blurred with
// a standard deviation of `blurRadius` points; worked on a copy of about `workSide` pixels on its
// longer side and returned at that scale (grown by three standard deviations on every side). The
// scale from points to its pixels is given in `pixelsPerPoint`.
QImage wash(const QImage &picture, const QSizeF &frame, double blurRadius, double saturation,
            double *pixelsPerPoint, int workSide = 96);

} // namespace SoftBlur

// "image://softshadow/<width>x<height>/<radius>/<blur>/<strength in hundredths>".
class SoftShadowProvider : public QQuickImageProvider {
public:
    SoftShadowProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Loads its picture like a RemoteImage and paints a blurred, colour-boosted wash of it into
// `frame` (item coordinates; the whole item when empty), clipped to the item's rounded box. The
// wash is worked out on a pool thread, once per picture, frame size, blur and saturation; the
// view is busy until it is in (a wash of the same picture made for an earlier size is drawn into
// the new frame meanwhile).
class BlurredImageView : public RemoteImageView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY washChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY washChanged)

public:
    explicit BlurredImageView(QQuickItem *parent = nullptr);

    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    double saturation() const { return m_saturation; }
    void setSaturation(double saturation);

    void paint(QPainter *painter) override;

signals:
    void frameChanged();
    void washChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    bool drawsNothing() const override;

private:
    // What a wash is made from, and what came of it.
    struct Wash {
        quint64 picture = 0; // the picture's serial number
        QSizeF frame;
        double blurRadius = 0;
        double saturation = 0;
        QImage image;
        double scale = 1; // pixels per point
        bool sameInput(const Wash &other) const {
            return picture == other.picture && frame == other.frame && blurRadius == other.blurRadius &&
                   saturation == other.saturation;
        }
    };

    QRectF drawnFrame() const;
    // The wash the view should show now; none (picture 0) while there is nothing to wash.
    Wash wanted() const;
    // Something the wash depends on changed: a new one is made on the next turn of the event loop
    // (several changes in one turn make one wash).
    void washDue();
    void startWash();
    void washDone();

    QRectF m_frame;
    double m_blurRadius = 32;
    double m_saturation = 1;
    quint64 m_picture = 0;
    bool m_startQueued = false;
    Wash m_wash;
    QFutureWatcher<Wash> *m_job = nullptr;
};
