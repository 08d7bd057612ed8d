#include "Views/Components/Controls/ComponentSupport.h"

#include "Utilities/IconProvider.h"
#include "Utilities/PersianFormatter.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

QString CardTexts::subtitle(const QString &category, const QString &sizeLabel) {
    QString text = category.isEmpty() ? QStringLiteral("بدون دسته") : category;
    if (!sizeLabel.isEmpty())
        text += PersianFormatter::listSeparator() + sizeLabel;
    return text;
}

QUrl LocalFile::url(const QString &path) {
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QString ShortcutText::of(const QVariant &shortcut) {
    if (!shortcut.isValid() || shortcut.isNull())
        return {};
    QKeySequence sequence;
    if (shortcut.typeId() == QMetaType::QKeySequence)
        sequence = shortcut.value<QKeySequence>();
    else if (shortcut.typeId() == QMetaType::QString)
        sequence = QKeySequence(shortcut.toString());
    else if (shortcut.canConvert<int>())
        sequence = QKeySequence(QKeySequence::StandardKey(shortcut.toInt()));
    return sequence.toString(QKeySequence::PortableText);
}

double DragScrollLogic::rightEnd(double contentWidth, double viewWidth) {
    if (contentWidth > 0 && viewWidth > 0 && contentWidth > viewWidth)
        return contentWidth - viewWidth;
    return 0;
}

void DragScrollLogic::press(double pointerX, double originX) {
    m_pressX = pointerX;
    m_startOrigin = originX;
    if (m_dragging) {
        m_dragging = false;
        emit draggingChanged();
    }
}

double DragScrollLogic::move(double pointerX, double contentWidth, double viewWidth) {
    if (!m_pressX || !m_startOrigin)
        return std::numeric_limits<double>::quiet_NaN();
    const double dx = pointerX - *m_pressX;
    if (!m_dragging && std::abs(dx) > threshold) {
        m_dragging = true;
        emit draggingChanged();
    }
    if (!m_dragging)
        return std::numeric_limits<double>::quiet_NaN();
    const double x = *m_startOrigin - dx;
    const double maxX = contentWidth - viewWidth;
    return std::min(std::max(0.0, x), std::max(0.0, maxX));
}

bool DragScrollLogic::release() {
    const bool wasDragging = m_dragging;
    m_dragging = false;
    m_pressX.reset();
    m_startOrigin.reset();
    if (wasDragging)
        emit draggingChanged();
    return wasDragging;
}

double DragScrollLogic::wheel(double contentX, double pixelDeltaX, double angleDeltaX, double contentWidth,
                              double viewWidth) {
    const double delta = pixelDeltaX != 0 ? pixelDeltaX : angleDeltaX / 120.0 * 60.0;
    const double maxX = std::max(0.0, contentWidth - viewWidth);
    const double x = std::min(std::max(0.0, contentX - delta), maxX);
    if (delta == 0 || x == contentX)
        return std::numeric_limits<double>::quiet_NaN();
    return x;
}

QPainterPath Availability::unevenRoundedRect(const QRectF &rect, double topLeading, double bottomLeading,
                                             double bottomTrailing, double topTrailing) {
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const auto clamp = [limit](double r) { return std::max(0.0, std::min(r, limit)); };
    const double tl = clamp(topLeading), bl = clamp(bottomLeading), br = clamp(bottomTrailing),
                 tr = clamp(topTrailing);
    const double minX = rect.left(), minY = rect.top(), maxX = rect.right(), maxY = rect.bottom();
    QPainterPath path;
    path.moveTo(minX + tl, minY);
    path.lineTo(maxX - tr, minY);
    path.arcTo(QRectF(maxX - 2 * tr, minY, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(maxX, maxY - br);
    path.arcTo(QRectF(maxX - 2 * br, maxY - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(minX + bl, maxY);
    path.arcTo(QRectF(minX, maxY - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(minX, minY + tl);
    path.arcTo(QRectF(minX, minY, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QColor Availability::namedColor(const QString &name) {
    if (name == QStringLiteral("AccentColor"))
        return QColor(0x0A, 0x60, 0xFF);
    if (name == QStringLiteral("Brand"))
        return QColor(0x12, 0x8C, 0x7E);
    return {};
}

QImage Availability::namedImage(const QString &name) {
    if (name == QStringLiteral("Logo"))
        return IconProvider::render(QStringLiteral("applelogo"), QSize(128, 128),
                                    namedColor(QStringLiteral("Brand")));
    return {};
}

ShimmerBand::ShimmerBand(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Every paint covers the whole picture itself (a kept pose is copied over it), so Qt Quick
    // does not clear it first: that was a second pass over every band at each slow step.
    setFillColor(QColor());
    connect(this, &ShimmerBand::bandChanged, this, [this] { update(); });
}

int ShimmerBand::keptPose(double phase) {
    // The slow steps stand at a quarter, a half and three quarters of a sweep (phases -0.75, 0 and
    // 0.75); the rest pose, at the sweep's end, draws no band.
    for (int pose = 0; pose < keptPoses; ++pose)
        if (std::abs(phase - (-0.75 + 0.75 * pose)) < 1e-6)
            return pose;
    return -1;
}

int ShimmerBand::keptPoseCount() const {
    return int(std::count_if(std::begin(m_kept), std::end(m_kept),
                             [](const QImage &kept) { return !kept.isNull(); }));
}

void ShimmerBand::dropKeptPoses() {
    for (QImage &kept : m_kept)
        kept = QImage();
}

void ShimmerBand::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickPaintedItem::itemChange(change, data);
    // The kept pictures go with the shape's showing: a skeleton hidden under the page it waited
    // for, or taken out of its window, holds none. (The band itself is hidden at every rest pose,
    // while its shape stays: that keeps them.)
    if (change == ItemParentHasChanged) {
        disconnect(m_shapeShown);
        if (data.item)
            m_shapeShown = connect(data.item, &QQuickItem::visibleChanged, this, [this] {
                if (parentItem() && !parentItem()->isVisible())
                    dropKeptPoses();
            });
    } else if (change == ItemSceneChange && !data.window) {
        dropKeptPoses();
    } else if (change == ItemVisibleHasChanged && data.boolValue && m_paintSkipped) {
        update();
    }
}

namespace {

// The band as the software renderer draws it: straight into the window, within the shape's clip
// and the region being drawn.
class ShimmerBandNode : public QSGRenderNode {
public:
    explicit ShimmerBandNode(QQuickWindow *window)
        : m_window(window) {}

    ShimmerBand::Look look;

    void render(const RenderState *state) override {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        painter->save();
        // The clip is in the window's coordinates: it narrows the region the renderer is drawing.
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty()) {
            painter->resetTransform();
            painter->setClipRegion(*clip, Qt::IntersectClip);
        }
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        ShimmerBand::paintBand(painter, look);
        painter->restore();
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), look.size); }

private:
    QQuickWindow *m_window;
};

} // namespace

ShimmerBand::Look ShimmerBand::look() {
    Look look{size(), m_phase, m_radius, m_color, {}, m_bandFills};
    const int pose = keptPose(m_phase);
    if (pose < 0)
        return look;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (look.size * ratio).toSize();
    if (pixels.isEmpty())
        return look;
    if (pixels != m_keptPixels || m_radius != m_keptRadius || m_color != m_keptColor) {
        dropKeptPoses();
        m_keptPixels = pixels;
        m_keptRadius = m_radius;
        m_keptColor = m_color;
    }
    QImage &kept = m_kept[pose];
    if (kept.isNull()) {
        kept = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        kept.setDevicePixelRatio(ratio);
        kept.fill(Qt::transparent);
        QPainter keptPainter(&kept);
        paintBand(&keptPainter, look);
    }
    look.kept = kept;
    return look;
}

void ShimmerBand::paint(QPainter *painter) {
    // Hidden at a rest pose, between two sweeps: Qt Quick still paints a hidden item that asked
    // for it, which filled the whole band (its phase at the sweep's start) at every fourth slow
    // step of a held skeleton for nothing anyone sees.
    m_paintSkipped = !isVisible();
    if (m_paintSkipped)
        return;
    // Into the item's own picture, which Qt Quick does not clear first: a kept picture is copied
    // over it, else it is cleared here.
    const Look now = look();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    if (now.kept.isNull()) {
        painter->fillRect(QRectF(0, 0, width() + 2, height() + 2), Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintBand(painter, now);
        return;
    }
    paintBand(painter, now);
    // The item's picture can pass the kept one by a rounded-up pixel: that edge is cleared.
    const QSizeF covered = now.kept.deviceIndependentSize();
    painter->fillRect(QRectF(covered.width(), 0, 2, covered.height() + 2), Qt::transparent);
    painter->fillRect(QRectF(0, covered.height(), covered.width() + 2, 2), Qt::transparent);
}

QSGNode *ShimmerBand::updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) {
    QQuickWindow *shown = window();
    if (!shown || shown->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickPaintedItem::updatePaintNode(node, data);
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    auto *band = static_cast<ShimmerBandNode *>(node);
    if (!band)
        band = new ShimmerBandNode(shown);
    band->look = look();
    band->markDirty(QSGNode::DirtyMaterial);
    return band;
}

void ShimmerBand::paintBand(QPainter *painter, const Look &look) {
    if (!look.kept.isNull()) {
        painter->drawImage(QPointF(0, 0), look.kept);
        return;
    }
    const QRectF shape(QPointF(0, 0), look.size);
    const double left = look.phase * 200;
    if (shape.isEmpty() || left >= shape.width() || left + shape.width() <= 0)
        return;
    if (look.fills)
        ++*look.fills;
    QLinearGradient band(left, 0, left + shape.width(), 0);
    QColor clear = look.color;
    clear.setAlpha(0);
    band.setColorAt(0, clear);
    band.setColorAt(0.5, look.color);
    band.setColorAt(1, clear);
    const double radius = std::clamp(look.radius, 0.0, std::min(shape.width(), shape.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter->setRenderHint(QPainter::Antialiasing);
    // A few rows at a time: Qt's raster engine splits a fill of more than about 96 spans among the
    // global thread pool's threads and waits for them, which woke every pooled thread for a few
    // rows' work at each step of a loading skeleton (a step a second through a long wait).
    for (double top = 0; top < shape.height(); top += bandRowsAtOnce) {
        painter->save();
        painter->setClipRect(QRectF(0, top, shape.width(), bandRowsAtOnce), Qt::IntersectClip);
        painter->fillPath(path, band);
        painter->restore();
    }
}

UnevenRoundedRectangle::UnevenRoundedRectangle(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &UnevenRoundedRectangle::shapeChanged, this, [this] { update(); });
}

void UnevenRoundedRectangle::paint(QPainter *painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    // The leading side is the right one in the right-to-left window.
    const bool mirrored = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    const QPainterPath path =
        mirrored ? Availability::unevenRoundedRect(QRectF(0, 0, width(), height()), m_topTrailing,
                                                   m_bottomTrailing, m_bottomLeading, m_topLeading)
                 : Availability::unevenRoundedRect(QRectF(0, 0, width(), height()), m_topLeading,
                                                   m_bottomLeading, m_bottomTrailing, m_topTrailing);
    painter->fillPath(path, m_color);
}
