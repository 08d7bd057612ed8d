#pragma once

// The application object as the application delegate sees it: its windows, whether it shows
// as a regular application or only through its tray icon, activation and ending the process.
// The real shell works on QGuiApplication; tests subclass it to observe terminate().

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

class AppShell : public QObject {
    Q_OBJECT
public:
    // regular: the main window may show; accessory: only the tray icon remains.
    enum class ActivationPolicy { regular, accessory };
    Q_ENUM(ActivationPolicy)

    explicit AppShell(QObject *parent = nullptr);
    ~AppShell() override;

    ActivationPolicy activationPolicy() const { return m_policy; }
    void setActivationPolicy(ActivationPolicy policy);

    // Top-level windows in the application's order, hidden ones included.
    virtual QList<QWindow *> windows() const;
    // Ordinary top-level windows; popups, tool windows, transient dialogs and windows marked
    // with the property "revezizPanel" do not count.
    static bool canBecomeMain(const QWindow *window);
    // Hides the window without closing it.
    virtual void orderOut(QWindow *window);
    // Shows the window, raises it and asks for keyboard focus.
    virtual void makeKeyAndOrderFront(QWindow *window);
    // Asks the desktop to bring the application forward.
    virtual void activate();
    // Closes the dialogs attached to the application's windows.
    virtual void endAttachedSheets();
    // Ends the event loop, and with it the process.
    virtual void terminate();
    // Whether the desktop shows tray icons; without one, hiding would strand the process.
    virtual bool hasStatusArea() const;

    // SIGTERM, SIGINT and SIGHUP, and the session manager's request to save and quit, are
    // reported as sessionEnding(). Call once, on the main thread.
    void installSessionEndHandlers();

signals:
    void activationPolicyChanged();
    // The session or the system wants the process to end.
    void sessionEnding();

private:
    ActivationPolicy m_policy = ActivationPolicy::regular;
};
