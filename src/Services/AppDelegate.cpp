/*
 * Decides whether a quit request hides the application or ends it. requestQuit() asks
 * applicationShouldTerminate(), which either hides the main windows and cancels, or lets the shell
 * terminate. terminateForReal() takes the same path with the real-quit flag set, and
 * restoreMainWindow() reverses the hiding.
 */
#include "Services/AppDelegate.h"

#include "Platform/Desktop/AppShell.h"

#include <QCoreApplication>
#include <QTimer>

// The QPointer clears itself when the delegate is destroyed, so current() then returns null
// instead of a dangling pointer.
QPointer<AppDelegate> AppDelegate::s_current;

AppDelegate::AppDelegate(AppShell &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell) {
    s_current = this;
    connect(&m_shell, &AppShell::sessionEnding, this, [] { terminateForReal(); });
}

AppDelegate::~AppDelegate() = default;

AppDelegate *AppDelegate::current() {
    return s_current.data();
}

void AppDelegate::setAllowRealQuit(bool allow) {
    m_allowRealQuit = allow;
    emit allowRealQuitChanged();
}

void AppDelegate::applicationDidFinishLaunching() {
    m_shell.setActivationPolicy(AppShell::ActivationPolicy::regular);
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    // Without a tray icon there is no way back to a hidden window: quitting really quits.
    if (m_allowRealQuit || !m_shell.hasStatusArea())
        return TerminateReply::terminateNow;
    for (QWindow *window : m_shell.windows())
        if (AppShell::canBecomeMain(window))
            m_shell.orderOut(window);
    m_shell.setActivationPolicy(AppShell::ActivationPolicy::accessory);
    return TerminateReply::terminateCancel;
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    restoreMainWindow();
    return true;
}

void AppDelegate::requestQuit() {
    if (applicationShouldTerminate() == TerminateReply::terminateNow)
        m_shell.terminate();
}

void AppDelegate::restoreMainWindow() {
    m_shell.setActivationPolicy(AppShell::ActivationPolicy::regular);
    for (QWindow *window : m_shell.windows()) {
        if (AppShell::canBecomeMain(window)) {
            m_shell.makeKeyAndOrderFront(window);
            break;
        }
    }
    m_shell.activate();
}

void AppDelegate::terminateForReal() {
    AppDelegate *delegate = current();
    if (!delegate) {
        // The zero timer runs quit from the event loop, since quitting before the loop starts has
        // no effect.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return;
    }
    // Must precede requestQuit(): with the flag false and a status area present, the request would
    // only hide the windows.
    delegate->setAllowRealQuit(true);
    delegate->m_shell.endAttachedSheets();
    delegate->requestQuit();
}
