#pragma once

#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

// Resolves the API host through several public DNS-over-HTTPS resolvers at
// once, to tell a name-resolution problem from an unreachable service.
namespace DNSDiagnostic {

struct Provider {
    QString name;
    // Query address; "{host}" stands for the name to resolve.
    QString url;
};

struct ProviderResult {
    QUuid id;
    QString provider;
    std::optional<QString> resolvedIP;
    std::optional<QString> errorMessage;
    qint64 durationMs = 0;

    bool succeeded() const { return resolvedIP.has_value(); }
    bool operator==(const ProviderResult &) const = default;
};

inline constexpr int queryTimeoutMs = 6'000;

// The host of the API base URL.
QString targetHostname();
// The resolvers, in the order they are listed.
QList<Provider> providers();
// Replaces the resolver list (tests point it at loopback stand-ins); an empty
// list restores the built-in one.
void setProviders(const QList<Provider> &providers);
// Time limit of one query (tests shorten it).
void setQueryTimeoutMs(int ms);

// One result per provider, in the providers' order, after asking all at once.
QCoro::Task<QList<ProviderResult>> resolveAll();
// One query; every failure becomes the result's errorMessage.
QCoro::Task<ProviderResult> resolve(Provider provider);

// The Persian text of a query that got no answer.
QString transportErrorText(QNetworkReply::NetworkError error);

// Four dot-separated decimal numbers 0-255 (empty pieces ignored).
bool isIPv4(const QString &text);

} // namespace DNSDiagnostic
