#pragma once

#include "Platform/Desktop/AppShell.h"
#include "Platform/Desktop/Notifier.h"
#include "Services/AppDelegate.h"
#include "Services/AppState.h"
#include "Services/AppearanceManager.h"
#include "Services/DataStore.h"
#include "Services/InstalledApps/UpdateNotificationService.h"
#include "Services/MenuBarController.h"
#include "Services/Pet/Manager/PetManager.h"
#include "Views/SlicedIncubation.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <memory>
#include <optional>

class QGuiApplication;
class QMessageBox;
class SingleInstance;
class QQuickWindow;
class QWidget;

// The application entry: prepares the process (names, right-to-left layout, fonts), owns for
// the life of the process the application delegate and the long-lived state objects, publishes
// them to the views (the singletons of the module "Reveziz", see ViewEnvironment), shows the
// main window with its menus and runs the start-up sequence once the window is shown.
class RevezizApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        AppState::Dependencies state;
        // Shows the tray icon in the desktop's status area.
        bool showStatusItem = true;
        // none: the real application shell
        std::unique_ptr<AppShell> shell;
        // none: the desktop's own settings
        DesktopSettings *desktopSettings = nullptr;
        // Builds the desktop pet; none: no pet is shown.
        PetManager::PetBuilder petBuilder;
    };

    explicit RevezizApp(QObject *parent = nullptr);
    RevezizApp(Options options, QObject *parent = nullptr);
    ~RevezizApp() override;

    // Process-wide set-up; runs once however often it is called.
    static void configureApplication(QGuiApplication &app);
    // Qt's own translations into Persian and the Persian locale as the process's default.
    static void installPersianTranslations(QGuiApplication &app);

    // An exit() while the application runs: the display server went away under it (Qt's X11
    // plugin then calls exit(1)), or a fallback gave up waiting for a quit. Worker threads (the
    // picture cache's decoding, the network and transfer threads, the list writer, the thread
    // pools, Qt's own) still run, and the static objects they use would be destroyed under
    // them. Runs the end of a quit on the main thread instead (aboutToQuit: the download list
    // is written) and ends the process with `status` before any exit handler or static
    // destructor runs. Once the application object is going or gone (main() ends), the same
    // from any thread but the main one, whose own end runs the exit handlers: they never run
    // twice at once. Does nothing before any application was configured, nor on the main thread
    // once its application is gone. Called by the executables' own exit(), which every exit() of
    // the process reaches first.
    static void endBeforeExit(int status);

    // Makes this process the one running instance. Absent when it is, so the application
    // starts; otherwise the exit code of this launch: 0 when the running instance was asked
    // to show itself, 1 when it could not be reached (said on the error output, and in a
    // message box where there is a screen) or nothing could be claimed (what failed, said the
    // same way). While the message of a running instance that does not answer shows, the launch
    // goes on asking it: a late answer closes the message, and the launch ends with 0.
    static std::optional<int> claimSingleInstance(SingleInstance &instance, int timeoutMs = 3000);
    // Gives a widget box shown before the window (the running instance that does not answer) the
    // application's colours, light or dark as the window would be, and its font.
    static void dressNoticeBox(QWidget &box);
    // The box a launch shows with `message` before the window, dressed so: its one button (OK),
    // which only closes it, has the keyboard as it opens.
    static std::unique_ptr<QMessageBox> noticeBox(const QString &message);

    // The root QML file of the main window.
    static QUrl mainWindowUrl();

    // Loads the main window and runs the start-up sequence; false when the QML could not be
    // loaded.
    bool start();

    QQmlApplicationEngine &engine() { return m_engine; }
    QQuickWindow *mainWindow() const;

    AppShell &shell() { return *m_shell; }
    AppDelegate &appDelegate() { return *m_appDelegate; }
    AppState &appState() { return *m_appState; }
    DataStore &dataStore() { return *m_dataStore; }
    AppearanceManager &appearance() { return *m_appearance; }
    // Null until the start-up sequence has run.
    MenuBarController *menuBar() const { return m_menuBar.get(); }
    PetManager &petManager() { return *m_petManager; }

    // Runs on every showing of a main window; its lasting effects happen once per process.
    void runStartupSequence();

    // Posted when the window closes on a desktop without a tray while downloads run.
    static NotificationRequest downloadsGoOnNotification();
    // Posted once after such a close while a download waits for its list to be saved, which
    // the settings folder `folder` does not take.
    static NotificationRequest downloadsWaitForTheListNotification(const QString &folder);

private:
    void setEnvironment();
    // The main window was closed or hidden. Closing never ends the process where the tray icon
    // brings the window back. Without a tray, the pet on the desktop and running downloads keep
    // the process (a second launch shows the window again; downloads say so in a notification);
    // with neither the process ends.
    void mainWindowClosed();
    // The tray's icon was made (its host answered late): a process kept without its window since
    // a close without a tray is kept by the icon from now on.
    void statusAreaCame();
    // Whether a download is queued or under way, or still being looked up (its link not yet told):
    // each keeps the process, and the window's close says that downloads go on.
    bool downloadsRun() const;
    // Whether the process kept without its window has nothing left to keep it: no download
    // queued or under way, no pet on the desktop, and the window not shown again.
    bool keptForNothing() const;
    // Ends the process kept without its window once nothing keeps it, after the notification
    // service has what was posted.
    void endIfKeptForNothing();
    // Kept without its window with the window closed, the process says once that a download
    // waits for its list to be saved.
    void tellOfDownloadsWaitingForTheList();
    // The longest the end waits for the notification service to answer.
    static constexpr int notificationWaitMs = 3000;

    bool m_showStatusItem = true;
    std::unique_ptr<AppShell> m_shell;
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<DataStore> m_dataStore;
    std::unique_ptr<AppearanceManager> m_appearance;
    std::unique_ptr<PetManager> m_petManager;
    // Filled once by the start-up sequence, never replaced.
    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<UpdateNotificationService> m_updateNotifications;
    // Declared before the engine, which lets go of it as it goes.
    SlicedIncubation m_incubation;
    QQmlApplicationEngine m_engine;
    QPointer<QQuickWindow> m_window;
    bool m_firstFrameShown = false;
    // The window was closed without a tray while downloads ran or the pet was shown: the process
    // ends once neither is left.
    bool m_keptWithoutWindow = false;
    // The end waits for the notification service.
    bool m_endAwaitsNotifications = false;
    // Said since the window was closed: a download waits for its list.
    bool m_toldOfTheListWait = false;
};

// Registers the C++ types of the QML module "Reveziz" and makes the module importable
// by the engine. Safe to call more than once.
void registerRevezizQmlModule(QQmlEngine &engine);
