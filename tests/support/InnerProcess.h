#pragma once

// The application in a process of its own: this test executable again, running one inner case
// that skips unless its variable is set. The outer case starts it with its environment and reads
// what it prints; the inner case runs the application as main() does, against a stand-in service
// of its own, says what it reached on its output and takes lines on its input.

#include "DrivenApp.h"

#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

// The outer case's side.

// Whether the inner process is checked for what it leaves allocated at its end.
enum class LeakCheck { on, off };

// `env` with the sanitizer's leak check off: what an abrupt end leaves allocated is no leak; a
// use of freed memory still aborts.
inline QProcessEnvironment withoutLeakCheck(QProcessEnvironment env) {
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return env;
}

// Starts this test executable again as `inner`, running only the case `filter`, with `env`; its
// output merged. It ends with this process.
inline void startInnerCase(QProcess &inner, const QString &filter, QProcessEnvironment env) {
    diesWithTheTest(inner);
    // The inner process may end without removing its folders: they go with this process's.
    env.insert(QStringLiteral("TMPDIR"), testHome());
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
}

// The same on `display` through Qt's xcb platform, with `flag` set (the inner case skips itself
// without it).
inline void startInnerOnDisplay(QProcess &inner, const QString &display, const char *flag,
                                const QString &filter,
                                QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    startInnerCase(inner, filter, env);
}

// Waits until `inner` has printed `what`, or has ended: what it printed is added to `output`.
inline bool innerSays(QProcess &inner, QByteArray &output, const char *what, int timeoutMs = 120000) {
    return waitUntil(
        [&] {
            output += inner.readAll();
            return output.contains(what) || inner.state() == QProcess::NotRunning;
        },
        timeoutMs);
}

// Whether the sanitizers reported nothing in what a process printed.
inline bool sanitizersSilent(const QByteArray &output) {
    return !output.contains("Sanitizer") && !output.contains("runtime error");
}

// The inner case's side.

// Prints a line for the outer case to read.
inline void sayToOuter(const char *what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Hands each line that comes on this process's input, trimmed, to `heard`, while it lives; the
// input's end leaves it silent.
class InputLines {
public:
    explicit InputLines(std::function<void(const QByteArray &)> heard)
        : m_heard(std::move(heard)) {
        QObject::connect(&m_input, &QSocketNotifier::activated, &m_input, [this] { read(); });
    }

private:
    void read() {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(buffer, got);
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            m_heard(line);
        }
    }

    std::function<void(const QByteArray &)> m_heard;
    QSocketNotifier m_input{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_pending;
};

// Waits until `line` comes on this process's input (at most two minutes).
inline bool heardOnInput(const QByteArray &line) {
    bool came = false;
    InputLines input([&](const QByteArray &heard) { came = came || heard == line; });
    return waitUntil([&] { return came; }, 120000);
}

// The application as main() runs it: against a stand-in service of its own, which offers no newer
// client, with the real shell, which ends the process on Ctrl+Q and on the signals a session's end
// sends. `app` goes before the service.
class InnerApp {
public:
    // Starts the service and the application, and finishes its launch.
    void start() {
        ASSERT_TRUE(svc.start());
        ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
        APIConfig::setBaseURL(svc.baseUrl());
        RevezizApp::configureApplication(*qGuiApp);
        RevezizApp::Options options = DrivenApp::testOptions(svc.baseUrl(), workspace, notifier);
        options.shell.reset();
        app = std::make_unique<RevezizApp>(std::move(options));
        app->shell().installSessionEndHandlers();
        ASSERT_TRUE(app->start());
        app->appDelegate().applicationDidFinishLaunching();
    }

    StandInService svc;
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    std::unique_ptr<RevezizApp> app;
};
