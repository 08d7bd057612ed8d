#pragma once

// What the pet needs of the desktop it lives on, as small interfaces with Qt-only fallbacks.
//
//   PetScreens      the screens: frame and free area in pet coordinates (points, y up, origin at the
//                   bottom-left of the primary screen), and a change signal.
//   PetWindows      the other applications' windows the pet may stand on or hang from, front-most
//                   first, frames in pet coordinates, this process's own main windows as covers
//                   only (they hide what is behind them, the pet never stands on them); `changed`
//                   when the stacking or a geometry changes (the pet also re-reads every 2 s while
//                   it sits on a window).
//   PetApps         the application the user switched to, launches and exits: `activated`,
//                   `launching` (a new process of an application that shows in the launcher),
//                   `finishedLaunching` (its first window mapped) and `terminated` (the launched
//                   process before that window, else the process that showed it), by the launch's
//                   process id. A launch of a program already running is told as such
//                   (`PetApp::alreadyRunning`): its copy's leaving is no end, and nothing may tell
//                   that the running copy answered.
//   PetIdle         seconds since the user's last input.
//   PetSession      display sleep, an inactive session, a locked screen and a full-screen active
//                   window (each pauses the pet), reduce motion and low power (the pet hops and
//                   roams less).
//   PetPanelShell   the panel window's desktop side: `prepare` sets the window's flags once before it
//                   is shown (no focus, no taskbar or pager entry, every desktop, above others),
//                   `setInputRegion` limits pointer input to the pet, its props and bubbles (clicks
//                   elsewhere reach the windows below), `setDrawnRegion` shapes the window where no
//                   compositor draws transparency, and `composited` tells whether one does.
//
// The fallbacks: QGuiApplication's screens, no windows, no application events, an idle time of 0,
// no session events, and a shell with Qt's own window flags and QWindow::setMask. The platform
// layer fills a PetDesktop with its own sources (X11: the EWMH window list, the active window's
// process and desktop entry, the screensaver extension, logind and the screensaver's D-Bus
// signals); tests fill it with fakes (tests/support/FakePetDesktop.h).

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

// One screen in pet coordinates.
struct PetScreenInfo {
    quint32 id = 0; // stable while the screen is attached
    QRectF frame;
    QRectF visible; // the area panels leave free
    // The left and right x of the panel along the bottom edge, where the desktop tells its
    // extent; none when it does not (the band under the free area is then taken as a whole).
    std::optional<std::pair<double, double>> bottomPanel;

    friend bool operator==(const PetScreenInfo &, const PetScreenInfo &) = default;
};

class PetScreens : public QObject {
    Q_OBJECT
public:
    // The screens in the desktop's order, the primary first.
    virtual QList<PetScreenInfo> screens() const = 0;
signals:
    void changed();
};

// A window the pet can use: its window id and frame in pet coordinates. A cover only (this
// application's own main window) hides what lies behind it but is never stood on or hung from.
struct PetWindow {
    quint64 id = 0;
    QRectF frame;
    bool coverOnly = false;

    friend bool operator==(const PetWindow &, const PetWindow &) = default;
};

class PetWindows : public QObject {
    Q_OBJECT
public:
    // Front-most first; desktop and dock windows, hidden, minimised and nearly transparent
    // windows and windows of 160 × 100 points or less are left out, and this process's own
    // ordinary windows are covers only.
    virtual QList<PetWindow> visible() const = 0;
signals:
    void changed();
};

// A running application as the pet sees it.
struct PetApp {
    qint64 pid = 0;
    QString id;             // its desktop entry id without ".desktop" (stands for a bundle id); may be empty
    QString name;           // the entry's Name, else the window class
    QStringList categories; // the entry's Categories
    bool showsInLauncher = true; // false for NoDisplay entries, agents and background processes
    bool isSelf = false;         // this process
    // A launch of a program that ran already, with a window: its running copy answers (a new
    // window, a raise, or nothing where its window stands in front), or nothing tells whether it
    // did.
    bool alreadyRunning = false;

    friend bool operator==(const PetApp &, const PetApp &) = default;
};

class PetApps : public QObject {
    Q_OBJECT
public:
    // Whether the process has finished launching (has mapped a window); false when unknown.
    virtual bool hasFinishedLaunching(qint64 pid) const = 0;
signals:
    void activated(const PetApp &app);
    void launching(const PetApp &app);
    void finishedLaunching(qint64 pid);
    void terminated(qint64 pid);
};

class PetIdle {
public:
    virtual ~PetIdle() = default;
    // Seconds since the user's last input of any kind, read now.
    virtual double idleSeconds() const = 0;
};

