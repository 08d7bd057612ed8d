// reveziz-petrig: the desktop pet alone on an X display, driven line by line on standard input,
// for the rig tests, the frames of tools/shots and the CPU benchmark.
//
//   status              one line: state, x, lane, lane window, panel geometry (where the X
//                       server has the window, which the toolkit may not know yet), bubbles, lane y,
//                       pause reasons ("-" for none), lane range
//   idle SECONDS        the user's idle time from now on (the X server's own when never given)
//   decide              the next decision now
//   perch               climbs onto a window when one qualifies ("ok"), else "none"
//   download TITLE      a download finished
//   nap                 the context menu's nap
//   clock HH:MM         the wall clock reads that time of today from now on, and the pet decides
//   walk X              walks to x (pet coordinates)
//   shot PATH           saves the whole screen as a PNG
//   shotmask PATH MASK [PICTURE]
//                       the same, and the pixels the panel painted as a mask of the screen's size
//                       (only without a compositor; white where painted), and the panel's own
//                       picture in its place on a screen of that size (black elsewhere)
//   window              the panel's X window
//   hide, show          the context menu's hiding for an hour, and its end
//   mainwindow          shows the application's main window (made the first time) and answers
//                       its X window
//   appquit, reopen     the application's Quit (with a tray icon: it hides its main windows), and
//                       reopening it from the tray
//   traypanel           opens the tray icon's panel (a small stand-in view) and answers its X
//                       window; hidetraypanel closes it
//   cheer               the desktop tells of an application launching (a process that never
//                       shows a window): the pet cheers as for any launch, even when quiet
//   announce TEXT       the pet announces the line (an update's announcement, tapped by no one)
//   say TEXT            the pet says the text in a bubble, for as short a time as a bubble shows
//   frames              the number of frames the panel has drawn
//   cuts                the times the panel's window was cut anew, and the exposed pixels it put
//                       back without drawing: "cuts N M"
//   watch DESKTOP [BLENDED]
//                       from now on, after every frame the panel draws, compares what the screen
//                       shows of the panel's window (where the X server has it) with what it
//                       should: the panel's own picture
//                       where it painted, the desktop behind (a PNG of the screen taken without
//                       the pet) elsewhere. Read on the panel's own connection right after the
//                       frame's pixels, with no round trip to the window manager between. While a
//                       compositor runs (one may come meanwhile), the screen is looked at every
//                       millisecond, frame or not: away from the layers of the last frames (8
//                       pixels around their boxes) it must show the desktop as the compositor
//                       shows it (BLENDED, a PNG of the screen taken with it; DESKTOP when none).
//                       With REVEZIZ_PETRIG_KEEP=DIR in the environment, a log of the looks and
//                       frames goes into a folder of its own under DIR, with each wrong look's
//                       pixels as shown and as expected and a diff (magenta: wrong; blue: the
//                       pet's layers); with a compositor two dozen looks from the first wrong one.
//   looks               the looks taken so far with a compositor: "looks N"
//   composited          "composited 1" while the panel draws for a compositor, else "composited 0"
//   unwatch             ends that: "watched FRAMES WRONG BLACK FIRST", the frames (or looks, with
//                       a compositor) compared, those that showed something else, the pixels shown
//                       pure black that should not be, and the first wrong one ("-" for none)
//   sync                "ok" once what was due by now has run and the X server has taken every
//                       request and told every event of the process's connections
//   launches            one line: the outcome of the last launch the pet showed ("none",
//                       "opened", "slowOpened", "unanswered", "failed-crashed",
//                       "failed-timedOut", "failed-quitAtOnce"), then what the desktop told of
//                       launches, in order ("launching:ID:cheered" when the pet follows that
//                       launch, else "launching:ID:quiet"; "finished:ID", "ended:ID";
//                       ID is the desktop entry's id, "-" for none)
//   said                one line: "said" and the outcome of the last launch the pet showed (as
//                       `launches` names it), then each line the pet said in a bubble since it
//                       began to show that outcome (or since it started, before one), each after
//                       a tab
//   where               the pet's rig as drawn now: "where X Y W H" (desktop pixels)
//   heldwatch           from now on, every millisecond: the pointer against the layers drawn in
//                       the window (where the server has the window now) while the pet is held,
//                       and those layers against where the pet's model has them at any time
//   heldlooks           the looks taken so far: "looks N"
//   unheldwatch         ends that: "held LOOKS HELD PLACE MISSING FIRST", the looks taken, the
//                       farthest the pointer was from a drawn layer while held, the farthest the
//                       drawn layers stood from the model's (pixels), the looks that found the
//                       held pet's window showing nothing after it had shown the pet, and the
//                       first look far off ("-")
//   quit
//
// Options: --kind NAME (zezoz); --quiet (seldom a remark, no chases or visits); --steady (no draws of
// chance: the pet does only what it is told and what the desktop makes it do); --pace (walks from
// one end of its lane to the other, again and again: the benchmark's walking pet).

#include "Platform/X11/PetX11Desktop.h"
#include "Platform/X11/X11Connection.h"
#include "Services/Pet/Controller/PetController.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Stage/PetPanel.h"
#include "Utilities/FontLoader.h"

#include "Platform/Desktop/AppShell.h"
#include "Platform/Desktop/StatusItem.h"
#include "Services/AppDelegate.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>
#include <QTimer>

#include <QtGui/qguiapplication_platform.h>

