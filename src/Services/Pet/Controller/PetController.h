#pragma once

// The pet on the screen: one per chosen pet, built by the pet manager and closed before it is
// dropped. It owns the floating panel and the layers drawn in it (PetStage), all of the pet's
// timers, its place on a lane, its activity state, the scene in progress, its speech, and its
// pause state; it decides from moment to moment what the pet does, plays the species' scenes
// through the primitive operations of PetControl, and reacts to the pointer, to the desktop
// (PetDesktop) and to the application's events.
//
// Geometry is in pet coordinates: points, y up, origin at the bottom-left of the primary screen;
// `x` is the pet's left edge. The panel is a strip around the current lane; panel coordinates
// are pet coordinates minus the strip's origin.

#include "Networking/Ping.h"
#include "Platform/System/PetDesktop.h"
#include "Services/Pet/Agenda/LaunchWatch.h"
#include "Services/Pet/Agenda/PetAgenda.h"
#include "Services/Pet/Controller/PetLanes.h"
#include "Services/Pet/DesktopPet.h"
#include "Services/Pet/Manager/PetManager.h"
#include "Services/Pet/PetControl.h"
#include "Services/Pet/Species/SceneRunner.h"
#include "Services/Pet/Species/Species.h"
#include "Services/Pet/Stage/PetStage.h"
#include "Services/Pet/Stage/PetTicker.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class PetPanel;
class UserDefaults;

// One entry of the pet's context menu; an empty title is a separator.
struct PetMenuItem {
    QString title;
    std::function<void()> action;
};

struct PetControllerDependencies {
    PetDesktop desktop;               // empty fields: the Qt-only fallbacks
    PetTicker *ticker = nullptr;      // none: a ticker of its own on the real clocks
    UserDefaults *defaults = nullptr; // none: UserDefaults::standard()
    // Measures the network's round trip and calls back with it (none: the echo of a public
    // resolver, or a connection to the service's host where the echo is not allowed).
    std::function<void(std::function<void(Ping::RoundTrip)>)> ping;
    // Shows the context menu at a point of the desktop (Qt's coordinates); none: a QMenu.
    std::function<void(const QList<PetMenuItem> &, QPoint)> showMenu;
    // Whether to put the panel window on screen (tests of the logic may leave it off).
    bool window = true;
};

class PetController final : public QObject, public PetControl, public ShownPet {
    Q_OBJECT
public:
    enum class State { idle, walk, notice, scene, drowsy, sleep, drag, fall };

    using MenuItem = PetMenuItem;
    using Dependencies = PetControllerDependencies;

    PetController(Species species, PetOptions options, PetAgenda &agenda, PetHost host,
                  Dependencies dependencies = {});
    ~PetController() override;

    // The pet manager's builder of pets on this desktop: a controller for every kind with a
    // species, none where windows cannot be placed (a native Wayland session).
    static PetManager::PetBuilder builder(PetDesktop desktop);

    // --- ShownPet ---------------------------------------------------------------------------------
    void setOptions(const PetOptions &options) override;
    void setPending(const QList<PendingUpdate> &pending) override;
    void connectionChanged(PetConnection connection) override;
    void react(const PetSignal &signal) override;
    void close() override;

    // --- PetControl -------------------------------------------------------------------------------
    double x() const override { return m_x; }
    Lane lane() const override { return m_lane; }
    bool facingRight() const override { return m_facingRight; }
    QSizeF size() const override { return m_species.size; }
    QPointF head() const override;
    std::optional<double> trashX() const override;
    PetOptions options() const override { return m_options; }

