/*
 * Keeps a tree of image layers with timed animations and works out what the tree looks like at a
 * given moment of the ticker's media time. The setters and add() write resting values and
 * animation groups and then call onChange. shown() lays the animations over the resting values
 * without storing the result, and painting, drawnBoxes() and rootToParent() build on it through
 * local(), so they agree for the same time. After a picture, settle() drops finished animations
 * and tells the caller how long it may wait for the next one. Stage coordinates run y up, and
 * painting flips them once.
 */
#include "Services/Pet/Stage/PetStage.h"

#include "Services/Pet/Stage/PetTicker.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// The cubic timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1), evaluated at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of the curve at parameter t. The end points are 0 and 1, so the term of the
    // first drops out and that of the last is t cubed alone.
    auto at = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0;
    double hi = 1;
    double t = x;
    // Finds the t whose x is the one asked for by halving the range between lo and hi, starting at
    // t = x. This needs x to rise with t, which holds while x1 and x2 lie between 0 and 1, as they
    // do for the curves in timed().
    for (int i = 0; i < 40; ++i) {
        const double v = at(x1, x2, t);
        if (std::fabs(v - x) < 1e-7)
            break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return at(y1, y2, t);
}

// Bends linear progress by the timing curve; both ends stay at 0 and 1. At f = 0.5, easeIn gives
// about 0.32, easeOut about 0.68 and easeInOut 0.5.
double timed(PetTiming timing, double f) {
    f = std::clamp(f, 0.0, 1.0);
    switch (timing) {
    case PetTiming::linear:
        return f;
    case PetTiming::easeIn:
        return bezier(0.42, 0, 1, 1, f);
    case PetTiming::easeOut:
        return bezier(0, 0, 0.58, 1, f);
    case PetTiming::easeInOut:
        return bezier(0.42, 0, 0.58, 1, f);
    }
    return f;
}

// The point at u (0 to 1) of a quadratic curve: it leaves start, is pulled towards control without
// passing through it in general, and arrives at end.
QPointF quad(const PetCurve &c, double u) {
    const double v = 1 - u;
    return v * v * c.start + 2 * v * u * c.control + u * u * c.end;
}

// The progress (0 to 1, before timing) of the animation at a time, or none when it does not apply.
std::optional<double> progress(const PetAnimation &a, double t) {
    const double total = a.activeDuration();
    double local = t - a.begin + a.timeOffset;
    if (t < a.begin) {
        if (!a.fillsBackwards)
            return std::nullopt;
        // Before its begin, a backwards-filling animation holds the value it will start with,
        // which a timeOffset may place partway into the pass.
        local = a.timeOffset;
    }
    // Without a length there is nothing to divide by below: the animation counts as being at its
    // end value.
    if (a.duration <= 0)
        return (t >= a.begin || a.fillsBackwards) ? std::optional<double>(1.0) : std::nullopt;
    if (local >= total) {
        if (!a.fillsForwards)
            return std::nullopt;
        local = total;
    }
    const double cycle = a.duration * (a.autoreverses ? 2 : 1);
    double c = std::fmod(local, cycle);
    // At the very end fmod wraps to 0, which would show the start again. With a duration of 2, one
    // pass and forward fill, local is 2, c becomes 2 instead of 0, and f is 1. Autoreversing,
    // cycle is 4, so f is 2 and folds back to 0, where the return ends.
    if (c == 0 && local > 0 && local >= total)
        c = cycle;
    double f = c / a.duration;
    // The second half of an autoreversing cycle runs backwards: 1.25 becomes 0.75.
    if (f > 1)
        f = 2 - f;
    return std::clamp(f, 0.0, 1.0);
}