#include <QElapsedTimer>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Rectangles as "x,y+wxh", moved by `offset`, one after another.
template <typename Rects>
QString rectsText(const Rects &rects, QPoint offset = {}) {
    QStringList out;
    for (const QRect &r : rects)
        out << QStringLiteral("%1,%2+%3x%4")
                   .arg(r.x() + offset.x())
                   .arg(r.y() + offset.y())
                   .arg(r.width())
                   .arg(r.height());
    return out.join(QLatin1Char(' '));
}

class ScriptedIdle final : public PetIdle {
public:
    explicit ScriptedIdle(std::shared_ptr<PetIdle> real)
        : m_real(std::move(real)) {}
    double idleSeconds() const override { return m_value ? *m_value : m_real->idleSeconds(); }
    void set(double seconds) { m_value = seconds; }

private:
    std::shared_ptr<PetIdle> m_real;
    std::optional<double> m_value;
};

// The real timers and media time, with a wall clock that may be set to another time of day.
class SettableClock final : public PetTicker {
public:
    double mediaTime() const override { return m_real.mediaTime(); }
    PetDate now() const override { return m_real.now() + m_shift; }
    quint64 after(double seconds, std::function<void()> fire, double tolerance, bool repeating) override {
        return m_real.after(seconds, std::move(fire), tolerance, repeating);
    }
    void cancel(quint64 id) override { m_real.cancel(id); }
    void set(QTime time) {
        const QDateTime current = QDateTime::currentDateTime();
        m_shift = double(current.msecsTo(QDateTime(current.date(), time))) / 1000.0;
    }

private:
    QtPetTicker m_real;
    double m_shift = 0;
};

const char *stateName(PetController::State state) {
    switch (state) {
    case PetController::State::idle:
        return "idle";
    case PetController::State::walk:
        return "walk";
    case PetController::State::notice:
        return "notice";
    case PetController::State::scene:
        return "scene";
    case PetController::State::drowsy:
        return "drowsy";
    case PetController::State::sleep:
        return "sleep";
    case PetController::State::drag:
        return "drag";
    case PetController::State::fall:
        return "fall";
    }
    return "?";
}

const char *laneName(Lane::Kind kind) {
    switch (kind) {
    case Lane::Kind::window:
        return "window";
    case Lane::Kind::hang:
        return "hang";
    case Lane::Kind::floor:
        return "floor";
    case Lane::Kind::air:
        return "air";
    }
    return "?";
}

QString outcomeName(const std::optional<LaunchWatch::Outcome> &outcome) {
    if (!outcome)
        return QStringLiteral("none");
    switch (outcome->kind) {
    case LaunchWatch::Outcome::Kind::opened:
        return QStringLiteral("opened");
    case LaunchWatch::Outcome::Kind::slowOpened:
        return QStringLiteral("slowOpened");
    case LaunchWatch::Outcome::Kind::unanswered:
        return QStringLiteral("unanswered");
    case LaunchWatch::Outcome::Kind::failed:
        break;
    }
    switch (outcome->reason) {
    case LaunchWatch::Reason::crashed:
        return QStringLiteral("failed-crashed");
    case LaunchWatch::Reason::timedOut:
        return QStringLiteral("failed-timedOut");
    case LaunchWatch::Reason::quitAtOnce:
        return QStringLiteral("failed-quitAtOnce");
    }
    return QStringLiteral("?");
}

// The screen as shown (composited, when a compositor paints the root).
bool saveScreen(const QString &path) {
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t *screen = it.data;
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    bool saved = false;
    if (reply) {
        const QImage image(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                           QImage::Format_RGB32);
        saved = image.copy().save(path);
        free(reply);
    }
    xcb_disconnect(c);
    return saved;
}

// Where the window is as the X server has it now (root coordinates), read on the toolkit's own
// connection. The toolkit's idea of it can be stale: under a window manager slow to frame the
// window, the toolkit was seen to keep the screen's corner as the window's place for good while the
// window stood where it asked to be.
QRect placeOnServer(const QWindow &window) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return window.geometry();
    xcb_connection_t *c = x11->connection();
    const xcb_window_t id = xcb_window_t(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(c, id, root, 0, 0);
    const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, id);
    xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(c, place, nullptr);
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, size, nullptr);
    const QRect out = at && g ? QRect(at->dst_x, at->dst_y, g->width, g->height) : QRect();
    free(at);
    free(g);
    return out;
}