    double walk(double to, std::optional<double> speed = std::nullopt,
                std::optional<double> alt = std::nullopt) override;
    double leap(double to, double height, double duration = 0.4) override;
    void play(const FrameLoop &loop) override;
    void face(bool right) override;
    void wobble(double degrees, double period) override;
    void stopWobble() override;
    void spin(double turns, double duration) override;
    double pose(double noseDown, double drop = 0, double duration = 0.2) override;
    void fade(double opacity, double duration) override;
    void hearts() override;
    void notes() override;
    void say(const QString &text, BubbleStyle style = BubbleStyle::small, double seconds = 1.4,
             std::function<void()> onTap = {}) override;
    PetLayer prop(const QImage &image, QSizeF size, QPointF at, bool behind = false,
                  std::optional<double> lifetime = std::nullopt, bool smooth = false) override;
    PetLayer effectLayer(const QImage &image, QSizeF size, QPointF at) override;
    void move(PetLayer layer, const QList<QPointF> &through, double duration, bool fadeOut) override;
    void toss(const QImage &image, QSizeF size, QPointF from, QPointF by, double height, double duration,
              double delay, bool behind) override;
    void cycleImages(PetLayer layer, const QList<QImage> &frames, const QList<double> &keyTimes,
                     double duration, const QString &key) override;
    void scaleIn(PetLayer layer, double from, double to, double duration, const QString &key) override;
    void removeAnimation(PetLayer layer, const QString &key) override;
    void setMirrored(PetLayer layer, bool mirrored) override;
    void setHidden(PetLayer layer, bool hidden) override;
    void removeLayer(PetLayer layer) override;
    void attach(const QString &name, const QImage &image, QSizeF size, QPointF at, QPointF anchor,
                bool behind, bool mirrors, bool smooth) override;
    PetLayer attachment(const QString &name) const override;
    void swapAttachment(const QString &name, const QImage &image,
                        std::optional<QSizeF> size = std::nullopt) override;
    void slide(const QString &name, QPointF by, double duration) override;
    void detach(const QString &name) override;
    void tappable(PetLayer layer, std::function<void()> action) override;
    void prepareForScene() override;
    void clearSceneLeftovers() override;
    void sceneFinished() override;

    // --- Read access for tests and the panel --------------------------------------------------------
    const Species &species() const { return m_species; }
    State state() const { return m_state; }
    double alt() const { return m_alt; }
    const QList<PendingUpdate> &pending() const { return m_pending; }
    QRectF panelFrame() const { return m_panelFrame; }
    PetStage &stage() { return m_stage; }
    PetTicker &ticker() { return *m_ticker; }
    quint64 rigLayer() const { return m_rig; }
    quint64 spriteLayer() const { return m_sprite; }
    QList<quint64> zeeLayers() const { return {m_zees[0], m_zees[1]}; }
    const FrameLoop &currentLoop() const { return m_loop; }
    std::optional<Lane> pendingLane() const { return m_pendingLane; }
    QSet<QString> pauseReasons() const { return m_pauseReasons; }
    bool forcedNap() const { return m_forcedNap; }
    bool hovering() const { return m_hovering; }
    bool sceneRunning() const { return m_runner->running(); }
    AnnouncementRef announcement() const { return m_runner->announcement(); }
    std::optional<quint32> displayID() const { return m_displayID; }
    QPointF velocity() const { return m_velocity; }
    double poseAngle() const { return m_poseAngle; }
    double poseDrop() const { return m_poseDrop; }
    // The bubble layers on the panel now, and what one of them says.
    QList<quint64> bubbles() const;
    QString bubbleText(quint64 bubble) const { return m_bubbleLooks.value(bubble).text; }
    // The layers a tap acts on (bubbles with an action, tappable props), oldest first.
    QList<quint64> tapTargets() const;
    PetPanel *panel() const { return m_panel.get(); }
    // The process (below zero: the launcher's sequence) of the launch the pet follows now.
    std::optional<qint64> followedLaunch() const {
        return m_launch ? std::optional<qint64>(m_launch->pid) : std::nullopt;
    }
    // The outcome of the last launch the pet showed, once its scene has started.
    std::optional<LaunchWatch::Outcome> lastShownLaunchOutcome() const { return m_lastShownOutcome; }
    bool closed() const { return m_closed; }

    // --- Lanes ------------------------------------------------------------------------------------
    Lane homeLane() const;
    Lane floorLane() const;
    Lane hangLane() const;
    std::optional<PetScreenInfo> currentScreen() const;
    QRectF stripFrame(const Lane &lane, const QList<double> &including) const;
    void layoutStrip();

    // --- Life -------------------------------------------------------------------------------------
    void decide();
    void startIdle();
    void run(Scene scene, AnnouncementRef announcement = {});
    void endScene();
    void haltMotion();
    double shownX() const;
    double shownAlt() const;
    double transfer(const Lane &to, double x, double alt, double arc, double duration);
    void settle(std::optional<Lane> on = std::nullopt);
    std::optional<Scene> perchScene();
    Scene fallScene();
    void checkPerch();
    Lane landingLane(double left, double bottom) const;
    bool clockDue() const;
    bool smallTalkDue();
    void setPaused(bool paused, const QString &reason);
    // Pauses the pet while the active window covers its screen in full screen, resumes it after.
    void coverChanged();
    // The icon of an update's bundle as announcements show it: its own icon file, 64 pixels at
    // most; none without one.
    static QImage bundleIcon(const PendingUpdate &update);

