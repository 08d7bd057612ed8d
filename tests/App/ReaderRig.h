#pragma once

// The application beside a screen reader, without its speech: a display (Xvfb) and a session bus
// of the case's own, a real client of the accessibility bus (`tests/App/atspi-listener.py`) that
// registers for the events a screen reader follows and reads each focused object as one does, and
// the application in a process of its own on them (this test executable again, running one inner
// case) with Qt's accessibility on. The inner case prints what it reached on its output.

#include "DrivenApp.h"
#include "InnerProcess.h"
#include "PrivateSessionBus.h"
#include "X11Rig.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

class ReaderRig {
    static constexpr char kPython[] = "/usr/bin/python3";
    // Made before the processes that use them, and so gone after them.
    std::unique_ptr<X11Rig> m_display;
    std::unique_ptr<PrivateSessionBus> m_bus;

public:
    static QString listenerScript() {
        return QStringLiteral(REVEZIZ_SOURCE_DIR "/tests/App/atspi-listener.py");
    }

    // What the reader needs, or why a case cannot run here: the accessibility bus's launcher and
    // registry, and Python's bindings of its client library.
    static QString readerMissing() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon is not installed (scripts/setup installs it)");
        for (const char *program : {"/usr/libexec/at-spi-bus-launcher", "/usr/libexec/at-spi2-registryd"})
            if (!QFileInfo(QString::fromLatin1(program)).isExecutable())
                return QString::fromLatin1(program) +
                       QStringLiteral(" is missing: at-spi2-core is not installed "
                                      "(scripts/setup installs it)");
        QProcess probe;
        probe.start(QString::fromLatin1(kPython),
                    {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0'); "
                                                          "from gi.repository import Atspi")});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            return QStringLiteral(
                "Python's accessibility client is not installed: python3-gi and gir1.2-atspi-2.0 "
                "(scripts/setup installs them)");
        return {};
    }

    // The display, the bus and the reader, registered for its events; `missing` says why the case
    // cannot run, `failure` what went wrong.
    ReaderRig() {
        if (missing = readerMissing(); !missing.isEmpty())
            return;
        m_display = std::make_unique<X11Rig>(X11Rig::Options{});
        if (!m_display->missing.isEmpty()) {
            missing = m_display->missing;
            return;
        }
        m_bus = std::make_unique<PrivateSessionBus>();
        if (m_bus->address.isEmpty()) {
            failure = QStringLiteral("the session bus did not start");
            return;
        }
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display->display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address);
        // The accessibility bus's address is kept under the runtime folder: the case's own.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), testHome());

        diesWithTheTest(reader);
        reader.setProcessEnvironment(env);
        reader.start(QString::fromLatin1(kPython), {listenerScript()});
        if (!readerSays("READY", 1) || !heard.contains("READY"))
            failure = QStringLiteral("the reader did not start: ") + QString::fromUtf8(heard) +
                      QString::fromLocal8Bit(reader.readAllStandardError());
    }
    ~ReaderRig() {
        reader.closeWriteChannel();
        reader.waitForFinished(DrivenApp::loadedMachineMs);
    }

    // Runs the inner case `name` of this executable as the application, with `flag` set in its
    // environment (the inner case skips without it) and `extra` beside it; checked for what it
    // leaves allocated at its end unless `leaks` is off.
    void startInner(const char *name, const char *flag, const QProcessEnvironment &extra = {},
                    LeakCheck leaks = LeakCheck::on) {
        QProcessEnvironment innerEnv = env;
        innerEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        for (const QString &key : extra.keys())
            innerEnv.insert(key, extra.value(key));
        if (leaks == LeakCheck::off)
            innerEnv = withoutLeakCheck(innerEnv);
        startInnerOnDisplay(inner, m_display->display, flag, QString::fromLatin1(name), innerEnv);
    }

    // Waits until the reader has said `what` `count` times in all, or has ended.
    bool readerSays(const QByteArray &what, int count) {
        return waitUntil(
            [&] {
                heard += reader.readAllStandardOutput();
                return heard.count(what) >= count || reader.state() == QProcess::NotRunning;
            },
            DrivenApp::loadedMachineMs);
    }
    // Waits until the application has printed `what`, or has ended.
    bool innerSays(const char *what, int timeoutMs = 120000) {
        return ::innerSays(inner, output, what, timeoutMs);
    }
    // The reader ends, as a person quits it.
    bool readerLeaves() {
        reader.closeWriteChannel();
        return reader.waitForFinished(DrivenApp::loadedMachineMs);
    }
    // Waits for the application's end: whether it ended by itself within `timeoutMs`.
    bool innerEnds(int timeoutMs = 120000) {
        const bool ended = inner.waitForFinished(timeoutMs);
        output += inner.readAll();
        return ended;
    }
    // Whether the application ended with status 0, its inner case passed, and the sanitizers
    // reported nothing.
    bool innerPassedCleanly() const {
        return inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0 &&
               sanitizersSilent(output) && output.contains("[  PASSED  ] 1 test");
    }

    // The display the reader and the application are on (keys are typed there).
    X11Rig &screen() { return *m_display; }

    QString missing;
    QString failure;
    QProcessEnvironment env;
    QProcess reader;
    QProcess inner;
    // What the reader printed, and what the application did.
    QByteArray heard;
    QByteArray output;
};

// The application's side of a case beside the reader: the window driven as `DrivenApp` drives it,
// in the process the outer case starts with `innerFlag` set; anywhere else the case skips.
class ReaderInnerApp : public DrivenApp {
protected:
    explicit ReaderInnerApp(const char *innerFlag)
        : m_innerFlag(innerFlag) {}
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(m_innerFlag))
            GTEST_SKIP();
        DrivenApp::SetUp();
    }

private:
    const char *m_innerFlag;
};

// The outer case beside the reader: it skips in the application's own process (where `innerFlag`
// is set and the inner case runs), and where the reader cannot run here; else the rig is up.
class OneBesideAReader : public ::testing::Test {
protected:
    explicit OneBesideAReader(const char *innerFlag)
        : m_innerFlag(innerFlag) {}
    void SetUp() override {
        if (!qEnvironmentVariableIsEmpty(m_innerFlag))
            GTEST_SKIP();
        m_rig = std::make_unique<ReaderRig>();
        if (!m_rig->missing.isEmpty())
            GTEST_SKIP() << qPrintable(m_rig->missing);
        ASSERT_TRUE(m_rig->failure.isEmpty()) << qPrintable(m_rig->failure);
    }

    std::unique_ptr<ReaderRig> m_rig;

private:
    const char *m_innerFlag;
};

// The same, for a table of cases.
template <class Param>
class BesideAReader : public OneBesideAReader, public ::testing::WithParamInterface<Param> {
protected:
    using OneBesideAReader::OneBesideAReader;
};
