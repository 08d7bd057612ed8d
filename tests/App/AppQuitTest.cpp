// The application's end with a screen reader at work: a client of the accessibility bus that
// registers for the events a screen reader follows and reads what takes the focus, as one does.
// The application, on a display and a session bus of the case's own, is moved through a few Tab
// stops while the reader reads them, then ends by Ctrl+Q, by the signal a session's end sends, or
// after the reader has left: each time with status 0 and nothing reported by the sanitizers.

#include "ReaderRig.h"

#include <csignal>

namespace {

constexpr char kInnerFlag[] = "REVEZIZ_QUIT_INNER";
constexpr char kShown[] = "window shown";

enum class End { quitKey, terminateSignal, hangUpSignal };

struct QuitCase {
    const char *name;
    End end;
    // The reader leaves before the end.
    bool readerLeaves;
};

void PrintTo(const QuitCase &c, std::ostream *os) {
    *os << c.name;
}

} // namespace

// The application as main() runs it, on the display and the bus the outer case gives: the real
// shell, which ends the process on Ctrl+Q and on the signals a session's end sends. A line on its
// input presses a key in its window: "tab" Tab, "quit" Ctrl+Q. The application object goes when
// the event loop returns, as at the end of main().
TEST(AppQuit, InnerRunsUntilItIsEnded) {
    if (qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    InnerApp inner;
    ASSERT_NO_FATAL_FAILURE(inner.start());
    int status = -1;
    {
        QQuickWindow *window = inner.app->mainWindow();
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }, DrivenApp::loadedMachineMs));
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isActive(); }, DrivenApp::loadedMachineMs));
        InputLines input([&](const QByteArray &line) {
            if (line == "tab")
                QTest::keyClick(window, Qt::Key_Tab);
            else if (line == "quit")
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        });
        sayToOuter(kShown);
        status = QCoreApplication::exec();
    }
    inner.app.reset();
    EXPECT_EQ(status, 0);
}

class AppQuit : public BesideAReader<QuitCase> {
protected:
    AppQuit()
        : BesideAReader(kInnerFlag) {}
};

TEST_P(AppQuit, EndsCleanlyAfterAScreenReaderReadIt) {
    const QuitCase &c = GetParam();
    ReaderRig &rig = *m_rig;

    // Qt's bridge to the reader holds each key event until the reader's registry has seen it, and
    // the process that Ctrl+Q ends leaves its last one held (Qt's, not the application's): there
    // the end is checked for freed memory, not for what is left allocated.
    rig.startInner("AppQuit.InnerRunsUntilItIsEnded", kInnerFlag, {},
                   c.end == End::quitKey ? LeakCheck::off : LeakCheck::on);
    ASSERT_TRUE(rig.innerSays(kShown) && rig.output.contains(kShown)) << rig.output.toStdString();

    // Four Tab stops, each read by the reader before the next key.
    for (int tab = 1; tab <= 4; ++tab) {
        const qsizetype before = rig.heard.count("FOCUS");
        rig.inner.write("tab\n");
        ASSERT_TRUE(rig.readerSays("FOCUS", int(before) + 1) && rig.heard.count("FOCUS") > before)
            << "the reader did not read Tab " << tab << ":\n"
            << rig.heard.toStdString() << rig.output.toStdString();
    }
    if (c.readerLeaves)
        ASSERT_TRUE(rig.readerLeaves()) << "the reader did not leave";

    switch (c.end) {
    case End::quitKey:
        rig.inner.write("quit\n");
        break;
    case End::terminateSignal:
        rig.inner.terminate();
        break;
    case End::hangUpSignal:
        ::kill(pid_t(rig.inner.processId()), SIGHUP);
        break;
    }
    ASSERT_TRUE(rig.innerEnds()) << "the application did not end\n" << rig.output.toStdString();
    EXPECT_TRUE(rig.innerPassedCleanly()) << rig.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, AppQuit,
                         ::testing::Values(QuitCase{"QuitKey", End::quitKey, false},
                                           QuitCase{"TerminateSignal", End::terminateSignal, false},
                                           QuitCase{"HangUpSignal", End::hangUpSignal, false},
                                           QuitCase{"QuitKeyAfterTheReaderLeft", End::quitKey, true}),
                         [](const ::testing::TestParamInfo<QuitCase> &info) {
                             return std::string(info.param.name);
                         });