    // --- Pointer (panel coordinates, y up; `global` in pet coordinates) ----------------------------
    void mouseMoved(QPointF point, double dx, QPointF global);
    void mouseExited() { m_hovering = false; }
    void pressed(QPointF point, int clickCount, QPointF global);
    void dragged(QPointF global);
    void released(int clickCount);
    // A right press: the menu when the point is on the pet or on a tap target.
    void rightPressed(QPointF point, QPointF global);
    void napNow();
    void hideForAnHour();
    void unhide();

    // The context menu's entries.
    QList<MenuItem> menuItems();

signals:
    // A bubble was put on the panel (say): its layer, whose words bubbleText gives while it shows.
    // Whoever follows what the pet says hears it here, with no need to look again and again.
    void bubbleShown(quint64 bubble);

private:
    enum class Alarm {
        decision,
        fall,
        hide,
        watch,
        connection,
        launch,
        rehome,
        reactConnection,
        showOutcome
    };

    // Timers.
    void schedule(double seconds, std::function<void()> fire);
    void arm(Alarm alarm, double seconds, std::function<void()> fire, double tolerance,
             bool repeating = false);
    void disarm(Alarm alarm);
    bool armed(Alarm alarm) const;
    // A one-off call after `seconds` for the looks (an expiry, a removal); cancelled on close.
    void later(double seconds, std::function<void()> fire);
    double idleSeconds() const;
    bool reduceMotion() const;
    bool lowPower() const;
    PetDate now() const { return m_ticker->now(); }
    double media() const { return m_ticker->mediaTime(); }

    // Layers.
    void buildLayers();
    void observeSystem();
    QPointF rigPoint(double x, const Lane &lane, double alt, const QRectF &frame) const;
    // Gives the panel the strip, grown around every bubble shown (each kept where it was said on
    // the screen, moved only as far as the screen's edge would cut it); whether the frame changed.
    bool setPanelFrame(const QRectF &strip);
    // The screen whose frame holds the point, else the pet's, else the first.
    std::optional<QRectF> screenFrameAt(QPointF point) const;
    // Where a bubble may stand on the screen whose frame holds the point: that screen's free width
    // and whole height, less the bubble's margins.
    std::optional<QRectF> bubbleRoom(QPointF point) const;
    // How far a box must move to lie within the room (y up); a box wider than the room keeps its
    // right end, where a Persian line begins.
    static QPointF intoRoom(const QRectF &box, const QRectF &room);
    // The box a bubble covers in the panel (y up), its pop included.
    QRectF bubbleBox(quint64 bubble) const;
    // Turns the tail of a carried bubble, placed in the frame, to the pet's body there (in the
    // frame): up when the bubble is below the pet, its tip over the body where the bubble allows;
    // with no body, as the bubble was said. Drawn again only when that changes the tail.
    void pointTail(quint64 bubble, const std::optional<QRectF> &body);
    void clearPersistentProps();
    void clearBubbles();
    quint64 newLayer(const QImage &image, QSizeF size, bool smooth, quint64 parent, quint64 below = 0);
    QPointF toPanel(QPointF screen) const { return screen - m_panelFrame.topLeft(); }
    bool onPet(QPointF point) const;
    std::function<void()> tapTarget(QPointF point);

    // Life.
    void fallAsleep();
    void roam();
    void wake();
    void bob(bool on);
    void descend();
    void showZees(bool on);
    void watch(bool on);
    void commitPendingLane();
    void finishRehome();
    void land();
    void fallStep();
    void startFall();

    // Remarks and visits.
    QString clockLine();
    void sayClockLine();
    void smallTalk();
    void notice(const QString &line);
    void announce(const AgendaItem &item);
    bool freeToSpeak() const;
    void reactToConnection();
    void scheduleConnectionReport();
    void connectionReport();
    void measureAndRemark();
    QString voice(const AgendaLine &line) const;

    // Applications.
    bool freeForReaction() const;
    void appActivated(const PetApp &app);
    void reactToApp(const PetApp &app);
    void appLaunching(const PetApp &app);
    void cheer(const PetApp &app);
    void settleLaunch(const std::function<std::optional<LaunchWatch::Outcome>(LaunchWatch &)> &event);
    void showLaunchOutcome();
    void endLaunchWatch();
    void bounce(double tileX, const QString &line, double dockHeight);

