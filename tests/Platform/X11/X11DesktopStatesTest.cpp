// What the pet learns of the desktop beyond the windows themselves: the bottom panel's extent,
// a full-screen active window, the compositor's coming and going, the displays' power and the
// launchers' startup notification.

#include "Platform/X11/X11Applications.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11IdleTime.h"
#include "Platform/X11/X11PanelWindow.h"
#include "Platform/X11/X11WindowList.h"
#include "TestSupport.h"
#include "X11Rig.h"
#include "X11RigWindows.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <xcb/dpms.h>

#include <unistd.h>

#include <gtest/gtest.h>

TEST(X11WindowList, TheBottomPanelIsTheExtentOfTheDocksAlongTheBottomEdge) {
    auto dock = [](int strut, int start, int end) {
        X11Window w;
        w.dock = true;
        w.bottomStrut = strut;
        w.bottomStrutStart = start;
        w.bottomStrutEnd = end;
        return w;
    };
    X11Window top = dock(30, 0, 1279);
    top.bottomStrut.reset(); // a top panel keeps nothing free at the bottom
    X11Window notADock = dock(40, 0, 1279);
    notADock.dock = false;
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        const char *name;
        QList<X11Window> windows;
        std::optional<std::pair<int, int>> span;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"a top panel", {top}, std::nullopt},
        {"a normal window with a strut", {notADock}, std::nullopt},
        {"a centred dock", {dock(48, 300, 899)}, std::pair(300, 899)},
        {"two joined", {dock(48, 300, 599), dock(40, 600, 999)}, std::pair(300, 999)},
        {"cut to the screen", {dock(48, -50, 1500)}, std::pair(0, 1279)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(X11WindowList::bottomPanel(c.windows, screen, 800), c.span) << c.name;
    // A second screen beside the first, shorter: a panel at the root's bottom is not along its
    // bottom edge.
    EXPECT_EQ(X11WindowList::bottomPanel({dock(48, 1280, 1800)}, QRect(1280, 0, 1024, 600), 800),
              std::nullopt);
}

TEST(X11WindowList, ReadsADocksStrut) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    X11WindowList list(rig.x);
    const xcb_window_t panel = bottomPanel(*rig.x, 300, 899, 40);
    std::optional<X11Window> seen;
    ASSERT_TRUE(waitUntil([&] { return (seen = list.describe(panel)) && seen->bottomStrut; }, 30000));
    EXPECT_TRUE(seen->dock);
    EXPECT_EQ(*seen->bottomStrut, 40);
    EXPECT_EQ(seen->bottomStrutStart, 300);
    EXPECT_EQ(seen->bottomStrutEnd, 899);
    EXPECT_EQ(X11WindowList::bottomPanel({*seen}, QRect(0, 0, 1280, 800), 800), std::pair(300, 899));
}

TEST(X11FullScreenWatch, FollowsTheActiveWindowInAndOutOfFullScreen) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    if (!X11Rig::haveXterm())
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";
    X11WindowList list(rig.x);
    X11FullScreenWatch watch(rig.x);
    const std::optional<FilmOverTerminal> windows = filmOverTerminal(rig, list);
    ASSERT_TRUE(windows);
    ASSERT_TRUE(rig.activate(windows->film.id));
    // The window manager may mark the window full screen before it has the screen's size: the
    // frame told is the one the window ends with.
    ASSERT_TRUE(waitUntil([&] { return watch.frame() == QRect(0, 0, 1280, 800); }, 30000))
        << "frame " << (watch.frame() ? watch.frame()->width() : -1) << "x"
        << (watch.frame() ? watch.frame()->height() : -1);
    // Another window active: nothing covers the screen.
    ASSERT_TRUE(rig.activate(windows->terminal.id));
    ASSERT_TRUE(waitUntil([&] { return !watch.frame().has_value(); }, 30000));
    // The active window leaving full screen is heard too.
    ASSERT_TRUE(rig.activate(windows->film.id));
    ASSERT_TRUE(waitUntil([&] { return watch.frame().has_value(); }, 30000));
    xcb_ewmh_request_change_wm_state(rig.x->ewmh(), 0, windows->film.id, XCB_EWMH_WM_STATE_REMOVE,
                                     rig.x->ewmh()->_NET_WM_STATE_FULLSCREEN, 0,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    rig.x->flush();
    ASSERT_TRUE(waitUntil([&] { return !watch.frame().has_value(); }, 30000));
}

