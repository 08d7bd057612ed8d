#pragma once

// The pet on a desktop of its own (X11Rig with openbox and xcompmgr), in a process of its own
// (reveziz-petrig on Qt's xcb platform, driven line by line), and the scene it plays there:
// it walks along the bottom, climbs onto a terminal, falls when the terminal moves, speaks
// after a download, tells the time, sleeps when the user is away, and lets a click beside it
// reach the terminal. The rig test checks the scene; reveziz-shots films it.

#include "Platform/X11/X11WindowList.h"
#include "TestSupport.h"
#include "X11Rig.h"
#include "X11RigWindows.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTime>

#include <xcb/xcb_ewmh.h>

#include <cmath>
#include <functional>
#include <optional>

// What the pet's process says of itself.
struct PetRigStatus {
    QString state;
    double x = 0;
    QString lane;
    quint64 window = 0;
    QRect panel; // desktop coordinates
    int bubbles = 0;
    QString paused; // the pause reasons joined by commas, "-" for none
    double minX = 0;
    double maxX = 0;
};

// reveziz-petrig on the rig's display.
class PetRigProcess {
public:
    // `environment`: more variables for the process, "NAME=value" each.
    PetRigProcess(const X11Rig &rig, const QString &program, const QStringList &arguments,
                  const QStringList &environment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : environment)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        env.insert(QStringLiteral("DISPLAY"), rig.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        diesWithTheTest(m_process);
        m_process.start(program, arguments);
        m_process.waitForStarted(20000);
    }
    ~PetRigProcess() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    PetRigProcess(const PetRigProcess &) = delete;
    PetRigProcess &operator=(const PetRigProcess &) = delete;

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

    // Sends a command and returns its one-line answer (empty when the process is gone or silent).
    QString ask(const QString &command) {
        if (!running())
            return {};
        m_process.write(command.toUtf8() + '\n');
        QString line;
        waitUntil(
            [&] {
                if (!m_process.canReadLine())
                    return m_process.state() == QProcess::NotRunning;
                line = QString::fromUtf8(m_process.readLine()).trimmed();
                return true;
            },
            60000);
        return line;
    }

    std::optional<PetRigStatus> status() {
        const QStringList f = ask(QStringLiteral("status")).split(QLatin1Char(' '));
        if (f.size() < 14 || f[0] != QLatin1String("status"))
            return std::nullopt;
        PetRigStatus s;
        s.state = f[1];
        s.x = f[2].toDouble();
        s.lane = f[3];
        s.window = f[4].toULongLong();
        s.panel = QRect(f[5].toInt(), f[6].toInt(), f[7].toInt(), f[8].toInt());
        s.bubbles = f[9].toInt();
        s.paused = f[11];
        s.minX = f[12].toDouble();
        s.maxX = f[13].toDouble();
        return s;
    }

private:
    QProcess m_process;
};

// The scene. `frame` (may be empty) is called with a short label at every step and, every
// `filmEveryMs` milliseconds when that is not 0, while the pet moves between steps.
class PetRigScene {
public:
    PetRigScene(X11Rig &rig, QString program)
        : m_rig(rig)
        , m_program(std::move(program)) {}

    std::function<void(PetRigProcess &, const QString &label)> frame;
    int filmEveryMs = 0;

