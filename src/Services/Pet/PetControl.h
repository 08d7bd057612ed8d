#pragma once

// The pet controller's primitive operations, as the species' scenes and effects drive them.
//
// A scene is a list of steps; a step receives the controller, starts its actions at once (nothing in
// a step blocks) and returns the seconds to wait before the next step. The controller that puts the
// pet on screen implements `PetControl`; tests use a recording implementation.
//
// Points are screen points (origin bottom-left, y up) unless said otherwise; the controller converts
// them to its own view. Points given to attachments are in the pet's own frame: from the sprite box's
// lower-left corner, x mirrored to (width − x) while the pet faces left. Times are seconds, angles
// degrees.

#include "Services/Pet/Art/PetArt.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The chosen pet kind; `none` means no pet. The raw value is what the settings store.
enum class PetKind {
    none,
    zezoz,
    hapoo,
    peyk,
    tanbal,
    fox,
    rubah,
    jeleh,
    panda,
    cow,
    donkey,
    chicken,
    sheep
};

namespace PetKinds {
// Every kind, `none` first, in the order above.
const QList<PetKind> &all();
// "none", "zezoz", "hapoo", ...
QString rawValue(PetKind kind);
// The kind of a raw value; exact, case-sensitive match only.
std::optional<PetKind> fromRawValue(const QString &raw);
// The Persian name the settings and the pet's menu show ("خاموش" for none).
QString label(PetKind kind);
} // namespace PetKinds

// The pet settings the controller and the agenda read.
struct PetOptions {
    qint64 variant = 0; // colour variant of the current kind, not negative
    int chase = 2;      // chase and bee level, 0 (off) to 3
    int trash = 1;      // trash-visit level, 0 (off) to 2
    int roaming = 1;    // 0 to 2
    int talk = 3;       // small-talk level, 0 (off) to 3
    bool announceUpdates = true;
    bool bubbles = true; // off: bubbles that answer no tap are not shown
    bool perching = true;
    bool preciseDock = false;
    bool quietNights = true;

    // Every level limited to its range and the variant made non-negative.
    PetOptions clamped() const;

    friend bool operator==(const PetOptions &, const PetOptions &) = default;
};

// The surface the pet is on: a window's top edge, under a window or the menu bar (hang), the Dock's
// top edge (floor) or above the Dock (air). `x` may take values from `minX` to `maxX`.
struct Lane {
    enum class Kind { window, hang, floor, air };

    Kind kind = Kind::floor;
    std::optional<quint64> window; // the window of a `window` lane, or of a `hang` lane under a window
    double y = 0;
    double minX = 0;
    double maxX = 0;

    // Limits an x to minX...maxX, the lower bound applied first.
    double clamp(double value) const;

    friend bool operator==(const Lane &, const Lane &) = default;
};

// One entry of a frame loop: a frame name and how long it shows.
struct FrameStep {
    QString frame;
    double seconds = 0;

    friend bool operator==(const FrameStep &, const FrameStep &) = default;
};
// A frame loop is never empty; with two or more entries it cycles forever.
using FrameLoop = QList<FrameStep>;

// An agenda line the pet presents. Made by the controller for each line; the species' announcement
// scene shows `text` and makes `tap` the tap action of what shows it.
struct Announcement {
    QString text;
    QImage icon; // the icon of the application the line is about; null when none
    std::function<void()> onTap;
    std::function<void()> onIgnore;
    bool resolved = false;

    // Runs `onTap` once: the first call marks the announcement resolved, later calls do nothing.
    void tap();
};
using AnnouncementRef = std::shared_ptr<Announcement>;

// A layer the controller shows (a prop, an effect layer, an attachment). A null handle means none.
struct PetLayer {
    quint64 id = 0;

    explicit operator bool() const { return id != 0; }
    friend bool operator==(const PetLayer &, const PetLayer &) = default;
};

class PetControl {
public:
    virtual ~PetControl() = default;

