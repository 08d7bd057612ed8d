/*
 * Runs pet scenes without a screen or real time: the timer fires its action only when the test
 * advances it, and the control turns each drawing or movement request into a logged call plus a
 * change in plain fields. Both classes share one clock, which the control reads to date timed
 * layers and the end of a scene. Pictures live in a map keyed by layer id, while attachments and
 * tap targets refer to that map through their handles. Timed layers are removed lazily, when a
 * test asks what is shown, so moving the clock alone does not change the map.
 */
#pragma once

// A pet controller for tests: it records every operation in order, keeps the little state that the
// scenes read (x, lane, facing, layers, attachments, tap targets) and runs on a manual clock. Walks
// and leaps take their time at once, as the real controller sets x when a move starts.

#include "Services/Pet/PetControl.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

// A timer on a clock that only moves when the test says so.
class ManualPetTimer : public PetTimer {
public:
    // One timer holds one action: starting it again replaces the pending one. The due time counts
    // from the manual clock, so a start made inside a firing action counts from the moment that
    // action was due.
    void start(double seconds, std::function<void()> fire) override {
        due_ = now_ + seconds;
        fire_ = std::move(fire);
        ++starts_;
        lastInterval_ = seconds;
    }
    // Dropping the action is what disarms the timer. The due time, the last interval and the start
    // count keep their values and can still be read.
    void stop() override { fire_ = nullptr; }

    double now() const { return now_; }
    bool armed() const { return bool(fire_); }
    double due() const { return due_; }
    double lastInterval() const { return lastInterval_; }
    int starts() const { return starts_; }

    // Moves the clock on by `seconds`, firing the timer (repeatedly, as it is re-armed) when due.
    void advance(double seconds) {
        // The end is fixed before anything fires, because the loop moves now_. With an action that
        // re-arms itself for 2 seconds, advance(5) from 0 fires at 2 and at 4, finds the next due
        // at 6, and leaves the clock at 5.
        const double end = now_ + seconds;
        // The small tolerance absorbs rounding in summed seconds: three steps of 0.1 add up to
        // slightly more than 0.3 in doubles, and a timer due then should still fire at 0.3.
        while (fire_ && due_ <= end + 1e-9) {
            now_ = due_;
            // The action is taken out before it is called, so the timer counts as unarmed
            // meanwhile and a start() made by the action survives. Clearing it afterwards would
            // wipe out the new one.
            auto fire = std::exchange(fire_, nullptr);
            fire();
        }
        now_ = end;
    }
    // Fires the armed timer now, whatever its due time, and returns the interval it had.
    double fireNow() {
        // Read before firing, since the action may call start() and overwrite it. When nothing is
        // armed, the interval of the last start is returned and the clock stays where it is.
        const double interval = lastInterval_;
        if (fire_) {
            // The clock jumps forward to the due time, so the action sees the time it asked for;
            // max keeps it from ever running backwards.
            now_ = std::max(now_, due_);
            auto fire = std::exchange(fire_, nullptr);
            fire();
        }
        return interval;
    }

private:
    double now_ = 0;
    double due_ = 0;
    double lastInterval_ = 0;
    int starts_ = 0;
    std::function<void()> fire_;
};

class RecordingPetControl : public PetControl {
public:
    // One logged operation. Fields that an operation does not use keep their defaults. The methods
    // below fill op, n and s by position in braces, so those three must stay first and in this
    // order.
    struct Call {
        QString op;
        QList<double> n; // numeric arguments in the operation's order
        QString s;       // the text or name argument
        PetLayer layer;  // the layer made or used
        QImage image;
        bool flag = false; // behind / fadeOut / mirrored / style comic
        std::optional<double> lifetime;
        std::function<void()> action;
        FrameLoop loop;
        QList<QPointF> points;
    };

    struct Layer {
        QImage image;
        QSizeF size;
        QPointF at;
        bool behind = false;
        // Set for untimed props, effect layers and tossed pictures, and it decides what
        // clearSceneLeftovers() removes. Timed props and attachments have it false.
        bool sceneProp = false;
        std::optional<double> removeAt; // a lifetime's end on the manual clock
        bool mirrored = false;
        bool hidden = false;
        QSet<QString> animations;
    };

