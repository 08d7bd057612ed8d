/*
 * Puts the application's window, quit and session-end operations on top of Qt. A termination
 * signal travels from its handler through a socket pair to a notifier in the event loop, which
 * emits sessionEnding(). The session manager's commitDataRequest emits the same signal, so a
 * listener may hear it more than once.
 */
#include "Platform/Desktop/AppShell.h"

#include "Platform/Desktop/StatusItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 0 is read by the notifier and index 1 written by the handler; -1 means the pair has not
// been made.
int g_signalPipe[2] = {-1, -1};

// The write end is non-blocking: a full buffer drops the byte rather than hold up the handler, and
// the bytes already there still wake the notifier.
void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; the notifier does the rest on the main thread.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

AppShell::AppShell(QObject *parent)
    : QObject(parent) {}

AppShell::~AppShell() = default;

void AppShell::setActivationPolicy(ActivationPolicy policy) {
    m_policy = policy;
    emit activationPolicyChanged();
}

QList<QWindow *> AppShell::windows() const {
    return QGuiApplication::topLevelWindows();
}

bool AppShell::canBecomeMain(const QWindow *window) {
    if (!window || window->transientParent())
        return false;
    if (window->property("revezizPanel").toBool())
        return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Window;
}

void AppShell::orderOut(QWindow *window) {
    window->hide();
}

void AppShell::makeKeyAndOrderFront(QWindow *window) {
    // showNormal() would also undo a maximised or full-screen state, so it is kept for minimised
    // windows.
    if (window->visibility() == QWindow::Minimized)
        window->showNormal();
    else
        window->show();
    window->raise();
    window->requestActivate();
}

void AppShell::activate() {
    if (QWindow *focus = QGuiApplication::focusWindow())
        focus->requestActivate();
}

void AppShell::endAttachedSheets() {
    for (QWindow *window : windows())
        if (window->transientParent() && window->isVisible())
            window->close();
}

void AppShell::terminate() {
    // The zero timer lets the caller return to the event loop before quit() runs.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

bool AppShell::hasStatusArea() const {
    // Qt's question blocks on the tray's host: asked only once that host has answered this process.
    return StatusItem::trayHostAnswered() && QSystemTrayIcon::isSystemTrayAvailable();
}

void AppShell::installSessionEndHandlers() {
    if (g_signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
            return;
        ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(sig, &action, nullptr);
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // The bytes must be taken out, or the notifier would keep firing. Up to 16 go in one read,
        // so signals arriving close together can give a single sessionEnding().
        char buffer[16];
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], buffer, sizeof buffer);
        emit sessionEnding();
    });
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The session is ending: nothing is cancelled, the process goes with it.
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { emit sessionEnding(); });
    }
}