// The index of the key interval holding f.
int interval(const QList<double> &keys, double f, int count) {
    if (count <= 1)
        return 0;
    // Without enough keys the intervals are equally long. With four images f = 0.5 gives index 2,
    // and f = 1 gives 4, which is held to 3, the last.
    if (keys.size() < count) {
        return std::min(int(std::floor(f * count)), count - 1);
    }
    // The first key is not tested, so an f before it still gives index 0.
    int i = 0;
    while (i + 1 < count && keys[i + 1] <= f)
        ++i;
    return i;
}

// The value of the animation at progress f, after timing. A path takes precedence over values.
PetVec valueAt(const PetAnimation &a, double f) {
    if (!a.path.isEmpty()) {
        const int n = int(a.path.size());
        // Each curve of the path gets an equal share of the time, whatever its length. With two
        // curves, f = 0.75 gives pos 1.5: the second curve, halfway. At f = 1 the index is held to
        // the last curve and u becomes 1, its end point.
        const double pos = f * n;
        const int i = std::min(int(std::floor(pos)), n - 1);
        const QPointF p = quad(a.path[i], pos - i);
        return PetAnimation::vec(p.x(), p.y());
    }
    const int n = int(a.values.size());
    if (n == 0)
        return {};
    if (n == 1)
        return a.values[0];
    if (a.discrete)
        return a.values[interval(a.keyTimes, f, n)];
    // Linear between the two values around f.
    QList<double> keys = a.keyTimes;
    // Keys that do not match the values one to one are replaced by evenly spread ones, from 0 for
    // the first to 1 for the last: three values get 0, 0.5 and 1.
    if (keys.size() != n) {
        keys.clear();
        for (int i = 0; i < n; ++i)
            keys.append(double(i) / (n - 1));
    }
    int i = 0;
    // Stops at the last but one value, so that i + 1 stays a valid index at f = 1.
    while (i + 2 < n && keys[i + 1] <= f)
        ++i;
    const double span = keys[i + 1] - keys[i];
    // Two equal key times make a jump: the later value is taken at once, and nothing is divided by
    // zero.
    const double u = span > 0 ? std::clamp((f - keys[i]) / span, 0.0, 1.0) : 1.0;
    PetVec out{};
    for (int k = 0; k < 5; ++k)
        out[k] = a.values[i][k] + (a.values[i + 1][k] - a.values[i][k]) * u;
    return out;
}

// Writes the animation's value at progress f into s. A plain animation replaces what s holds and
// an additive one builds on it, so the order of the calls matters. A property not named here
// changes nothing.
void apply(const PetAnimation &a, double f, PetStage::Shown &s) {
    if (a.property == QLatin1String("contents")) {
        // Images are picked by raw progress, without the timing curve, so that steps fall on their
        // key times; settle() works out the next step on the same footing.
        if (!a.images.isEmpty())
            s.image = a.images[interval(a.keyTimes, f, int(a.images.size()))];
        return;
    }
    const PetVec v = valueAt(a, timed(a.timing, f));
    const QString &p = a.property;
    if (p == QLatin1String("position")) {
        s.position = a.additive ? s.position + QPointF(v[0], v[1]) : QPointF(v[0], v[1]);
    } else if (p == QLatin1String("position.x")) {
        s.position.setX(a.additive ? s.position.x() + v[0] : v[0]);
    } else if (p == QLatin1String("position.y")) {
        s.position.setY(a.additive ? s.position.y() + v[0] : v[0]);
    } else if (p == QLatin1String("opacity")) {
        s.opacity = a.additive ? s.opacity + v[0] : v[0];
    } else if (p == QLatin1String("transform")) {
        const PetTransform t{v[0], v[1], v[2], v[3], v[4]};
        // Rotation and offset add up, while scales multiply, so an additive scale of 1 leaves the
        // size alone.
        if (a.additive) {
            s.transform.rotation += t.rotation;
            s.transform.sx *= t.sx;
            s.transform.sy *= t.sy;
            s.transform.tx += t.tx;
            s.transform.ty += t.ty;
        } else {
            s.transform = t;
        }
    } else if (p == QLatin1String("transform.rotation.z")) {
        s.transform.rotation = a.additive ? s.transform.rotation + v[0] : v[0];
    } else if (p == QLatin1String("transform.scale")) {
        // A layer mirrored by a negative sx stays mirrored when a uniform scale replaces its size:
        // sx = -1 with a value of 1.2 gives sx = -1.2 and sy = 1.2.
        const double sign = s.transform.sx < 0 ? -1 : 1;
        if (a.additive) {
            s.transform.sx *= v[0];
            s.transform.sy *= v[0];
        } else {
            s.transform.sx = sign * v[0];
            s.transform.sy = v[0];
        }
    }
}

