#pragma once

// A desktop of the test's own: an X server without a screen (Xvfb), optionally a window
// manager (openbox) and a compositor (xcompmgr), and terminal windows (xterm) to look at.
// Every program is started here and stopped when the rig goes; `missing` names a program
// that is not installed, and the test then skips with that message. The servers never blank the
// screen: a rig without input for ten minutes (a long frame watch) would otherwise turn black.

#include "Platform/X11/X11Connection.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>

// The window the window manager calls active, or none.
inline xcb_window_t activeWindow(X11Connection &x) {
    x.repliesRead();
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_ewmh_get_active_window_reply(x.ewmh(), xcb_ewmh_get_active_window(x.ewmh(), 0), &window, nullptr);
    return window;
}

class X11Rig {
public:
    struct Options {
        bool windowManager = true;
        bool compositor = false;
        QSize size = QSize(1280, 800);
        // A screen whose size xrandr can change (Xvfb's cannot): a nested server (Xephyr) on a
        // hidden Xvfb stands in for it.
        bool resizable = false;
    };

    explicit X11Rig(Options options) {
        QStringList needed{QStringLiteral("Xvfb")};
        if (options.resizable)
            needed << QStringLiteral("Xephyr") << QStringLiteral("xrandr");
        if (options.windowManager)
            needed << QStringLiteral("openbox");
        if (options.compositor)
            needed << QStringLiteral("xcompmgr");
        for (const QString &program : needed) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                missing = program + QStringLiteral(" is not installed (scripts/setup installs it)");
                return;
            }
        }
        // The server picks a free display itself and writes its number to standard output.
        diesWithTheTest(m_server);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(options.size.width()).arg(options.size.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("+extension"),
                        QStringLiteral("Composite"), QStringLiteral("-s"), QStringLiteral("0")});
        if (!waitUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
                       20000) ||
            !m_server.canReadLine()) {
            missing = QStringLiteral("Xvfb did not start: ") +
                      QString::fromLocal8Bit(m_server.readAllStandardError());
            return;
        }
        display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine()).trimmed();
        if (options.resizable) {
            // The nested server's window on the hidden one is the screen, resized with it.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            m_nested.setProcessEnvironment(env);
            diesWithTheTest(m_nested);
            m_nested.start(QStringLiteral("Xephyr"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-resizeable"),
                            QStringLiteral("-screen"),
                            QStringLiteral("%1x%2").arg(options.size.width()).arg(options.size.height()),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-s"),
                            QStringLiteral("0")});
            if (!waitUntil([&] { return m_nested.canReadLine() || m_nested.state() == QProcess::NotRunning; },
                           20000) ||
                !m_nested.canReadLine()) {
                missing = QStringLiteral("Xephyr did not start: ") +
                          QString::fromLocal8Bit(m_nested.readAllStandardError());
                return;
            }
            display = QStringLiteral(":") + QString::fromLatin1(m_nested.readLine()).trimmed();
        }
        x = X11Connection::open(display);
        if (!x) {
            missing = QStringLiteral("no connection to ") + display;
            return;
        }
        if (options.windowManager) {
            start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            if (!waitUntil([&] { return ownerOf("WM_S0") != XCB_WINDOW_NONE; }, 20000))
                missing = QStringLiteral("openbox did not take the screen");
            // Openbox takes the screen before it listens on the root: a terminal mapped in between
            // stays unmanaged for good. Once it answers a request, it handles every window.
            else if (!windowManagerRoundTrip(20000))
                missing = QStringLiteral("openbox took the screen but did not answer");
        }
        if (options.compositor) {
            start(QStringLiteral("xcompmgr"), {});
            if (!waitUntil([&] { return ownerOf("_NET_WM_CM_S0") != XCB_WINDOW_NONE; }, 20000))
                missing = QStringLiteral("xcompmgr did not take the screen");
        }
    }

    ~X11Rig() {
        // Clients first, the server last.
        for (auto it = m_clients.rbegin(); it != m_clients.rend(); ++it)
            stop(*it);
        x.reset();
        stop(m_nested);
        stop(m_server);
    }

    // Sets the screen's size with xrandr (a rig made resizable, and a size xrandr offers) and
    // returns once the root window has it.
    bool resize(QSize size) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xrandr"),
                   {QStringLiteral("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
        tool.waitForFinished(20000);
        return waitUntil(
            [&] {
                x->repliesRead();
                xcb_get_geometry_reply_t *root =
                    xcb_get_geometry_reply(x->xcb(), xcb_get_geometry(x->xcb(), x->root()), nullptr);
                const bool done = root && QSize(root->width, root->height) == size;
                free(root);
                return done;
            },
            20000);
    }

    bool ok() const { return missing.isEmpty(); }

    // Starts a program on the rig's display; it is stopped with the rig.
    QProcess &start(const QString &program, const QStringList &arguments) {
        QProcess &process = m_clients.emplace_back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        diesWithTheTest(process);
        process.start(program, arguments);
        process.waitForStarted(10000);
        return process;
    }

    // An xterm at that place (the client area's top-left corner and size in characters).
    QProcess &xterm(const QString &geometry = QStringLiteral("80x24+200+300")) {
        // It stays until the rig goes: a frame watch of every species outlasts ten minutes.
        return start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), geometry, QStringLiteral("-e"),
                                               QStringLiteral("sleep"), QStringLiteral("infinity")});
    }
    static bool haveXterm() { return !QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty(); }

    // The window that owns a selection, or none.
    xcb_window_t ownerOf(const char *selection) {
        xcb_connection_t *c = x->xcb();
        x->repliesRead();
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x->atom(selection)), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        return owner;
    }

    // Asks the window manager to make the window the active one, as a pager would, and returns
    // true once it is. The request carries no user timestamp, and a busy window manager has been
    // seen to leave such a request without effect, so it is asked again while the window has not
    // become active. False when it never did.
    bool activate(xcb_window_t window, int timeoutMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        do {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = x->atom("_NET_ACTIVE_WINDOW");
            message.data.data32[0] = 2; // from a pager
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(x->xcb(), 0, x->root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char *>(&message));
            x->flush();
            if (waitUntil([&] { return activeWindow(*x) == window; }, 2000))
                return true;
            std::fprintf(stderr, "rig: window 0x%x is not active yet, asking again\n", unsigned(window));
        } while (clock.elapsed() < timeoutMs);
        return false;
    }

    // Returns once the window manager has handled every event the server sent it before now:
    // asked for the frame extents of a window of the test's own, it sets them only after the
    // events that came before the question. False when it gave no answer in time.
    bool windowManagerRoundTrip(int timeoutMs = 10000) {
        xcb_connection_t *c = x->xcb();
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, x->root(), -100, -100, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual, 0, nullptr);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = x->atom("_NET_REQUEST_FRAME_EXTENTS");
        const xcb_atom_t extents = x->atom("_NET_FRAME_EXTENTS");
        // A window manager that has taken the screen but does not listen on the root yet never
        // sees the question: it is asked again until it answers.
        QElapsedTimer clock;
        clock.start();
        bool answered = false;
        do {
            xcb_send_event(c, 0, x->root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char *>(&message));
            x->flush();
            answered = waitUntil(
                [&] {
                    x->repliesRead();
                    xcb_get_property_reply_t *reply = xcb_get_property_reply(
                        c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
                    const bool set = reply && reply->type != XCB_ATOM_NONE;
                    free(reply);
                    return set;
                },
                500);
        } while (!answered && clock.elapsed() < timeoutMs);
        xcb_destroy_window(c, probe);
        x->flush();
        return answered;
    }

    // Moves a managed window's client area, through the window manager.
    void move(xcb_window_t window, int left, int top) {
        const uint32_t values[] = {uint32_t(left), uint32_t(top)};
        xcb_configure_window(x->xcb(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        x->flush();
    }

    // Runs xdotool on the rig's display (pointer moves and clicks through XTEST); false when it
    // is missing or fails.
    bool xdotool(const QStringList &arguments) {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return false;
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    // Ends the X server under its clients, as a display server that quits first or a script
    // ending it does (the test's own connection goes first).
    void endServer() {
        x.reset();
        stop(m_server);
    }

    QString missing;
    QString display;
    std::shared_ptr<X11Connection> x; // the test's own connection

private:
    static void stop(QProcess &process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess m_server;
    QProcess m_nested;
    std::list<QProcess> m_clients;
};
