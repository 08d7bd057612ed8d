// The controller's motion primitives, props, attachments, effects and speech bubbles.

#include "Services/Pet/Controller/PetController.h"

#include "Services/Pet/Stage/PetPanel.h"

#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetRandom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
// transfer() and descend() write their animations under this same name, which is how haltMotion()
// can stop them too. A new kind of travel must use it as well.
const QString moveKey = QStringLiteral("move");
const QString hopKey = QStringLiteral("hop");
} // namespace

// --- Motion -------------------------------------------------------------------------------------

double PetController::shownX() const {
    return m_panelFrame.x() + m_stage.shown(m_rig).position.x() - m_species.size.width() / 2;
}

// The height above the lane as drawn now. The pose's drop is added back, since it lowers the rig
// without changing the altitude. For a panel at 80, a rig at 100, a height of 60, a lane at 100
// and no drop, the result is 50.
double PetController::shownAlt() const {
    if (m_species.movement == Movement::hang)
        return 0;
    return m_panelFrame.y() + m_stage.shown(m_rig).position.y() - m_species.size.height() / 2 - m_lane.y +
           m_poseDrop;
}

// Freezes the pet where it is seen and writes that place back into m_x and, for flyers, m_alt. The
// motions here start with it, because the model already stands at the end of the last motion and a
// new one would otherwise begin with a jump.
void PetController::haltMotion() {
    m_stage.removeAnimation(m_sprite, hopKey);
    if (!m_stage.hasAnimation(m_rig, moveKey))
        return;
    // Both values are read before the animation goes; afterwards the shown place would be the end
    // of the motion.
    const QPointF p = m_stage.shown(m_rig).position;
    const double alt = shownAlt();
    m_stage.removeAnimation(m_rig, moveKey);
    if (m_species.movement == Movement::fly)
        m_stage.setPosition(m_rig, p);
    else
        m_stage.setPosition(m_rig, {p.x(), m_stage.position(m_rig).y()});
    m_x = m_panelFrame.x() + p.x() - m_species.size.width() / 2;
    if (m_species.movement == Movement::fly)
        m_alt = alt;
}

// Sends the pet to a left edge on its lane and returns the travel time, which the caller must use
// to schedule what comes next. The model is set to the goal at once and the animation only shows
// the way there. The state is left to the caller.
double PetController::walk(double to, std::optional<double> speed, std::optional<double> alt) {
    haltMotion();
    // Positions are relative to the panel, so a changed frame means that the rig must be placed
    // again to stay where it is on the screen.
    if (setPanelFrame(stripFrame(m_lane, {m_x, to})))
        m_stage.setPosition(m_rig, rigPoint(m_x, m_lane, m_alt, m_panelFrame));
    // This comparison needs the old m_x, so it comes before the goal is stored.
    face(to > m_x);
    play(m_species.walk);
    const double v = speed.value_or(m_species.speed);
    // Counting at least one point keeps the time above zero, and a speed of zero or less is
    // replaced by 1. A way of 200 points at speed 40 takes 5 seconds.
    const double time = std::max(1.0, std::fabs(to - m_x)) / (v > 0 ? v : 1);
    const QPointF start = m_stage.position(m_rig);
    m_x = to;
    if (m_species.movement == Movement::fly) {
        // The upper limit never falls below 50, so the range stays valid for large pets: a height
        // of 64 gives 50 to 176, a height of 200 only 50.
        const double top = std::max(50.0, 240 - m_species.size.height());
        m_alt = alt ? *alt : PetRandom::real(50, top);
        const QPointF end = rigPoint(to, m_lane, m_alt, m_panelFrame);
        const QPointF control((start.x() + end.x()) / 2, std::max(start.y(), end.y()) + 40);
        m_stage.setPosition(m_rig, end);
        m_stage.add(m_rig, moveKey,
                    PetAnimation::along({PetCurve{start, control, end}}, time, PetTiming::easeInOut));
    } else {
        const QPointF end = rigPoint(to, m_lane, m_alt, m_panelFrame);
        m_stage.setPosition(m_rig, {end.x(), start.y()});
        // Only x is animated, so the pet keeps its height along the way.
        m_stage.add(m_rig, moveKey,
                    PetAnimation::basic(QStringLiteral("position.x"), start.x(), end.x(), time));
    }
    if (m_species.hops && !reduceMotion()) {
        const double h = m_species.size.height();
        // The hop animates the sprite's whole transform, which also holds the mirroring. Without
        // this factor a pet walking left would turn round while it hops.
        const double mirror = m_facingRight ? 1 : -1;
        auto key = [&](double sx, double sy, double lift) {
            // The shift makes up for scaling about the centre, so that the feet stay on the
            // ground. At a height of 60, the squash to 0.84 lowers the sprite by 4.8 points.
            return PetAnimation::vec(PetTransform{0, mirror * sx, sy, 0, (sy - 1) * h / 2 + lift});
        };
        PetAnimation hop;
        hop.property = QStringLiteral("transform");
        hop.values = {key(1.16, 0.84, 0), key(0.88, 1.16, 12), key(1, 1, 18), key(1.16, 0.84, 0)};
        hop.keyTimes = {0, 0.35, 0.6, 1};
        hop.duration = 0.7;
        // The hops last as long as the walk: 3.5 seconds give 5 of them, and a fraction is
        // allowed.
        hop.repeatCount = time / 0.7;
        m_stage.add(m_sprite, hopKey, hop);
    }
    return time;
}

