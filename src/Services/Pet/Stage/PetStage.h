#pragma once

// The pet's drawing engine: a tree of image layers with model values and keyed animations on the
// ticker's media time, drawn with QPainter.
//
// Coordinates are the panel's, in points with y up (origin at the bottom-left corner). A layer's
// `position` is where its anchor point (fractions of its bounds, y up) sits in its parent's
// coordinates; its children are placed in its own bounds (origin bottom-left). The transform turns
// and scales about the anchor point. Setting a model value never animates; only the animations
// added under a key move things, and what shows at a time is the model value with every animation
// of the layer applied in the order added (an additive one adds to what came before, another
// replaces it). A finished animation is dropped unless it fills forwards.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <limits>
#include <optional>

class PetTicker;

// Turn (radians, counter-clockwise), scale and then translation, about the anchor point.
struct PetTransform {
    double rotation = 0;
    double sx = 1;
    double sy = 1;
    double tx = 0;
    double ty = 0;

    static PetTransform mirrored(bool mirror) { return {0, mirror ? -1.0 : 1.0, 1, 0, 0}; }
    friend bool operator==(const PetTransform &, const PetTransform &) = default;
};

enum class PetTiming { linear, easeIn, easeOut, easeInOut };

// One quadratic piece of a motion path.
struct PetCurve {
    QPointF start;
    QPointF control;
    QPointF end;
};

// An animated value: up to five numbers (a point takes two, a transform five).
using PetVec = std::array<double, 5>;

struct PetAnimation {
    // "position", "position.x", "position.y", "opacity", "transform", "transform.rotation.z",
    // "transform.scale" or "contents".
    QString property;
    QList<PetVec> values;   // two or more for a basic or keyframe animation
    QList<double> keyTimes; // one per value (one more for discrete); empty: evenly spaced
    QList<QImage> images;   // the values of a "contents" animation
    QList<PetCurve> path;   // a "position" path instead of values; time spread evenly over pieces
    bool discrete = false;  // each value holds until the next key time
    double begin = -1;      // media time; below 0 means when added
    double duration = 0.25; // one pass
    double repeatCount = 1; // passes; infinity for ever; fractions end part-way
    bool autoreverses = false;
    bool additive = false;
    double timeOffset = 0; // seconds into the animation at its begin
    PetTiming timing = PetTiming::linear;
    bool fillsForwards = false;
    bool fillsBackwards = false;

    static PetAnimation basic(const QString &property, double from, double to, double duration,
                              PetTiming timing = PetTiming::linear);
    static PetAnimation basicPoint(const QString &property, QPointF from, QPointF to, double duration,
                                   PetTiming timing = PetTiming::linear);
    static PetAnimation along(const QList<PetCurve> &path, double duration,
                              PetTiming timing = PetTiming::linear);
    static PetAnimation scalars(const QString &property, const QList<double> &values,
                                const QList<double> &keyTimes, double duration);
    static PetVec vec(double a, double b = 0) { return {a, b, 0, 0, 0}; }
    static PetVec vec(const PetTransform &t) { return {t.rotation, t.sx, t.sy, t.tx, t.ty}; }

    // The whole run in seconds: pass time × repeats (× 2 when reversing); infinity for ever.
    double activeDuration() const;
};

class PetStage {
public:
    explicit PetStage(PetTicker &ticker);

    // The root layer: the panel's own; its bounds are the panel's size.
    quint64 root() const { return 1; }
    void setRootSize(QSizeF size);
    QSizeF rootSize() const;

    // A new empty layer on top of the parent's children (or just below `below`, a child of it).
    quint64 create(quint64 parent, quint64 below = 0);
    // Takes the layer (and its children) out of the tree; unknown ids are ignored.
    void remove(quint64 id);
    bool exists(quint64 id) const { return m_layers.contains(id); }
    std::optional<quint64> parent(quint64 id) const;
    QList<quint64> children(quint64 id) const;
    // The layer `id` moved directly below `sibling` within their parent.
    void moveBelow(quint64 id, quint64 sibling);

