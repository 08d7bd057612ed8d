/*
 * Asks a list of DNS-over-HTTPS resolvers for the IPv4 address of the API host and reports, per
 * resolver, an address or a Persian error text with the time taken. resolveAll copies the current
 * list, starts one resolve per entry and then gathers the results; resolve builds the URL, fetches
 * it through the shared session and scans the JSON answer. The provider list and the time limit
 * are process-wide, so set them before starting the run they should affect.
 */
#include "Networking/DNSDiagnostic.h"

#include "Networking/APIConfig.h"
#include "Networking/SharedSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QUrl>

#include <vector>

namespace DNSDiagnostic {

namespace {

// Built on first use; an empty list means that the built-in one applies.
QList<Provider> &customProviders() {
    static QList<Provider> list;
    return list;
}

int s_timeoutMs = queryTimeoutMs;

// The order here becomes the order of resolveAll's results.
const QList<Provider> &builtInProviders() {
    static const QList<Provider> list = {
        {QStringLiteral("سیستم (DNS پیش‌فرض)"),
         QStringLiteral("https://1.1.1.1/dns-query?name={host}&type=A")},
        {QStringLiteral("Google"), QStringLiteral("https://dns.google/resolve?name={host}&type=A")},
        {QStringLiteral("Cloudflare"),
         QStringLiteral("https://cloudflare-dns.com/dns-query?name={host}&type=A")},
        {QStringLiteral("Shecan (شکن)"),
         QStringLiteral("https://free.shecan.ir/dns-query?name={host}&type=A")},
        {QStringLiteral("Begzar (بگذر)"),
         QStringLiteral("https://dns.begzar.ir/dns-query?name={host}&type=A")},
        {QStringLiteral("Electro"), QStringLiteral("https://dns.electrotm.org/dns-query?name={host}&type=A")},
    };
    return list;
}

Q_LOGGING_CATEGORY(lcDns, "reveziz.dns")

ProviderResult failure(const Provider &provider, const QString &message, qint64 durationMs) {
    // Each result gets a fresh random id, so two failures with equal text still compare unequal
    // under the defaulted operator==.
    return ProviderResult{QUuid::createUuid(), provider.name, std::nullopt, message, durationMs};
}

} // namespace

QString targetHostname() {
    // Worked out once per process: a base URL changed after the first call no longer alters the
    // host.
    static const QString host = [] {
        const QString fromBase = APIConfig::baseURL().host();
        if (!fromBase.isEmpty())
            return fromBase;
        return QUrl(QString::fromLatin1(APIConfig::defaultBaseURLString)).host();
    }();
    return host;
}

QList<Provider> providers() {
    return customProviders().isEmpty() ? builtInProviders() : customProviders();
}

void setProviders(const QList<Provider> &list) {
    customProviders() = list;
}

// The limit is read when a query is sent, so queries already under way keep the old one.
void setQueryTimeoutMs(int ms) {
    s_timeoutMs = ms;
}

QString transportErrorText(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("نام سرور پیدا نشد");
    // Qt's transfer timeout aborts the reply and reports OperationCanceledError, so both codes get
    // the timeout text.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("پاسخی در زمان مقرر نرسید");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("سرور اتصال را نپذیرفت");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("سرور اتصال را بست");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("اتصال امن برقرار نشد");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("شبکه در دسترس نیست");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("اتصال از راه پراکسی ممکن نشد");
    default:
        return QStringLiteral("ارتباط برقرار نشد");
    }
}

bool isIPv4(const QString &text) {
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 4)
        return false;
    for (const QString &piece : pieces) {
        // Digits are checked by hand because toLongLong also takes a sign: "+8" must not pass as
        // 8.
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        bool ok = false;
        // A piece too long for a qint64 clears ok, and 256 fails the range test. Leading zeros
        // pass: "008" reads as 8.
        const qint64 value = piece.toLongLong(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

// The provider is taken by value because the coroutine can outlive the caller's loop variable
// while it waits.
QCoro::Task<ProviderResult> resolve(Provider provider) {
    QString address = provider.url;
    address.replace(QStringLiteral("{host}"), targetHostname());
    // StrictMode refuses a malformed address instead of repairing it. No request has gone out yet,
    // hence the duration of 0.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        co_return failure(provider, QStringLiteral("آدرس DNS نامعتبر"), 0);

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/dns-json");

    QElapsedTimer clock;
    clock.start();
    QCoro::Task<SharedSession::Result> call = SharedSession::shared().get(request, s_timeoutMs);
    SharedSession::Result reply = co_await std::move(call);
    // Taken before parsing, so the duration covers the request alone.
    const qint64 elapsed = clock.elapsed();

    if (!reply.status) {
        // The row says it in Persian; the log keeps the network layer's own words.
        qCInfo(lcDns, "%s: %s", qUtf8Printable(provider.name), qUtf8Printable(reply.errorString));
        co_return failure(provider, transportErrorText(reply.error), elapsed);
    }

    // The status code is not examined: the body decides.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return failure(provider, QStringLiteral("پاسخ نامعتبر"), elapsed);

    const QJsonValue answer = document.object().value(QStringLiteral("Answer"));
    if (answer.isArray()) {
        const QJsonArray entries = answer.toArray();
        // A single entry that is not an object discards the whole array, even if others hold an
        // address.
        bool allObjects = true;
        for (const QJsonValue &entry : entries)
            allObjects = allObjects && entry.isObject();
        if (allObjects) {
            for (const QJsonValue &entry : entries) {
                const QJsonValue data = entry.toObject().value(QStringLiteral("data"));
                if (data.isString() && isIPv4(data.toString()))
                    co_return ProviderResult{QUuid::createUuid(), provider.name, data.toString(),
                                             std::nullopt, elapsed};
            }
        }
    }
    // Also reached when "Answer" is missing, is not an array or is empty.
    co_return failure(provider, QStringLiteral("آی‌پی پیدا نشد"), elapsed);
}

QCoro::Task<QList<ProviderResult>> resolveAll() {
    const QList<Provider> list = providers();
    // Tasks start at once and run side by side; results are collected in the list's order.
    std::vector<QCoro::Task<ProviderResult>> queries;
    queries.reserve(size_t(list.size()));
    for (const Provider &provider : list)
        queries.push_back(resolve(provider));
    QList<ProviderResult> results;
    // Waiting in order does not add the times up: queries of 3, 1 and 2 seconds are all collected
    // after about 3, and each duration was measured inside its own resolve.
    for (auto &query : queries) {
        ProviderResult result = co_await query;
        results.append(std::move(result));
    }
    co_return results;
}

} // namespace DNSDiagnostic
