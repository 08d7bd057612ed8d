// The application's end with a screen reader at work: a client of the accessibility bus that
// registers for the events a screen reader follows and reads what takes the focus, as one does.
// The application, on a display and a session bus of the case's own, is moved through a few Tab
// stops while the reader reads them, then ends by Ctrl+Q, by the signal a session's end sends, or
// after the reader has left: each time with status 0 and nothing reported by the sanitizers.

#include "DrivenApp.h"
#include "PrivateSessionBus.h"
#include "X11Rig.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kInnerFlag[] = "REVEZIZ_QUIT_INNER";
constexpr char kShown[] = "window shown";
constexpr char kPython[] = "/usr/bin/python3";

QString listenerScript() {
    return QStringLiteral(REVEZIZ_SOURCE_DIR "/tests/App/atspi-listener.py");
}

// What the reader needs, or why the case cannot run here: the accessibility bus's launcher and
// registry, and Python's bindings of its client library.
QString readerMissing() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed (scripts/setup installs it)");
    for (const char *program : {"/usr/libexec/at-spi-bus-launcher", "/usr/libexec/at-spi2-registryd"})
        if (!QFileInfo(QString::fromLatin1(program)).isExecutable())
            return QString::fromLatin1(program) + QStringLiteral(" is missing: at-spi2-core is not installed "
                                                                 "(scripts/setup installs it)");
    QProcess probe;
    probe.start(QString::fromLatin1(kPython),
                {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0'); "
                                                      "from gi.repository import Atspi")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral(
            "Python's accessibility client is not installed: python3-gi and gir1.2-atspi-2.0 "
            "(scripts/setup installs them)");
    return {};
}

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
    StandInService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
    APIConfig::setBaseURL(svc.baseUrl());
    RevezizApp::configureApplication(*qGuiApp);
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    RevezizApp::Options options = DrivenApp::testOptions(svc.baseUrl(), workspace, notifier);
    options.shell.reset();
    int status = -1;
    {
        RevezizApp app(std::move(options));
        app.shell().installSessionEndHandlers();
        ASSERT_TRUE(app.start());
        app.appDelegate().applicationDidFinishLaunching();
        QQuickWindow *window = app.mainWindow();
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }, DrivenApp::loadedMachineMs));
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isActive(); }, DrivenApp::loadedMachineMs));
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray pending;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[64];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(buffer, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (line == "tab")
                    QTest::keyClick(window, Qt::Key_Tab);
                else if (line == "quit")
                    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            }
        });
        std::printf("%s\n", kShown);
        std::fflush(stdout);
        status = QCoreApplication::exec();
    }
    EXPECT_EQ(status, 0);
}

class AppQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(AppQuit, EndsCleanlyAfterAScreenReaderReadIt) {
    if (!qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    const QuitCase &c = GetParam();
    if (const QString missing = readerMissing(); !missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    X11Rig rig(X11Rig::Options{});
    if (!rig.missing.isEmpty())
        GTEST_SKIP() << qPrintable(rig.missing);
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "the session bus did not start";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), rig.display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    // The accessibility bus's address is kept under the runtime folder: the case's own.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), testHome());

    // The reader, registered for its events before the application starts.
    QProcess reader;
    diesWithTheTest(reader);
    reader.setProcessEnvironment(env);
    reader.start(QString::fromLatin1(kPython), {listenerScript()});
    QByteArray heard;
    const auto readerSays = [&](const QByteArray &what, int count) {
        return waitUntil(
            [&] {
                heard += reader.readAllStandardOutput();
                return heard.count(what) >= count || reader.state() == QProcess::NotRunning;
            },
            DrivenApp::loadedMachineMs);
    };
    ASSERT_TRUE(readerSays("READY", 1) && heard.contains("READY"))
        << heard.toStdString() << reader.readAllStandardError().toStdString();

    QProcess inner;
    diesWithTheTest(inner);
    QProcessEnvironment innerEnv = env;
    innerEnv.insert(QString::fromLatin1(kInnerFlag), QStringLiteral("1"));
    innerEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    innerEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    innerEnv.insert(QStringLiteral("TMPDIR"), testHome());
    // Qt's bridge to the reader holds each key event until the reader's registry has seen it, and
    // the process that Ctrl+Q ends leaves its last one held (Qt's, not the application's): there
    // the end is checked for freed memory, not for what is left allocated.
    if (c.end == End::quitKey)
        innerEnv.insert(QStringLiteral("ASAN_OPTIONS"),
                        innerEnv.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    inner.setProcessEnvironment(innerEnv);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AppQuit.InnerRunsUntilItIsEnded")});
    QByteArray output;
    const auto innerSays = [&](const char *what) {
        return waitUntil(
            [&] {
                output += inner.readAll();
                return output.contains(what) || inner.state() == QProcess::NotRunning;
            },
            120000);
    };
    ASSERT_TRUE(innerSays(kShown) && output.contains(kShown)) << output.toStdString();

    // Four Tab stops, each read by the reader before the next key.
    for (int tab = 1; tab <= 4; ++tab) {
        const qsizetype before = heard.count("FOCUS");
        inner.write("tab\n");
        ASSERT_TRUE(readerSays("FOCUS", int(before) + 1) && heard.count("FOCUS") > before)
            << "the reader did not read Tab " << tab << ":\n"
            << heard.toStdString() << output.toStdString();
    }
    if (c.readerLeaves) {
        reader.closeWriteChannel();
        ASSERT_TRUE(reader.waitForFinished(DrivenApp::loadedMachineMs)) << "the reader did not leave";
    }

    switch (c.end) {
    case End::quitKey:
        inner.write("quit\n");
        break;
    case End::terminateSignal:
        inner.terminate();
        break;
    case End::hangUpSignal:
        ::kill(pid_t(inner.processId()), SIGHUP);
        break;
    }
    ASSERT_TRUE(inner.waitForFinished(120000)) << "the application did not end\n" << output.toStdString();
    output += inner.readAll();
    EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
    EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    reader.closeWriteChannel();
    reader.waitForFinished(DrivenApp::loadedMachineMs);
}

INSTANTIATE_TEST_SUITE_P(Ends, AppQuit,
                         ::testing::Values(QuitCase{"QuitKey", End::quitKey, false},
                                           QuitCase{"TerminateSignal", End::terminateSignal, false},
                                           QuitCase{"HangUpSignal", End::hangUpSignal, false},
                                           QuitCase{"QuitKeyAfterTheReaderLeft", End::quitKey, true}),
                         [](const ::testing::TestParamInfo<QuitCase> &info) {
                             return std::string(info.param.name);
                         });