    // Plays the scene; empty when every step went as it should, else what went wrong.
    QString play() {
        if (!X11Rig::haveXterm())
            return QStringLiteral("xterm is not installed (scripts/setup installs it)");
        const QSize screen(m_rig.x->screen()->width_in_pixels, m_rig.x->screen()->height_in_pixels);
        X11WindowList list(m_rig.x);
        // A terminal low enough to climb onto, and another one to make active.
        QProcess &xterm = m_rig.xterm(QStringLiteral("60x8+300+520"));
        QProcess &other = m_rig.xterm(QStringLiteral("20x4+%1+40").arg(screen.width() - 300));
        std::optional<X11Window> perch, elsewhere;
        if (!waitUntil(
                [&] {
                    perch = windowOf(list, xterm.processId());
                    elsewhere = windowOf(list, other.processId());
                    return perch && elsewhere;
                },
                60000))
            return QStringLiteral("the terminals did not appear");

        // Stays put unless told (no remarks, no visits, no draws of chance), so each step is the
        // scene's own.
        PetRigProcess pet(m_rig, m_program, {QStringLiteral("--quiet"), QStringLiteral("--steady")});
        std::optional<PetRigStatus> s;
        auto until = [&](const std::function<bool(const PetRigStatus &)> &condition, const QString &label,
                         int timeoutMs = 90000) {
            QElapsedTimer filmed;
            filmed.start();
            return waitUntil(
                [&] {
                    if (filmEveryMs > 0 && frame && filmed.elapsed() >= filmEveryMs) {
                        frame(pet, label);
                        filmed.restart();
                    }
                    s = pet.status();
                    return s && condition(*s);
                },
                timeoutMs);
        };
        auto step = [&](const QString &label) {
            if (frame)
                frame(pet, label);
        };

        // On the floor: the panel's strip rests on the bottom of the screen.
        if (!until(
                [](const PetRigStatus &st) {
                    return st.lane == QLatin1String("floor") && st.panel.height() > 1;
                },
                QStringLiteral("start")))
            return pet.running() ? QStringLiteral("the pet did not come onto the floor")
                                 : QStringLiteral("the pet's process ended");
        if (s->panel.bottom() + 1 != screen.height())
            return QStringLiteral("the pet's strip ends at %1, not at the screen's bottom %2")
                .arg(s->panel.bottom() + 1)
                .arg(screen.height());
        // Someone is at the desktop: the server's idle time counts from its start, and on a loaded
        // machine the scene outlasts the two minutes after which the pet grows drowsy.
        pet.ask(QStringLiteral("idle 0"));
        step(QStringLiteral("start"));

        // It walks along the bottom.
        const double goal = s->x < screen.width() / 2 ? s->x + 300 : s->x - 300;
        pet.ask(QStringLiteral("walk %1").arg(goal));
        if (!until(
                [&](const PetRigStatus &st) {
                    return std::abs(st.x - goal) < 2 || st.lane != QLatin1String("floor");
                },
                QStringLiteral("walk")))
            return QStringLiteral("the pet did not walk to %1 (it is at %2)").arg(goal).arg(s ? s->x : -1);
        if (s->lane != QLatin1String("floor"))
            return QStringLiteral("the pet left the floor while walking (%1)").arg(s->lane);
        step(QStringLiteral("walked"));

        // It climbs onto the terminal.
        const QString climbs = pet.ask(QStringLiteral("perch"));
        if (climbs != QLatin1String("ok"))
            return QStringLiteral("no window to perch on (%1)").arg(climbs);
        if (!until(
                [&](const PetRigStatus &st) {
                    return st.lane == QLatin1String("window") && st.window == perch->id &&
                           st.state == QLatin1String("idle");
                },
                QStringLiteral("climb")))
            return QStringLiteral("the pet did not settle on the terminal (%1 %2 %3)")
                .arg(s ? s->lane : QString(), s ? s->state : QString())
                .arg(s ? s->window : 0);
        step(QStringLiteral("perched"));

        // The terminal moves away: the pet falls back to the floor.
        m_rig.move(perch->id, 700, 150);
        if (!until(
                [](const PetRigStatus &st) {
                    return st.lane == QLatin1String("floor") && st.state != QLatin1String("fall");
                },
                QStringLiteral("fall")))
            return QStringLiteral("the pet did not fall to the floor (%1 %2)")
                .arg(s ? s->lane : QString(), s ? s->state : QString());
        step(QStringLiteral("landed"));

        // A download finished: a bubble.
        pet.ask(QStringLiteral("idle 0"));
        if (!until([](const PetRigStatus &st) { return st.state == QLatin1String("idle"); },
                   QStringLiteral("land")))
            return QStringLiteral("the pet did not stand still after landing (%1)")
                .arg(s ? s->state : QString());
        pet.ask(QStringLiteral("download Firefox"));
        if (!until([](const PetRigStatus &st) { return st.bubbles > 0; }, QStringLiteral("bubble"), 30000))
            return QStringLiteral("no bubble after a finished download");
        step(QStringLiteral("bubble"));

        // At five past ten it tells the time, in Persian digits. The pet tells each hour once and
        // counts the hour it started in as told, so during the ten o'clock hour it is five past
        // eleven.
        if (!until(
                [](const PetRigStatus &st) { return st.state == QLatin1String("idle") && st.bubbles == 0; },
                QStringLiteral("quiet")))
            return QStringLiteral("the download's bubble did not go (%1)").arg(s ? s->state : QString());
        pet.ask(QTime::currentTime().hour() == 10 ? QStringLiteral("clock 11:05")
                                                  : QStringLiteral("clock 10:05"));
        if (!until([](const PetRigStatus &st) { return st.bubbles > 0; }, QStringLiteral("clock"), 30000))
            return QStringLiteral("the pet did not tell the time");
        step(QStringLiteral("clock"));

        // The user is away: it sleeps.
        pet.ask(QStringLiteral("idle 400"));
        pet.ask(QStringLiteral("decide"));
        if (!until(
                [](const PetRigStatus &st) { return st.state == QLatin1String("sleep") && st.bubbles == 0; },
                QStringLiteral("sleep")))
            return QStringLiteral("the pet did not fall asleep (%1)").arg(s ? s->state : QString());
        step(QStringLiteral("asleep"));

        // A click beside the pet, on the terminal under the pet's strip, reaches the terminal:
        // the point farthest from the pet inside the strip.
        const QRect strip = s->panel;
        const double petMiddle = s->x + 30;
        const int clickX = std::abs(strip.left() + 40 - petMiddle) > std::abs(strip.right() - 40 - petMiddle)
                               ? strip.left() + 40
                               : strip.right() - 40;
        if (std::abs(clickX - petMiddle) < 120)
            return QStringLiteral("the pet's strip (%1 wide) leaves no room beside the pet")
                .arg(strip.width());
        const int clickY = strip.top() + std::min(20, strip.height() / 2);
        m_rig.move(perch->id, clickX - 100, clickY - 60);
        if (!m_rig.activate(elsewhere->id))
            return QStringLiteral("the other terminal did not become active");
        if (!waitUntil(
                [&] {
                    const auto w = windowOf(list, xterm.processId());
                    return w && w->frame.contains(QPoint(clickX, clickY));
                },
                30000))
            return QStringLiteral("the terminal did not move under the pet's strip");
        if (!m_rig.xdotool({QStringLiteral("mousemove"), QString::number(clickX), QString::number(clickY),
                            QStringLiteral("click"), QStringLiteral("1")}))
            return QStringLiteral("xdotool is not installed or failed (scripts/setup installs it)");
        if (!waitUntil([&] { return activeWindow() == perch->id; }, 30000))
            return QStringLiteral("the click at %1,%2 beside the pet did not reach the terminal")
                .arg(clickX)
                .arg(clickY);
        s = pet.status();
        if (!s || s->state != QLatin1String("sleep"))
            return QStringLiteral("the pet woke from a click that was not on it (%1)")
                .arg(s ? s->state : QString());
        step(QStringLiteral("click"));
        return {};
    }

private:
    xcb_window_t activeWindow() { return ::activeWindow(*m_rig.x); }

    X11Rig &m_rig;
    QString m_program;
};