// Jumps along the lane without changing the facing, the frames or the state. The goal may equal
// m_x, which gives a jump on the spot.
double PetController::leap(double to, double height, double duration) {
    haltMotion();
    if (setPanelFrame(stripFrame(m_lane, {m_x, to})))
        m_stage.setPosition(m_rig, rigPoint(m_x, m_lane, m_alt, m_panelFrame));
    const QPointF start = m_stage.position(m_rig);
    m_x = to;
    const QPointF end = rigPoint(to, m_lane, m_alt, m_panelFrame);
    // A curve with one control point rises only half as far as that point, hence the doubling.
    // Between ends of equal height the pet reaches exactly the given height.
    const QPointF control((start.x() + end.x()) / 2, std::max(start.y(), end.y()) + 2 * height);
    m_stage.setPosition(m_rig, end);
    m_stage.add(m_rig, moveKey, PetAnimation::along({PetCurve{start, control, end}}, duration));
    return duration;
}

// Tilts the pet nose down by some degrees and sinks it by some points, both measured from the
// upright pose and not from the last one. Returns the time the turn takes, or 0 when it is set at
// once.
double PetController::pose(double noseDown, double drop, double duration) {
    double angle = noseDown * pi / 180;
    // The nose points the other way when the pet faces right, so the same dip needs the opposite
    // rotation.
    if (m_facingRight)
        angle = -angle;
    // Read before the model changes, so that a pose begun during another one goes on from what is
    // seen.
    const PetStage::Shown shown = m_stage.shown(m_rig);
    const QPointF model = m_stage.position(m_rig);
    // The old drop is taken back before the new one applies. At a height of 100, going from a drop
    // of 5 to one of 12 gives 93.
    const QPointF sunk(model.x(), model.y() + m_poseDrop - drop);
    m_stage.setPosition(m_rig, sunk);
    m_poseDrop = drop;
    m_poseAngle = angle;
    const PetTransform turned{angle, 1, 1, 0, 0};
    m_stage.setTransform(m_rig, turned);
    if (duration > 0) {
        PetAnimation turn;
        turn.property = QStringLiteral("transform");
        turn.values = {PetAnimation::vec(shown.transform), PetAnimation::vec(turned)};
        turn.duration = duration;
        m_stage.add(m_rig, QStringLiteral("poseTurn"), turn);
        m_stage.add(
            m_rig, QStringLiteral("poseSink"),
            PetAnimation::basic(QStringLiteral("position.y"), shown.position.y(), sunk.y(), duration));
        return duration;
    }
    return 0;
}