// An animation that fills forwards is not finished by time: it holds its last value until it is
// removed or its key is used again.
bool finished(const PetAnimation &a, double t) {
    return !a.fillsForwards && t >= a.begin + a.activeDuration();
}

} // namespace

// --- PetAnimation ------------------------------------------------------------------------------

PetAnimation PetAnimation::basic(const QString &property, double from, double to, double duration,
                                 PetTiming timing) {
    PetAnimation a;
    a.property = property;
    a.values = {vec(from), vec(to)};
    a.duration = duration;
    a.timing = timing;
    return a;
}

PetAnimation PetAnimation::basicPoint(const QString &property, QPointF from, QPointF to, double duration,
                                      PetTiming timing) {
    PetAnimation a;
    a.property = property;
    a.values = {vec(from.x(), from.y()), vec(to.x(), to.y())};
    a.duration = duration;
    a.timing = timing;
    return a;
}

PetAnimation PetAnimation::along(const QList<PetCurve> &path, double duration, PetTiming timing) {
    PetAnimation a;
    a.property = QStringLiteral("position");
    a.path = path;
    a.duration = duration;
    a.timing = timing;
    return a;
}

PetAnimation PetAnimation::scalars(const QString &property, const QList<double> &values,
                                   const QList<double> &keyTimes, double duration) {
    PetAnimation a;
    a.property = property;
    for (double v : values)
        a.values.append(vec(v));
    a.keyTimes = keyTimes;
    a.duration = duration;
    return a;
}

double PetAnimation::activeDuration() const {
    // An endless animation has no number of passes to multiply; its end lies at PetStage::endless.
    if (std::isinf(repeatCount))
        return PetStage::endless;
    // A repeat count of zero or less still means one pass. A duration of 0.5 repeated 3 times with
    // autoreverse lasts 0.5 * 3 * 2 = 3 seconds.
    const double passes = repeatCount > 0 ? repeatCount : 1;
    return std::max(0.0, duration) * passes * (autoreverses ? 2 : 1);
}

// --- PetStage -----------------------------------------------------------------------------------

PetStage::PetStage(PetTicker &ticker)
    : m_ticker(ticker) {
    // Layer 1 is the root. It is put in here and not by create(), and remove() refuses to take it
    // away.
    m_layers.insert(1, Layer{});
    m_layers[1].anchor = QPointF(0, 0);
}

double PetStage::now() const {
    return m_ticker.mediaTime();
}

void PetStage::changed() {
    if (onChange)
        onChange();
}

PetStage::Layer *PetStage::find(quint64 id) {
    auto it = m_layers.find(id);
    return it == m_layers.end() ? nullptr : &it.value();
}

const PetStage::Layer *PetStage::find(quint64 id) const {
    auto it = m_layers.constFind(id);
    return it == m_layers.cend() ? nullptr : &it.value();
}

void PetStage::setRootSize(QSizeF size) {
    m_layers[1].bounds = size;
    changed();
}

QSizeF PetStage::rootSize() const {
    return m_layers[1].bounds;
}