// Lets the panel draw what is due and the server take it, before the screen is read.
void syncDrawing() {
    QCoreApplication::processEvents();
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *c = x11->connection();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

// The same, and the desktop's own connection too: after a round trip its events sent so far
// are handed out, and what they set going runs.
void syncAll() {
    syncDrawing();
    if (std::shared_ptr<X11Connection> x = X11Connection::session()) {
        free(xcb_get_input_focus_reply(x->xcb(), xcb_get_input_focus(x->xcb()), nullptr));
        x->dispatchPending();
    }
    QCoreApplication::processEvents();
}

// What the screen shows of the panel after each frame it draws, against what it should show.
class FrameWatch {
public:
    FrameWatch(PetController &pet, PetPanelShell &shell, QImage desktop, QImage blended)
        : m_pet(pet)
        , m_shell(shell)
        , m_desktop(desktop.convertToFormat(QImage::Format_RGB32))
        , m_blended((blended.isNull() ? desktop : blended).convertToFormat(QImage::Format_RGB32)) {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start(1);
        m_clock.start();
        if (!m_keep.isEmpty())
            m_keep = QStringLiteral("%1/%2-%3")
                         .arg(m_keep)
                         .arg(QCoreApplication::applicationPid())
                         .arg(QDateTime::currentMSecsSinceEpoch());
        if (!m_keep.isEmpty())
            QDir().mkpath(m_keep);
    }

    int looks() const { return m_looks; }

    QString summary() const {
        return QStringLiteral("watched %1 %2 %3 %4")
            .arg(m_frames)
            .arg(m_wrong)
            .arg(m_black)
            .arg(m_first.isEmpty() ? QStringLiteral("-") : m_first);
    }

private:
    // The screen's pixels of `area` (root coordinates), on the panel's own connection.
    static QImage shownAt(const QRect &area) {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        if (!reply)
            return {};
        const QImage shown =
            QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
        free(reply);
        return shown;
    }

    // The screen's pixels of `area`, when the desktop just above the pet's window shows `desktop`
    // over the same columns; a null image when it does not. A compositor that has just started
    // shows the screen black, or in part, until its first picture, and the pet hears of it only
    // after that may have begun: a look at the pet's window counts only when the desktop above
    // it shows as expected at the same moment, read in the same request (the server takes none
    // of the compositor's between).
    // `place`: the window's, as the server has it. With `strip`, the desktop shown above when it did
    // not show as expected, and where.
    static QImage shownBelowTheDesktop(const QRect &place, const QRect &area, const QImage &desktop,
                                       std::pair<QImage, QRect> *strip = nullptr) {
        const QRect above =
            QRect(area.left(), place.top() - 48, area.width(), 32).intersected(desktop.rect());
        const QRect read = area.united(above);
        const QImage shown = shownAt(read);
        if (shown.isNull())
            return {};
        if (!above.isEmpty() && shown.copy(above.translated(-read.topLeft())) !=
                                    desktop.copy(above).convertToFormat(QImage::Format_RGB32)) {
            if (strip)
                *strip = {shown.copy(above.translated(-read.topLeft())), above};
            return {};
        }
        return shown.copy(area.translated(-read.topLeft()));
    }

    // With a compositor the pet's pixels are blended with the desktop and cannot be told exactly,
    // and the compositor shows a frame some time after it was drawn: what must hold at every
    // moment is that away from the layers of the last frames the desktop shows.
    void checkBlended(PetPanel &panel) {
        if (!panel.isExposed())
            return;
        if (panel.framesDrawn() != m_seen || m_recent.isEmpty()) {
            m_seen = panel.framesDrawn();
            m_recent.prepend(panel.inputRegion());
            while (m_recent.size() > 3)
                m_recent.removeLast();
        }
        // A bubble popping in draws past its box.
        constexpr int margin = 8;
        const QRect place = placeOnServer(panel);
        const QPoint origin = place.topLeft();
        QRegion layers;
        for (const QRegion &input : std::as_const(m_recent))
            for (const QRect &r : input)
                layers += r.translated(origin).adjusted(-margin, -margin, margin, margin);
        // A cut goes at most a few dozen pixels past the layers.
        const QRect area =
            layers.boundingRect().adjusted(-64, -64, 64, 64).intersected(place).intersected(m_blended.rect());
        if (area.isEmpty())
            return;
        const QImage shown = shownBelowTheDesktop(place, area, m_blended);
        if (shown.isNull()) {
            diag(QStringLiteral("t=%1 frame=%2 unread").arg(m_clock.elapsed()).arg(m_seen));
            return;
        }
        QImage near(area.size(), QImage::Format_Grayscale8);
        near.fill(0);
        {
            QPainter p(&near);
            for (const QRect &r : layers)
                p.fillRect(r.translated(-area.topLeft()), Qt::white);
        }
        int wrong = 0, black = 0;
        for (int y = 0; y < area.height(); ++y) {
            const uchar *inside = near.constScanLine(y);
            const auto *got = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *expected =
                reinterpret_cast<const QRgb *>(m_blended.constScanLine(area.y() + y)) + area.x();
            for (int x = 0; x < area.width(); ++x) {
                if (inside[x] || (got[x] & 0xffffff) == (expected[x] & 0xffffff))
                    continue;
                ++wrong;
                black += (got[x] & 0xffffff) == 0;
            }
        }
        ++m_frames;
        ++m_looks;
        diag(QStringLiteral("t=%1 look=%2 frame=%3 wrong=%4 black=%5 area=%6")
                 .arg(m_clock.elapsed())
                 .arg(m_looks)
                 .arg(m_seen)
                 .arg(wrong)
                 .arg(black)
                 .arg(rectsText(QList<QRect>{area})));
        if (!m_keep.isEmpty() && (wrong || m_kept > 0) && m_kept < 24) {
            // From the first wrong look on, two dozen looks.
            ++m_kept;
            const QString base = QStringLiteral("%1/look%2").arg(m_keep).arg(m_looks);
            shown.save(base + QStringLiteral("-shown.png"));
            m_blended.copy(area).save(base + QStringLiteral("-expected.png"));
            QImage diff = shown.copy();
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x) {
                    const QRgb got = shown.pixel(x, y) & 0xffffff;
                    const QRgb expected = m_blended.pixel(area.x() + x, area.y() + y) & 0xffffff;
                    if (near.pixel(x, y) & 0xff)
                        diff.setPixel(x, y, qRgb(qGray(got) / 2, qGray(got) / 2, 255));
                    else if (got != expected)
                        diff.setPixel(x, y, qRgb(255, 0, 255));
                }
            diff.save(base + QStringLiteral("-diff.png"));
            diag(QStringLiteral("  saved %1 panel=%2,%3 layers=%4 cut(now)=%5")
                     .arg(base)
                     .arg(origin.x())
                     .arg(origin.y())
                     .arg(rectsText(layers), rectsText(boundingOf(panel), origin)));
        }
        if (!wrong)
            return;
        ++m_wrong;
        m_black += black;
        if (m_first.isEmpty())
            m_first =
                QStringLiteral("look%1-frame%2:%3px:%4black").arg(m_frames).arg(m_seen).arg(wrong).arg(black);
    }

    // A line of the log kept with REVEZIZ_PETRIG_KEEP.
    void diag(const QString &line) {
        if (m_keep.isEmpty())
            return;
        QFile f(m_keep + QStringLiteral("/log.txt"));
        if (f.open(QIODevice::Append))
            f.write(line.toUtf8() + '\n');
    }

    // The window's cut as the server has it now (window coordinates).
    static QRegion boundingOf(const PetPanel &panel) { return boundingOf(xcb_window_t(panel.winId())); }

    // The cut of the window manager's frame around the window, as the server has it now (frame
    // coordinates); "none" when the window is not framed.
    static QString frameCutOf(const PetPanel &panel, QPoint origin) {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(panel.winId())), nullptr);
        const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        free(tree);
        if (parent == XCB_WINDOW_NONE || parent == root)
            return QStringLiteral("none");
        return rectsText(boundingOf(parent), origin);
    }

    static QRegion boundingOf(xcb_window_t window) {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11->connection();
        QRegion out;
        xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr);
        if (!reply)
            return out;
        const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            out += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
        free(reply);
        return out;
    }

    void check() {
        PetPanel *panel = m_pet.panel();
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!panel || !x11)
            return;
        if (m_shell.composited(panel) != m_wasComposited) {
            m_wasComposited = m_shell.composited(panel);
            diag(QStringLiteral("t=%1 composited=%2 frame=%3")
                     .arg(m_clock.elapsed())
                     .arg(m_wasComposited)
                     .arg(panel->framesDrawn()));
        }
        if (panel->framesDrawn() != m_loggedFrame) {
            m_loggedFrame = panel->framesDrawn();
            QStringList in;
            for (const QRect &r : panel->inputRegion())
                in << QStringLiteral("%1,%2+%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            diag(QStringLiteral("t=%1 drawn frame=%2 composited=%3 input=%4")
                     .arg(m_clock.elapsed())
                     .arg(m_loggedFrame)
                     .arg(m_shell.composited(panel))
                     .arg(in.join(QLatin1Char(' '))));
        }
        if (m_shell.composited(panel)) {
            checkBlended(*panel);
            return;
        }
        m_recent.clear();
        if (panel->framesDrawn() == m_seen)
            return;
        m_seen = panel->framesDrawn();
        const QImage picture = panel->solidPicture();
        if (picture.isNull() || !panel->isExposed())
            return;
        // Where the window is on the screen, not where the toolkit last heard it was.
        const QRect place = placeOnServer(*panel);
        const QRect area = place.intersected(m_desktop.rect());
        if (area.isEmpty())
            return;
        std::pair<QImage, QRect> strip;
        const QImage shown = shownBelowTheDesktop(place, area, m_desktop, &strip);
        // The cuts as they were at the shot (read at once: the window manager may follow later).
        const QPoint origin = place.topLeft();
        const QString cuts =
            m_keep.isEmpty() ? QString()
                             : QStringLiteral("toolkit's place=%1 cut=%2 frame's cut=%3")
                                   .arg(rectsText(QList<QRect>{panel->geometry()}),
                                        rectsText(boundingOf(*panel), origin), frameCutOf(*panel, origin));
        if (shown.isNull()) {
            ++m_unread;
            diag(QStringLiteral("t=%1 solidlook frame=%2 unread: the desktop above differs at %3")
                     .arg(m_clock.elapsed())
                     .arg(m_seen)
                     .arg(rectsText(QList<QRect>{strip.second})));
            if (!m_keep.isEmpty() && !strip.first.isNull() && m_keptStrips < 4) {
                ++m_keptStrips;
                const QString base = QStringLiteral("%1/strip%2").arg(m_keep).arg(m_seen);
                strip.first.save(base + QStringLiteral("-shown.png"));
                m_desktop.copy(strip.second).save(base + QStringLiteral("-expected.png"));
            }
            return;
        }
        QImage painted(panel->size(), QImage::Format_Grayscale8);
        painted.fill(0);
        {
            QPainter p(&painted);
            for (const QRect &r : panel->paintedRegion())
                p.fillRect(r, Qt::white);
        }
        int wrong = 0, black = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const QPoint screen = area.topLeft() + QPoint(x, y), own = screen - origin;
                const bool mine = painted.rect().contains(own) && qGray(painted.pixel(own)) > 127 &&
                                  picture.rect().contains(own);
                const QRgb expected = (mine ? picture.pixel(own) : m_desktop.pixel(screen)) & 0xffffff;
                const QRgb got = shown.pixel(x, y) & 0xffffff;
                if (got == expected)
                    continue;
                ++wrong;
                black += got == 0;
            }
        }
        ++m_frames;
        diag(QStringLiteral("t=%1 solidlook frame=%2 wrong=%3 black=%4 area=%5%6")
                 .arg(m_clock.elapsed())
                 .arg(m_seen)
                 .arg(wrong)
                 .arg(black)
                 .arg(rectsText(QList<QRect>{area}))
                 .arg(panel->geometry() == place ? QString()
                                                 : QStringLiteral(" (the toolkit has the window at %1)")
                                                       .arg(rectsText(QList<QRect>{panel->geometry()}))));
        if (!m_keep.isEmpty() && wrong && m_keptSolid < 4) {
            ++m_keptSolid;
            const QString base = QStringLiteral("%1/solid%2").arg(m_keep).arg(m_seen);
            shown.save(base + QStringLiteral("-shown.png"));
            QImage expected = m_desktop.copy(area);
            QImage diff = shown.copy();
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x) {
                    const QPoint screen = area.topLeft() + QPoint(x, y), own = screen - origin;
                    const bool mine = painted.rect().contains(own) && qGray(painted.pixel(own)) > 127 &&
                                      picture.rect().contains(own);
                    if (mine)
                        expected.setPixel(x, y, picture.pixel(own));
                    const QRgb e = expected.pixel(x, y) & 0xffffff, got = shown.pixel(x, y) & 0xffffff;
                    if (e != got)
                        diff.setPixel(x, y, qRgb(255, 0, 255));
                    else if (mine)
                        diff.setPixel(x, y, qRgb(qGray(got) / 2, qGray(got) / 2, 255));
                }
            expected.save(base + QStringLiteral("-expected.png"));
            diff.save(base + QStringLiteral("-diff.png"));
            diag(QStringLiteral("  saved %1 panel=%2,%3 at the shot: %4; now: cut=%5 frame's cut=%6 "
                                "composited=%7")
                     .arg(base)
                     .arg(origin.x())
                     .arg(origin.y())
                     .arg(cuts, rectsText(boundingOf(*panel), origin), frameCutOf(*panel, origin))
                     .arg(m_shell.composited(panel)));
        }
        if (!wrong)
            return;
        ++m_wrong;
        m_black += black;
        if (m_first.isEmpty())
            m_first = QStringLiteral("frame%1:%2px:%3black").arg(m_seen).arg(wrong).arg(black);
    }

    PetController &m_pet;
    PetPanelShell &m_shell;
    QImage m_desktop;
    QImage m_blended;
    QList<QRegion> m_recent; // the layers of the last frames drawn for a compositor, newest first
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_keep = qEnvironmentVariable("REVEZIZ_PETRIG_KEEP");
    int m_kept = 0, m_keptSolid = 0, m_keptStrips = 0;
    int m_unread = 0; // frames not compared: the desktop above the window did not show as expected
    bool m_wasComposited = false;
    quint64 m_loggedFrame = 0;
    quint64 m_seen = 0;
    int m_frames = 0, m_wrong = 0, m_black = 0, m_looks = 0;
    QString m_first;
};