// Turns the sprite and carries the attachments along. Their points are stored as for a pet facing
// right, so each call computes from the same base and turning back and forth adds up no error.
void PetController::face(bool right) {
    m_facingRight = right;
    const PetTransform mirror = PetTransform::mirrored(!right);
    m_stage.setTransform(m_sprite, mirror);
    const double w = m_species.size.width();
    for (auto it = m_attachmentPoints.cbegin(); it != m_attachmentPoints.cend(); ++it) {
        const quint64 layer = m_attachments.value(it.key());
        if (!layer)
            continue;
        const QPointF p = it->first;
        // Mirrored about the pet's width: with a width of 64, a point at 10 moves to 54.
        m_stage.setPosition(layer, right ? p : QPointF(w - p.x(), p.y()));
        if (it->second)
            m_stage.setTransform(layer, mirror);
    }
}

void PetController::wobble(double degrees, double period) {
    if (reduceMotion())
        return;
    // The swing runs one way in half the period and comes back by itself in the other half. It is
    // additive, so it is laid over the tilt that pose() set.
    PetAnimation a = PetAnimation::basic(QStringLiteral("transform.rotation.z"), -degrees * pi / 180,
                                         degrees * pi / 180, period / 2);
    a.autoreverses = true;
    a.repeatCount = PetStage::endless;
    a.additive = true;
    m_stage.add(m_rig, QStringLiteral("wobble"), a);
}

void PetController::stopWobble() {
    m_stage.removeAnimation(m_rig, QStringLiteral("wobble"));
}

void PetController::spin(double turns, double duration) {
    if (reduceMotion())
        return;
    // The direction depends on the facing, so a positive number of turns goes forwards for the pet
    // on either side. The rotation is additive and leaves the rig's own transform as it was.
    double end = turns * 2 * pi;
    if (m_facingRight)
        end = -end;
    PetAnimation a =
        PetAnimation::basic(QStringLiteral("transform.rotation.z"), 0, end, duration, PetTiming::easeInOut);
    a.additive = true;
    m_stage.add(m_rig, QStringLiteral("spin"), a);
}

void PetController::fade(double opacity, double duration) {
    // Starts from the opacity seen now, so that a fade begun during another does not flash.
    const double from = m_stage.shown(m_rig).opacity;
    m_stage.setOpacity(m_rig, opacity);
    m_stage.add(m_rig, QStringLiteral("fade"),
                PetAnimation::basic(QStringLiteral("opacity"), from, opacity, duration));
}

// Shows a loop until the next call. The first frame is also set as the sprite's own image, and it
// stays when there is only one frame or the times add up to nothing. An empty loop changes
// nothing.
void PetController::play(const FrameLoop &loop) {
    if (loop.isEmpty())
        return;
    // Kept because showZees() takes its step from the frame times of the running loop.
    m_loop = loop;
    m_stage.removeAnimation(m_sprite, QStringLiteral("frames"));
    m_stage.setImage(m_sprite, m_frames.value(loop.first().frame));
    if (loop.size() < 2)
        return;
    PetAnimation frames;
    frames.property = QStringLiteral("contents");
    QList<double> durations;
    double total = 0;
    for (const FrameStep &step : loop) {
        frames.images.append(m_frames.value(step.frame));
        durations.append(step.seconds);
        total += step.seconds;
    }
    if (total <= 0)
        return;
    frames.keyTimes = keyTimes(durations);
    frames.discrete = true;
    frames.duration = total;
    frames.repeatCount = PetStage::endless;
    m_stage.add(m_sprite, QStringLiteral("frames"), frames);
}

