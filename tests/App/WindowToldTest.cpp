// A window made active is told to a screen reader once: the window, then its focus. The tray
// panel, a window of its own whose content is a dialog, is opened beside a real client of the
// accessibility bus: the reader hears the panel's window come, then the panel with its focus, and
// nothing of it before the window or a second time; so each time it opens and each time the main
// window comes back as it closes.

#include "Platform/Desktop/StatusItem.h"
#include "ReaderRig.h"
#include "Services/MenuBarController.h"
#include "Views/Keyboard/KeyboardFocus.h"

#include <QAccessible>

namespace {

constexpr char kInnerFlag[] = "REVEZIZ_WINDOW_TOLD_INNER";

// A line "told <name>" from the inner case: the window's focus was told (its activation settled),
// then Tab moved the focus to the control named `name`, whose telling ends what the window's
// coming told.
constexpr char kTold[] = "told ";

// The application on the display, from a calm page (the settings, where nothing moves the focus by
// itself). A line "open" on its input opens the tray panel, "close" closes it by Escape; each time
// the window made active has told its focus, Tab moves it on and the inner case says where.
class WindowToldWalk : public ReaderInnerApp {
protected:
    WindowToldWalk()
        : ReaderInnerApp(kInnerFlag) {}

    // Makes `target` active by `activate` and waits until its focus object has told where the
    // focus is, then presses Tab there and says where the focus went. (With no `activate`, only
    // the Tab.)
    ::testing::AssertionResult toldThenTab(QQuickWindow *target, const std::function<void()> &activate) {
        if (activate) {
            KeyboardFocus *focus = nullptr;
            for (KeyboardFocus *candidate : target->findChildren<KeyboardFocus *>())
                if (candidate->window() == target)
                    focus = candidate;
            if (!focus)
                return ::testing::AssertionFailure() << "the window has no focus object";
            bool told = false;
            const QMetaObject::Connection link =
                QObject::connect(focus, &KeyboardFocus::focusTold, [&] { told = true; });
            activate();
            const bool settled = settleUntil([&] { return target->isActive() && told; });
            QObject::disconnect(link);
            if (!settled)
                return ::testing::AssertionFailure() << "the window was not made active and told";
        }
        QQuickItem *before = target->activeFocusItem();
        QTest::keyClick(target, Qt::Key_Tab);
        if (!settleUntil([&] { return target->activeFocusItem() && target->activeFocusItem() != before; }))
            return ::testing::AssertionFailure() << "Tab did not move the focus";
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(target->activeFocusItem());
        sayToOuter(
            qPrintable(QString::fromLatin1(kTold) + (node ? node->text(QAccessible::Name) : QString())));
        return ::testing::AssertionSuccess();
    }
};

// What the reader printed from `from` on, one line each.
QList<QByteArray> linesFrom(const QByteArray &heard, qsizetype from) {
    return heard.mid(from).split('\n');
}

// Whether the reader's `line` tells the focus on the control named `name` (in a dialog or not).
bool toldFocusOn(const QByteArray &line, const QByteArray &name) {
    return line.startsWith("FOCUS ") &&
           (line.endsWith(' ' + name) || line.contains(' ' + name + " IN-DIALOG "));
}

} // namespace

TEST_F(WindowToldWalk, InnerOpensAndClosesTheTrayPanel) {
    window->requestActivate();
    ASSERT_TRUE(settleUntil([&] { return window->isActive(); }));
    key(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem(QStringLiteral("settingsView")));
    MenuBarController *menuBar = app->menuBar();
    ASSERT_NE(menuBar, nullptr);
    QQuickWindow *panel = menuBar->popover()->window();
    ASSERT_NE(panel, nullptr);
    int closed = 0;
    InputLines input([&](const QByteArray &line) {
        if (line == "start") {
            EXPECT_TRUE(toldThenTab(window, {}));
        } else if (line == "open") {
            EXPECT_TRUE(toldThenTab(panel, [&] { menuBar->toggle(); }));
        } else if (line == "close") {
            EXPECT_TRUE(toldThenTab(window, [&] { QTest::keyClick(panel, Qt::Key_Escape); }));
            ++closed;
        }
    });
    sayToOuter("ready");
    ASSERT_TRUE(settleUntil([&] { return closed == 2; }, 240000));
    sayToOuter("walked");
}

