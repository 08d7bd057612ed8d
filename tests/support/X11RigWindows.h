#pragma once

// What the X11 tests read of windows on the rig's display, and the few things they put there as
// a desktop would: a bottom panel, a launcher's startup message, a desktop entry. Every reader
// asks on the test's connection; `repliesRead()` lets the events that came along with the
// answer reach their listeners.

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowList.h"
#include "TestSupport.h"
#include "X11Rig.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRegion>
#include <QString>

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/types.h>

// A round trip to the server on the connection: every event the server sent it before the
// answer is then handed to the listeners, and what they put off to the loop's next pass (a
// list read once a burst of changes is over, a process end already readable) has run. What the
// server had to tell by now has been heard, so a check that nothing happened may follow.
inline void roundTrip(X11Connection &x) {
    free(xcb_get_input_focus_reply(x.xcb(), xcb_get_input_focus(x.xcb()), nullptr));
    x.dispatchPending();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The first listed window of the process.
inline std::optional<X11Window> windowOf(const X11WindowList &list, qint64 pid) {
    for (const X11Window &w : list.windows())
        if (w.pid == pid)
            return w;
    return std::nullopt;
}

// Whether the window comes to be listed (with `listed` false: leaves the list) within 30 seconds.
inline bool listedSoon(const X11WindowList &list, xcb_window_t window, bool listed = true) {
    return waitUntil(
        [&] {
            for (const X11Window &w : list.windows())
                if (w.id == window)
                    return listed;
            return !listed;
        },
        30000);
}

// What the list holds, for a failure's message: each window's class and process id.
inline std::string listed(const X11WindowList &list) {
    QStringList out;
    for (const X11Window &w : list.windows())
        out << QStringLiteral("%1(%2)").arg(w.windowClass).arg(w.pid.value_or(-1));
    return QStringLiteral("listed: [%1]").arg(out.join(u' ')).toStdString();
}

inline bool viewable(X11Connection &x, xcb_window_t window) {
    x.repliesRead();
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(x.xcb(), xcb_get_window_attributes(x.xcb(), window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return result;
}

// The window's _NET_WM_STATE.
inline QList<xcb_atom_t> statesOf(X11Connection &x, xcb_window_t window) {
    x.repliesRead();
    QList<xcb_atom_t> states;
    xcb_ewmh_get_atoms_reply_t reply;
    if (xcb_ewmh_get_wm_state_reply(x.ewmh(), xcb_ewmh_get_wm_state(x.ewmh(), window), &reply, nullptr)) {
        for (uint32_t i = 0; i < reply.atoms_len; ++i)
            states.append(reply.atoms[i]);
        xcb_ewmh_get_atoms_reply_wipe(&reply);
    }
    return states;
}

// The window's _NET_WM_DESKTOP; 0xFFFFFFFF is every desktop.
// The window's cut of the kind asked for (its bounding or its input shape); a window never cut
// answers its whole rectangle.
inline QRegion shapeOf(X11Connection &x, xcb_window_t window, xcb_shape_kind_t kind) {
    x.repliesRead();
    QRegion region;
    xcb_shape_get_rectangles_reply_t *reply =
        xcb_shape_get_rectangles_reply(x.xcb(), xcb_shape_get_rectangles(x.xcb(), window, kind), nullptr);
    if (!reply)
        return region;
    const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    free(reply);
    return region;
}

inline std::optional<uint32_t> desktopOf(X11Connection &x, xcb_window_t window) {
    x.repliesRead();
    uint32_t desktop = 0;
    if (!xcb_ewmh_get_wm_desktop_reply(x.ewmh(), xcb_ewmh_get_wm_desktop(x.ewmh(), window), &desktop,
                                       nullptr))
        return std::nullopt;
    return desktop;
}

// A panel along the bottom of the screen, as a desktop's task bar makes it: a dock window that
// keeps `height` pixels free between `start` and `end`.
inline xcb_window_t bottomPanel(X11Connection &x, int start, int end, int height) {
    xcb_connection_t *c = x.xcb();
    const int rootHeight = x.screen()->height_in_pixels;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0x303030};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.root(), int16_t(start), int16_t(rootHeight - height),
                      uint16_t(end - start + 1), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x.screen()->root_visual, XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t dock = x.ewmh()->_NET_WM_WINDOW_TYPE_DOCK;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x.ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1,
                        &dock);
    const uint32_t strut[12] = {0, 0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, uint32_t(start), uint32_t(end)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x.ewmh()->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_map_window(c, w);
    x.flush();
    return w;
}

// Sends a startup-notification message to the root window as a launcher does: 20 bytes at a time.
inline void sendStartup(X11Connection &x, const QByteArray &text) {
    const xcb_window_t sender = xcb_generate_id(x.xcb());
    xcb_create_window(x.xcb(), XCB_COPY_FROM_PARENT, sender, x.root(), -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    QByteArray rest = text + '\0';
    bool first = true;
    while (!rest.isEmpty()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = sender;
        message.type = x.atom(first ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
        const QByteArray piece = rest.left(20);
        memcpy(message.data.data8, piece.constData(), size_t(piece.size()));
        rest.remove(0, piece.size());
        xcb_send_event(x.xcb(), 0, x.root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&message));
        first = false;
    }
    xcb_destroy_window(x.xcb(), sender);
    x.flush();
}

// Writes a desktop entry (or any file) below the folder, making the folders on the way.
inline void writeEntry(const QString &folder, const QString &file, const QString &body) {
    const QString path = folder + QLatin1Char('/') + file;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body.toUtf8());
}

// A window of a program, made on the test's connection and shown: its class ("instance\0Class\0"),
// the process it names (_NET_WM_PID; none for 0) and the startup id it carries (none when empty),
// as a program that runs once opens one more window when it is asked to.
inline xcb_window_t programWindow(X11Connection &x, const QByteArray &wmClass, qint64 pid,
                                  const QByteArray &startupId = {}, QPoint at = {700, 200}) {
    xcb_connection_t *c = x.xcb();
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0x406080};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.root(), int16_t(at.x()), int16_t(at.y()), 240, 160, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen()->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    if (pid > 0) {
        const uint32_t value = uint32_t(pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x.ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1,
                            &value);
    }
    if (!startupId.isEmpty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x.atom("_NET_STARTUP_ID"), x.atom("UTF8_STRING"), 8,
                            uint32_t(startupId.size()), startupId.constData());
    xcb_map_window(c, w);
    x.flush();
    return w;
}

// The rig's program of windows; a target that starts none builds without its path.
#ifndef REVEZIZ_RIG_WINDOW_PROGRAM
#define REVEZIZ_RIG_WINDOW_PROGRAM "reveziz-rig-window"
#endif

// Who starts a rig program: the test, which collects it once it ends; or a parent that never
// collects it (its end leaves it a zombie until the rig goes), as a program's maker may stay a
// while after its end.
enum class RigParent { test, neverCollects };

// A program's process on the rig's display (reveziz-rig-window), whose windows the X server knows
// as its own; it stops with the rig, or leaves when told.
class RigProgram {
public:
    explicit RigProgram(X11Rig &rig, RigParent parent = RigParent::test)
        : m_process(parent == RigParent::test
                        ? &rig.start(QStringLiteral(REVEZIZ_RIG_WINDOW_PROGRAM), {})
                        : &rig.start(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("exec 3<&0; \"$0\" <&3 3<&- & exec sleep infinity"),
                                      QStringLiteral(REVEZIZ_RIG_WINDOW_PROGRAM)}))
        , m_pid(parent == RigParent::test ? m_process->processId() : ask("pid").mid(4).toLongLong())
        , m_parent(parent) {}

    // Its process id, also once it has ended.
    qint64 pid() const { return m_pid; }
    RigParent parent() const { return m_parent; }
    // The process the test started: the program, or the parent that never collects it.
    QProcess &process() const { return *m_process; }
    // Shows a window of the class ("instance", "Class") that names `named` as its process
    // (_NET_WM_PID; "self", a number, or "none") and carries the startup id (none when empty);
    // the window once the server has it, none when the program did not answer.
    std::optional<xcb_window_t> show(const QByteArray &instance, const QByteArray &windowClass,
                                     const QByteArray &named = "self",
                                     const QByteArray &startupId = {}) const {
        QByteArray command = "window " + instance + ' ' + windowClass + ' ' + named;
        if (!startupId.isEmpty())
            command += ' ' + startupId;
        const QByteArray answer = ask(command);
        if (!answer.startsWith("shown "))
            return std::nullopt;
        return xcb_window_t(answer.mid(6).toULong());
    }
    // Closes its windows, or the one; whether they are gone.
    bool closeWindows() const { return ask("close") == "closed"; }
    bool closeWindow(xcb_window_t window) const {
        return ask("close " + QByteArray::number(window)) == "closed";
    }
    // Daemonizes: forks, and the process that made the connection (`pid()`, which the X server
    // names for its windows) leaves with status 0, while the child keeps the connection and the
    // windows and takes the further lines (under a parent that never collects it; under the test,
    // whose process then ends, none). The child's process id, none when it did not fork; the child
    // stays until the rig goes (`DaemonChild` ends it sooner).
    std::optional<qint64> fork() const {
        const QByteArray answer = ask("fork");
        if (!answer.startsWith("forked "))
            return std::nullopt;
        return answer.mid(7).toLongLong();
    }

private:
    QByteArray ask(const QByteArray &command) const {
        m_process->write(command + '\n');
        QByteArray line;
        waitUntil(
            [&] {
                if (m_process->canReadLine())
                    line = m_process->readLine().trimmed();
                return !line.isEmpty() || m_process->state() == QProcess::NotRunning;
            },
            30000);
        return line;
    }

    QProcess *m_process;
    qint64 m_pid;
    RigParent m_parent;
};