// Moves a prop through screen points in one arc per point, the duration covering the whole path.
// It starts from where the layer is drawn, so a move can take over from another one.
void PetController::move(PetLayer layer, const QList<QPointF> &through, double duration, bool fadeOut) {
    if (through.isEmpty() || !m_stage.exists(layer.id))
        return;
    QPointF end = m_stage.shown(layer.id).position;
    QList<PetCurve> path;
    for (const QPointF &screen : through) {
        const QPointF p = toPanel(screen);
        // A point equal to the last place would make a curve of no length that only bobs up and
        // down, so it is left out.
        if (p == end)
            continue;
        path.append(PetCurve{end, QPointF((end.x() + p.x()) / 2, std::max(end.y(), p.y()) + 12), p});
        end = p;
    }
    m_stage.setPosition(layer.id, end);
    if (!path.isEmpty())
        m_stage.add(layer.id, QStringLiteral("path"),
                    PetAnimation::along(path, duration, PetTiming::easeInOut));
    if (fadeOut) {
        // With fadeOut the layer stays on the stage, only invisible; its removal is left to
        // whoever owns it.
        m_stage.setOpacity(layer.id, 0);
        m_stage.add(layer.id, QStringLiteral("fadeOut"),
                    PetAnimation::basic(QStringLiteral("opacity"), 1, 0, duration));
    }
}

// The head's place on the screen from the model, so during a walk it is the place at the goal. A
// hanging pet is measured down from its lane, the others up from theirs.
QPointF PetController::head() const {
    const double w = m_species.size.width();
    const double hx = m_facingRight ? m_species.head.x() : w - m_species.head.x();
    if (m_species.movement == Movement::hang)
        return {m_x + hx, m_lane.y - m_species.size.height() + m_species.head.y()};
    return {m_x + hx, m_lane.y + m_alt + m_species.head.y()};
}

// --- Props and attachments --------------------------------------------------------------------

quint64 PetController::newLayer(const QImage &image, QSizeF size, bool smooth, quint64 parent,
                                quint64 below) {
    const quint64 id = m_stage.create(parent, below);
    m_stage.setImage(id, image);
    m_stage.setBounds(id, size);
    m_stage.setSmooth(id, smooth);
    return id;
}

PetLayer PetController::prop(const QImage &image, QSizeF size, QPointF at, bool behind,
                             std::optional<double> lifetime, bool smooth) {
    const quint64 id = newLayer(image, size, smooth, m_stage.root(), behind ? m_rig : 0);
    m_stage.setPosition(id, toPanel(at));
    // Without a lifetime the prop belongs to the scene and goes with it in clearSceneLeftovers().
    // With one it is left off that list, outlives the scene and is removed by its own timer.
    if (!lifetime) {
        m_sceneProps.append(id);
        return PetLayer{id};
    }
    m_stage.setName(id, QStringLiteral("persistent"));
    // The last second of the lifetime is the fade: a lifetime of 5 waits 4 and is removed at 5.
    // One shorter than a second still fades for a full second.
    const double wait = std::max(*lifetime - 1, 0.0);
    PetAnimation expire = PetAnimation::basic(QStringLiteral("opacity"), 1, 0, 1);
    expire.begin = media() + wait;
    // Holds the layer invisible until the timer removes it; otherwise it could show up again for a
    // moment.
    expire.fillsForwards = true;
    m_stage.add(id, QStringLiteral("expire"), expire);
    later(wait + 1, [this, id] { m_stage.remove(id); });
    return PetLayer{id};
}

PetLayer PetController::effectLayer(const QImage &image, QSizeF size, QPointF at) {
    const quint64 id = newLayer(image, size, false, m_stage.root());
    m_stage.setPosition(id, toPanel(at));
    m_sceneProps.append(id);
    return PetLayer{id};
}

