/*
 * Filters the installed apps' updates by a search text and hands searches and download requests to
 * AppState. The list and the badge are worked out from the service on each read, with nothing
 * cached, so one shared change signal is enough to refresh the view.
 */
#include "Views/MenuBar/MenuBarPanel.h"

#include "Utilities/PersianFormatter.h"

MenuBarPanel::MenuBarPanel(QObject *parent)
    : QObject(parent) {}

void MenuBarPanel::setInstalled(InstalledAppsService *service) {
    // Dropping the old connections first also keeps a service that is set twice from being
    // connected twice.
    if (m_installed)
        disconnect(m_installed, nullptr, this, nullptr);
    m_installed = service;
    if (m_installed)
        connect(m_installed, &InstalledAppsService::updatesChanged, this, &MenuBarPanel::changed);
    emit changed();
}

void MenuBarPanel::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

// Both sides are lower-cased, so " SAF " finds "Safari". An update without a bundle identifier is
// matched by its names alone.
QList<UpdateAvailable> MenuBarPanel::filter(const QList<UpdateAvailable> &updates, const QString &query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return updates;
    QList<UpdateAvailable> out;
    for (const UpdateAvailable &u : updates) {
        if (u.local.name.toLower().contains(q) || u.remote.title.toLower().contains(q) ||
            (u.local.bundleIdentifier && u.local.bundleIdentifier->toLower().contains(q)))
            out.append(u);
    }
    return out;
}

QVariantList MenuBarPanel::filteredUpdates() const {
    QVariantList out;
    if (!m_installed)
        return out;
    for (const UpdateAvailable &u : filter(m_installed->updates(), m_query))
        out.append(
            QVariantMap{{QStringLiteral("id"), u.id()},
                        {QStringLiteral("name"), u.local.name},
                        {QStringLiteral("iconPath"), u.local.iconPath.value_or(QString())},
                        {QStringLiteral("remoteVersion"), PersianFormatter::toPersian(u.remoteVersion)}});
    return out;
}

QString MenuBarPanel::heading() const {
    return m_query.isEmpty() ? QStringLiteral("آپدیت‌ها") : QStringLiteral("نتایج");
}

QString MenuBarPanel::badge() const {
    const qsizetype n = m_installed ? filter(m_installed->updates(), m_query).size() : 0;
    if (n == 0)
        return QString();
    return PersianFormatter::toPersian(QString::number(n)) +
           (m_query.isEmpty() ? QStringLiteral(" آپدیت جدید") : QStringLiteral(" مورد"));
}

void MenuBarPanel::submitSearch() {
    if (m_appState) {
        // The text goes in before the request is raised, because raising it opens the search
        // overlay at once through the state's signal. The field is emptied last, as its text is
        // still needed here.
        m_appState->setGlobalSearch(m_query.trimmed());
        m_appState->setRequestOpenSearch(true);
    }
    setQuery(QString());
}

void MenuBarPanel::requestUpdate(const QString &updateId) {
    if (!m_installed || !m_appState)
        return;
    // Looked up in the unfiltered list as it is now: an id that has left it since the row was
    // drawn starts nothing.
    for (const UpdateAvailable &u : m_installed->updates())
        if (u.id() == updateId) {
            // A QCoro task starts when called and runs on after its handle is dropped, so the
            // result is not awaited.
            QCoro::Task<void> request = m_appState->requestDownload(u.remote, std::nullopt);
            Q_UNUSED(request);
            return;
        }
}