// The child a rig program left its connection to when it daemonized: killed with the object.
class DaemonChild {
public:
    explicit DaemonChild(qint64 pid)
        : m_pid(pid) {}
    ~DaemonChild() { end(); }
    DaemonChild(const DaemonChild &) = delete;
    DaemonChild &operator=(const DaemonChild &) = delete;

    // Kills it; its windows go with it.
    void end() {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
        m_pid = 0;
    }

private:
    qint64 m_pid;
};

// The state letter of the process ("Z": ended, not collected yet); 0 when it is gone.
inline char processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// A program's window of class XTerm and the child it left its connection to.
struct Daemonized {
    xcb_window_t window;
    qint64 child;
};
// The program daemonizes, as such a program does with a parent that collects it: it shows its
// window, `shown` runs once the window is listed, and it forks, its maker collected by the end. Under
// a parent that never collects it, it forks first and the child shows the window once the maker is
// a zombie, and then `shown` runs. None when a step failed or `shown` answered false.
inline std::optional<Daemonized> daemonize(const RigProgram &program, const X11WindowList &list,
                                           const std::function<bool()> &shown) {
    const auto showAndTell = [&]() -> std::optional<xcb_window_t> {
        const std::optional<xcb_window_t> window = program.show("xterm", "XTerm");
        if (!window || !listedSoon(list, *window) || !shown())
            return std::nullopt;
        return window;
    };
    if (program.parent() == RigParent::test) {
        const std::optional<xcb_window_t> window = showAndTell();
        const std::optional<qint64> child = window ? program.fork() : std::nullopt;
        // The maker's end may have been read already while the answer was awaited.
        if (!child || !waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, 30000))
            return std::nullopt;
        return Daemonized{*window, *child};
    }
    const std::optional<qint64> child = program.fork();
    if (!child || !waitUntil([&] { return processState(program.pid()) == 'Z'; }, 30000))
        return std::nullopt;
    const std::optional<xcb_window_t> window = showAndTell();
    if (!window)
        return std::nullopt;
    return Daemonized{*window, *child};
}