// Throws a spinning picture by an offset, not to a point. The picture is gone from sight at the
// end, but its layer stays until the scene's leftovers are cleared.
void PetController::toss(const QImage &image, QSizeF size, QPointF from, QPointF by, double height,
                         double duration, double delay, bool behind) {
    const quint64 id = newLayer(image, size, false, m_stage.root(), behind ? m_rig : 0);
    const QPointF s = toPanel(from);
    const QPointF e = s + by;
    m_stage.setPosition(id, s);
    m_sceneProps.append(id);
    const double begin = media() + delay;
    PetAnimation path = PetAnimation::along(
        {PetCurve{s, QPointF((s.x() + e.x()) / 2, std::max(s.y(), e.y()) + 2 * height), e}}, duration);
    PetAnimation turn = PetAnimation::basic(QStringLiteral("transform.rotation.z"), 0,
                                            by.x() >= 0 ? -2 * pi : 2 * pi, duration);
    PetAnimation fadeAway =
        PetAnimation::scalars(QStringLiteral("opacity"), {1, 1, 0}, {0, 0.7, 1}, duration);
    QList<PetAnimation> group{path, turn, fadeAway};
    for (PetAnimation &a : group) {
        a.begin = begin;
        // Filled backwards, the picture rests at its start during the delay; filled forwards, it
        // stays invisible at its end.
        a.fillsBackwards = true;
        a.fillsForwards = true;
    }
    m_stage.add(id, QStringLiteral("toss"), group);
}

void PetController::notes() {
    const QPointF h = head();
    // Three notes go to the left, straight up and to the right by 22 points, 0.3 seconds apart.
    for (int k = -1; k <= 1; ++k)
        toss(PetProps::note(), {15, 15}, {h.x(), h.y() + 10}, {22.0 * k, 46}, 14, 1.3, (k + 1) * 0.3, false);
}

void PetController::hearts() {
    const double t0 = media();
    const QPointF h = toPanel(head());
    QList<quint64> layers;
    for (int k = -1; k <= 1; ++k) {
        const quint64 id = newLayer(m_species.heartGlyph, {15, 12}, false, m_stage.root());
        m_stage.setPosition(id, {h.x() + 14 * k, h.y() + 6});
        // The layer's own opacity is 0, so a heart is seen only while its animation runs, neither
        // before its turn nor after.
        m_stage.setOpacity(id, 0);
        PetAnimation rise = PetAnimation::basic(QStringLiteral("position.y"), 0, 34, 1.4);
        rise.additive = true;
        PetAnimation show = PetAnimation::scalars(QStringLiteral("opacity"), {0, 1, 0}, {0, 0.2, 1}, 1.4);
        rise.begin = show.begin = t0 + (k + 1) * 0.35;
        m_stage.add(id, QString(), QList<PetAnimation>{rise, show});
        layers.append(id);
    }
    // The last heart starts after 0.7 seconds and takes 1.4, which makes 2.1. The hearts are not
    // scene props, so the end of a scene does not cut them off.
    later(2.1, [this, layers] {
        for (quint64 id : layers)
            m_stage.remove(id);
    });
}

void PetController::cycleImages(PetLayer layer, const QList<QImage> &frames, const QList<double> &keys,
                                double duration, const QString &key) {
    if (!m_stage.exists(layer.id) || frames.isEmpty())
        return;
    PetAnimation a;
    a.property = QStringLiteral("contents");
    a.images = frames;
    a.keyTimes = keys;
    a.discrete = true;
    a.duration = duration;
    a.repeatCount = PetStage::endless;
    m_stage.add(layer.id, key, a);
}

void PetController::scaleIn(PetLayer layer, double from, double to, double duration, const QString &key) {
    if (m_stage.exists(layer.id))
        m_stage.add(layer.id, key,
                    PetAnimation::basic(QStringLiteral("transform.scale"), from, to, duration));
}

void PetController::removeAnimation(PetLayer layer, const QString &key) {
    m_stage.removeAnimation(layer.id, key);
}

