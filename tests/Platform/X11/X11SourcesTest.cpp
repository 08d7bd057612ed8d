/*
 * Checks the X11 connection, window list, application watch, desktop-entry lookup and idle counter
 * by their visible results. Tests with terminals start an xterm through the rig, find its window
 * by process id, change something and wait for the answer, because the terminal and the window
 * manager are separate processes that react in their own time. The window list and the watch share
 * the rig's connection, so the rig is checked before either is built. Signal spies are cleared
 * between steps wherever an earlier signal could satisfy a later wait. The entry lookup needs no
 * display and works on temporary folders.
 */
#include "Platform/X11/X11Applications.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11IdleTime.h"
#include "Platform/X11/X11WindowList.h"
#include "TestSupport.h"
#include "X11Rig.h"
#include "X11RigWindows.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body;
// inside a helper it would leave only the helper and the test would run on. It expands to two
// separate statements, so an unbraced `if` in front would guard only the first.
#define REQUIRE_RIG(rig)                                                                                     \
    if (!(rig).ok())                                                                                         \
        GTEST_SKIP() << (rig).missing.toStdString();                                                         \
    if (!X11Rig::haveXterm())                                                                                \
        GTEST_SKIP() << "xterm is not installed (scripts/setup installs it)";

} // namespace

TEST(X11Connection, WithoutAServerThereIsNoConnection) {
    // A failed open is told by a null result, so callers have to test the pointer before using it.
    EXPECT_EQ(X11Connection::open(QStringLiteral(":4999")), nullptr);
    // The tests run offscreen: the session has no X server to offer, whatever DISPLAY says.
    EXPECT_EQ(X11Connection::session(), nullptr);
}

TEST(X11WindowList, SeesTheTerminalWithItsFrameAndFollowsItsMove) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    X11WindowList list(rig.x);
    QSignalSpy changed(&list, &X11WindowList::changed);
    QProcess &xterm = rig.xterm(QStringLiteral("80x24+200+300"));

    std::optional<X11Window> seen;
    // The predicate assigns `seen` on each try, so once the wait succeeds it holds the very window
    // that was found and can be dereferenced below.
    ASSERT_TRUE(waitUntil([&] { return (seen = windowOf(list, xterm.processId())).has_value(); }, 30000))
        << listed(list) << ", the terminal " << xterm.processId() << " in state " << xterm.state();
    EXPECT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(seen->layer, X11Window::ordinaryLayer);
    EXPECT_EQ(seen->windowClass, QStringLiteral("XTerm"));
    EXPECT_FALSE(seen->alpha.has_value());
    // The window manager puts the frame, title bar included, where the program asked.
    ASSERT_TRUE(waitUntil(
        [&] {
            seen = windowOf(list, xterm.processId());
            return seen && seen->frame.topLeft() == QPoint(200, 300);
        },
        30000))
        << (seen ? seen->frame.topLeft().y() : -1);
    // Taken only after the frame has reached its place, since the size is compared again after the
    // move.
    const QRect before = seen->frame;

    // Opening the terminal has already raised this signal; without the clear, the next wait would
    // pass at once and prove nothing about the move.
    changed.clear();
    rig.move(seen->id, 500, 150);
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }, 30000));
    ASSERT_TRUE(waitUntil(
        [&] {
            seen = windowOf(list, xterm.processId());
            return seen && seen->frame.topLeft() == QPoint(500, 150);
        },
        30000))
        << (seen ? seen->frame.topLeft().y() : -1);
    // A move must change the position alone.
    EXPECT_EQ(seen->frame.size(), before.size());

    // Front-most first: a second terminal opened later covers the first. The window manager may
    // list the new window before it raises it, so the order is waited for, not sampled.
    QProcess &second = rig.xterm(QStringLiteral("40x10+50+50"));
    ASSERT_TRUE(waitUntil([&] { return windowOf(list, second.processId()).has_value(); }, 30000));
    EXPECT_TRUE(waitUntil(
        [&] {
            // One snapshot serves both checks. The size test comes first because `first()` must
            // not be called on an empty list, and it also makes sure there is another window to be
            // in front of.
            const QList<X11Window> windows = list.windows();
            return windows.size() >= 2 && windows.first().pid == second.processId();
        },
        30000));
}

