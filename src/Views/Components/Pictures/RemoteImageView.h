#pragma once

// The picture of a RemoteImage: loads its URL through the image cache and paints it, filling or
// fitting its box. A new URL drops the picture shown before at once, so a view whose URL becomes
// empty or fails shows the placeholder behind it, never another item's picture.

#include "Views/Components/Pictures/ImageCache.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class RemoteImageView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // Fill the box (cropping) or fit into it.
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    // A network fetch is running.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // A fetch is running, or the picture is still being worked into what is drawn; the screenshot
    // runner waits while this is true.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    // Rounded corners of the painted picture.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The picture enlarged about the box's centre inside the box's own rounded corners (a hover
    // zoom that keeps the corners, which scaling the item would not).
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)

public:
    explicit RemoteImageView(QQuickItem *parent = nullptr);
    ~RemoteImageView() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    bool fill() const { return m_fill; }
    void setFill(bool fill);
    bool hasImage() const { return !m_image.isNull(); }
    bool loading() const { return m_loading; }
    bool busy() const { return m_loading || m_working; }
    QSize imageSize() const { return m_image.size(); }
    double radius() const { return m_radius; }
    void setRadius(double radius);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // The cache it loads through (tests give their own); none: ImageCache::shared().
    void setCache(ImageCache *cache) { m_cache = cache; }

    void paint(QPainter *painter) override;

signals:
    void urlChanged();
    void fillChanged();
    void imageChanged();
    void loadingChanged();
    void busyChanged();
    void radiusChanged();
    void zoomChanged();

public:
    // Starts loading (the engine calls it once the view is set up).
    void componentComplete() override;

protected:
    // The picture loaded for the current URL; null while none is.
    const QImage &image() const { return m_image; }
    // A subclass works the picture into what it draws (off the main thread): busy meanwhile.
    void setWorking(bool working);
    // Whether paint() would draw nothing now. The view then has no picture of its own in the
    // window: one of its size would be made and cleared to draw nothing, and copied whole when
    // the picture came (the renderer still holding it).
    virtual bool drawsNothing() const { return m_image.isNull(); }
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

private:
    void reload();
    void setLoading(bool loading);
    ImageCache &cache() const { return m_cache ? *m_cache : ImageCache::shared(); }

    QString m_url;
    bool m_fill = true;
    bool m_loading = false;
    bool m_working = false;
    double m_radius = 0;
    double m_zoom = 1;
    QImage m_image;
    std::optional<quint64> m_load;
    quint64 m_generation = 0;
    ImageCache *m_cache = nullptr;
};

class RemoteImagePrefetcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Warms the cache for each text that is a fetchable URL.
    Q_INVOKABLE static void prefetch(const QStringList &urls);
};