void PetController::setMirrored(PetLayer layer, bool mirrored) {
    if (m_stage.exists(layer.id))
        m_stage.setTransform(layer.id, PetTransform::mirrored(mirrored));
}

void PetController::setHidden(PetLayer layer, bool hidden) {
    if (m_stage.exists(layer.id))
        m_stage.setHidden(layer.id, hidden);
}

void PetController::removeLayer(PetLayer layer) {
    // The pet's own layers and the root are refused, as the rest of the controller relies on them
    // being there.
    if (layer.id != m_rig && layer.id != m_sprite && layer.id != m_stage.root())
        m_stage.remove(layer.id);
}

void PetController::attach(const QString &name, const QImage &image, QSizeF size, QPointF at, QPointF anchor,
                           bool behind, bool mirrors, bool smooth) {
    // A name stands for one layer at a time, so the one before it goes first and is not left on
    // the stage without an owner.
    detach(name);
    // As a child of the rig the layer follows the pet's walks, poses and fades without any work of
    // its own.
    const quint64 id = newLayer(image, size, smooth, m_rig, behind ? m_sprite : 0);
    m_stage.setAnchor(id, anchor);
    const double w = m_species.size.width();
    m_stage.setPosition(id, m_facingRight ? at : QPointF(w - at.x(), at.y()));
    if (mirrors)
        m_stage.setTransform(id, m_stage.transform(m_sprite));
    m_attachments.insert(name, id);
    // The point is stored as given, for a pet facing right, which is the form face() and slide()
    // expect.
    m_attachmentPoints.insert(name, {at, mirrors});
}

PetLayer PetController::attachment(const QString &name) const {
    return PetLayer{m_attachments.value(name)};
}

void PetController::detach(const QString &name) {
    m_attachmentPoints.remove(name);
    if (const quint64 id = m_attachments.take(name))
        m_stage.remove(id);
}

void PetController::swapAttachment(const QString &name, const QImage &image, std::optional<QSizeF> size) {
    const quint64 id = m_attachments.value(name);
    if (!id)
        return;
    m_stage.setImage(id, image);
    if (size)
        m_stage.setBounds(id, *size);
}

void PetController::slide(const QString &name, QPointF by, double duration) {
    const quint64 id = m_attachments.value(name);
    if (!id || !m_attachmentPoints.contains(name))
        return;
    auto &[point, mirrors] = m_attachmentPoints[name];
    // The offset applies to the stored point, so for a pet facing left a slide to the right
    // appears as one to the left. Changing the stored point makes the new place survive the next
    // turn.
    point += by;
    const QPointF from = m_stage.position(id);
    const double w = m_species.size.width();
    const QPointF to = m_facingRight ? point : QPointF(w - point.x(), point.y());
    m_stage.setPosition(id, to);
    m_stage.add(
        id, QStringLiteral("slide"),
        PetAnimation::basicPoint(QStringLiteral("position"), from, to, duration, PetTiming::easeInOut));
}

void PetController::tappable(PetLayer layer, std::function<void()> action) {
    if (layer)
        m_tapTargets.append(TapTarget(layer.id, std::move(action)));
}

// The left edge at which the pet stands with its head over the trash, or its middle for a flyer.
// With the trash at 1400 and the head 40 points in, that is 1360. There is no answer on a window,
// without a screen or without a Dock.
std::optional<double> PetController::trashX() const {
    if (m_lane.kind != Lane::Kind::floor && m_lane.kind != Lane::Kind::air)
        return std::nullopt;
    const std::optional<PetScreenInfo> screen = currentScreen();
    if (!screen)
        return std::nullopt;
    const PetScreen s{screen->frame, screen->visible, screen->bottomPanel};
    if (!s.hasDock())
        return std::nullopt;
    const double trash = DockGeometry::estimatedTrashX(s);
    // Never past the lane's ends: the head and what the pet throws stay on the screen.
    if (m_species.movement == Movement::fly)
        return m_lane.clamp(trash - m_species.size.width() / 2);
    return m_lane.clamp(trash - m_species.head.x());
}