// Adds an empty layer and returns its id, or 0 when the parent does not exist. Children are
// painted in list order, so an earlier place lies lower: with children 2 and 3, a new layer 4
// below 3 gives 2, 4, 3. Without a sibling to go below, or with one that has another parent, it
// goes on top.
quint64 PetStage::create(quint64 parent, quint64 below) {
    Layer *p = find(parent);
    if (!p)
        return 0;
    const quint64 id = ++m_next;
    const qsizetype at = below ? p->children.indexOf(below) : -1;
    if (at >= 0)
        p->children.insert(at, id);
    else
        p->children.append(id);
    Layer layer;
    layer.parent = parent;
    m_layers.insert(id, layer);
    changed();
    return id;
}

void PetStage::remove(quint64 id) {
    if (id == root())
        return;
    Layer *layer = find(id);
    if (!layer)
        return;
    // The parent forgets the layer first, so no child list keeps an id that is gone.
    if (Layer *p = find(layer->parent))
        p->children.removeOne(id);
    // The whole subtree goes. The children's ids are copied to the pending list before their layer
    // is removed, since removal destroys its child list. Listeners hear of it once, at the end.
    QList<quint64> pending{id};
    while (!pending.isEmpty()) {
        const quint64 next = pending.takeLast();
        if (const Layer *l = find(next))
            pending.append(l->children);
        m_layers.remove(next);
    }
    changed();
}

std::optional<quint64> PetStage::parent(quint64 id) const {
    const Layer *l = find(id);
    if (!l || id == root())
        return std::nullopt;
    return l->parent;
}

QList<quint64> PetStage::children(quint64 id) const {
    const Layer *l = find(id);
    return l ? l->children : QList<quint64>{};
}

void PetStage::moveBelow(quint64 id, quint64 sibling) {
    Layer *l = find(id);
    if (!l)
        return;
    Layer *p = find(l->parent);
    if (!p)
        return;
    // Taken out before the sibling is looked up, so the index fits the shortened list: moving 4
    // below 2 in 2, 3, 4 leaves 2, 3, finds index 0 and gives 4, 2, 3. When the sibling is not
    // found there, the layer goes on top.
    p->children.removeOne(id);
    const qsizetype at = p->children.indexOf(sibling);
    p->children.insert(at >= 0 ? at : p->children.size(), id);
    changed();
}

// Each setter ignores an unknown id and reports a change even when the value stays the same.
#define PET_STAGE_SETTER(Name, field, Type)                                                                  \
    void PetStage::set##Name(quint64 id, Type value) {                                                       \
        if (Layer *l = find(id)) {                                                                           \
            l->field = value;                                                                                \
            changed();                                                                                       \
        }                                                                                                    \
    }

// These write the resting values. A running animation that replaces the property still covers them
// in shown(), and the new value appears once it is over.
PET_STAGE_SETTER(Name, name, const QString &)
PET_STAGE_SETTER(Image, image, const QImage &)
PET_STAGE_SETTER(Bounds, bounds, QSizeF)
PET_STAGE_SETTER(Anchor, anchor, QPointF)
PET_STAGE_SETTER(Position, position, QPointF)
PET_STAGE_SETTER(Opacity, opacity, double)
PET_STAGE_SETTER(Transform, transform, const PetTransform &)
PET_STAGE_SETTER(Hidden, hidden, bool)
PET_STAGE_SETTER(Smooth, smooth, bool)
PET_STAGE_SETTER(Glow, glow, std::optional<QColor>)
#undef PET_STAGE_SETTER

QString PetStage::name(quint64 id) const {
    return field(id, &Layer::name, QString());
}
QImage PetStage::image(quint64 id) const {
    return field(id, &Layer::image, QImage());
}
QSizeF PetStage::bounds(quint64 id) const {
    return field(id, &Layer::bounds, QSizeF());
}
QPointF PetStage::anchor(quint64 id) const {
    return field(id, &Layer::anchor, QPointF());
}
QPointF PetStage::position(quint64 id) const {
    return field(id, &Layer::position, QPointF());
}
double PetStage::opacity(quint64 id) const {
    return field(id, &Layer::opacity, 0.0);
}
PetTransform PetStage::transform(quint64 id) const {
    return field(id, &Layer::transform, PetTransform{});
}
bool PetStage::hidden(quint64 id) const {
    return field(id, &Layer::hidden, true);
}