    // The clock is kept by reference, so it must outlive this object, and it has to be the one the
    // test advances or lifetimes will not run out.
    explicit RecordingPetControl(ManualPetTimer &clock, QSizeF size = {78, 54}, QPointF headAnchor = {58, 36})
        : clock_(clock)
        , size_(size)
        , anchor_(headAnchor) {
        lane_ = Lane{Lane::Kind::floor, std::nullopt, 100, 0, 1000};
        x_ = 500;
    }

    // --- Test set-up -----------------------------------------------------------------------------
    void setX(double value) { x_ = value; }
    void setLane(const Lane &lane) { lane_ = lane; }
    void setFacingRight(bool right) { facing_ = right; }
    void setTrashX(std::optional<double> value) { trash_ = value; }
    void setOptions(const PetOptions &options) { options_ = options; }
    void setSpeed(double speed) { speed_ = speed; }
    void setHanging(bool hanging) { hanging_ = hanging; }
    void setAltitude(double altitude) { altitude_ = altitude; }

    // --- Inspection ------------------------------------------------------------------------------
    QList<Call> calls;
    QHash<QString, PetLayer> attachments;
    QList<std::pair<PetLayer, std::function<void()>>> tapTargets;
    QSet<QString> rigAnimations; // "wobble", "fade"
    double opacity = 1;
    double noseDown = 0;
    double drop = 0;
    int idled = 0;          // sceneFinished() calls
    double finishedAt = -1; // the clock's time at the last sceneFinished()
    int prepared = 0;       // prepareForScene() calls
    int cleared = 0;        // clearSceneLeftovers() calls
    QString lastBubble;