class PetSession : public QObject {
    Q_OBJECT
public:
    virtual bool reduceMotion() const = 0;
    virtual bool lowPower() const = 0;
    // The frame of the active window while it is full screen (a film, a game, a talk), in pet
    // coordinates; none otherwise.
    virtual std::optional<QRectF> fullScreenWindow() const { return std::nullopt; }
signals:
    void fullScreenChanged();
    // The display went to sleep (true) or woke (false).
    void displaySleepChanged(bool asleep);
    // The session stopped being the active one (false) or became it again (true).
    void sessionActiveChanged(bool active);
    void lockedChanged(bool locked);
};

class PetPanelShell {
public:
    virtual ~PetPanelShell() = default;
    // Once, after the window's native window exists and before it is first shown.
    virtual void prepare(QWindow *window) = 0;
    // The region of the window (window coordinates, y down) that takes pointer input. Sent with
    // the window's next pixels (a picture the toolkit shows, or `putPixels`).
    virtual void setInputRegion(QWindow *window, const QRegion &region) = 0;
    // The region of the window that holds drawn pixels; only needed without a compositor. Sent
    // like the input region.
    virtual void setDrawnRegion(QWindow *window, const QRegion &region) = 0;
    // Puts `region` (device pixels) of `picture` (the window's whole picture, premultiplied
    // ARGB in device pixels) onto the window at once, past the toolkit's own buffer, with what
    // was set before it; false where the shell cannot (the window is then painted as usual).
    virtual bool putPixels(QWindow *, const QImage &, const QRegion &) { return false; }
    // Whether a compositor blends the window's transparent pixels with what lies below. Without
    // one the window shows only where `setDrawnRegion` says, and a half-transparent pixel shows
    // dark; the shell asks the window for a new picture when this changes.
    virtual bool composited(QWindow *) { return true; }
    // The window has painted a picture for a compositor to blend (while `composited` said so);
    // its pixels follow at once, with what is set now. `picture` draws it again, premultiplied
    // ARGB in device pixels, for a shell that needs its pixels.
    virtual void blendedPictureDrawn(QWindow *, const std::function<QImage()> &picture) {
        static_cast<void>(picture);
    }
};

// Everything the pet reads of the desktop; shared by every pet the manager builds.
struct PetDesktop {
    std::shared_ptr<PetScreens> screens;
    std::shared_ptr<PetWindows> windows;
    std::shared_ptr<PetApps> apps;
    std::shared_ptr<PetIdle> idle;
    std::shared_ptr<PetSession> session;
    std::shared_ptr<PetPanelShell> shell;

    // Fills every empty field with its Qt-only fallback.
    PetDesktop completed() const;
};

namespace PetWindowList {

// One entry of the desktop's window list as its window manager reports it: top-left origin,
// y downwards; a missing entry is none.
struct Listed {
    std::optional<qint64> layer; // 0 for ordinary windows
    std::optional<qint64> pid;
    std::optional<double> alpha;
    std::optional<quint64> number;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> width;
    std::optional<double> height;
};

// The windows of a list that the pet may use, in the list's order: ordinary (layer 0), more
// than 10 % opaque, numbered, wider than 160 and taller than 100 points, those of this process
// as covers only; frames turned into pet coordinates against the primary screen's height.
QList<PetWindow> qualifying(const QList<Listed> &listed, qint64 ownPid, double primaryHeight);

} // namespace PetWindowList

namespace PetPixels {
// Makes a picture's pixels whole within a rectangle, for a window that no compositor blends: a
// pixel more than half opaque becomes fully opaque in its own colour, any other becomes clear.
// Returns the region of the pixels kept.
QRegion solidify(QImage &picture, const QRect &within);
} // namespace PetPixels

namespace PetScreenSpace {
// A rectangle of Qt's desktop space (y down, origin at the primary screen's top-left) in pet
// coordinates, given the primary screen's height; and back.
QRectF fromDesktop(const QRectF &rect, double primaryHeight);
QRectF toDesktop(const QRectF &rect, double primaryHeight);
} // namespace PetScreenSpace

// QGuiApplication's screens, followed through its screen signals.
class QtPetScreens final : public PetScreens {
    Q_OBJECT
public:
    QtPetScreens();
    QList<PetScreenInfo> screens() const override;

private:
    void follow();
};

// A shell with nothing but Qt: a frameless tool window on top that takes no focus, input limited
// by QWindow::setMask.
class QtPetPanelShell final : public PetPanelShell {
public:
    void prepare(QWindow *window) override;
    void setInputRegion(QWindow *window, const QRegion &region) override;
    void setDrawnRegion(QWindow *window, const QRegion &region) override;
};