// --- Speech -------------------------------------------------------------------------------------

QList<quint64> PetController::bubbles() const {
    QList<quint64> out;
    for (quint64 child : m_stage.children(m_stage.root()))
        if (m_stage.name(child) == QLatin1String("bubble"))
            out.append(child);
    return out;
}

QList<quint64> PetController::tapTargets() const {
    QList<quint64> out;
    for (const TapTarget &target : m_tapTargets)
        out.append(target.first);
    return out;
}

void PetController::clearBubbles() {
    for (quint64 id : bubbles())
        m_stage.remove(id);
    // Targets are dropped once their layer is gone, whether it was a bubble or not. A cleared
    // bubble's action is not run.
    m_tapTargets.removeIf([this](const auto &t) { return !m_stage.exists(t.first); });
}

void PetController::say(const QString &text, BubbleStyle style, double seconds, std::function<void()> onTap) {
    // A bubble that can be tapped is shown even when bubbles are turned off, since its action
    // would otherwise be out of reach.
    if (!onTap && !m_options.bubbles)
        return;
    const double d = bubbleSeconds(text, seconds);
    // One bubble at a time: a new remark replaces the one before it, together with its tap action.
    clearBubbles();
    const TextArt::Bubble art = TextArt::bubble(text, style);
    const double w = art.size.width();
    const double h = art.size.height();
    // Over the head as the pet is drawn now, in the strip: the model's place is where a walk or a
    // leap ends, and while the pet is held or falls, where it was before it was picked up.
    const QPointF rig = m_stage.shown(m_rig).position;
    const QSizeF size = m_species.size;
    // The difference between head() and m_x is just the head's offset for the current facing; the
    // place itself comes from the drawn rig.
    const QPointF hp(rig.x() - size.width() / 2 + (head().x() - m_x),
                     m_species.movement == Movement::hang
                         ? rig.y() - size.height() + m_species.head.y()
                         : rig.y() - size.height() / 2 + m_poseDrop + m_species.head.y());
    double x = 0;
    double y = 0;
    if (m_species.movement == Movement::hang) {
        // Next to the head of a hanging pet, on the side it faces, as the room above belongs to
        // the window.
        y = std::max(4.0, hp.y() - h / 2);
        x = m_facingRight ? hp.x() + 30 : hp.x() - 30 - w;
    } else {
        x = hp.x() - art.tail * w;
        y = hp.y() + 10;
    }
    // A held or falling pet carries what it says, in a frame laid out around both; on a lane the
    // bubble stays within the strip (a strip laid out anew grows around it).
    const bool held = m_state == State::drag || m_state == State::fall;
    if (!held) {
        x = std::max(4.0, x);
        // The right limit comes last and wins when the bubble is wider than the strip: 250 in a
        // panel of 200 gives -54.
        x = std::min(x, m_panelFrame.width() - w - 4);
        y = std::min(y, m_panelFrame.height() - h - 2);
    }

    const quint64 id = newLayer(art.image, art.size, true, m_stage.root());
    m_stage.setName(id, QStringLiteral("bubble"));
    // Entries of bubbles that were removed elsewhere are cleared out here, on the next remark.
    m_bubbleLooks.removeIf([this](const auto &it) { return !m_stage.exists(it.key()); });
    m_bubbleLooks.insert(id, {text, style, {}, art.tipX, art.leastTipX, art.mostTipX, art.tipX});
    m_stage.setPosition(id, {x + w / 2, y + h / 2});
    PetAnimation pop = PetAnimation::scalars(QStringLiteral("transform.scale"), {0.6, 1.06, 1}, {}, 0.25);
    m_stage.add(id, QStringLiteral("pop"), pop);
    // Never cut by the screen's edge: the strip reaches past it.
    const QRectF box = bubbleBox(id).translated(m_panelFrame.topLeft());
    if (const std::optional<QRectF> room = bubbleRoom(box.center()))
        m_stage.setPosition(id, m_stage.position(id) + intoRoom(box, *room));
    if (held) {
        // Carried where it was said about the pet; the held frame keeps it off the screen's edge.
        m_heldBubbles.insert(id, QPointF(x + w / 2, y + h / 2) - m_stage.position(m_rig));
        holdAt(heldPoint());
    }

    QPointer<PetController> self(this);
    if (onTap) {
        m_tapTargets.append(TapTarget(id, [self, id, onTap] {
            // The action may outlive the controller, hence the guarded pointer. The bubble and its
            // target go before the action runs, so that a new bubble said by the action is not
            // touched.
            if (self) {
                self->m_stage.remove(id);
                self->m_tapTargets.removeIf([id](const auto &t) { return t.first == id; });
            }
            onTap();
        }));
    }
    PetAnimation expire = PetAnimation::basic(QStringLiteral("opacity"), 1, 0, 0.3);
    // The text stays for its full time, then fades for 0.3 seconds; the timer below removes the
    // layer when the fade is over.
    expire.begin = media() + d;
    expire.fillsForwards = true;
    m_stage.add(id, QStringLiteral("expire"), expire);
    later(d + 0.3, [this, id] {
        m_stage.remove(id);
        m_tapTargets.removeIf([id](const auto &t) { return t.first == id; });
    });
    emit bubbleShown(id);
}