    // --- State, read afresh on each use ---------------------------------------------------------

    // The screen x of the sprite box's left edge; moves set it to their target when they start.
    virtual double x() const = 0;
    virtual Lane lane() const = 0;
    virtual bool facingRight() const = 0;
    // The species' size in points.
    virtual QSizeF size() const = 0;
    // The head anchor placed on the pet, in screen points.
    virtual QPointF head() const = 0;
    // The x that puts the pet over the Dock's trash, when it is known.
    virtual std::optional<double> trashX() const = 0;
    virtual PetOptions options() const = 0;

    // --- Motion and looks -----------------------------------------------------------------------

    // Faces the direction of travel (left when `to` is not greater than x), plays the walk loop and
    // moves to `to` (not clamped) at `speed` (the species' speed when none); a flying pet goes to
    // altitude `alt`, or a random one when none. Returns the travel time max(1, |to − x|) / speed.
    virtual double walk(double to, std::optional<double> speed = std::nullopt,
                        std::optional<double> alt = std::nullopt) = 0;
    // Jumps to `to` along an arc `height` high; plays no loop and does not turn. Returns `duration`.
    virtual double leap(double to, double height, double duration = 0.4) = 0;
    // Shows the loop's first frame at once and cycles the loop when it has two or more entries.
    virtual void play(const FrameLoop &loop) = 0;
    virtual void face(bool right) = 0;
    // Rocks the pet from −degrees to +degrees, half a period each way, until stopped.
    virtual void wobble(double degrees, double period) = 0;
    virtual void stopWobble() = 0;
    // Turns the pet about itself `turns` times (negative: the other way).
    virtual void spin(double turns, double duration) = 0;
    // Tilts the nose down by `noseDown` degrees (negative: up) and lowers the pet by `drop` points.
    // Returns `duration` when it is positive (animated), else 0. pose(0, 0) restores the stance.
    virtual double pose(double noseDown, double drop = 0, double duration = 0.2) = 0;
    // Animates the pet's opacity to `opacity`; the scene's end restores 1.
    virtual void fade(double opacity, double duration) = 0;
    // Three of the species' hearts, and three music notes, rising from the head (not scene props).
    virtual void hearts() = 0;
    virtual void notes() = 0;

    // --- Speech ---------------------------------------------------------------------------------

    // Shows the text in a bubble at the head for at least `seconds` (see `bubbleSeconds`), replacing
    // any bubble shown. Without `onTap` nothing shows while the bubbles option is off. A press on
    // the bubble runs `onTap` and removes the bubble. Bubbles are not scene props.
    virtual void say(const QString &text, BubbleStyle style = BubbleStyle::small, double seconds = 1.4,
                     std::function<void()> onTap = {}) = 0;

    // --- Props and layers -----------------------------------------------------------------------