void PetStage::add(quint64 id, const QString &key, QList<PetAnimation> group) {
    Layer *l = find(id);
    if (!l)
        return;
    // One time for the whole group, so that animations without a begin of their own (negative)
    // start together. Other begins are kept as given, in media time.
    const double t = now();
    for (PetAnimation &a : group)
        if (a.begin < 0)
            a.begin = t;
    // A key names one group per layer: adding it again replaces the old group and moves it to the
    // end, where it is applied last. Groups without a key pile up beside each other.
    if (!key.isEmpty())
        l->animations.removeIf([&](const Keyed &k) { return k.key == key; });
    l->animations.append(Keyed{key, std::move(group)});
    changed();
}

void PetStage::removeAnimation(quint64 id, const QString &key) {
    if (Layer *l = find(id)) {
        if (l->animations.removeIf([&](const Keyed &k) { return k.key == key; }) > 0)
            changed();
    }
}

void PetStage::removeAllAnimations(quint64 id) {
    if (Layer *l = find(id)) {
        if (!l->animations.isEmpty()) {
            l->animations.clear();
            changed();
        }
    }
}

bool PetStage::hasAnimation(quint64 id, const QString &key) const {
    const Layer *l = find(id);
    if (!l)
        return false;
    // Finished animations stay in the list until settle() drops them, so the time is checked here
    // as well.
    const double t = now();
    for (const Keyed &k : l->animations) {
        if (k.key != key)
            continue;
        for (const PetAnimation &a : k.group)
            if (!finished(a, t))
                return true;
    }
    return false;
}

QStringList PetStage::animationKeys(quint64 id) const {
    QStringList out;
    if (const Layer *l = find(id)) {
        const double t = now();
        for (const Keyed &k : l->animations) {
            if (k.key.isEmpty())
                continue;
            if (std::any_of(k.group.begin(), k.group.end(),
                            [&](const PetAnimation &a) { return !finished(a, t); }))
                out.append(k.key);
        }
    }
    return out;
}

// Gives the stored groups as they are, with their begins filled in by add(); unlike
// hasAnimation(), it includes finished ones not yet dropped.
QList<PetAnimation> PetStage::animations(quint64 id, const QString &key) const {
    QList<PetAnimation> out;
    if (const Layer *l = find(id))
        for (const Keyed &k : l->animations)
            if (k.key == key)
                out.append(k.group);
    return out;
}

// The layer as it looks at a time, now by default, relative to its parent. A later time shows
// where the present animations will lead, which PetPanel uses to measure motion ahead.
PetStage::Shown PetStage::shown(quint64 id, std::optional<double> at) const {
    Shown s;
    const Layer *l = find(id);
    if (!l)
        return s;
    const double t = at.value_or(now());
    s.position = l->position;
    s.opacity = l->opacity;
    s.transform = l->transform;
    s.image = l->image;
    // In the order added: a later replacing animation wins over an earlier one, and an additive
    // one builds on the result so far.
    for (const Keyed &k : l->animations)
        for (const PetAnimation &a : k.group)
            if (const std::optional<double> f = progress(a, t))
                apply(a, *f, s);
    return s;
}

// The transform from the layer's own coordinates to its parent's. QTransform applies the step
// written last first: the anchor moves to the origin, then scale and rotation act around it, then
// it goes to the position. With bounds 20 by 10, anchor (0.5, 0.5) and position (100, 50), the
// corner (0, 0) lands at (90, 45).
QTransform PetStage::local(const Layer &layer, const Shown &s) const {
    QTransform m;
    m.translate(s.position.x() + s.transform.tx, s.position.y() + s.transform.ty);
    m.rotateRadians(s.transform.rotation);
    m.scale(s.transform.sx, s.transform.sy);
    m.translate(-layer.anchor.x() * layer.bounds.width(), -layer.anchor.y() * layer.bounds.height());
    return m;
}