// --- Scene hooks --------------------------------------------------------------------------------

void PetController::prepareForScene() {
    haltMotion();
    showZees(false);
}

// Undoes what a scene may have left, whether it ended by itself or was cut off. Props with a
// lifetime, hearts and bubbles are not on these lists and stay.
void PetController::clearSceneLeftovers() {
    for (quint64 id : std::as_const(m_sceneProps))
        m_stage.remove(id);
    m_sceneProps.clear();
    for (quint64 id : std::as_const(m_attachments))
        m_stage.remove(id);
    m_attachments.clear();
    m_attachmentPoints.clear();
    m_tapTargets.removeIf([this](const auto &t) { return !m_stage.exists(t.first); });
    m_stage.removeAnimation(m_rig, QStringLiteral("wobble"));
    m_stage.removeAnimation(m_rig, QStringLiteral("fade"));
    // A scene cut off during a fade would otherwise leave the pet partly or wholly invisible.
    m_stage.setOpacity(m_rig, 1);
    if (m_poseAngle != 0 || m_poseDrop != 0)
        pose(0, 0, 0);
    // The scene ended between transfer() and its commit. m_x already belongs to the new lane, so
    // the lane must follow, or the place and the lane would not match.
    if (m_pendingLane) {
        m_lane = *std::exchange(m_pendingLane, std::nullopt);
        layoutStrip();
        watch(m_lane.window.has_value());
    }
}

void PetController::sceneFinished() {
    // Leads back into the decision loop, as startIdle() schedules the next decision.
    startIdle();
}

bool PetController::onPet(QPointF point) const {
    // Tests the box of the pet as drawn now, so a walking pet can be hit where it is seen.
    return m_stage.shownFrame(m_rig).contains(point);
}

std::function<void()> PetController::tapTarget(QPointF point) {
    // Searched from the newest target, so the one added last wins where two overlap.
    for (qsizetype i = m_tapTargets.size() - 1; i >= 0; --i) {
        const quint64 id = m_tapTargets[i].first;
        if (!m_stage.exists(id))
            continue;
        // The shown frame is in the parent's coordinates, and an attachment's parent is the rig,
        // so the point is converted for each layer. With no hit the returned function is empty,
        // and the caller must check it before calling.
        const QPointF local = m_stage.rootToParent(id, point);
        if (m_stage.shownFrame(id).contains(local))
            return m_tapTargets[i].second;
    }
    return {};
}
