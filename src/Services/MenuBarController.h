#pragma once

// The tray presence of the application: the status icon with the number of available updates
// painted on it, and the panel it opens. The panel's actions open the main window, close the
// panel, or end the process for real. Created once at start-up; main thread only.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppDelegate;
class AppState;
class QQmlContext;
class QQmlEngine;
class StatusItem;
class StatusPopover;

class MenuBarController : public QObject {
    Q_OBJECT

public:
    static constexpr int panelWidth = 340;
    static constexpr int panelHeight = 500;

    struct Options {
        // The QML of the panel's content; none: the minimal panel of this layer.
        QUrl panelSource;
        // Shows the icon in the desktop's status area; tests keep it off.
        bool showInStatusArea = true;
    };

    // Installs the status item and the panel at once (the panel's QML is made when it is first
    // shown). The panel's QML sees, besides what `context` already holds, the context property
    // "menuBar" (this controller). `context` may be null (the engine's root context).
    MenuBarController(AppState &appState, AppDelegate *appDelegate, QQmlEngine *engine, QQmlContext *context,
                      Options options);
    MenuBarController(AppState &appState, AppDelegate *appDelegate, QQmlEngine *engine,
                      QQmlContext *context = nullptr);
    ~MenuBarController() override;

    StatusItem &statusItem() const { return *m_statusItem; }
    StatusPopover *popover() const { return m_popover.get(); }

    // The number of available updates (followed from the installed-apps service). Repeated
    // equal counts do not touch the status item.
    void setUpdateCount(int count);

    // The status icon's click: closes the panel when shown, otherwise opens it by the icon.
    Q_INVOKABLE void toggle();
    // Closes the panel and brings the main window back.
    Q_INVOKABLE void openMainWindow();
    Q_INVOKABLE void closePanel();
    // Closes the panel and ends the process.
    Q_INVOKABLE void quitForReal();

    static QUrl defaultPanelSource();

private:
    void updateBadge(int count);

    AppState &m_appState;
    QPointer<AppDelegate> m_appDelegate;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<QQmlContext> m_panelContext;
    std::unique_ptr<StatusPopover> m_popover;
    int m_lastCount = -1;
};