TEST(X11WindowList, WithoutAWindowManagerTheMappedTopLevelsStandIn) {
    X11Rig rig({.windowManager = false});
    REQUIRE_RIG(rig);
    X11WindowList list(rig.x);
    QProcess &xterm = rig.xterm(QStringLiteral("80x24+20+40"));
    std::optional<X11Window> seen;
    ASSERT_TRUE(waitUntil([&] { return (seen = windowOf(list, xterm.processId())).has_value(); }, 30000));
    // No window manager adds a frame or moves the window here, so the corner is exactly the +20+40
    // asked for.
    EXPECT_EQ(seen->frame.topLeft(), QPoint(20, 40));
}

TEST(X11AppWatch, NamesTheActiveApplicationAndFollowsLaunchesAndExits) {
    X11Rig rig({});
    REQUIRE_RIG(rig);
    QTemporaryDir apps;
    // StartupWMClass=XTerm is what ties this entry to the terminals. It carries a plain and a
    // Persian name, and the checks below expect the Persian one to win.
    writeEntry(apps.path(), QStringLiteral("org.example.Term.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nName[fa]=پایانه\n"
                              "Categories=System;TerminalEmulator;\nStartupWMClass=XTerm\n"));
    X11WindowList list(rig.x);
    QProcess &first = rig.xterm();
    std::optional<X11Window> firstWindow;
    // The first terminal must be up before the watch is built: if it started later it could be
    // reported as a launch, and the first launch below would carry the wrong process id.
    ASSERT_TRUE(
        waitUntil([&] { return (firstWindow = windowOf(list, first.processId())).has_value(); }, 30000))
        << listed(list) << ", the terminal " << first.processId() << " in state " << first.state();

    X11AppWatch watch(rig.x, {apps.path()});
    QSignalSpy activated(&watch, &X11AppWatch::activated);
    QSignalSpy launched(&watch, &X11AppWatch::launched);
    QSignalSpy terminated(&watch, &X11AppWatch::terminated);

    // A process that starts now is a launch; the terminal that ran before is not.
    QProcess &second = rig.xterm(QStringLiteral("40x10+600+100"));
    ASSERT_TRUE(waitUntil([&] { return launched.count() > 0; }, 30000));
    // The first argument of the first recorded signal; the spy keeps it as a QVariant.
    const auto app = launched.first().first().value<X11Application>();
    EXPECT_EQ(app.pid, second.processId());
    ASSERT_TRUE(app.entry.has_value());
    EXPECT_EQ(app.id(), QStringLiteral("org.example.Term"));
    EXPECT_EQ(app.name(), QStringLiteral("پایانه"));
    EXPECT_EQ(app.entry->categories,
              (QStringList{QStringLiteral("System"), QStringLiteral("TerminalEmulator")}));

    // Switching from the second terminal to the first names the first.
    std::optional<X11Window> secondWindow;
    // A launch tells of a process, while activating needs a window id, so the window is waited for
    // separately.
    ASSERT_TRUE(
        waitUntil([&] { return (secondWindow = windowOf(list, second.processId())).has_value(); }, 30000));
    ASSERT_TRUE(rig.activate(secondWindow->id));
    // Looks through all activations recorded since the last clear, not just the latest, so other
    // windows becoming active in between do not disturb the wait.
    const auto told = [&](qint64 pid) {
        for (const auto &args : activated)
            if (args.first().value<X11Application>().pid == pid)
                return true;
        return false;
    };
    // The watch reads the active window when it hears of a change: it must have heard of the
    // second before the first comes back, or a quick return to the first is no change to it.
    ASSERT_TRUE(waitUntil([&] { return told(second.processId()); }, 30000));
    // Drops any earlier activation of the first terminal, so that only the switch back can satisfy
    // the next wait.
    activated.clear();
    ASSERT_TRUE(rig.activate(firstWindow->id));
    ASSERT_TRUE(waitUntil([&] { return told(first.processId()); }, 30000))
        << activated.count() << " other activations; the watch names "
        << (watch.active() ? watch.active()->pid.value_or(-1) : -1) << ", the first terminal is "
        << first.processId();
    const std::optional<X11Application> active = watch.active();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->pid, first.processId());
    EXPECT_EQ(active->windowClass, QStringLiteral("XTerm"));

    // The launched process ending is told once, with its process id.
    const qint64 pid = second.processId();
    // The id had to be read before this, as QProcess gives 0 once its process is no longer
    // running.
    second.terminate();
    ASSERT_TRUE(waitUntil([&] { return terminated.count() > 0; }, 30000));
    EXPECT_EQ(terminated.first().first().toLongLong(), pid);
    // The wait above ends at the first signal, so the exact counts are checked only after this
    // further exchange, when a repeated one would have had time to show.
    roundTrip(*rig.x);
    EXPECT_EQ(terminated.count(), 1);
    EXPECT_EQ(launched.count(), 1);
}