TEST(X11CompositorWatch, HearsTheCompositorStopAndStart) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
    X11CompositorWatch watch(rig.x);
    EXPECT_FALSE(watch.running());
    QSignalSpy changed(&watch, &X11CompositorWatch::changed);
    QProcess &compositor = rig.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(waitUntil([&] { return watch.running(); }, 30000));
    EXPECT_EQ(changed.count(), 1);
    compositor.terminate();
    ASSERT_TRUE(waitUntil([&] { return !watch.running(); }, 30000));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.last().first().toBool());
}

TEST(X11DisplayPower, SleepIsPowerSavingOnAndALevelBelowOn) {
    // Replies as the server would send them; Xvfb has no DPMS to send real ones.
    auto reply = [](bool enabled, uint16_t level) {
        xcb_dpms_info_reply_t r{};
        r.response_type = 1;
        r.state = enabled ? 1 : 0;
        r.power_level = level;
        return r;
    };
    const struct {
        const char *name;
        xcb_dpms_info_reply_t reply;
        bool asleep;
    } cases[] = {
        {"on", reply(true, XCB_DPMS_DPMS_MODE_ON), false},
        {"standby", reply(true, XCB_DPMS_DPMS_MODE_STANDBY), true},
        {"suspended", reply(true, XCB_DPMS_DPMS_MODE_SUSPEND), true},
        {"off", reply(true, XCB_DPMS_DPMS_MODE_OFF), true},
        // Power saving switched off: whatever level the server last reported, the displays show.
        {"saving off, level off", reply(false, XCB_DPMS_DPMS_MODE_OFF), false},
        {"saving off, level standby", reply(false, XCB_DPMS_DPMS_MODE_STANDBY), false},
        {"saving off, level on", reply(false, XCB_DPMS_DPMS_MODE_ON), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(X11DisplayPower::asleepFrom(&c.reply), std::optional<bool>(c.asleep)) << c.name;
    EXPECT_EQ(X11DisplayPower::asleepFrom(nullptr), std::nullopt); // no reply: unknown
}

TEST(X11DisplayPower, TellsWhenTheDisplaysSleep) {
    X11Rig rig({.windowManager = false});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    X11DisplayPower power(rig.x);
    if (!power.isAvailable())
        GTEST_SKIP() << "the X server has no display power extension";
    xcb_connection_t *c = rig.x->xcb();
    free(xcb_dpms_get_version_reply(c, xcb_dpms_get_version(c, 1, 1), nullptr));
    xcb_dpms_enable(c);
    xcb_dpms_force_level(c, XCB_DPMS_DPMS_MODE_ON);
    rig.x->flush();
    ASSERT_TRUE(waitUntil([&] { return power.asleep() == false; }, 30000));
    xcb_dpms_force_level(c, XCB_DPMS_DPMS_MODE_OFF);
    rig.x->flush();
    ASSERT_TRUE(waitUntil([&] { return power.asleep() == true; }, 30000));
    // Power saving switched off: the displays are never asleep.
    xcb_dpms_disable(c);
    rig.x->flush();
    ASSERT_TRUE(waitUntil([&] { return power.asleep() == false; }, 30000));
}

TEST(X11StartupMessage, ReadsTheLaunchersMessages) {
    const auto m = X11StartupMessage::parse(
        R"(new: ID=term/123_TIME1 NAME="Big Term" APPLICATION_ID=/usr/share/applications/term.desktop PID=42 DESC=a\ b\"c)");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->kind, QStringLiteral("new"));
    EXPECT_EQ(m->keys.value(QStringLiteral("ID")), QStringLiteral("term/123_TIME1"));
    EXPECT_EQ(m->keys.value(QStringLiteral("NAME")), QStringLiteral("Big Term"));
    EXPECT_EQ(m->keys.value(QStringLiteral("PID")), QStringLiteral("42"));
    EXPECT_EQ(m->keys.value(QStringLiteral("DESC")), QStringLiteral("a b\"c"));
    EXPECT_EQ(X11StartupMessage::parse("remove: ID=x")->kind, QStringLiteral("remove"));
    for (const char *bad : {"", "new:", "new: NAME=no-id", "hello: ID=x", "ID=x"})
        EXPECT_FALSE(X11StartupMessage::parse(bad).has_value()) << bad;
}

TEST(X11AppWatch, ALaunchIsToldByTheLaunchersStartupSequence) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    if (!X11Rig::haveXterm())
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";
    QTemporaryDir apps;
    writeEntry(apps.path(), QStringLiteral("org.example.Term.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nStartupWMClass=XTerm\n"));
    X11WindowList list(rig.x);
    X11AppWatch watch(rig.x, {apps.path()});
    QSignalSpy began(&watch, &X11AppWatch::startupBegan);
    QSignalSpy finished(&watch, &X11AppWatch::startupFinished);
    QSignalSpy launched(&watch, &X11AppWatch::launched);
    QSignalSpy terminated(&watch, &X11AppWatch::terminated);

    // A launcher starts the terminal: the sequence begins at once, with the entry, and finishes
    // when the terminal shows its window (it says nothing itself).
    sendStartup(*rig.x, "new: ID=launcher-1 NAME=Term APPLICATION_ID=org.example.Term.desktop");
    ASSERT_TRUE(waitUntil([&] { return began.count() == 1; }, 30000));
    EXPECT_EQ(began.first().at(0).toString(), QStringLiteral("launcher-1"));
    const auto app = began.first().at(1).value<X11Application>();
    EXPECT_EQ(app.id(), QStringLiteral("org.example.Term"));
    EXPECT_FALSE(app.pid.has_value());
    EXPECT_TRUE(finished.isEmpty());
    QProcess &term = rig.xterm(QStringLiteral("40x10+100+100"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
    EXPECT_EQ(finished.first().first().toString(), QStringLiteral("launcher-1"));
    ASSERT_TRUE(waitUntil([&] { return windowOf(list, term.processId()).has_value(); }, 30000));
    // The launcher's own "remove:" afterwards changes nothing.
    sendStartup(*rig.x, "remove: ID=launcher-1");
    roundTrip(*rig.x);
    EXPECT_TRUE(launched.isEmpty()) << "the sequence's window is no second launch";
    EXPECT_EQ(finished.count(), 1);

    // "remove:" says only that the launcher is done with the sequence, also when it comes at once
    // with the process it named still running (a launcher giving up early on a process that
    // hangs): no opening, and the sequence waits for a window, as it does with no process named.
    QProcess &running = rig.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    sendStartup(*rig.x,
                QStringLiteral("new: ID=launcher-2 NAME=Other PID=%1").arg(running.processId()).toLatin1());
    sendStartup(*rig.x, "new: ID=launcher-3 NAME=Other");
    ASSERT_TRUE(waitUntil([&] { return began.count() == 3; }, 30000));
    EXPECT_EQ(began.at(1).at(1).value<X11Application>().pid, running.processId());
    sendStartup(*rig.x, "remove: ID=launcher-2");
    sendStartup(*rig.x, "remove: ID=launcher-2");
    sendStartup(*rig.x, "remove: ID=launcher-3");
    roundTrip(*rig.x);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(watch.openStartups(), 2);

    // A process that ends before its window closes its sequence: the next window of the
    // application belongs to the newest open sequence, the launcher's retry.
    QProcess &crashing = rig.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    const qint64 crashed = crashing.processId();
    sendStartup(*rig.x,
                QStringLiteral("new: ID=launcher-4 NAME=Term APPLICATION_ID=org.example.Term.desktop PID=%1")
                    .arg(crashed)
                    .toLatin1());
    ASSERT_TRUE(waitUntil([&] { return began.count() == 4; }, 30000));
    crashing.kill();
    ASSERT_TRUE(waitUntil([&] { return !terminated.isEmpty(); }, 30000));
    EXPECT_EQ(terminated.first().first().toLongLong(), crashed);
    sendStartup(*rig.x, "new: ID=launcher-5 NAME=Term APPLICATION_ID=org.example.Term.desktop");
    ASSERT_TRUE(waitUntil([&] { return began.count() == 5; }, 30000));
    rig.xterm(QStringLiteral("40x10+300+100"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 30000));
    EXPECT_EQ(finished.last().first().toString(), QStringLiteral("launcher-5"));
    // The sequences the launcher removed are still open for their windows.
    EXPECT_EQ(watch.openStartups(), 2);

    // A helper window of a process with no desktop entry is no launch.
    QProcess &helper = rig.start(QStringLiteral("xterm"),
                                 {QStringLiteral("-class"), QStringLiteral("SomeHelper"),
                                  QStringLiteral("-geometry"), QStringLiteral("20x5+600+100"),
                                  QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return windowOf(list, helper.processId()).has_value(); }, 30000));
    roundTrip(*rig.x);
    EXPECT_TRUE(launched.isEmpty());
}

namespace {

// Takes a launch's steps one by one: from the step at `opensAt` on (-1: none) the launch is told
// finished; before it nothing is told, and a window the program shows from a process in the
// background is waited for until the watch knows that process.
void takeLaunchSteps(X11Rig &rig, const X11AppWatch &watch, const QList<LaunchStep> &steps, int opensAt,
                     const QString &id, const RigProgram *running, LaunchedCopy &copy,
                     const QSignalSpy &finished) {
    for (int i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(takeLaunchStep(rig, steps[i], id, running, copy));
        if (opensAt >= 0 && i >= opensAt) {
            ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 30000)) << "step " << i;
        } else if (steps[i] == LaunchStep::backgroundWindow) {
            ASSERT_TRUE(waitUntil([&] { return watch.knows(copy.background().pid()); }, 30000));
        } else {
            roundTrip(*rig.x);
            EXPECT_TRUE(finished.isEmpty()) << "step " << i;
        }
    }
}

} // namespace