    // Pointer.
    void hoverBegan(QPointF global);
    void hoverMoved(double dx);
    void beginDrag();
    // The rig's place on the screen (pet coordinates) while it is held or falls.
    QPointF heldPoint() const;
    // Lays the panel out around the held or falling pet, its rig at `at` (pet coordinates) and its
    // bubbles at their places beside it: a frame of the pet's size and room to dangle, kept on
    // the pet's screen (a window manager pushes a window that leaves it back its own way), with
    // the rig placed in it under the pointer.
    void holdAt(QPointF at);
    void drop();
    void clicked();
    double hop();

    // Options.
    void optionsChanged(const PetOptions &old);
    void pendingChanged(const QList<PendingUpdate> &old);
    void screensChanged();

    Species m_species;
    PetOptions m_options;
    QList<PendingUpdate> m_pending;
    PetAgenda &m_agenda;
    PetHost m_host;
    PetDesktop m_desktop;
    std::unique_ptr<QtPetTicker> m_ownTicker;
    PetTicker *m_ticker;
    UserDefaults *m_defaults;
    std::function<void(std::function<void(Ping::RoundTrip)>)> m_ping;
    std::function<void(const QList<MenuItem> &, QPoint)> m_showMenu;

    PetStage m_stage;
    std::unique_ptr<PetPanel> m_panel;
    QRectF m_panelFrame;
    quint64 m_rig = 0;
    quint64 m_sprite = 0;
    quint64 m_zees[2] = {0, 0};

    PetFrames m_frames;
    FrameLoop m_loop;
    State m_state = State::idle;
    bool m_forcedNap = false;
    bool m_hovering = false;
    bool m_isPressed = false;
    QHash<int, quint64> m_alarms;
    QSet<quint64> m_effects;
    quint64 m_beatAlarm = 0;
    QSet<QString> m_pauseReasons;
    QHash<QString, quint64> m_attachments;
    QHash<QString, std::pair<QPointF, bool>> m_attachmentPoints;
    QList<quint64> m_sceneProps;
    using TapTarget = std::pair<quint64, std::function<void()>>;
    QList<TapTarget> m_tapTargets;
    PetDate m_graceSince;
    PetDate m_lastChase{-1e18};
    double m_poseAngle = 0;
    double m_poseDrop = 0;
    std::optional<quint32> m_displayID;
    Lane m_lane;
    double m_x = 0;
    double m_alt = 0;
    bool m_facingRight = true;
    std::optional<Lane> m_pendingLane;
    QPointF m_velocity;
    std::optional<Lane> m_landing;
    QPointF m_dragStart;
    QPointF m_grabOffset;                  // the pointer less the rig's place on the screen, at the press
    QHash<quint64, QPointF> m_heldBubbles; // the bubbles carried with the held pet, from its rig
    std::optional<QRectF> m_heldRoom;      // the carried frame about the rig, kept while carried
    // What each bubble says and how its tail is drawn, to draw it again with the tail turned to the
    // held pet it is carried with.
    struct BubbleLook {
        QString text;
        BubbleStyle style;
        TextArt::BubbleTail tail;
        qreal tipX = 0, leastTipX = 0, mostTipX = 0; // as drawn (see TextArt::Bubble)
        qreal saidTipX = 0;                          // where the style puts it
    };
    QHash<quint64, BubbleLook> m_bubbleLooks;
    QPointF m_pointer;
    QList<std::pair<QPointF, double>> m_dragSamples;
    double m_strokeSign = 0;
    double m_strokeTravel = 0;
    QList<double> m_strokeTimes;
    std::optional<PetConnection> m_connection;
    std::optional<PetConnection> m_reportedConnection;
    QHash<QString, PetDate> m_lastRemark;
    int m_pingSerial = 0;
    PetDate m_lastTalk{-1e18};
    int m_lastClockHour = 0;
    PetDate m_lastBee;
    PetDate m_lastAppReaction{-1e18};
    std::optional<QString> m_lastAppReacted;
    PetDate m_lastBounce{-1e18};
    std::optional<LaunchWatch> m_launch;
    std::optional<PetApp> m_launchApp;
    QString m_launchName; // the name of the application of the last launch cheered
    double m_launchHome = 0;
    PetDate m_cheerUntil{-1e18};
    std::optional<LaunchWatch::Outcome> m_shownOutcome;
    std::optional<LaunchWatch::Outcome> m_lastShownOutcome;
    bool m_closed = false;

    class BeatTimer;
    std::unique_ptr<BeatTimer> m_beatTimer;
    std::unique_ptr<SceneRunner> m_runner;
    QList<QMetaObject::Connection> m_connections;
};