// A program that runs once (a browser, a terminal server), running with its window of class
// XTerm since before the test's launches; none when its window did not come.
inline std::optional<RigProgram> runningProgram(X11Rig &rig) {
    RigProgram program(rig);
    X11WindowList list(rig.x);
    if (!program.show("xterm", "XTerm") ||
        !waitUntil([&] { return windowOf(list, program.pid()).has_value(); }, 30000))
        return std::nullopt;
    return program;
}

// The process a launcher started. For a program that runs once it hands the launch over to the
// copy already running; for one that forks (or an entry whose command is a script, a client that
// has a server started for it) it starts the program's process in the background. Told to, it
// leaves with status 0, or with 1 (a copy that fails after handing over, a wrapper script whose
// last command failed), unless killed.
class LaunchedCopy {
public:
    explicit LaunchedCopy(X11Rig &rig)
        : m_rig(rig)
        , m_program(rig)
        , m_process(m_program.process())
        , m_pid(m_process.processId()) {}
    ~LaunchedCopy() {
        if (m_background) {
            m_background->process().kill();
            m_background->process().waitForFinished(10000);
        }
    }
    LaunchedCopy(const LaunchedCopy &) = delete;
    LaunchedCopy &operator=(const LaunchedCopy &) = delete;

    qint64 pid() const { return m_pid; }
    // The launched copy itself, which may show windows of its own.
    const RigProgram &program() const { return m_program; }
    // Whether it left with status 0.
    bool leave() {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    // Whether it left with status 1.
    bool fail() {
        m_process.write("exit 1\n");
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 1;
    }
    bool crash() {
        m_process.kill();
        return m_process.waitForFinished(10000);
    }
    // The process it started in the background has ended (killed).
    bool backgroundEnds() {
        if (!m_background)
            return false;
        m_background->process().kill();
        return m_background->process().waitForFinished(10000);
    }
    // The program's process it started in the background, started on the first call; it ends
    // with the object.
    const RigProgram &background() {
        if (!m_background)
            m_background.emplace(m_rig);
        return *m_background;
    }

private:
    X11Rig &m_rig;
    RigProgram m_program;
    QProcess &m_process;
    qint64 m_pid;
    std::optional<RigProgram> m_background;
};

// What the desktop does after a launcher's "new:": the copy of a program that runs once, running
// with its window since before, opens one more window (`window`) or raises the window it has
// (`raise`: another window is made active first, so that the raise is a change; `raiseInFront`:
// the window is asked to be made active where it is active already, which the window manager
// tells of with no change); another application's window becomes the active one (`elsewhere`);
// the launched copy shows a window of its own (`ownWindow`); the process it started in the
// background shows the program's window (`backgroundWindow`) or ends (`backgroundEnds`); a window
// carrying the sequence's startup id shows, of a helper of the test's own (`idWindow`); the running
// copy or the launcher sends "remove:" (`remove`); the launched copy leaves with status 0
// (`leave`) or 1 (`fail`), or is killed (`crash`). Whether the step could be taken. `running` is the
// running copy (none runs: null).
enum class LaunchStep {
    window,
    raise,
    raiseInFront,
    elsewhere,
    ownWindow,
    backgroundWindow,
    backgroundEnds,
    idWindow,
    remove,
    leave,
    fail,
    crash
};
inline bool takeLaunchStep(X11Rig &rig, LaunchStep step, const QString &startupId, const RigProgram *running,
                           LaunchedCopy &copy) {
    X11Connection &x = *rig.x;
    switch (step) {
    case LaunchStep::window:
        return running && running->show("xterm", "XTerm").has_value();
    case LaunchStep::ownWindow:
        return copy.program().show("xterm", "XTerm").has_value();
    case LaunchStep::backgroundWindow:
        return copy.background().show("xterm", "XTerm").has_value();
    case LaunchStep::raise:
    case LaunchStep::raiseInFront: {
        X11WindowList list(rig.x);
        std::optional<X11Window> program;
        if (!running ||
            !waitUntil([&] { return (program = windowOf(list, running->pid())).has_value(); }, 30000))
            return false;
        if (step == LaunchStep::raiseInFront)
            return activeWindow(x) == program->id && rig.activate(program->id) &&
                   activeWindow(x) == program->id;
        const xcb_window_t other = programWindow(x, QByteArrayLiteral("helper\0SomeHelper\0"), 0);
        return rig.activate(other) && rig.activate(program->id);
    }
    case LaunchStep::elsewhere:
        return rig.activate(programWindow(x, QByteArrayLiteral("helper\0SomeHelper\0"), 0));
    case LaunchStep::backgroundEnds:
        return copy.backgroundEnds();
    case LaunchStep::idWindow:
        programWindow(x, QByteArrayLiteral("helper\0SomeHelper\0"), 0, startupId.toUtf8());
        return true;
    case LaunchStep::remove:
        sendStartup(x, "remove: ID=" + startupId.toUtf8());
        return true;
    case LaunchStep::leave:
        return copy.leave();
    case LaunchStep::fail:
        return copy.fail();
    case LaunchStep::crash:
        return copy.crash();
    }
    return false;
}

// A small terminal and, in front of it, a full-screen one (a film), both listed.
struct FilmOverTerminal {
    X11Window terminal;
    X11Window film;
};
inline std::optional<FilmOverTerminal> filmOverTerminal(X11Rig &rig, const X11WindowList &list) {
    QProcess &small = rig.xterm(QStringLiteral("40x10+100+100"));
    QProcess &film = rig.start(QStringLiteral("xterm"), {QStringLiteral("-fullscreen"), QStringLiteral("-e"),
                                                         QStringLiteral("sleep"), QStringLiteral("600")});
    std::optional<X11Window> terminal, shown;
    if (!waitUntil(
            [&] {
                terminal = windowOf(list, small.processId());
                shown = windowOf(list, film.processId());
                return terminal && shown;
            },
            30000))
        return std::nullopt;
    return FilmOverTerminal{*terminal, *shown};
}

// A compositor of the test's own, on the test's connection: it announces itself (holds
// _NET_WM_CM_S0) at once, and takes the windows off the screen (redirects the root's children by
// hand, as a compositor does) or hands them back to the server only when told, keeping its
// selection. It draws nothing: while it holds the windows the screen shows the bare root. It goes
// when told, or with the object.
class RigCompositor {
public:
    explicit RigCompositor(X11Connection &x)
        : m_x(x)
        , m_owner(xcb_generate_id(x.xcb())) {
        xcb_connection_t *c = x.xcb();
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_owner, x.root(), -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, m_owner, x.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        x.flush();
    }
    ~RigCompositor() { go(); }
    RigCompositor(const RigCompositor &) = delete;
    RigCompositor &operator=(const RigCompositor &) = delete;

    xcb_window_t owner() const { return m_owner; }

    // Takes every window off the screen; false when the server refused.
    bool take() {
        xcb_connection_t *c = m_x.xcb();
        m_x.repliesRead();
        if (!m_versionTold) {
            // The extension answers only a client that said which version it speaks.
            free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
            m_versionTold = true;
        }
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_composite_redirect_subwindows_checked(c, m_x.root(), XCB_COMPOSITE_REDIRECT_MANUAL));
        m_taken = error == nullptr;
        free(error);
        return m_taken;
    }

    // Gives every window back to the server, which shows each as it is.
    void handBack() {
        if (!m_taken)
            return;
        xcb_composite_unredirect_subwindows(m_x.xcb(), m_x.root(), XCB_COMPOSITE_REDIRECT_MANUAL);
        m_x.flush();
        m_taken = false;
    }

    // Hands the windows back and lets go of the selection.
    void go() {
        if (m_owner == XCB_WINDOW_NONE)
            return;
        handBack();
        xcb_destroy_window(m_x.xcb(), m_owner);
        m_x.flush();
        m_owner = XCB_WINDOW_NONE;
    }

private:
    X11Connection &m_x;
    xcb_window_t m_owner;
    bool m_versionTold = false;
    bool m_taken = false;
};
