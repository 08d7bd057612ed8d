/*
 * Draws soft shadows and blurred washes into plain images, and keeps a view's wash in step with
 * its picture, frame and settings. Shadows are asked for by an id string, which requestImage()
 * parses for shadow(). In a view, input changes lead to washDue(), which queues startWash(); that
 * hands a snapshot of the inputs to a pool thread, and washDone() stores the result in m_wash for
 * paint(). A view runs one job at a time, and changes made meanwhile are looked at when it ends.
 */
#include "Views/Components/Pictures/SoftBlur.h"

#include "Views/Apps/CollectionGlow.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace SoftBlur {

namespace {
// Shadows are worked at half size: a blur this soft shows no difference.
constexpr double shadowScale = 0.5;
} // namespace

int reach(double blur) {
    // Rounded up so that the margin never falls short: a blur of 20 reaches 30, one of 5 reaches 8
    // (from 7.5), and a negative one 0.
    return int(std::ceil(3 * std::max(0.0, blur) / 2));
}

QImage shadow(const QSize &size, double radius, double blur, double strength) {
    if (size.isEmpty())
        return {};
    static QMutex mutex;
    static QCache<QString, QImage> cache(64);
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(strength);
    {
        // The lock covers the lookup and the insert but not the drawing between them. Two threads
        // missing the same key may both draw it, and the later insert then replaces an equal
        // image.
        QMutexLocker lock(&mutex);
        if (const QImage *hit = cache.object(key))
            return *hit;
    }
    const int pad = reach(blur);
    // A 200x100 card with a blur of 20 has a pad of 30, so its full canvas of 260x160 is worked at
    // 130x80.
    const QSize small(int(std::lround((size.width() + 2 * pad) * shadowScale)),
                      int(std::lround((size.height() + 2 * pad) * shadowScale)));
    QImage shape(small, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the painter scaled, the rectangle below is given in full-size coordinates.
        painter.scale(shadowScale, shadowScale);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, std::clamp(int(std::lround(strength * 255)), 0, 255)));
        painter.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    // The canvas already holds the reach: blur it in place and cut the growth off again.
    const int grown = int(std::ceil(3 * blur / 2 * shadowScale));
    const QImage wide = CollectionGlow::blurred(shape, blur / 2 * shadowScale);
    const QImage out = wide.copy(grown, grown, small.width(), small.height())
                           .scaled(size.width() + 2 * pad, size.height() + 2 * pad, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
    QMutexLocker lock(&mutex);
    // The cache owns this copy and may delete it on a later insert, which is why callers are given
    // images by value and never the pointer.
    cache.insert(key, new QImage(out));
    return out;
}

QImage wash(const QImage &picture, const QSizeF &frame, double blurRadius, double saturation,
            double *pixelsPerPoint, int workSide) {
    if (picture.isNull() || frame.isEmpty())
        return {};
    // Cropped to the frame's proportions, as a picture filling its frame.
    const double aspect = frame.width() / frame.height();
    QRect crop = picture.rect();
    // Too wide for the frame, the picture loses its sides, otherwise its top and bottom. A 400x300
    // picture for a square frame keeps a 300x300 piece starting at x = 50.
    if (double(crop.width()) / crop.height() > aspect) {
        const int w = int(std::lround(crop.height() * aspect));
        crop = QRect((crop.width() - w) / 2, 0, std::max(1, w), crop.height());
    } else {
        const int h = int(std::lround(crop.width() / aspect));
        crop = QRect(0, (crop.height() - h) / 2, crop.width(), std::max(1, h));
    }
    // A 300x200 frame with a workSide of 96 gives 0.32: the copy is 96x64, and a blur radius of 32
    // points becomes 10.24 pixels. The lower bound of 1 keeps a very thin frame from rounding to
    // an empty copy.
    const double scale = workSide / std::max(frame.width(), frame.height());
    const QSize small(std::max(1, int(std::lround(frame.width() * scale))),
                      std::max(1, int(std::lround(frame.height() * scale))));
    const QImage copy = picture.copy(crop).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pixelsPerPoint)
        *pixelsPerPoint = scale;
    return CollectionGlow::blurred(CollectionGlow::saturated(copy, saturation), blurRadius * scale);
}

} // namespace SoftBlur

SoftShadowProvider::SoftShadowProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SoftShadowProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    // <width>x<height>/<radius>/<blur>/<strength in hundredths>
    const QStringList parts = id.split(u'/');
    QImage out;
    if (parts.size() == 4) {
        const QStringList dims = parts[0].split(u'x');
        if (dims.size() == 2) {
            const QSize card(dims[0].toInt(), dims[1].toInt());
            // Text that is no number parses as 0 and is refused here with zero and negative sizes.
            // The upper limit bounds the canvas an id can ask for.
            if (card.width() > 0 && card.height() > 0 && card.width() <= 8192 && card.height() <= 8192)
                out = SoftBlur::shadow(card, std::clamp(parts[1].toDouble(), 0.0, 1000.0),
                                       std::clamp(parts[2].toDouble(), 0.0, 200.0),
                                       std::clamp(parts[3].toDouble() / 100, 0.0, 1.0));
        }
    }
    // A malformed id still gets a valid image, a single transparent pixel, as Qt Quick treats a
    // null one as a failed load.
    if (out.isNull()) {
        out = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
    }
    if (size)
        *size = out.size();
    return out;
}

