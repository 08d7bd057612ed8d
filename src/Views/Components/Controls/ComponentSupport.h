#pragma once

// Small rules of the shared components that are worth a test: the subtitle of an app card, the
// drag arithmetic of the horizontal drag scroller, the shape with four corner radii, and the
// application's named colours and logo.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>

// `CardTexts.subtitle(category, size)` for the app card.
class CardTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The category's name ("بدون دسته" without one), then the list separator and the size when it is known.
    Q_INVOKABLE static QString subtitle(const QString &category, const QString &sizeLabel);
};

// `LocalFile.url(path)`: the address of a file on this machine, every character of its path kept
// (a "#" or "?" in a folder's name is part of the path, not a fragment or a query); empty for no
// path.
class LocalFile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QUrl url(const QString &path);
};

// `ShortcutText.of(shortcut)`: an action's shortcut (a key sequence's text or a standard key) as
// a menu shows it beside the entry ("Ctrl+Q"); empty for none.
class ShortcutText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString of(const QVariant &shortcut);
};

// The horizontal drag of a scroller whose content starts at its right end: a press records the
// pointer and the position; a horizontal move of more than 5 points turns it into a drag that
// follows the pointer (clamped to the content); the release that ends a drag is swallowed, so the
// content under the pointer does not take it as a click.
class DragScrollLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    using QObject::QObject;
    static constexpr double threshold = 5;

    // The position that shows the content's right end, when the content is wider than the view.
    Q_INVOKABLE static double rightEnd(double contentWidth, double viewWidth);
    // A left press inside the view at pointer x, with the view at content position `originX`.
    Q_INVOKABLE void press(double pointerX, double originX);
    // The pointer moved to x; the new content position while dragging, else NaN.
    Q_INVOKABLE double move(double pointerX, double contentWidth, double viewWidth);
    // The button went up; true when it ended a drag (the release is swallowed).
    Q_INVOKABLE bool release();
    // A wheel or touchpad turn sideways: the touchpad's pixels when it gives them, else the
    // wheel's angle (a notch of 120 eighths of a degree moves 60 points). The new content
    // position, within the content; NaN when nothing moves.
    Q_INVOKABLE static double wheel(double contentX, double pixelDeltaX, double angleDeltaX,
                                    double contentWidth, double viewWidth);
    bool dragging() const { return m_dragging; }

signals:
    void draggingChanged();

private:
    std::optional<double> m_pressX;
    std::optional<double> m_startOrigin;
    bool m_dragging = false;
};

namespace Availability {
// A rectangle with four independent corner radii (leading is the minimum-x side, top the
// minimum-y side); each radius is kept between 0 and half the shorter side.
QPainterPath unevenRoundedRect(const QRectF &rect, double topLeading, double bottomLeading,
                               double bottomTrailing, double topTrailing);
// The application's named colours ("AccentColor", "Brand") and image ("Logo").
QColor namedColor(const QString &name);
QImage namedImage(const QString &name);
} // namespace Availability

// The light band of a loading shape, drawn inside the shape's own rounded corners (a Qt Quick
// clip is only ever square): a horizontal gradient as wide as the shape, clear at both ends and
// `color` in the middle, moved by 200 px per unit of `phase`.
// Drawn by Qt Quick's software renderer, the band paints straight into the window at each step,
// as a render node does: a painted item's own picture was copied whole and cleared at each step
// before it was painted (the renderer still held the last one), about 10 MB of memory traffic a
// step for a store front's skeleton. Other renderers draw it as a painted item.
class ShimmerBand : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double phase MEMBER m_phase NOTIFY bandChanged)
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY bandChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY bandChanged)
public:
    explicit ShimmerBand(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    // What a step draws: the band at `phase` over a shape of `size` with corners of `radius`.
    struct Look {
        QSizeF size;
        double phase = -1.5;
        double radius = 0;
        QColor color;
        // The kept picture of a slow step's pose, else null (the band is painted afresh).
        QImage kept;
        // Counts each fill afresh (the tests look), where given.
        std::shared_ptr<std::atomic<int>> fills;
    };
    static void paintBand(QPainter *painter, const Look &look);

    // The rows filled at once: each row makes up to a few spans (a corner's edge more), and a fill
    // stays under the count at which Qt hands it to other threads.
    static constexpr int bandRowsAtOnce = 12;

    // The poses of a held skeleton's slow steps (a quarter of a sweep apart, ShimmerMotion): their
    // pictures are kept, so each slow step copies one and fills no band. -1 for any other phase.
    static int keptPose(double phase);
    // The pictures kept now (the tests look).
    int keptPoseCount() const;
    // How many times the band was filled afresh, a kept picture not serving (the tests look).
    int bandFills() const { return *m_bandFills; }

signals:
    void bandChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

private:
    // The look of the band now, with the kept picture of its pose (made at the first need).
    Look look();
    void dropKeptPoses();

    double m_phase = -1.5;
    double m_radius = 0;
    QColor m_color = Qt::white;
    static constexpr int keptPoses = 3;
    // What the kept pictures were painted for: the band's size in device pixels, its corners and colour.
    QImage m_kept[keptPoses];
    QSize m_keptPixels;
    double m_keptRadius = 0;
    QColor m_keptColor;
    QMetaObject::Connection m_shapeShown;
    // A paint passed over while the band was hidden: it is painted when shown again.
    bool m_paintSkipped = false;
    std::shared_ptr<std::atomic<int>> m_bandFills = std::make_shared<std::atomic<int>>(0);
};

// The shape with four corner radii as a view, filled with one colour.
class UnevenRoundedRectangle : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double topLeadingRadius MEMBER m_topLeading NOTIFY shapeChanged)
    Q_PROPERTY(double bottomLeadingRadius MEMBER m_bottomLeading NOTIFY shapeChanged)
    Q_PROPERTY(double bottomTrailingRadius MEMBER m_bottomTrailing NOTIFY shapeChanged)
    Q_PROPERTY(double topTrailingRadius MEMBER m_topTrailing NOTIFY shapeChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY shapeChanged)
public:
    explicit UnevenRoundedRectangle(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

signals:
    void shapeChanged();

private:
    double m_topLeading = 0;
    double m_bottomLeading = 0;
    double m_bottomTrailing = 0;
    double m_topTrailing = 0;
    QColor m_color = Qt::black;
};