class WindowTold : public BesideAReader<int> {
protected:
    WindowTold()
        : BesideAReader(kInnerFlag) {}

    // Asks the inner case for `step`, and waits until it has said where Tab went afterwards and
    // the reader has read that: the windows and focus the reader was told from the end of the last
    // step on, up to that telling.
    ::testing::AssertionResult walk(const char *step, QList<QByteArray> &told) {
        ReaderRig &rig = *m_rig;
        const qsizetype heardFrom = m_heardUpTo;
        const qsizetype saidFrom = rig.output.size();
        rig.inner.write(QByteArray(step) + '\n');
        if (!waitUntil(
                [&] {
                    rig.output += rig.inner.readAll();
                    return rig.output.indexOf(kTold, saidFrom) >= 0 ||
                           rig.inner.state() == QProcess::NotRunning;
                },
                120000) ||
            rig.output.indexOf('\n', rig.output.indexOf(kTold, saidFrom)) < 0)
            return ::testing::AssertionFailure() << "the application did not take «" << step << "»\n"
                                                 << rig.output.toStdString();
        const qsizetype at = rig.output.indexOf(kTold, saidFrom) + qsizetype(sizeof(kTold)) - 1;
        const QByteArray tabbedTo = rig.output.mid(at, rig.output.indexOf('\n', at) - at);
        const auto ended = [&] {
            for (const QByteArray &line : linesFrom(rig.heard, heardFrom))
                if (toldFocusOn(line, tabbedTo))
                    return true;
            return false;
        };
        if (!waitUntil(
                [&] {
                    rig.heard += rig.reader.readAllStandardOutput();
                    return ended() || rig.reader.state() == QProcess::NotRunning;
                },
                DrivenApp::loadedMachineMs) ||
            !ended())
            return ::testing::AssertionFailure()
                   << "the reader did not read «" << tabbedTo.toStdString() << "»:\n"
                   << rig.heard.mid(heardFrom).toStdString();
        told.clear();
        m_heardUpTo = heardFrom;
        for (const QByteArray &line : linesFrom(rig.heard, heardFrom)) {
            m_heardUpTo += line.size() + 1;
            if (toldFocusOn(line, tabbedTo))
                break;
            if (line.startsWith("FOCUS ") || line.startsWith("WINDOW "))
                told.append(line);
        }
        return ::testing::AssertionSuccess();
    }

    // Where the reader's lines of the next step start: after the Tab that ended the last one.
    qsizetype m_heardUpTo = 0;
};

// Each coming of a window, as the reader heard it up to the Tab after it: the window, then one
// focus, and no focus before the window.
TEST_P(WindowTold, TheTrayPanelAndTheWindowAreToldOnceAsTheyCome) {
    ReaderRig &rig = *m_rig;
    rig.startInner("WindowToldWalk.InnerOpensAndClosesTheTrayPanel", kInnerFlag, {}, LeakCheck::off);
    ASSERT_TRUE(rig.innerSays("ready") && rig.output.contains("ready")) << rig.output.toStdString();
    // What the reader heard up to a Tab on the window's first page.
    QList<QByteArray> started;
    ASSERT_TRUE(walk("start", started));
    for (int opening = 1; opening <= 2; ++opening) {
        for (const char *step : {"open", "close"}) {
            QList<QByteArray> told;
            ASSERT_TRUE(walk(step, told)) << step << " " << opening;
            const std::string heard = QByteArray(told.join('\n')).toStdString();
            // The window came first (told as it is made active), then its focus, once.
            ASSERT_FALSE(told.isEmpty()) << step << " " << opening << ": nothing told";
            EXPECT_TRUE(told.first().startsWith("WINDOW ")) << step << " " << opening << ":\n" << heard;
            EXPECT_EQ(told.size(), 2) << step << " " << opening << ":\n" << heard;
        }
    }
    ASSERT_TRUE(rig.innerSays("walked") && rig.output.contains("walked")) << rig.output.toStdString();
    rig.inner.closeWriteChannel();
    ASSERT_TRUE(rig.innerEnds()) << "the application did not end\n" << rig.output.toStdString();
    EXPECT_TRUE(rig.innerPassedCleanly()) << rig.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Once, WindowTold, ::testing::Values(0));