TEST(X11DesktopEntries, MatchesAWindowClassToItsEntry) {
    QTemporaryDir home, system;
    // The same file name stands in both folders with different names inside, so the name found
    // tells which copy won. Only this copy sets NoDisplay, which still allows a match, unlike
    // Hidden below.
    writeEntry(home.path(), QStringLiteral("org.example.Editor.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=My Editor\nNoDisplay=true\n"));
    writeEntry(system.path(), QStringLiteral("org.example.Editor.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=System Editor\n"));
    // The doubled backslash leaves `\s` in the file, which the entry format reads as a space. The
    // action group has a Name of its own, which must not replace the application's.
    writeEntry(system.path(), QStringLiteral("firefox-esr.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Firefox\\sESR\n"
                              "Categories=Network;WebBrowser;\nStartupWMClass=firefox-esr\n"
                              "[Desktop Action new]\nName=New Window\n"));
    writeEntry(system.path(), QStringLiteral("gone.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n"));
    writeEntry(system.path(), QStringLiteral("link.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Link\nName=Link\n"));
    // The path below the folder becomes the id with the slash turned into a dash:
    // kde/konsole.desktop gives kde-konsole.
    writeEntry(system.path(), QStringLiteral("kde/konsole.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Konsole\nStartupWMClass=konsole\n"));
    // The order is the precedence: the home folder comes before the system one.
    X11DesktopEntries entries({home.path(), system.path()});

    // An empty `id` means that no entry may match; `name` is then not compared.
    struct Case {
        QString instance, windowClass;
        std::optional<QString> id;
        QString name;
    } cases[] = {
        {"Navigator", "firefox-esr", "firefox-esr", "Firefox ESR"}, // StartupWMClass, escapes
        {"editor", "Editor", "org.example.Editor", "My Editor"},    // id suffix; the user's own first
        {"gone", "Gone", std::nullopt, {}},                         // hidden
        {"link", "Link", std::nullopt, {}},                         // not an application
        {"konsole", "Konsole", "kde-konsole", "Konsole"},           // a subfolder joins the id
        {"", "", std::nullopt, {}},
        {"xyz", "Unknown", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.windowClass.toStdString());
        const auto found = entries.match(c.instance, c.windowClass);
        // Ends the test on a mismatch, so `*c.id` below is read only when the row has an id, and
        // the lookups after the loop can rely on a match.
        ASSERT_EQ(found.has_value(), c.id.has_value());
        if (found) {
            EXPECT_EQ(found->id, *c.id);
            EXPECT_EQ(found->name, c.name);
        }
    }
    EXPECT_TRUE(entries.match("editor", "Editor")->noDisplay);
    EXPECT_EQ(entries.match("Navigator", "firefox-esr")->categories,
              (QStringList{QStringLiteral("Network"), QStringLiteral("WebBrowser")}));
}

// Needs no terminal, so it checks the rig alone instead of using the macro.
TEST(X11IdleTime, CountsFromTheLastInput) {
    X11Rig rig({.windowManager = false});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    X11IdleTime idle(rig.x);
    ASSERT_TRUE(idle.isAvailable());
    // Idle time has to reach a second first, or the drop below one second later would not show
    // that the pointer's move caused it. A missing reading counts as 0 here and as 99 in the last
    // wait, so in both it means waiting on, never success.
    ASSERT_TRUE(waitUntil([&] { return idle.seconds().value_or(0) >= 1.0; }, 30000));
    if (!rig.xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}))
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    ASSERT_TRUE(waitUntil([&] { return idle.seconds().value_or(99) < 1.0; }, 30000));
}