    // A layer with the image at `size`, centred on `at`, in front of the pet (or just behind it),
    // nearest-neighbour magnified unless `smooth`. Without a lifetime it is a scene prop (removed
    // when the scene ends); with a lifetime L it outlives the scene, fades out from L − 1 to L and
    // is removed, or earlier when the pet's panel changes its frame.
    virtual PetLayer prop(const QImage &image, QSizeF size, QPointF at, bool behind = false,
                          std::optional<double> lifetime = std::nullopt, bool smooth = false) = 0;
    // An effect layer: the image at `size`, centred on `at`, nearest-neighbour magnified, on top of
    // everything, without implicit animations; a scene prop.
    virtual PetLayer effectLayer(const QImage &image, QSizeF size, QPointF at) = 0;
    // Moves the layer from where it is shown through the points (each leg a curve bending 12 points
    // above its higher end), easing in and out; with `fadeOut` it fades to 0 on the way.
    virtual void move(PetLayer layer, const QList<QPointF> &through, double duration, bool fadeOut) = 0;
    // Throws the image from `from` to `from + by` along an arc rising `height` above the higher end,
    // one full turn (towards the throw), fading over the last 30 %; starts `delay` seconds from now
    // and waits fully visible at `from` until then. A scene prop.
    virtual void toss(const QImage &image, QSizeF size, QPointF from, QPointF by, double height,
                      double duration, double delay, bool behind) = 0;
    // Cycles the layer's image through `frames`, each entry starting at the matching fraction of
    // `keyTimes` (n frames, n + 1 times from 0 to 1), over `duration`, forever, under `key`.
    virtual void cycleImages(PetLayer layer, const QList<QImage> &frames, const QList<double> &keyTimes,
                             double duration, const QString &key) = 0;
    // Grows the layer's scale from `from` to `to` over `duration` under `key`.
    virtual void scaleIn(PetLayer layer, double from, double to, double duration, const QString &key) = 0;
    // Removes the layer's animation under `key`, if any.
    virtual void removeAnimation(PetLayer layer, const QString &key) = 0;
    // Flips the layer horizontally (true) or shows it as drawn (false).
    virtual void setMirrored(PetLayer layer, bool mirrored) = 0;
    // Hides the layer (true) or shows it again (false); a hidden layer keeps its place.
    virtual void setHidden(PetLayer layer, bool hidden) = 0;
    // Takes the layer off screen.
    virtual void removeLayer(PetLayer layer) = 0;
    // The layer operations above do nothing for a null handle or a layer already removed.

    // --- Attachments (layers fixed to the sprite, cleared when the scene ends) --------------------

    // Replaces any attachment of that name. `at` is in the pet's own frame; `anchor` is the point
    // of the image (0..1 each way) placed there; with `mirrors` the image flips with the pet.
    virtual void attach(const QString &name, const QImage &image, QSizeF size, QPointF at, QPointF anchor,
                        bool behind, bool mirrors, bool smooth) = 0;
    virtual PetLayer attachment(const QString &name) const = 0;
    // Sets the image (and, when given, the size) of the named attachment.
    virtual void swapAttachment(const QString &name, const QImage &image,
                                std::optional<QSizeF> size = std::nullopt) = 0;
    // Moves the named attachment by the vector (x mirrored while the pet faces left).
    virtual void slide(const QString &name, QPointF by, double duration) = 0;
    virtual void detach(const QString &name) = 0;
    // A click on the layer runs the action instead of the ordinary press handling.
    virtual void tappable(PetLayer layer, std::function<void()> action) = 0;

    // --- Scene runner hooks ---------------------------------------------------------------------

    // Before a scene's first step: halt the pet's motion and stop the sleeping letters.
    virtual void prepareForScene() = 0;
    // When a scene ends, in this order: remove every scene prop, every attachment (and its point)
    // and the tap targets whose layer is no longer shown; remove the "wobble" and "fade" animations,
    // restore opacity 1 and reset a pose at once; apply a lane change postponed during the scene.
    virtual void clearSceneLeftovers() = 0;
    // After the last step of a scene that ran to its end: idle again (play the idle loop, arm the
    // next decision).
    virtual void sceneFinished() = 0;

    // --- Shared arithmetic ----------------------------------------------------------------------

    // The number of user-perceived characters of a text.
    static int characters(const QString &text);
    // max(4.5, 2.5 + 0.11 × characters).
    static double readingTime(const QString &text);
    // How long `say` keeps a bubble: max(seconds, 2.0 for at most 8 characters, else
    // 0.8 × readingTime).
    static double bubbleSeconds(const QString &text, double seconds);
    // The start fraction of each duration followed by 1: n durations give n + 1 numbers.
    static QList<double> keyTimes(const QList<double> &durations);
};

// A step of a scene: acts at once and returns the seconds to wait before the next step.
using PetStep = std::function<double(PetControl &)>;
using Scene = QList<PetStep>;

// The controller's one decision timer, which also runs the next scene step. Starting it replaces
// what was armed.
class PetTimer {
public:
    virtual ~PetTimer() = default;
    virtual void start(double seconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};