BlurredImageView::BlurredImageView(QQuickItem *parent)
    : RemoteImageView(parent) {
    // A new picture (or none) needs its own wash.
    connect(this, &RemoteImageView::imageChanged, this, [this] {
        // Counted up when the picture is cleared too, so a wash of the former picture stops
        // matching at once. The first change makes it 1, which leaves 0 free to mean no wash.
        ++m_picture;
        washDue();
    });
}

void BlurredImageView::setFrame(const QRectF &frame) {
    if (m_frame == frame)
        return;
    m_frame = frame;
    emit frameChanged();
    washDue();
    update();
}

void BlurredImageView::setBlurRadius(double radius) {
    if (m_blurRadius == radius)
        return;
    m_blurRadius = radius;
    emit washChanged();
    washDue();
    update();
}

void BlurredImageView::setSaturation(double saturation) {
    if (m_saturation == saturation)
        return;
    m_saturation = saturation;
    emit washChanged();
    washDue();
    update();
}

void BlurredImageView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    RemoteImageView::geometryChange(newGeometry, oldGeometry);
    // A move alone changes neither the wash nor the clip, so only a new size counts.
    if (newGeometry.size() != oldGeometry.size()) {
        washDue();
        update();
    }
}

QRectF BlurredImageView::drawnFrame() const {
    return m_frame.isEmpty() ? QRectF(0, 0, width(), height()) : m_frame;
}

BlurredImageView::Wash BlurredImageView::wanted() const {
    const QRectF frame = drawnFrame();
    if (image().isNull() || frame.isEmpty() || width() <= 0 || height() <= 0)
        return {};
    Wash wash;
    wash.picture = m_picture;
    wash.frame = frame.size();
    wash.blurRadius = m_blurRadius;
    wash.saturation = m_saturation;
    return wash;
}

void BlurredImageView::washDue() {
    const Wash want = wanted();
    if (want.picture == 0 || want.sameInput(m_wash)) {
        // While a job runs the view stays busy, even if its inputs are back to those of m_wash;
        // washDone() settles it.
        if (!m_job)
            setWorking(false);
        return;
    }
    // Set before the queued call, so that the view does not look idle between the change and the
    // start of the job.
    setWorking(true);
    if (m_startQueued)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(this, &BlurredImageView::startWash, Qt::QueuedConnection);
}

void BlurredImageView::startWash() {
    m_startQueued = false;
    if (m_job)
        return; // its end looks again
    // Asked again because the inputs may have changed, or changed back, since the call was queued.
    Wash want = wanted();
    if (want.picture == 0 || want.sameInput(m_wash)) {
        setWorking(false);
        return;
    }
    m_job = new QFutureWatcher<Wash>(this);
    connect(m_job, &QFutureWatcherBase::finished, this, &BlurredImageView::washDone);
    // The job works on its own copies of the inputs and the picture and touches no member, so the
    // view can change while it runs.
    m_job->setFuture(QtConcurrent::run([want, picture = image()]() mutable {
        want.image = SoftBlur::wash(picture, want.frame, want.blurRadius, want.saturation, &want.scale);
        return want;
    }));
}

void BlurredImageView::washDone() {
    const Wash done = m_job->result();
    m_job->deleteLater();
    // Cleared before startWash() is called below, which would otherwise return at once.
    m_job = nullptr;
    // Only the picture has to match: a wash made for an outdated size or blur is still kept and
    // shown until the next one is in.
    if (done.picture == m_picture) {
        m_wash = done;
        update();
    }
    // Whatever changed while it was made is made now.
    if (wanted().sameInput(m_wash) || wanted().picture == 0)
        setWorking(false);
    else
        startWash();
}

bool BlurredImageView::drawsNothing() const {
    // A wash of this picture, made for this frame's size or (until that one is in) an earlier one.
    return m_wash.image.isNull() || m_wash.picture != m_picture || image().isNull() ||
           drawnFrame().isEmpty() || width() <= 0 || height() <= 0;
}

void BlurredImageView::paint(QPainter *painter) {
    if (drawsNothing())
        return;
    const QRectF frame = drawnFrame();
    // The wash is grown by three standard deviations on every side.
    const double grown = (m_wash.image.width() - m_wash.frame.width() * m_wash.scale) / 2 / m_wash.scale;
    const QRectF target = frame.adjusted(-grown, -grown, grown, grown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), radius(), radius());
    painter->setClipPath(clip);
    painter->drawImage(target, m_wash.image);
}
