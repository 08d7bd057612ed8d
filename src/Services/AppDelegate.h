#pragma once

// What launching, quitting and reopening mean for an application that lives on in the tray:
// the user's Quit hides the main windows and leaves the tray icon; reopening (a second launch)
// brings the main window back; only a real quit (the tray panel's full quit, the relaunch
// after a self-update, or the session ending) ends the process. Main thread only.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppShell;

class AppDelegate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool allowRealQuit READ allowRealQuit WRITE setAllowRealQuit NOTIFY allowRealQuitChanged)

public:
    enum class TerminateReply { terminateNow, terminateCancel };

    // The shell must outlive the delegate.
    explicit AppDelegate(AppShell &shell, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application, if any.
    static AppDelegate *current();

    bool allowRealQuit() const { return m_allowRealQuit; }
    // Once true, every later termination request ends the process.
    void setAllowRealQuit(bool allow);

    void applicationDidFinishLaunching();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // Hides the main windows unless a real quit was asked for (or there is no tray to come
    // back from).
    TerminateReply applicationShouldTerminate();
    // Restores the main window; always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // The user's Quit: a termination request that normally only hides the application.
    Q_INVOKABLE void requestQuit();
    // Makes the application regular again and brings the first main window forward.
    Q_INVOKABLE void restoreMainWindow();
    // Ends the process: allows the real quit, closes attached dialogs, asks to terminate.
    static void terminateForReal();

    AppShell &shell() const { return m_shell; }

signals:
    void allowRealQuitChanged();

private:
    AppShell &m_shell;
    bool m_allowRealQuit = false;
    static QPointer<AppDelegate> s_current;
};