TEST(X11AppWatch, ALaunchOfAProgramThatRunsEndsWithTheRunningCopysAnswer) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    QTemporaryDir apps;
    writeEntry(apps.path(), QStringLiteral("org.example.Term.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nStartupWMClass=XTerm\n"));
    // The terminal runs, with its window, before the watch begins: the copy that answers.
    const std::optional<RigProgram> running = runningProgram(rig);
    ASSERT_TRUE(running);
    X11AppWatch watch(rig.x, {apps.path()});
    QSignalSpy finished(&watch, &X11AppWatch::startupFinished);
    QSignalSpy terminated(&watch, &X11AppWatch::terminated);
    QSignalSpy launched(&watch, &X11AppWatch::launched);
    // Its window in front as the launch begins (the user launches the program they are using), or
    // another application's.
    X11WindowList list(rig.x);
    std::optional<X11Window> program;
    ASSERT_TRUE(waitUntil([&] { return (program = windowOf(list, running->pid())).has_value(); }, 30000));
    const xcb_window_t other = programWindow(*rig.x, QByteArrayLiteral("helper\0SomeHelper\0"), 0);

    using Step = LaunchStep;
    struct Case {
        const char *name;
        bool pidNamed;
        QList<Step> steps;
        int opensAt; // the step after which the sequence has finished; -1: never
        // The launched copy had left, and the launcher collected it, before "new:" was read.
        bool goneBefore = false;
        bool inFront = false;
    } cases[] = {
        {"a new window, then the launched copy leaves", true, {Step::window, Step::leave}, 0},
        {"a new window, announced without a process", false, {Step::window, Step::remove}, 0},
        // Once answered, the launched copy's end is no part of the launch, however it ends.
        {"a new window, then the launched copy leaves 1", true, {Step::window, Step::fail}, 0},
        {"raised, then the launched copy leaves", true, {Step::raise, Step::remove, Step::leave}, 2},
        // A copy of a program that runs hands over with 1 as well as with 0, and once the running
        // copy answered its end is no part of the launch, however it ends.
        {"raised, then the launched copy leaves 1", true, {Step::raise, Step::remove, Step::fail}, 2},
        {"raised, then the launched copy is killed", true, {Step::raise, Step::remove, Step::crash}, 2},
        {"the launched copy leaves, then the window is raised",
         true,
         {Step::leave, Step::remove, Step::raise},
         2},
        {"raised, announced without a process", false, {Step::remove, Step::raise}, 1},
        {"raised, the launched copy collected before its launch was read",
         true,
         {Step::raise, Step::remove},
         1,
         true},
        {"a window with the startup id", true, {Step::idWindow}, 0},
        {"a hung start the launcher gives up on", true, {Step::remove}, -1},
        {"handed over, and the running copy never answers", true, {Step::leave}, -1},
        // Nothing opened or raised: the launcher's "remove:" is it giving up, no answer.
        {"handed over, and the launcher gives up", true, {Step::leave, Step::remove}, -1},
        {"the launcher gives up, then the launched copy leaves", true, {Step::remove, Step::leave}, -1},
        {"the launcher gives up without a process", false, {Step::remove}, -1},
        // A copy killed before an answer is no handing over: its sequence is over, and its end is
        // told. One that leaves 1 with no answer seen may have handed over: no end, no opening.
        {"the launched copy crashes", true, {Step::crash, Step::remove}, -1},
        {"the launched copy leaves 1", true, {Step::fail, Step::remove}, -1},
        // The window in front is not made active again, and nothing tells of a raise of it.
        {"in front, answered with nothing", true, {Step::remove, Step::leave}, 1, false, true},
        {"in front, answered with nothing, then the launched copy leaves 1",
         true,
         {Step::remove, Step::fail},
         1,
         false,
         true},
        {"in front, the launched copy leaves 1, then answered with nothing",
         true,
         {Step::fail, Step::remove},
         1,
         false,
         true},
        {"in front, raised again", true, {Step::raiseInFront, Step::remove, Step::leave}, 2, false, true},
        // With no process named, "remove:" and the window in front tell no answer from a launcher
        // giving up.
        {"in front, announced without a process", false, {Step::remove}, -1, false, true},
        {"in front, a hung start the launcher gives up on", true, {Step::remove}, -1, false, true},
        {"in front, then another program's window, and the launcher gives up",
         true,
         {Step::elsewhere, Step::leave, Step::remove},
         -1,
         false,
         true},
    };
    int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.activate(c.inFront ? program->id : other));
        roundTrip(*rig.x);
        finished.clear();
        const QString id = QStringLiteral("handover-%1").arg(++sequence);
        LaunchedCopy copy(rig);
        if (c.goneBefore)
            ASSERT_TRUE(copy.leave());
        QByteArray message =
            "new: ID=" + id.toLatin1() + " NAME=Term APPLICATION_ID=org.example.Term.desktop";
        if (c.pidNamed)
            message += " PID=" + QByteArray::number(copy.pid());
        sendStartup(*rig.x, message);
        roundTrip(*rig.x);
        ASSERT_NO_FATAL_FAILURE(
            takeLaunchSteps(rig, watch, c.steps, c.opensAt, id, &*running, copy, finished));
        roundTrip(*rig.x);
        if (c.opensAt >= 0) {
            ASSERT_EQ(finished.count(), 1);
            EXPECT_EQ(finished.first().first().toString(), id);
        }
        // Leaving after handing over, or with no answer seen, is no end of the launch.
        if (c.opensAt < 0 && c.steps.contains(Step::crash)) {
            ASSERT_TRUE(waitUntil([&] { return terminated.count() == 1; }, 30000));
            EXPECT_EQ(terminated.takeFirst().first().toLongLong(), copy.pid());
        }
        EXPECT_EQ(terminated.count(), 0);
    }
    // The running copy's windows are no launches of their own. The sequences left open: those the
    // launcher gave up on with the copy still running, the one never removed, the one with no
    // process named that the program in front never raised, and the last, whose program went
    // behind another; the raise of the program in front for the rows that want it answered those
    // given up on after the copy left (with 0 or 1), a minute being no time for a launch to count
    // as over.
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(watch.openStartups(), 5);
}

