#pragma once

// The tray panel's state for its view: the search text over the available updates, the list
// it lets through, the heading and its badge, and the hand-over of a search to the main window.

#include "Services/AppState.h"
#include "Services/InstalledApps/InstalledAppsService.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class MenuBarPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InstalledAppsService *installed READ installed WRITE setInstalled NOTIFY changed)
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList filteredUpdates READ filteredUpdates NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)

public:
    explicit MenuBarPanel(QObject *parent = nullptr);

    InstalledAppsService *installed() const { return m_installed; }
    void setInstalled(InstalledAppsService *service);
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state) {
        m_appState = state;
        emit changed();
    }
    QString query() const { return m_query; }
    void setQuery(const QString &query);

    QVariantList filteredUpdates() const;
    // "آپدیت‌ها" while the search is empty, "نتایج" otherwise.
    QString heading() const;
    // "۳ آپدیت جدید" or "۲ مورد"; empty when nothing is listed.
    QString badge() const;

    // The updates whose name, catalogue title or bundle identifier contains the trimmed,
    // lower-cased query; all of them for an empty one.
    static QList<UpdateAvailable> filter(const QList<UpdateAvailable> &updates, const QString &query);

    // Return in the field, or the search-in-app button: the main window searches for the text.
    Q_INVOKABLE void submitSearch();
    // An update row's button: the download of the catalogue's current version.
    Q_INVOKABLE void requestUpdate(const QString &updateId);

signals:
    void changed();

private:
    QPointer<InstalledAppsService> m_installed;
    QPointer<AppState> m_appState;
    QString m_query;
};
