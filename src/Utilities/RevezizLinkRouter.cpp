/*
 * Decides where a link leads. destination only inspects the host and path; open asks it first,
 * pushes the item page if there is one, and otherwise hands a web address to the workspace.
 * LinkRouter::open is the entry for the views and takes its AppState from the current
 * ViewEnvironment.
 */
#include "Utilities/RevezizLinkRouter.h"

#include "Platform/Storage/Workspace.h"
#include "Services/AppState.h"
#include "Services/ViewEnvironment.h"

#include <QUrl>

QStringList RevezizLinkRouter::knownHosts() {
    return {QStringLiteral("reveziz.ir"), QStringLiteral("www.reveziz.ir")};
}

std::optional<RevezizLinkRouter::Destination>
RevezizLinkRouter::destination(const std::optional<QString> &link) {
    if (!link)
        return std::nullopt;
    const QUrl url(*link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host().toLower();
    // The whole host must match, so other subdomains do not count as item links.
    if (host.isEmpty() || !knownHosts().contains(host))
        return std::nullopt;
    // Empty parts are skipped, so "/games/chess/" gives "games" and "chess"; parts after the
    // second are ignored. The section is compared in lower case, but the slug keeps its case.
    const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return std::nullopt;
    const QString section = parts[0].toLower();
    const QString &slug = parts[1];
    if (section == QStringLiteral("applications") || section == QStringLiteral("application") ||
        section == QStringLiteral("apps") || section == QStringLiteral("app"))
        return Destination{slug, ContentType::apps};
    if (section == QStringLiteral("games") || section == QStringLiteral("game"))
        return Destination{slug, ContentType::games};
    return std::nullopt;
}

void RevezizLinkRouter::open(const std::optional<QString> &link, AppState &appState, Workspace *workspace) {
    if (const auto target = destination(link)) {
        appState.push(NavPath(target->slug, NavPath::NavKind::software, target->type));
        return;
    }
    if (!link)
        return;
    // Only web pages leave the application: an absolute http(s) address with a host.
    const QUrl url(*link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty())
        return;
    (workspace ? *workspace : Workspace::system()).openUrl(url);
}

void LinkRouter::open(const QString &link) {
    // Without an AppState the call does nothing, even for ordinary web links.
    if (AppState *state = ViewEnvironment::current().appState)
        RevezizLinkRouter::open(link, *state);
}