TEST(X11AppWatch, ALaunchHandedToAProcessInTheBackgroundEndsWithItsWindow) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    // The program does not run: the launched process starts it in the background (it forks, its
    // entry's command is a script, a server is started for it) and leaves with status 0; the
    // program's window comes later, from the other process.
    QTemporaryDir apps;
    writeEntry(apps.path(), QStringLiteral("org.example.Term.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nStartupWMClass=XTerm\n"));
    X11AppWatch watch(rig.x, {apps.path()});
    QSignalSpy finished(&watch, &X11AppWatch::startupFinished);
    QSignalSpy terminated(&watch, &X11AppWatch::terminated);
    QSignalSpy launched(&watch, &X11AppWatch::launched);
    QSignalSpy ended(&watch, &X11AppWatch::startupEnded);

    using Step = LaunchStep;
    struct Case {
        const char *name;
        QList<Step> steps;
        int opensAt;             // the step after which the sequence has finished; -1: never
        bool goneBefore = false; // the launched process was collected before "new:" was read
    } cases[] = {
        {"leaves, then the program's window", {Step::leave, Step::backgroundWindow}, 1},
        {"leaves, then a window with the launch's startup id", {Step::leave, Step::idWindow}, 1},
        {"collected before its launch was read, then the window", {Step::backgroundWindow}, 0, true},
        // Once the window showed, the launched process's end is no part of the launch, however it
        // ends (a wrapper script whose last command failed); the end of the process that showed
        // the window is the launch's.
        {"the program's window, then the launched process leaves 1", {Step::backgroundWindow, Step::fail}, 0},
        {"leaves, the program's window, then the program ends",
         {Step::leave, Step::backgroundWindow, Step::backgroundEnds},
         1},
        // A crash is no handing over: the sequence is over, and a later window is a launch of its own.
        {"crashes, then the program's window", {Step::crash, Step::backgroundWindow}, -1},
        {"leaves, and the launcher gives up", {Step::leave, Step::remove}, -1},
    };
    int sequence = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        terminated.clear();
        launched.clear();
        ended.clear();
        const QString id = QStringLiteral("background-%1").arg(++sequence);
        qint64 background = 0;
        {
            LaunchedCopy copy(rig);
            if (c.goneBefore)
                ASSERT_TRUE(copy.leave());
            sendStartup(*rig.x, "new: ID=" + id.toLatin1() +
                                    " NAME=Term APPLICATION_ID=org.example.Term.desktop PID=" +
                                    QByteArray::number(copy.pid()));
            roundTrip(*rig.x);
            ASSERT_NO_FATAL_FAILURE(
                takeLaunchSteps(rig, watch, c.steps, c.opensAt, id, nullptr, copy, finished));
            roundTrip(*rig.x);
            if (c.opensAt >= 0) {
                ASSERT_EQ(finished.count(), 1);
                EXPECT_EQ(finished.first().first().toString(), id);
                EXPECT_TRUE(launched.isEmpty());
            } else {
                EXPECT_TRUE(finished.isEmpty());
            }
            // Leaving in order is no end of the launch; a crash is.
            if (c.steps.contains(Step::crash)) {
                ASSERT_TRUE(waitUntil([&] { return terminated.count() == 1; }, 30000));
                EXPECT_EQ(terminated.takeFirst().first().toLongLong(), copy.pid());
                EXPECT_EQ(launched.count(), 1);
            }
            if (c.steps.contains(Step::backgroundEnds)) {
                // Told as the launch's end, and as the end of a process that showed a window.
                ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }, 30000));
                EXPECT_EQ(ended.takeFirst().first().toString(), id);
                ASSERT_TRUE(waitUntil([&] { return terminated.count() == 1; }, 30000));
                EXPECT_EQ(terminated.takeFirst().first().toLongLong(), copy.background().pid());
            }
            EXPECT_TRUE(ended.isEmpty());
            EXPECT_EQ(terminated.count(), 0);
            if (c.steps.contains(Step::backgroundWindow))
                background = copy.background().pid();
        }
        // The program ended with the row: the next launch is of a program that does not run.
        if (background)
            ASSERT_TRUE(waitUntil([&] { return !watch.knows(background); }, 30000));
    }
}

