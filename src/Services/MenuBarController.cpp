/*
 * Keeps a status icon and its pop-up panel in step with the count of available updates. The count
 * flows from the installed-apps service through setUpdateCount to the icon's title and tooltip,
 * while clicks on the icon come back through toggle. The panel exists only when a QML engine was
 * given, and its content reaches this object through ViewEnvironment.
 */
#include "Services/MenuBarController.h"

#include "Platform/Desktop/StatusItem.h"
#include "Services/AppDelegate.h"
#include "Services/AppState.h"
#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

namespace {
const QString appName = QStringLiteral("ریوزیز");
}

MenuBarController::MenuBarController(AppState &appState, AppDelegate *appDelegate, QQmlEngine *engine,
                                     QQmlContext *context)
    : MenuBarController(appState, appDelegate, engine, context, Options{}) {}

MenuBarController::MenuBarController(AppState &appState, AppDelegate *appDelegate, QQmlEngine *engine,
                                     QQmlContext *context, Options options)
    : QObject(nullptr)
    , m_appState(appState)
    , m_appDelegate(appDelegate)
    , m_statusItem(std::make_unique<StatusItem>()) {
    connect(m_statusItem.get(), &StatusItem::activated, this, &MenuBarController::toggle);
    // Moves m_lastCount from -1 to 0 and sets the plain tooltip before the icon can be shown; a
    // first count of 0 from the service then changes nothing.
    updateBadge(0);
    if (options.showInStatusArea)
        m_statusItem->install();

    // The panel reaches this controller as the module's MenuBarController singleton.
    ViewEnvironment::publishMenuBar(this);
    if (engine) {
        QQmlContext *parentContext = context ? context : engine->rootContext();
        m_panelContext = std::make_unique<QQmlContext>(parentContext);
        const QUrl source = options.panelSource.isValid() ? options.panelSource : defaultPanelSource();
        m_popover = std::make_unique<StatusPopover>(*engine, m_panelContext.get(), source,
                                                    QSize(panelWidth, panelHeight));
        m_popover->setTitle(appName);
    }
    // The number of available updates: now, and whenever the list changes.
    if (InstalledAppsService *installed = m_appState.installed()) {
        // With this as the context object, the connection ends with the controller, so the
        // captured pointers are not used after it.
        connect(installed, &InstalledAppsService::updatesChanged, this,
                [this, installed] { setUpdateCount(installed->updatesCount()); });
        setUpdateCount(installed->updatesCount());
    }
}

MenuBarController::~MenuBarController() {
    // Withdraws only its own publication: if another controller has been published since, that one
    // stays.
    if (ViewEnvironment::current().menuBar == this)
        ViewEnvironment::publishMenuBar(nullptr);
    // The popover holds a raw pointer to the panel's context, so it must go first.
    m_popover.reset();
    m_panelContext.reset();
}

QUrl MenuBarController::defaultPanelSource() {
    return QUrl(QStringLiteral("qrc:/Reveziz/Views/MenuBar/MenuBarView.qml"));
}

void MenuBarController::setUpdateCount(int count) {
    if (count == m_lastCount)
        return;
    updateBadge(count);
}

void MenuBarController::updateBadge(int count) {
    m_lastCount = count;
    // Zero or less shows no number. A count of 3 gives a title of a space and the formatted 3,
    // while the tooltip keeps the digits of QString::number.
    if (count <= 0) {
        m_statusItem->setTitle(QString());
        m_statusItem->setToolTip(appName);
        return;
    }
    m_statusItem->setTitle(QStringLiteral(" ") + PersianFormatter::toPersian(QString::number(count)));
    m_statusItem->setToolTip(QString::number(count) +
                             QStringLiteral(" به‌روزرسانی در دسترس است"));
}

void MenuBarController::toggle() {
    // Without an engine there is no popover, and a click does nothing.
    if (!m_popover || !m_popover->window())
        return;
    if (m_popover->isShown()) {
        m_popover->close();
        return;
    }
    m_popover->show(m_statusItem->geometry(), QCursor::pos());
}

void MenuBarController::closePanel() {
    if (m_popover)
        m_popover->close();
}

void MenuBarController::openMainWindow() {
    closePanel();
    if (m_appDelegate)
        m_appDelegate->restoreMainWindow();
}

void MenuBarController::quitForReal() {
    closePanel();
    if (m_appDelegate) {
        // Set before the request, so that the permission already stands when the quit is handled.
        m_appDelegate->setAllowRealQuit(true);
        m_appDelegate->requestQuit();
    } else {
        // With the delegate null or already destroyed, the quit waits for the event loop, letting
        // the calling QML handler return first.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
}