    QList<Call> callsOf(const QString &op) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.op == op) {
                out.append(c);
            }
        }
        return out;
    }
    QStringList ops() const {
        QStringList out;
        for (const Call &c : calls) {
            out.append(c.op);
        }
        return out;
    }
    // The layers on screen now (after removing those whose lifetime has passed).
    QList<PetLayer> shownLayers() {
        // Without this, a prop whose lifetime ended during advance() would still be listed. The
        // list comes in order of creation, as the map sorts by id and ids only rise. Layers marked
        // hidden are listed too.
        expire();
        QList<PetLayer> out;
        for (auto it = layers_.begin(); it != layers_.end(); ++it) {
            out.append(PetLayer{it->first});
        }
        return out;
    }
    bool shown(PetLayer layer) {
        expire();
        return layers_.count(layer.id) > 0;
    }
    // Does not remove expired layers, so a timed one can still be found here until shown() or
    // shownLayers() runs. The pointer stays good while other layers come and go, as std::map does
    // not move its entries, but ends with its own layer.
    const Layer *layer(PetLayer layer) const {
        auto it = layers_.find(layer.id);
        return it == layers_.end() ? nullptr : &it->second;
    }
    QList<PetLayer> sceneProps() const {
        QList<PetLayer> out;
        for (const auto &[id, l] : layers_) {
            if (l.sceneProp) {
                out.append(PetLayer{id});
            }
        }
        return out;
    }
    // The real controller drops persistent props when its panel changes its frame.
    void clearPersistentProps() {
        // Whatever has no end time goes, and that includes the layers made by attach(); timed
        // props stay.
        for (auto it = layers_.begin(); it != layers_.end();) {
            it = it->second.removeAt ? layers_.erase(it) : std::next(it);
        }
    }
    // A press on a tap target's layer.
    bool click(PetLayer layer) {
        for (const auto &[l, action] : tapTargets) {
            // Calling shown() also expires old layers, so a target whose layer is gone does not
            // react. The first target registered for the layer wins, and unlike a bubble's tap it
            // can be pressed again.
            if (l == layer && shown(l)) {
                action();
                return true;
            }
        }
        return false;
    }
    // A press on the last bubble shown with a tap action.
    bool tapBubble() {
        if (!bubbleTap_) {
            return false;
        }
        // A bubble's tap works once. It is taken out before the call so that an action that says
        // something new can leave its own tap in place.
        auto action = std::exchange(bubbleTap_, nullptr);
        action();
        return true;
    }
    bool bubbleTappable() const { return bool(bubbleTap_); }

    // --- PetControl ------------------------------------------------------------------------------
    double x() const override { return x_; }
    Lane lane() const override { return lane_; }
    bool facingRight() const override { return facing_; }
    QSizeF size() const override { return size_; }
    QPointF head() const override {
        // The anchor is measured for a pet facing right and is mirrored within its width
        // otherwise. With the default size and anchor and x at 500, the head is at 558 facing
        // right and at 500 + 78 - 58 = 520 facing left.
        const double hx = facing_ ? x_ + anchor_.x() : x_ + size_.width() - anchor_.x();
        // A hanging pet is placed by its height below the lane's y, and its altitude is ignored:
        // with y at 800 the head is at 36 + 800 - 54 = 782.
        const double hy =
            hanging_ ? anchor_.y() + lane_.y - size_.height() : anchor_.y() + lane_.y + altitude_;
        return {hx, hy};
    }
    std::optional<double> trashX() const override { return trash_; }
    PetOptions options() const override { return options_; }

    double walk(double to, std::optional<double> speed, std::optional<double> alt) override {
        // Time and facing are worked out from the old x, so both must come before x_ is set. From
        // 500 to 620 at speed 40 takes 3 seconds. A walk to the same place counts as a distance of
        // 1, so the time is never zero, and it leaves the pet facing left.
        const double t = std::max(1.0, std::abs(to - x_)) / speed.value_or(speed_);
        facing_ = to > x_;
        // The log holds -1 where the caller gave no speed or altitude, and the computed time comes
        // last.
        Call c{"walk", {to, speed.value_or(-1), alt.value_or(-1), t}};
        calls.append(c);
        x_ = to;
        if (alt) {
            altitude_ = *alt;
        }
        return t;
    }
    double leap(double to, double height, double duration) override {
        calls.append(Call{"leap", {to, height, duration}});
        // The pet lands at once, but its facing stays as it was, unlike in walk().
        x_ = to;
        return duration;
    }
    void play(const FrameLoop &loop) override {
        Call c{"play"};
        c.loop = loop;
        calls.append(c);
    }
    void face(bool right) override {
        facing_ = right;
        Call c{"face"};
        c.flag = right;
        calls.append(c);
    }
    void wobble(double degrees, double period) override {
        rigAnimations.insert("wobble");
        calls.append(Call{"wobble", {degrees, period}});
    }
    void stopWobble() override {
        rigAnimations.remove("wobble");
        calls.append(Call{"stopWobble"});
    }
    void spin(double turns, double duration) override { calls.append(Call{"spin", {turns, duration}}); }
    double pose(double nose, double d, double duration) override {
        noseDown = nose;
        drop = d;
        calls.append(Call{"pose", {nose, d, duration}});
        return duration > 0 ? duration : 0;
    }
    void fade(double value, double duration) override {
        rigAnimations.insert("fade");
        opacity = value;
        calls.append(Call{"fade", {value, duration}});
    }
    void hearts() override { calls.append(Call{"hearts"}); }
    void notes() override { calls.append(Call{"notes"}); }

    void say(const QString &text, BubbleStyle style, double seconds, std::function<void()> onTap) override {
        Call c{"say", {seconds}, text};
        c.flag = style == BubbleStyle::comic;
        c.action = onTap;
        calls.append(c);
        // With bubbles switched off, a text without a tap is logged but not shown, so the last
        // bubble and its tap stay as they were. A text with a tap is shown regardless.
        if (!onTap && !options_.bubbles) {
            return;
        }
        lastBubble = text;
        // A shown bubble without a tap clears the previous one's, as the new bubble takes its
        // place.
        bubbleTap_ = onTap;
    }

    PetLayer prop(const QImage &image, QSizeF size, QPointF at, bool behind, std::optional<double> lifetime,
                  bool smooth) override {
        Layer l{image, size, at, behind, !lifetime};
        if (lifetime) {
            // A lifetime of 2.5 given at time 10 ends at 12.5 on the manual clock. Without a
            // lifetime the prop stays until it is removed or cleared.
            l.removeAt = clock_.now() + *lifetime;
        }
        const PetLayer made = add(l);
        Call c{"prop", {size.width(), size.height(), at.x(), at.y()}};
        c.layer = made;
        c.image = image;
        c.flag = behind;
        c.lifetime = lifetime;
        if (smooth) {
            c.s = "smooth";
        }
        calls.append(c);
        return made;
    }
    PetLayer effectLayer(const QImage &image, QSizeF size, QPointF at) override {
        const PetLayer made = add(Layer{image, size, at, false, true});
        Call c{"effectLayer", {size.width(), size.height(), at.x(), at.y()}};
        c.layer = made;
        c.image = image;
        calls.append(c);
        return made;
    }
    void move(PetLayer l, const QList<QPointF> &through, double duration, bool fadeOut) override {
        Call c{"move", {duration}};
        c.layer = l;
        c.points = through;
        c.flag = fadeOut;
        calls.append(c);
        // The layer is at the end of its path at once; an empty path leaves it in place. Fading
        // out is only logged and does not remove the layer.
        if (auto it = layers_.find(l.id); it != layers_.end() && !through.isEmpty()) {
            it->second.at = through.last();
        }
    }
    void toss(const QImage &image, QSizeF size, QPointF from, QPointF by, double height, double duration,
              double delay, bool behind) override {
        // The tossed picture stays in the map after its duration, as a scene prop, until the props
        // are cleared.
        const PetLayer made = add(Layer{image, size, from, behind, true});
        Call c{"toss",
               {size.width(), size.height(), from.x(), from.y(), by.x(), by.y(), height, duration, delay}};
        c.layer = made;
        c.image = image;
        c.flag = behind;
        calls.append(c);
    }
    void cycleImages(PetLayer l, const QList<QImage> &frames, const QList<double> &keyTimes, double duration,
                     const QString &key) override {
        Call c{"cycleImages", keyTimes, key};
        // The duration and the number of frames follow the key times, so their places depend on
        // how many there are: with three key times they are n[3] and n[4].
        c.n.append(duration);
        c.n.append(frames.size());
        c.layer = l;
        calls.append(c);
        if (auto it = layers_.find(l.id); it != layers_.end()) {
            it->second.animations.insert(key);
        }
    }
    void scaleIn(PetLayer l, double from, double to, double duration, const QString &key) override {
        Call c{"scaleIn", {from, to, duration}, key};
        c.layer = l;
        calls.append(c);
    }
    void removeAnimation(PetLayer l, const QString &key) override {
        Call c{"removeAnimation", {}, key};
        c.layer = l;
        calls.append(c);
        if (auto it = layers_.find(l.id); it != layers_.end()) {
            it->second.animations.remove(key);
        }
    }
    void setMirrored(PetLayer l, bool mirrored) override {
        Call c{"setMirrored"};
        c.layer = l;
        c.flag = mirrored;
        calls.append(c);
        if (auto it = layers_.find(l.id); it != layers_.end()) {
            it->second.mirrored = mirrored;
        }
    }
    void setHidden(PetLayer l, bool hidden) override {
        Call c{"setHidden"};
        c.layer = l;
        c.flag = hidden;
        calls.append(c);
        if (auto it = layers_.find(l.id); it != layers_.end()) {
            it->second.hidden = hidden;
        }
    }
    void removeLayer(PetLayer l) override {
        Call c{"removeLayer"};
        c.layer = l;
        calls.append(c);
        layers_.erase(l.id);
    }

    void attach(const QString &name, const QImage &image, QSizeF size, QPointF at, QPointF anchor,
                bool behind, bool mirrors, bool smooth) override {
        // A name holds one attachment at a time, so the old one's layer goes before the new one is
        // made, and the handle changes. An unused name gives an empty handle, which tests false.
        if (auto old = attachments.take(name)) {
            layers_.erase(old.id);
        }
        const PetLayer made = add(Layer{image, size, at, behind, false});
        attachments.insert(name, made);
        Call c{"attach", {size.width(), size.height(), at.x(), at.y(), anchor.x(), anchor.y()}, name};
        c.layer = made;
        c.image = image;
        c.flag = mirrors;
        // Since flag already carries mirrors, behind and smooth are added as 1 or 0 after the six
        // measures, at n[6] and n[7].
        if (behind) {
            c.n.append(1);
        } else {
            c.n.append(0);
        }
        if (smooth) {
            c.n.append(1);
        } else {
            c.n.append(0);
        }
        calls.append(c);
    }
    PetLayer attachment(const QString &name) const override { return attachments.value(name); }
    void swapAttachment(const QString &name, const QImage &image, std::optional<QSizeF> size) override {
        Call c{"swapAttachment", {}, name};
        if (size) {
            c.n = {size->width(), size->height()};
        }
        c.image = image;
        calls.append(c);
        if (auto l = attachments.value(name); l) {
            layers_[l.id].image = image;
        }
    }
    void slide(const QString &name, QPointF by, double duration) override {
        calls.append(Call{"slide", {by.x(), by.y(), duration}, name});
    }
    void detach(const QString &name) override {
        calls.append(Call{"detach", {}, name});
        if (auto l = attachments.take(name)) {
            layers_.erase(l.id);
        }
    }
    void tappable(PetLayer l, std::function<void()> action) override {
        Call c{"tappable"};
        c.layer = l;
        c.action = action;
        calls.append(c);
        // An empty handle is logged but not registered, as there is no layer to press.
        if (l) {
            tapTargets.append({l, action});
        }
    }

    void prepareForScene() override {
        ++prepared;
        calls.append(Call{"prepareForScene"});
    }
    void clearSceneLeftovers() override {
        ++cleared;
        calls.append(Call{"clearSceneLeftovers"});
        for (auto it = layers_.begin(); it != layers_.end();) {
            it = it->second.sceneProp ? layers_.erase(it) : std::next(it);
        }
        // Attachments are not marked as scene props, so the loop above passes them by and they are
        // erased through their handles, before the list of names is emptied.
        for (const PetLayer &l : std::as_const(attachments)) {
            layers_.erase(l.id);
        }
        attachments.clear();
        // Must come after both removals, because a target is dropped when its layer is no longer
        // in the map. Targets on timed props that are still there remain.
        tapTargets.erase(std::remove_if(tapTargets.begin(), tapTargets.end(),
                                        [this](const auto &t) { return !layers_.count(t.first.id); }),
                         tapTargets.end());
        rigAnimations.remove("wobble");
        rigAnimations.remove("fade");
        opacity = 1;
        noseDown = 0;
        drop = 0;
    }
    void sceneFinished() override {
        ++idled;
        finishedAt = clock_.now();
        calls.append(Call{"sceneFinished"});
    }

private:
    PetLayer add(const Layer &l) {
        const PetLayer made{nextId_++};
        layers_[made.id] = l;
        return made;
    }
    // Called from shown() and shownLayers() instead of by the clock. The end itself counts as
    // expired, with the same tolerance as the timer's.
    void expire() {
        for (auto it = layers_.begin(); it != layers_.end();) {
            it = (it->second.removeAt && *it->second.removeAt <= clock_.now() + 1e-9) ? layers_.erase(it)
                                                                                      : std::next(it);
        }
    }

    ManualPetTimer &clock_;
    QSizeF size_;
    QPointF anchor_;
    double x_ = 0;
    Lane lane_;
    bool facing_ = true;
    bool hanging_ = false;
    double altitude_ = 0;
    double speed_ = 40;
    std::optional<double> trash_;
    PetOptions options_;
    std::function<void()> bubbleTap_;
    std::map<quint64, Layer> layers_;
    // Starts at 1 and is not reset by clearing, so an old handle cannot come to mean a newer
    // layer.
    quint64 nextId_ = 1;
};