namespace {

// Whether the window is no longer listed, and the watch on the same connection has heard so.
bool goneFromTheList(X11Rig &rig, const X11WindowList &list, xcb_window_t window) {
    const bool gone = listedSoon(list, window, false);
    roundTrip(*rig.x);
    return gone;
}

// Whether the program left in order, and the watch has heard its end.
bool quits(const X11AppWatch &watch, const RigProgram &program) {
    program.process().closeWriteChannel();
    return program.process().waitForFinished(10000) &&
           waitUntil([&] { return !watch.knows(program.pid()); }, 30000);
}

} // namespace

TEST(X11AppWatch, AProgramRunsWhileItsWindowIsShownOrTheProcessThatMadeItLivesOn) {
    X11Rig rig({});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    QTemporaryDir apps;
    const auto entry = [&](const char *id, const char *name, const char *windowClass) {
        writeEntry(apps.path(), QString::fromLatin1(id) + QStringLiteral(".desktop"),
                   QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nStartupWMClass=%2\n")
                       .arg(QLatin1String(name), QLatin1String(windowClass)));
    };
    entry("org.example.FlatApp", "Flat App", "FlatApp");
    entry("org.example.Term", "Term", "XTerm");
    entry("org.example.HostWriter", "Host Writer", "HostA");
    entry("org.example.HostSheet", "Host Sheet", "HostB");
    X11WindowList list(rig.x);
    X11AppWatch watch(rig.x, {apps.path()});
    QSignalSpy began(&watch, &X11AppWatch::startupBegan);
    QSignalSpy finished(&watch, &X11AppWatch::startupFinished);
    QSignalSpy terminated(&watch, &X11AppWatch::terminated);
    QSignalSpy launched(&watch, &X11AppWatch::launched);
    int sequence = 0;
    // A launcher's start of the entry, naming the launched process; its startup id once the watch
    // has it.
    const auto launch = [&](const char *entryId, qint64 pid) {
        const QString id = QStringLiteral("runs-%1").arg(++sequence);
        const int before = int(began.count());
        sendStartup(*rig.x, "new: ID=" + id.toLatin1() + " APPLICATION_ID=" + entryId +
                                ".desktop PID=" + QByteArray::number(pid));
        EXPECT_TRUE(waitUntil([&] { return began.count() == before + 1; }, 30000));
        finished.clear();
        terminated.clear();
        return id;
    };

    // A sandboxed program's window names its process as the sandbox numbers it, which on the host is
    // another process that lives on (the kernel's second, the test's parent). The server tells the
    // process that made the window: once that program quit, the entry no longer runs. Its next
    // launch, the launched copy living on as a sandbox's launcher does, is no program's that was
    // open: a late window opens it, and a copy that leaves 1 with no window failed.
    struct Sandboxed {
        const char *name;
        qint64 named;
        bool windowComes;
    } sandboxed[] = {
        {"named process 2, then a slow start", 2, true},
        {"named process 2, then a failed start", 2, false},
        {"named the test's parent, then a slow start", qint64(::getppid()), true},
        {"named the test's parent, then a failed start", qint64(::getppid()), false},
    };
    for (const Sandboxed &c : sandboxed) {
        SCOPED_TRACE(c.name);
        const QByteArray named = QByteArray::number(c.named);
        const RigProgram program(rig);
        const std::optional<xcb_window_t> window = program.show("flatapp", "FlatApp", named);
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return watch.knows(program.pid()); }, 30000));
        EXPECT_FALSE(watch.knows(c.named));
        ASSERT_TRUE(quits(watch, program));
        ASSERT_TRUE(goneFromTheList(rig, list, *window));
        LaunchedCopy copy(rig);
        const QString id = launch("org.example.FlatApp", copy.pid());
        EXPECT_FALSE(watch.alreadyRan(id));
        if (c.windowComes) {
            const RigProgram late(rig);
            ASSERT_TRUE(late.show("flatapp", "FlatApp", named));
            ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
            EXPECT_EQ(finished.first().first().toString(), id);
            ASSERT_TRUE(quits(watch, late));
        } else {
            ASSERT_TRUE(copy.fail());
            ASSERT_TRUE(waitUntil([&] { return terminated.count() == 1; }, 30000));
            EXPECT_EQ(terminated.first().first().toLongLong(), copy.pid());
            EXPECT_TRUE(finished.isEmpty());
        }
    }

    // A program kept in the background with its windows closed runs while its process lives: a
    // launch of it is of a program open already; once it quit, no longer.
    {
        const RigProgram kept(rig);
        const std::optional<xcb_window_t> window = kept.show("xterm", "XTerm");
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return watch.knows(kept.pid()); }, 30000));
        ASSERT_TRUE(kept.closeWindows());
        ASSERT_TRUE(goneFromTheList(rig, list, *window));
        {
            LaunchedCopy copy(rig);
            EXPECT_TRUE(watch.alreadyRan(launch("org.example.Term", copy.pid()))) << "kept in the background";
        }
        ASSERT_TRUE(quits(watch, kept));
        LaunchedCopy copy(rig);
        EXPECT_FALSE(watch.alreadyRan(launch("org.example.Term", copy.pid()))) << "quit";
    }

    // One process shows two entries (an office suite): with a window of the one, it answers a
    // launch of the other with a new window that names no startup id, once the launched copy handed
    // the launch to it.
    {
        const RigProgram suite(rig);
        ASSERT_TRUE(suite.show("hostwriter", "HostA"));
        ASSERT_TRUE(waitUntil([&] { return watch.knows(suite.pid()); }, 30000));
        LaunchedCopy copy(rig);
        launched.clear();
        const QString id = launch("org.example.HostSheet", copy.pid());
        EXPECT_FALSE(watch.alreadyRan(id));
        ASSERT_TRUE(copy.leave());
        roundTrip(*rig.x);
        EXPECT_TRUE(finished.isEmpty());
        ASSERT_TRUE(suite.show("hostsheet", "HostB"));
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
        EXPECT_EQ(finished.first().first().toString(), id);
        roundTrip(*rig.x);
        EXPECT_TRUE(terminated.isEmpty());
        EXPECT_TRUE(launched.isEmpty());
        ASSERT_TRUE(quits(watch, suite));
    }

    // The same process with the sheet's window closed and the writer's open: it shows another
    // entry, which keeps the sheet from running. A launch of the sheet is of a program not open:
    // the suite's window of it, late, opens it; with none, nothing does (the time-out decides).
    for (const bool windowComes : {true, false}) {
        SCOPED_TRACE(windowComes ? "the sheet closed, the writer open, then a late sheet"
                                 : "the sheet closed, the writer open, and nothing comes");
        const RigProgram suite(rig);
        ASSERT_TRUE(suite.show("hostwriter", "HostA"));
        const std::optional<xcb_window_t> sheet = suite.show("hostsheet", "HostB");
        ASSERT_TRUE(sheet && listedSoon(list, *sheet));
        roundTrip(*rig.x);
        ASSERT_TRUE(suite.closeWindow(*sheet));
        ASSERT_TRUE(goneFromTheList(rig, list, *sheet));
        LaunchedCopy copy(rig);
        const QString id = launch("org.example.HostSheet", copy.pid());
        EXPECT_FALSE(watch.alreadyRan(id));
        ASSERT_TRUE(copy.leave());
        roundTrip(*rig.x);
        EXPECT_TRUE(finished.isEmpty());
        if (windowComes) {
            ASSERT_TRUE(suite.show("hostsheet", "HostB"));
            ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
            EXPECT_EQ(finished.first().first().toString(), id);
        }
        roundTrip(*rig.x);
        EXPECT_TRUE(terminated.isEmpty());
        ASSERT_TRUE(quits(watch, suite));
    }

    // A program that daemonizes: the process that made its connection, which the server names for
    // its window, leaves, and a process it started keeps the connection and the window; or it
    // ended before its window was seen, a zombie not yet collected. Its launch finished and is not
    // ended; its window still counts as the program's, so a later launch is of a program open,
    // which the running copy answers by raising that window. Its end is told once the window has
    // left the list.
    struct Daemon {
        const char *name;
        RigParent parent;
    } daemons[] = {
        {"shows its window, then daemonizes", RigParent::test},
        {"daemonizes, its maker not collected, then shows its window", RigParent::neverCollects},
    };
    for (const Daemon &c : daemons) {
        SCOPED_TRACE(c.name);
        const RigProgram daemon(rig, c.parent);
        const QString id = launch("org.example.Term", daemon.pid());
        const std::optional<Daemonized> daemonized =
            daemonize(daemon, list, [&] { return waitUntil([&] { return finished.count() == 1; }, 30000); });
        ASSERT_TRUE(daemonized);
        const xcb_window_t window = daemonized->window;
        DaemonChild keeper(daemonized->child);
        roundTrip(*rig.x);
        EXPECT_EQ(finished.first().first().toString(), id);
        EXPECT_TRUE(terminated.isEmpty());
        EXPECT_TRUE(watch.knows(daemon.pid()));

        LaunchedCopy copy(rig);
        const QString again = launch("org.example.Term", copy.pid());
        EXPECT_TRUE(watch.alreadyRan(again));
        ASSERT_TRUE(copy.fail());
        ASSERT_TRUE(rig.activate(programWindow(*rig.x, QByteArrayLiteral("helper\0SomeHelper\0"), 0)));
        ASSERT_TRUE(rig.activate(window));
        sendStartup(*rig.x, "remove: ID=" + again.toLatin1());
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
        EXPECT_EQ(finished.first().first().toString(), again);
        roundTrip(*rig.x);
        EXPECT_TRUE(terminated.isEmpty());

        keeper.end();
        ASSERT_TRUE(goneFromTheList(rig, list, window));
        ASSERT_TRUE(waitUntil([&] { return terminated.count() == 1; }, 30000));
        EXPECT_EQ(terminated.first().first().toLongLong(), daemon.pid());
        EXPECT_FALSE(watch.knows(daemon.pid()));
    }

    // A program running hidden since before (no window of it seen), launched again: the launched
    // copy hands over and leaves with 1, and the running copy shows its window a moment later,
    // which opens the launch. With no window, the copy's end is told once that moment is over.
    for (const bool windowComes : {true, false}) {
        SCOPED_TRACE(windowComes ? "hidden, the copy leaves 1, then the running copy's window"
                                 : "hidden, the copy leaves 1, and no window");
        const RigProgram hidden(rig);
        LaunchedCopy copy(rig);
        const QString id = launch("org.example.Term", copy.pid());
        EXPECT_FALSE(watch.alreadyRan(id));
        ASSERT_TRUE(copy.fail());
        roundTrip(*rig.x);
        EXPECT_TRUE(terminated.isEmpty()) << "told a crash at once";
        if (windowComes) {
            ASSERT_TRUE(hidden.show("xterm", "XTerm"));
            ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
            EXPECT_EQ(finished.first().first().toString(), id);
            roundTrip(*rig.x);
            EXPECT_TRUE(terminated.isEmpty());
            ASSERT_TRUE(quits(watch, hidden));
        } else {
            ASSERT_TRUE(waitUntil([&] { return terminated.count() == 1; }, 30000));
            EXPECT_EQ(terminated.first().first().toLongLong(), copy.pid());
            EXPECT_TRUE(finished.isEmpty());
        }
    }
}