// The upright box around the layer in its parent's coordinates; a rotated layer gives a box larger
// than its bounds.
QRectF PetStage::shownFrame(quint64 id, std::optional<double> at) const {
    const Layer *l = find(id);
    if (!l)
        return {};
    return local(*l, shown(id, at)).mapRect(QRectF(QPointF(0, 0), l->bounds));
}

QPointF PetStage::rootToParent(quint64 id, QPointF point, std::optional<double> at) const {
    const Layer *l = find(id);
    if (!l || id == root())
        return point;
    // The chain from the parent up to the root.
    QTransform toRoot;
    for (quint64 p = l->parent; p && p != root(); p = find(p) ? find(p)->parent : 0) {
        const Layer *pl = find(p);
        if (!pl)
            break;
        // QTransform products apply the left side first, so the nearest parent comes first and
        // outer ones are added on the right.
        toRoot = toRoot * local(*pl, shown(p, at));
    }
    bool invertible = false;
    const QTransform back = toRoot.inverted(&invertible);
    // An ancestor scaled to zero cannot be undone; the point then comes back unchanged.
    return invertible ? back.map(point) : point;
}

// Adds the boxes of the layer and its subtree in root coordinates, in painting order.
// PetPanel::framePace compares two such lists by index, so the order must not depend on the time.
// A hidden or faded-out layer takes its subtree with it.
void PetStage::collect(quint64 id, const QTransform &parent, double at, QList<QRectF> &out) const {
    const Layer *l = find(id);
    if (!l || l->hidden)
        return;
    const Shown s = shown(id, at);
    if (s.opacity <= hiddenOpacity)
        return;
    const QTransform m = id == root() ? parent : local(*l, s) * parent;
    // A layer without an image only groups its children and has no box of its own.
    if (id != root() && !s.image.isNull())
        out.append(m.mapRect(QRectF(QPointF(0, 0), l->bounds)));
    for (quint64 child : l->children)
        collect(child, m, at, out);
}

QList<QRectF> PetStage::drawnBoxes(std::optional<double> at) const {
    QList<QRectF> out;
    collect(root(), QTransform(), at.value_or(now()), out);
    return out;
}

// Returns the seconds until the picture next changes: 0 while something changes continuously,
// endless when nothing is due. It also drops finished animations on the way, without calling
// onChange. A return of 0 ends the walk early, so layers after that point are cleared by a later
// call.
double PetStage::settle(bool solid) {
    const double t = now();
    double next = endless;
    for (auto it = m_layers.begin(); it != m_layers.end(); ++it) {
        QList<Keyed> &keyed = it->animations;
        for (Keyed &k : keyed)
            k.group.removeIf([&](const PetAnimation &a) { return finished(a, t); });
        keyed.removeIf([](const Keyed &k) { return k.group.isEmpty(); });
        for (const Keyed &k : std::as_const(keyed)) {
            for (const PetAnimation &a : k.group) {
                const double end = a.begin + a.activeDuration();
                if (t < a.begin) {
                    // Not begun yet: wake when it begins.
                    next = std::min(next, a.begin - t);
                    continue;
                }
                if (t >= end)
                    continue; // filling forwards: still
                if (a.property == QLatin1String("contents") || a.discrete) {
                    // The next key time within the pass (no timing curve on discrete steps).
                    const int n =
                        int(a.property == QLatin1String("contents") ? a.images.size() : a.values.size());
                    const double local = t - a.begin + a.timeOffset;
                    const double pass = a.duration > 0 ? a.duration : 1;
                    double within = std::fmod(local, pass) / pass;
                    if (within > 1 - 1e-9)
                        within = 0; // at the start of the next pass, but for rounding
                    // With no key left in this pass, the next change is the start of the next one.
                    // For four images without key times, a duration of 0.8 and within = 0.3, the
                    // loop stops at key 0.5, and the wait is 0.2 * 0.8 = 0.16 seconds.
                    double step = 1;
                    for (int i = 0; i <= n; ++i) {
                        const double key = i < a.keyTimes.size() ? a.keyTimes[i] : double(i) / std::max(1, n);
                        // The margin passes over a key that has just been reached, which rounding
                        // could otherwise offer again with a wait of almost nothing.
                        if (key > within + 1e-9) {
                            step = key;
                            break;
                        }
                    }
                    // The animation may end before its next key, and its end can change the
                    // picture too.
                    next = std::min(next, std::min((step - within) * pass, end - t));
                    continue;
                }
                if (solid && a.property == QLatin1String("opacity")) {
                    // Drawn whole while it shows at all: the fade matters only where it hides the
                    // layer, at its end, or where the layer is hidden now and may show any moment.
                    if (shown(it.key(), t).opacity <= hiddenOpacity)
                        return 0;
                    next = std::min(next, end - t);
                    continue;
                }
                // Other properties change between any two moments, so no waiting time can be given
                // and the caller sets the pace.
                return 0;
            }
        }
    }
    return next;
}