// Where the held pet shows against the pointer, and where the pet shows against where it is,
// looked at every millisecond: the window's place as the server has it now, the layers of the
// last picture drawn in it, the pointer. While the pet is held the pointer must be on (or a step
// from) a drawn layer; at every look the drawn layers must stand where the pet's model has them (a
// window moved with its old picture shows them elsewhere).
class HeldWatch {
public:
    explicit HeldWatch(PetController &pet)
        : m_pet(pet) {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(1);
    }

    int looks() const { return m_looks; }

    QString summary() const {
        return QStringLiteral("held %1 %2 %3 %4 %5")
            .arg(m_looks)
            .arg(m_worstHeld)
            .arg(m_worstPlace)
            .arg(m_missing)
            .arg(m_first.isEmpty() ? QStringLiteral("-") : m_first);
    }

private:
    static double distance(QPoint p, const QRect &r) {
        const double dx = std::max({0, r.left() - p.x(), p.x() - r.right()});
        const double dy = std::max({0, r.top() - p.y(), p.y() - r.bottom()});
        return std::hypot(dx, dy);
    }

    void look() {
        PetPanel *panel = m_pet.panel();
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!panel || !x11 || !panel->isExposed())
            return;
        xcb_connection_t *c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_translate_coordinates_cookie_t where =
            xcb_translate_coordinates(c, xcb_window_t(panel->winId()), root, 0, 0);
        const xcb_query_pointer_cookie_t pointer = xcb_query_pointer(c, root);
        xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(c, where, nullptr);
        xcb_query_pointer_reply_t *p = xcb_query_pointer_reply(c, pointer, nullptr);
        if (!at || !p) {
            free(at);
            free(p);
            return;
        }
        const QPoint origin(at->dst_x, at->dst_y);
        const QPoint mouse(p->root_x, p->root_y);
        free(at);
        free(p);
        const QRegion drawn = panel->inputRegion().translated(origin);
        const bool held = m_pet.state() == PetController::State::drag;
        if (drawn.isEmpty()) {
            // The window of a held pet shows nothing once it has shown it (the pickup lays the
            // window out anew, blank until the window manager has put it there): cleared for a new
            // layout, not drawn yet.
            if (held && m_shownHeld) {
                ++m_missing;
                if (m_first.isEmpty())
                    m_first = QStringLiteral("missing:window=%1,%2").arg(origin.x()).arg(origin.y());
            }
            return;
        }
        m_shownHeld = held;
        ++m_looks;
        // Where the model has the layers now: the panel's frame as asked for, the stage's boxes.
        const double screenHeight = qGuiApp->primaryScreen()->geometry().height();
        const QRectF frame = m_pet.panelFrame();
        QRegion model;
        for (const QRectF &box : m_pet.stage().drawnBoxes())
            model += QRectF(frame.x() + box.x(), screenHeight - frame.y() - box.y() - box.height(),
                            box.width(), box.height())
                         .toAlignedRect();
        if (!model.isEmpty()) {
            const QPointF off = QRectF(drawn.boundingRect()).center() - QRectF(model.boundingRect()).center();
            const double apart = std::hypot(off.x(), off.y());
            if (apart > m_worstPlace) {
                m_worstPlace = apart;
                m_worstPlaceAt = QStringLiteral("place:%1:drawn=%2,%3:model=%4,%5")
                                     .arg(int(apart))
                                     .arg(drawn.boundingRect().x())
                                     .arg(drawn.boundingRect().y())
                                     .arg(model.boundingRect().x())
                                     .arg(model.boundingRect().y());
            }
        }
        if (m_pet.state() == PetController::State::drag) {
            double nearest = 1e9;
            for (const QRect &r : drawn)
                nearest = std::min(nearest, distance(mouse, r));
            if (nearest > m_worstHeld) {
                m_worstHeld = nearest;
                if (m_first.isEmpty() || nearest > 100)
                    m_first = QStringLiteral("held:%1:pointer=%2,%3:window=%4,%5")
                                  .arg(int(nearest))
                                  .arg(mouse.x())
                                  .arg(mouse.y())
                                  .arg(origin.x())
                                  .arg(origin.y());
            }
        }
        if (m_first.isEmpty() && m_worstPlace > 100)
            m_first = m_worstPlaceAt;
    }

    PetController &m_pet;
    QTimer m_timer;
    int m_looks = 0;
    int m_missing = 0;
    bool m_shownHeld = false; // the held pet's window has shown it since it was taken
    double m_worstHeld = 0;
    double m_worstPlace = 0;
    QString m_worstPlaceAt;
    QString m_first;
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName(QStringLiteral("Reveziz"));
    QCoreApplication::setApplicationName(QStringLiteral("Reveziz"));
    FontLoader::registerBundledFonts();

    PetKind kind = PetKind::zezoz;
    bool quiet = false;
    bool pace = false;
    bool steady = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kind") && i + 1 < args.size())
            kind = PetKinds::fromRawValue(args[++i]).value_or(PetKind::zezoz);
        else if (args[i] == QLatin1String("--quiet"))
            quiet = true;
        else if (args[i] == QLatin1String("--pace"))
            pace = true;
        else if (args[i] == QLatin1String("--steady"))
            steady = true;
    }

    // Every draw reads just below 1: no chance ever comes up.
    std::optional<PetRandom::ScopedSource> noChance;
    if (steady)
        noChance.emplace(QList<double>{1.0});

    std::optional<PetDesktop> desktop = PetX11Desktop::session();
    if (!desktop) {
        std::fprintf(stderr, "petrig: no X server\n");
        return 2;
    }
    auto idle = std::make_shared<ScriptedIdle>(desktop->idle);
    desktop->idle = idle;

    PetAgenda agenda;
    PetHost host{[](const AgendaAction &) {}, [] {}};
    PetOptions options;
    if (quiet) {
        // The lowest level of talk still answers the application's events.
        options.talk = 1;
        options.chase = 0;
        options.trash = 0;
    }
    std::optional<Species> species = Species::make(kind);
    SettableClock clock;
    PetController::Dependencies dependencies;
    dependencies.desktop = *desktop;
    dependencies.ticker = &clock;
    auto pet = std::make_unique<PetController>(std::move(*species), options, agenda, host, dependencies);

    // What the desktop tells of launches, after the pet has heard it (its handlers come first).
    QStringList launches;
    QHash<qint64, QString> launched;
    QObject::connect(desktop->apps.get(), &PetApps::launching, &app, [&](const PetApp &a) {
        const QString id = a.id.isEmpty() ? QStringLiteral("-") : a.id;
        launched.insert(a.pid, id);
        const bool cheered = pet->followedLaunch() == a.pid;
        launches << QStringLiteral("launching:%1:%2").arg(id, cheered ? "cheered" : "quiet");
    });
    QObject::connect(desktop->apps.get(), &PetApps::finishedLaunching, &app, [&](qint64 pid) {
        if (launched.contains(pid))
            launches << QStringLiteral("finished:%1").arg(launched.value(pid));
    });
    QObject::connect(desktop->apps.get(), &PetApps::terminated, &app, [&](qint64 pid) {
        if (launched.contains(pid))
            launches << QStringLiteral("ended:%1").arg(launched.value(pid));
    });

    // What the pet says in bubbles, heard as each bubble shows: from the start, and afresh from the
    // scene that shows a launch's outcome. Nothing looks for it meanwhile: a timer that did woke
    // the process 200 times a second, more than the asleep pet costs, and the benchmark counted it.
    QStringList said;
    QSet<quint64> heard;
    std::optional<LaunchWatch::Outcome> outcomeShown;
    const auto listen = [&] {
        const std::optional<LaunchWatch::Outcome> outcome = pet->lastShownLaunchOutcome();
        if (outcome != outcomeShown) {
            outcomeShown = outcome;
            said.clear();
        }
        for (quint64 bubble : pet->bubbles()) {
            if (!heard.contains(bubble)) {
                heard.insert(bubble);
                said << pet->bubbleText(bubble);
            }
        }
    };
    QObject::connect(pet.get(), &PetController::bubbleShown, &app, listen);

    // Pacing: whenever the pet stands, it sets off for the far end of its lane.
    QTimer pacer;
    std::optional<double> target;
    if (pace) {
        QObject::connect(&pacer, &QTimer::timeout, &app, [&] {
            const double shown = pet->shownX();
            if (target && std::abs(shown - *target) > 1)
                return; // still on its way
            const Lane lane = pet->lane();
            target = shown < (lane.minX + lane.maxX) / 2 ? lane.maxX : lane.minX;
            pet->walk(*target);
        });
        pacer.start(250);
    }

    // The application around the pet, as far as quitting and reopening go: a tray icon is taken
    // to be there, so Quit hides the main windows rather than ending the process.
    class TrayShell final : public AppShell {
    public:
        bool hasStatusArea() const override { return true; }
    } shell;
    AppDelegate delegate(shell);
    std::unique_ptr<QWindow> mainWindow;
    // The tray's panel, with a view of its own in place of the application's.
    QTemporaryDir trayViews;
    QQmlEngine trayEngine;
    std::unique_ptr<StatusPopover> trayPanel;

    std::unique_ptr<FrameWatch> watch;
    std::unique_ptr<HeldWatch> heldWatch;
    QTextStream out(stdout);
    auto reply = [&out](const QString &line) {
        out << line << Qt::endl;
        out.flush();
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        buffer.append(chunk, int(n));
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer.left(end)).trimmed();
            buffer.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("status")) {
                const Lane lane = pet->lane();
                const QRect panel = pet->panel() ? placeOnServer(*pet->panel()) : QRect();
                QStringList reasons(pet->pauseReasons().cbegin(), pet->pauseReasons().cend());
                reasons.sort();
                reply(QStringLiteral("status %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                          .arg(QLatin1String(stateName(pet->state())))
                          .arg(pet->shownX(), 0, 'f', 1)
                          .arg(QLatin1String(laneName(lane.kind)))
                          .arg(lane.window.value_or(0))
                          .arg(panel.x())
                          .arg(panel.y())
                          .arg(panel.width())
                          .arg(panel.height())
                          .arg(pet->bubbles().size())
                          .arg(lane.y, 0, 'f', 1)
                          .arg(reasons.isEmpty() ? QStringLiteral("-") : reasons.join(QLatin1Char(',')))
                          .arg(lane.minX, 0, 'f', 1)
                          .arg(lane.maxX, 0, 'f', 1));
            } else if (command == QLatin1String("idle")) {
                idle->set(rest.toDouble());
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("decide")) {
                pet->decide();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("perch")) {
                std::optional<Scene> scene = pet->perchScene();
                if (scene)
                    pet->run(*scene);
                reply(scene ? QStringLiteral("ok") : QStringLiteral("none"));
            } else if (command == QLatin1String("download")) {
                pet->react(PetSignal::downloadFinished(rest, QUrl::fromLocalFile(QDir::homePath())));
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("clock")) {
                const QTime time = QTime::fromString(rest, QStringLiteral("HH:mm"));
                if (time.isValid()) {
                    clock.set(time);
                    pet->decide();
                }
                reply(time.isValid() ? QStringLiteral("ok") : QStringLiteral("bad time"));
            } else if (command == QLatin1String("nap")) {
                pet->napNow();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("walk")) {
                pet->walk(rest.toDouble());
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("shot")) {
                syncDrawing();
                reply(saveScreen(rest) ? QStringLiteral("ok") : QStringLiteral("failed"));
            } else if (command == QLatin1String("shotmask")) {
                // The picture on the screen and the pixels painted for it, with no frame between.
                syncDrawing();
                const QString shot = rest.section(QLatin1Char(' '), 0, 0);
                const QString mask = rest.section(QLatin1Char(' '), 1, 1);
                const QString picture = rest.section(QLatin1Char(' '), 2, 2);
                bool saved = saveScreen(shot);
                if (saved && pet->panel()) {
                    const QImage screen(shot);
                    QImage painted(screen.size(), QImage::Format_RGB32);
                    painted.fill(Qt::black);
                    const QPoint origin = placeOnServer(*pet->panel()).topLeft();
                    for (const QRect &r : pet->panel()->paintedRegion())
                        for (int y = r.top(); y <= r.bottom(); ++y)
                            for (int x = r.left(); x <= r.right(); ++x)
                                if (painted.rect().contains(origin + QPoint(x, y)))
                                    painted.setPixel(origin + QPoint(x, y), qRgb(255, 255, 255));
                    saved = painted.save(mask);
                    if (saved && !picture.isEmpty()) {
                        QImage placed(screen.size(), QImage::Format_RGB32);
                        placed.fill(Qt::black);
                        QPainter painter(&placed);
                        QImage own = pet->panel()->solidPicture();
                        own.setDevicePixelRatio(1);
                        painter.setCompositionMode(QPainter::CompositionMode_Source);
                        painter.drawImage(origin, own);
                        painter.end();
                        saved = placed.save(picture);
                    }
                }
                reply(saved ? QStringLiteral("ok") : QStringLiteral("failed"));
            } else if (command == QLatin1String("window")) {
                reply(QString::number(pet->panel() ? pet->panel()->winId() : 0));
            } else if (command == QLatin1String("hide")) {
                pet->hideForAnHour();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("show")) {
                pet->unhide();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("mainwindow")) {
                if (!mainWindow) {
                    mainWindow = std::make_unique<QWindow>();
                    mainWindow->setTitle(QStringLiteral("Reveziz"));
                    mainWindow->resize(400, 300);
                }
                mainWindow->show();
                reply(QString::number(mainWindow->winId()));
            } else if (command == QLatin1String("traypanel")) {
                if (!trayPanel) {
                    const QString view = trayViews.filePath(QStringLiteral("TrayPanel.qml"));
                    QFile file(view);
                    if (file.open(QIODevice::WriteOnly))
                        file.write("import QtQuick\nRectangle { color: \"steelblue\" }\n");
                    file.close();
                    trayPanel = std::make_unique<StatusPopover>(trayEngine, nullptr,
                                                                QUrl::fromLocalFile(view), QSize(300, 200));
                }
                trayPanel->show(QRect(), QPoint(600, 20));
                reply(QString::number(trayPanel->window() ? trayPanel->window()->winId() : 0));
            } else if (command == QLatin1String("hidetraypanel")) {
                if (trayPanel)
                    trayPanel->close();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("appquit")) {
                delegate.requestQuit();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("reopen")) {
                delegate.applicationShouldHandleReopen(false);
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("cheer")) {
                // A quiet pet follows no launch: for this one it does.
                PetOptions eager = options;
                eager.chase = 1;
                pet->setOptions(eager);
                PetApp launched;
                launched.pid = 0x3ffffff0; // past any process number
                launched.id = QStringLiteral("org.example.Never");
                launched.name = QStringLiteral("Never");
                emit desktop->apps->launching(launched);
                pet->setOptions(options);
                reply(pet->followedLaunch() == launched.pid ? QStringLiteral("ok")
                                                            : QStringLiteral("ignored"));
            } else if (command == QLatin1String("say")) {
                // Said as the pet says a remark, whatever it does (held, too).
                pet->say(rest, BubbleStyle::comic, 1);
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("announce")) {
                auto announcement = std::make_shared<Announcement>();
                announcement->text = rest;
                pet->run(Species::make(kind)->announce(announcement), announcement);
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("cuts")) {
                reply(QStringLiteral("cuts %1 %2")
                          .arg(pet->panel() ? pet->panel()->cutsMade() : 0)
                          .arg(pet->panel() ? pet->panel()->repairs() : 0));
            } else if (command == QLatin1String("frames")) {
                reply(QStringLiteral("frames %1").arg(pet->panel() ? pet->panel()->framesDrawn() : 0));
            } else if (command == QLatin1String("watch")) {
                const QImage desktopShot(rest.section(QLatin1Char(' '), 0, 0));
                const QString blended = rest.section(QLatin1Char(' '), 1, 1);
                if (desktopShot.isNull()) {
                    reply(QStringLiteral("no desktop"));
                } else {
                    watch = std::make_unique<FrameWatch>(*pet, *desktop->shell, desktopShot,
                                                         blended.isEmpty() ? QImage() : QImage(blended));
                    reply(QStringLiteral("ok"));
                }
            } else if (command == QLatin1String("looks")) {
                reply(QStringLiteral("looks %1").arg(watch ? watch->looks() : 0));
            } else if (command == QLatin1String("composited")) {
                reply(QStringLiteral("composited %1")
                          .arg(pet->panel() && desktop->shell->composited(pet->panel()) ? 1 : 0));
            } else if (command == QLatin1String("unwatch")) {
                reply(watch ? watch->summary() : QStringLiteral("watched 0 0 0 -"));
                watch.reset();
            } else if (command == QLatin1String("sync")) {
                syncAll();
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("said")) {
                listen(); // what was said up to now, from the outcome shown now
                reply((QStringList{QStringLiteral("said ") + outcomeName(outcomeShown)} + said)
                          .join(QLatin1Char('\t')));
            } else if (command == QLatin1String("launches")) {
                reply(QStringLiteral("launches %1 %2")
                          .arg(outcomeName(pet->lastShownLaunchOutcome()), launches.join(QLatin1Char(','))));
            } else if (command == QLatin1String("where")) {
                // The rig as drawn now, in desktop pixels.
                const QRectF frame = pet->panelFrame();
                const QRectF box = pet->stage().shownFrame(pet->rigLayer());
                const double height = qGuiApp->primaryScreen()->geometry().height();
                const QRect r = QRectF(frame.x() + box.x(), height - frame.y() - box.y() - box.height(),
                                       box.width(), box.height())
                                    .toAlignedRect();
                reply(
                    QStringLiteral("where %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
            } else if (command == QLatin1String("heldwatch")) {
                heldWatch = std::make_unique<HeldWatch>(*pet);
                reply(QStringLiteral("ok"));
            } else if (command == QLatin1String("heldlooks")) {
                reply(QStringLiteral("looks %1").arg(heldWatch ? heldWatch->looks() : 0));
            } else if (command == QLatin1String("unheldwatch")) {
                reply(heldWatch ? heldWatch->summary() : QStringLiteral("held 0 0 0 0 -"));
                heldWatch.reset();
            } else if (command == QLatin1String("quit")) {
                app.quit();
            } else {
                reply(QStringLiteral("unknown"));
            }
        }
    });
    const int code = app.exec();
    watch.reset();
    heldWatch.reset();
    pet->close();
    pet.reset();
    return code;
}
