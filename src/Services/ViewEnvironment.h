#pragma once

// The application's long-lived objects as the views see them: singletons of the QML module
// "Reveziz" (AppState, AuthService, DownloadService, InstalledAppsService, DataStore,
// AppDelegate, MenuBarController, AppearanceManager, PetManager, AppInfo). The application, or a test,
// publishes its objects here before it loads a view; a view that asks for an object nobody published fails to
// load with an error, instead of reading an undefined name.
//
// Each engine asks for a singleton once, on first use, so objects are published before the
// first view of an engine is created and stay alive as long as that engine.

#include "Services/AppDelegate.h"
#include "Services/AppState.h"
#include "Services/AppearanceManager.h"
#include "Services/AuthService.h"
#include "Services/DataStore.h"
#include "Services/Downloads/DownloadService.h"
#include "Services/InstalledApps/InstalledAppsService.h"
#include "Services/MenuBarController.h"
#include "Services/Pet/Manager/PetManager.h"

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace ViewEnvironment {

struct Objects {
    QPointer<AppState> appState;
    QPointer<DataStore> dataStore;
    QPointer<AppDelegate> appDelegate;
    QPointer<MenuBarController> menuBar;
    QPointer<AppearanceManager> appearance;
    QPointer<PetManager> petManager;
};

// Publishes the objects; the services owned by the app-wide state (sign-in, downloads,
// installed apps) are taken from it.
void publish(const Objects &objects);
// Publishes the tray panel's controller once it exists.
void publishMenuBar(MenuBarController *menuBar);
// Forgets everything published (the application is going away).
void clear();
const Objects &current();

// The instance handed to an engine: kept by C++ (the engine never deletes it), or null,
// which the engine reports as an error.
template <typename T>
T *hand(T *object) {
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace ViewEnvironment

// The application's name, version and website, constant for the process.
class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString aboutTagline READ aboutTagline CONSTANT)
    Q_PROPERTY(QString websiteAddress READ websiteAddress CONSTANT)

public:
    explicit AppInfo(QObject *parent = nullptr);

    // The Persian name shown in titles.
    static QString name();
    static QString version();
    // The About panel's Persian line and the website it links to.
    static QString aboutTagline();
    static QUrl websiteURL();
    static QString websiteAddress() { return websiteURL().toString(); }
};

// --- The singletons ------------------------------------------------------------------------
// One registration per published object; the names are the classes' own.

struct AppStateSingleton {
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *) {
        return ViewEnvironment::hand(ViewEnvironment::current().appState.data());
    }
};

struct AuthServiceSingleton {
    Q_GADGET
    QML_FOREIGN(AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_SINGLETON

public:
    static AuthService *create(QQmlEngine *, QJSEngine *) {
        AppState *state = ViewEnvironment::current().appState;
        return ViewEnvironment::hand(state ? state->auth() : nullptr);
    }
};

struct DownloadServiceSingleton {
    Q_GADGET
    QML_FOREIGN(DownloadService)
    QML_NAMED_ELEMENT(DownloadService)
    QML_SINGLETON

public:
    static DownloadService *create(QQmlEngine *, QJSEngine *) {
        AppState *state = ViewEnvironment::current().appState;
        return ViewEnvironment::hand(state ? state->downloads() : nullptr);
    }
};

struct InstalledAppsServiceSingleton {
    Q_GADGET
    QML_FOREIGN(InstalledAppsService)
    QML_NAMED_ELEMENT(InstalledAppsService)
    QML_SINGLETON

public:
    static InstalledAppsService *create(QQmlEngine *, QJSEngine *) {
        AppState *state = ViewEnvironment::current().appState;
        return ViewEnvironment::hand(state ? state->installed() : nullptr);
    }
};

struct DataStoreSingleton {
    Q_GADGET
    QML_FOREIGN(DataStore)
    QML_NAMED_ELEMENT(DataStore)
    QML_SINGLETON

public:
    static DataStore *create(QQmlEngine *, QJSEngine *) {
        return ViewEnvironment::hand(ViewEnvironment::current().dataStore.data());
    }
};

struct AppDelegateSingleton {
    Q_GADGET
    QML_FOREIGN(AppDelegate)
    QML_NAMED_ELEMENT(AppDelegate)
    QML_SINGLETON

public:
    static AppDelegate *create(QQmlEngine *, QJSEngine *) {
        return ViewEnvironment::hand(ViewEnvironment::current().appDelegate.data());
    }
};

struct MenuBarControllerSingleton {
    Q_GADGET
    QML_FOREIGN(MenuBarController)
    QML_NAMED_ELEMENT(MenuBarController)
    QML_SINGLETON

public:
    static MenuBarController *create(QQmlEngine *, QJSEngine *) {
        return ViewEnvironment::hand(ViewEnvironment::current().menuBar.data());
    }
};

struct AppearanceManagerSingleton {
    Q_GADGET
    QML_FOREIGN(AppearanceManager)
    QML_NAMED_ELEMENT(AppearanceManager)
    QML_SINGLETON

public:
    static AppearanceManager *create(QQmlEngine *, QJSEngine *) {
        return ViewEnvironment::hand(ViewEnvironment::current().appearance.data());
    }
};

struct PetManagerSingleton {
    Q_GADGET
    QML_FOREIGN(PetManager)
    QML_NAMED_ELEMENT(PetManager)
    QML_SINGLETON

public:
    static PetManager *create(QQmlEngine *, QJSEngine *) {
        return ViewEnvironment::hand(ViewEnvironment::current().petManager.data());
    }
};