void PetStage::paint(QPainter &painter, double height, std::optional<double> at) const {
    painter.save();
    // Turns the painter's y down into the stage's y up: at a height of 100, stage y = 10 is
    // painted at 90.
    painter.translate(0, height);
    painter.scale(1, -1);
    const double t = at.value_or(now());
    for (quint64 child : m_layers[1].children)
        paintLayer(painter, child, t, 1.0);
    painter.restore();
}

void PetStage::paintSolid(QPainter &painter, double height, std::optional<double> at) const {
    painter.save();
    painter.translate(0, height);
    painter.scale(1, -1);
    const double t = at.value_or(now());
    for (quint64 child : m_layers[1].children)
        paintLayer(painter, child, t, 1.0, true);
    painter.restore();
}

// Paints the layer and then its children over it. The opacity passed in is the product of the
// ancestors' opacities, because QPainter::setOpacity replaces the value rather than multiplying
// it.
void PetStage::paintLayer(QPainter &painter, quint64 id, double at, double opacity, bool solid) const {
    const Layer *l = find(id);
    if (!l || l->hidden)
        return;
    const Shown s = shown(id, at);
    const double alpha = opacity * std::clamp(s.opacity, 0.0, 1.0);
    if (alpha <= hiddenOpacity)
        return;
    painter.save();
    painter.setTransform(local(*l, s), true);
    if (!s.image.isNull() && l->bounds.width() > 0 && l->bounds.height() > 0) {
        painter.save();
        // Images have their first row at the top, so the y-up axis is turned back for the image
        // alone. The inner save and restore keep this turn away from the children.
        painter.translate(0, l->bounds.height());
        painter.scale(1, -1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, l->smooth);
        const QRectF box(QPointF(0, 0), l->bounds);
        // Solid: shown whole or not at all, without a glow.
        if (l->glow && !solid) {
            // A glow: the figure's outline in the colour, a point out on every side.
            QImage tint(s.image.size(), QImage::Format_ARGB32_Premultiplied);
            tint.fill(Qt::transparent);
            QPainter tp(&tint);
            tp.drawImage(0, 0, s.image);
            // Keeps the image's alpha and replaces its colours with the glow colour.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tint.rect(), *l->glow);
            tp.end();
            // The four shifted copies go down at half strength before the image, which then covers
            // their middle and leaves a rim.
            painter.setOpacity(alpha * 0.5);
            for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
                painter.drawImage(box.translated(d), tint);
        }
        painter.setOpacity(solid ? 1.0 : alpha);
        painter.drawImage(box, s.image);
        painter.restore();
    }
    for (quint64 child : l->children)
        paintLayer(painter, child, at, alpha, solid);
    painter.restore();
}