    // --- Model values -------------------------------------------------------------------------
    void setName(quint64 id, const QString &name);
    QString name(quint64 id) const;
    void setImage(quint64 id, const QImage &image);
    QImage image(quint64 id) const;
    void setBounds(quint64 id, QSizeF size);
    QSizeF bounds(quint64 id) const;
    void setAnchor(quint64 id, QPointF anchor);
    QPointF anchor(quint64 id) const;
    void setPosition(quint64 id, QPointF position);
    QPointF position(quint64 id) const;
    void setOpacity(quint64 id, double opacity);
    double opacity(quint64 id) const;
    void setTransform(quint64 id, const PetTransform &transform);
    PetTransform transform(quint64 id) const;
    void setHidden(quint64 id, bool hidden);
    bool hidden(quint64 id) const;
    // Smooth (bilinear) magnification instead of nearest-neighbour.
    void setSmooth(quint64 id, bool smooth);
    // A soft glow of the colour around the drawn pixels (a shadow without offset).
    void setGlow(quint64 id, std::optional<QColor> glow);

    // --- Animations ---------------------------------------------------------------------------
    // Adds the animations as one group under `key`, replacing what ran under it; a begin below 0
    // becomes the current media time. An empty key adds without a key (never replaced).
    void add(quint64 id, const QString &key, QList<PetAnimation> group);
    void add(quint64 id, const QString &key, const PetAnimation &animation) {
        add(id, key, QList{animation});
    }
    void removeAnimation(quint64 id, const QString &key);
    void removeAllAnimations(quint64 id);
    // Whether an animation runs (or waits, or fills) under the key now.
    bool hasAnimation(quint64 id, const QString &key) const;
    QStringList animationKeys(quint64 id) const;
    // The animations of a key, as added (begin times filled in).
    QList<PetAnimation> animations(quint64 id, const QString &key) const;

    // --- What shows ---------------------------------------------------------------------------
    struct Shown {
        QPointF position;
        double opacity = 1;
        PetTransform transform;
        QImage image;
    };
    // The layer's values at the media time (now when absent).
    Shown shown(quint64 id, std::optional<double> at = std::nullopt) const;
    // The box the shown layer covers in its parent's coordinates.
    QRectF shownFrame(quint64 id, std::optional<double> at = std::nullopt) const;
    // A point of the root's coordinates in the given layer's parent's coordinates (shown values).
    QPointF rootToParent(quint64 id, QPointF point, std::optional<double> at = std::nullopt) const;
    // The boxes, in root coordinates, of every shown layer with an image (or a glow) and some
    // opacity: what the pointer can meet.
    QList<QRectF> drawnBoxes(std::optional<double> at = std::nullopt) const;

    // Drops the finished animations; returns the seconds until the picture next changes: 0 while
    // something moves continuously, the time to the next discrete change, or infinity when
    // nothing is due. `solid`: the picture as paintSolid draws it, where a fade shows nothing
    // until its layer is gone (a layer waiting to fade in counts as moving, so it shows at once).
    double settle(bool solid = false);
    // Draws the tree for the media time onto a painter whose device is `height` points high,
    // y down.
    void paint(QPainter &painter, double height, std::optional<double> at = std::nullopt) const;
    // The same without dimming: for a window that no compositor blends, where a dimmed pixel would
    // show dark. A layer fading out shows whole until its fade ends and it is gone; glows are left
    // out.
    void paintSolid(QPainter &painter, double height, std::optional<double> at = std::nullopt) const;

    // Called after every change of a model value or an animation.
    std::function<void()> onChange;

    static constexpr double endless = std::numeric_limits<double>::infinity();
    // A layer at this opacity or below (its own, or with its parents') is not drawn.
    static constexpr double hiddenOpacity = 0.01;

    // The media time the stage is shown at.
    double now() const;

private:
    struct Keyed {
        QString key;
        QList<PetAnimation> group;
    };
    struct Layer {
        quint64 parent = 0;
        QList<quint64> children;
        QString name;
        QImage image;
        QSizeF bounds;
        QPointF anchor{0.5, 0.5};
        QPointF position;
        double opacity = 1;
        PetTransform transform;
        bool hidden = false;
        bool smooth = false;
        std::optional<QColor> glow;
        QList<Keyed> animations;
    };

    void changed();
    Layer *find(quint64 id);
    const Layer *find(quint64 id) const;
    // A value of the layer, or the fallback when there is no such layer.
    template <typename T>
    T field(quint64 id, T Layer::*member, T fallback) const {
        const Layer *l = find(id);
        return l ? l->*member : fallback;
    }
    QTransform local(const Layer &layer, const Shown &shown) const;
    void paintLayer(QPainter &painter, quint64 id, double at, double opacity, bool solid = false) const;
    void collect(quint64 id, const QTransform &parent, double at, QList<QRectF> &out) const;

    PetTicker &m_ticker;
    QHash<quint64, Layer> m_layers;
    quint64 m_next = 1;
};
