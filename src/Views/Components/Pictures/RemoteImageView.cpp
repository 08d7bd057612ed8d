/*
 * Turns a URL string into a painted picture in two stages that meet in m_image: reload() clears or
 * fills it, and paint() reads it. A URL set before the item is complete is only stored, and
 * componentComplete() starts the first load. Fill, radius and zoom ask for no more than a repaint,
 * since they are applied while painting.
 */
#include "Views/Components/Pictures/RemoteImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <QSGNode>

RemoteImageView::RemoteImageView(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

RemoteImageView::~RemoteImageView() {
    if (m_load)
        cache().cancel(*m_load);
}

void RemoteImageView::setUrl(const QString &url) {
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    if (isComponentComplete())
        reload();
}

void RemoteImageView::setFill(bool fill) {
    if (m_fill == fill)
        return;
    m_fill = fill;
    emit fillChanged();
    update();
}

void RemoteImageView::setRadius(double radius) {
    if (m_radius == radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RemoteImageView::setZoom(double zoom) {
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
    update();
}

void RemoteImageView::componentComplete() {
    QQuickPaintedItem::componentComplete();
    reload();
}

void RemoteImageView::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    // busy() combines two flags, so it is compared before and after the change. While m_working is
    // true, the end of loading leaves it true and only loadingChanged goes out.
    const bool wasBusy = busy();
    m_loading = loading;
    emit loadingChanged();
    if (busy() != wasBusy)
        emit busyChanged();
}

void RemoteImageView::setWorking(bool working) {
    if (m_working == working)
        return;
    const bool wasBusy = busy();
    m_working = working;
    if (busy() != wasBusy)
        emit busyChanged();
}

void RemoteImageView::reload() {
    // The new number outdates callbacks of earlier loads, even when this call returns before
    // starting one.
    const quint64 generation = ++m_generation;
    if (m_load) {
        cache().cancel(*m_load);
        m_load.reset();
    }
    if (!m_image.isNull()) {
        m_image = QImage();
        emit imageChanged();
        update();
    }
    const QUrl url(m_url, QUrl::StrictMode);
    if (m_url.isEmpty() || !ImageCache::isFetchable(url)) {
        setLoading(false);
        return;
    }
    if (const auto hit = cache().memoryImage(url)) {
        m_image = *hit;
        setLoading(false);
        emit imageChanged();
        update();
        return;
    }
    setLoading(true);
    m_load = cache().load(url, this, [this, generation](const QImage &image) {
        // A load begun as generation 4 finds 5 after another reload, and must leave m_load, the
        // loading flag and the picture to the newer one.
        if (generation != m_generation)
            return;
        m_load.reset();
        setLoading(false);
        if (image.isNull())
            return;
        m_image = image;
        emit imageChanged();
        update();
    });
}

void RemoteImageView::paint(QPainter *painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    QSizeF drawn = m_image.size();
    // A 400x200 picture in a 100x100 box becomes 200x100 when filling and 100x50 when fitting.
    drawn.scale(box, m_fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    drawn *= m_zoom;
    // Centring gives a negative offset when the picture is larger than the box: 200 wide in 100
    // starts at -50, and the clip cuts 50 from both sides.
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

QSGNode *RemoteImageView::updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) {
    if (drawsNothing()) {
        // Returning null takes the item's node out of the scene graph, so the old one has to be
        // deleted here or it would leak.
        delete node;
        return nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(node, data);
}

void RemoteImagePrefetcher::prefetch(const QStringList &urls) {
    for (const QString &text : urls) {
        const QUrl url(text, QUrl::StrictMode);
        if (!text.isEmpty() && url.isValid())
            ImageCache::shared().prefetch(url);
    }
}
