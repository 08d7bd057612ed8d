/*
 * Sends the application's HTTP calls and turns each outcome into a RawResponse or a thrown
 * APIError. A call waits for the stored session, is built with the current token and cookies, goes
 * through transfer, and then has its cookies stored and its status judged. Cookies live in
 * CookieStore alone, and each request is tagged with the session it was sent in, so that late
 * answers can be told apart. Signals report slow, answered and rate-limited calls, while the auth
 * observer hears of lost sign-ins through the event loop. bootstrapCSRF shares the same transfer
 * but judges its reply itself.
 */
#include "Networking/APIClient.h"

#include "Models/Software.h"
#include "Networking/APIConfig.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Networking/SharedSession.h"
#include "Networking/StoredSession.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QTimer>
#include <chrono>

#include <memory>

Q_LOGGING_CATEGORY(lcApiClient, "reveziz.api")

namespace {

// The session a call was sent in (CookieStore::session()).
constexpr auto sessionAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Encodes everything but the unreserved characters, the slash and escapes
// already present (segments made with APIRequest::pathSegment).
QByteArray encodePath(const QString &path) {
    // For example, "a b/%20" becomes "a%20b/%20": the space is encoded, while the slash and the
    // ready-made escape stay as they are.
    static const char hexDigits[] = "0123456789ABCDEF";
    const QByteArray utf8 = path.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        // The bound keeps both hex digits inside the text. A percent sign without two hex digits
        // after it is itself encoded, so "50%" becomes "50%25".
        const bool escape = c == '%' && i + 2 < utf8.size() && isHex(utf8[i + 1]) && isHex(utf8[i + 2]);
        if (unreserved || escape) {
            out.append(c);
        } else {
            out.append('%');
            // The cast to uchar matters because char may be signed: byte 0xD8 would otherwise give
            // a negative index. With it, the high half is 13 and the low half 8, which gives
            // "%D8".
            out.append(hexDigits[uchar(c) >> 4]);
            out.append(hexDigits[uchar(c) & 0x0F]);
        }
    }
    return out;
}

// Encodes '&', '=' and '+' too, so a key or value cannot break up the pair list it is joined into.
QByteArray encodeQueryPart(const QString &text) {
    return QUrl::toPercentEncoding(text);
}

void setClientHeaders(QNetworkRequest &request) {
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", APIConfig::userAgent().toUtf8());
    request.setRawHeader("X-Client-App", APIConfig::clientName().toUtf8());
    request.setRawHeader("X-Client-Platform", APIConfig::clientPlatform().toUtf8());
    request.setRawHeader("X-Client-Version", APIConfig::clientVersion().toUtf8());
    request.setRawHeader("X-Source", "reveziz-app");
}

// Takes the cookies that belong to the web base URL, even for calls that go to the API base URL.
// Only names and values are sent; with no cookies there is no header at all.
void setCookieHeader(QNetworkRequest &request) {
    const QList<QNetworkCookie> cookies = CookieStore::shared().cookies(APIConfig::webBaseURL());
    if (cookies.isEmpty())
        return;
    QList<QByteArray> pairs;
    for (const QNetworkCookie &cookie : cookies)
        pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    request.setRawHeader("Cookie", pairs.join("; "));
}

// Only CookieStore keeps cookies: the network manager neither adds nor saves them.
void setManualCookies(QNetworkRequest &request) {
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
}

// Joins with exactly one slash whatever the two sides bring: "api/" and "/posts" give "api/posts".
// The base loses its query and fragment. Strict parsing yields an invalid URL for a malformed
// result, so callers check isValid.
QUrl appendPath(const QUrl &base, const QString &path) {
    QByteArray encoded = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (encoded.endsWith('/'))
        encoded.chop(1);
    QByteArray tail = encodePath(path);
    while (tail.startsWith('/'))
        tail.remove(0, 1);
    return QUrl::fromEncoded(encoded + '/' + tail, QUrl::StrictMode);
}

} // namespace

QCoro::Task<void> APIClientProtocol::sendVoid(APIRequest request) {
    QCoro::Task<RawResponse> call = sendRaw(std::move(request));
    RawResponse response = co_await std::move(call);
    Q_UNUSED(response);
}

namespace {
APIClient *s_client = nullptr;
}

// The client goes before the application does: its manager's connection thread must not deliver
// events while the application is being torn down. Calls still under way end first, as
// cancelled, while the client they resume into still exists.
APIClient &APIClient::shared() {
    if (!s_client) {
        s_client = new APIClient();
        qAddPostRoutine([] {
            SharedSession::cancelWaits(&s_client->m_network);
            delete s_client;
            s_client = nullptr;
        });
    }
    return *s_client;
}

APIClient::APIClient()
    : m_timeoutMs(APIConfig::requestTimeoutMs) {
    // The cookie session and the token are read before the first request goes out, without
    // holding up anything else.
    StoredSession::preload();
    m_network.setCookieJar(nullptr);
}

// The stored interface pointer is handed out only while the matching object pointer is set.
AuthObserver *APIClient::authObserver() const {
    return m_observerObject ? m_observer : nullptr;
}

// The observer is kept both as an interface and as a QObject. In a build without asserts, one that
// is not a QObject is stored as null and hears nothing. Passing null clears the observer.
void APIClient::setAuthObserver(AuthObserver *observer) {
    QObject *object = dynamic_cast<QObject *>(observer);
    Q_ASSERT_X(!observer || object, "APIClient::setAuthObserver", "the observer must be a QObject");
    m_observerObject = object;
    m_observer = object ? observer : nullptr;
}

// Reads the token, the XSRF value and the cookies at the moment of the call, so the stored session
// must have been read before. Throws invalidURL when the address cannot be formed. The body is
// written to the caller's buffer only if the request has one.
QNetworkRequest APIClient::buildURLRequest(const APIRequest &request, QByteArray *body) const {
    QUrl url = appendPath(APIConfig::baseURL(), request.path);
    if (!url.isValid() || url.isRelative())
        throw APIError::invalidURL();

    QList<QByteArray> items;
    for (auto it = request.query.cbegin(); it != request.query.cend(); ++it) {
        // An entry without a value is left out, while an empty text is still sent as "key=".
        if (it.value())
            items.append(encodeQueryPart(it.key()) + '=' + encodeQueryPart(*it.value()));
    }
    if (!items.isEmpty()) {
        // The parts are already encoded, so they are joined as bytes and parsed as encoded. No
        // earlier '?' can be present: appendPath drops the base's query, and encodePath escapes
        // the character in the path.
        url = QUrl::fromEncoded(url.toEncoded() + '?' + items.join('&'), QUrl::StrictMode);
        if (!url.isValid())
            throw APIError::invalidURL();
    }

    QNetworkRequest out(url);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed only within the same scheme, host and port, so the token and cookie
    // headers set below do not travel to another origin.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    setManualCookies(out);
    setClientHeaders(out);
    if (const std::optional<QString> token = AuthTokenStore::token())
        out.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (const std::optional<QString> xsrf = CookieStore::shared().xsrfToken())
        out.setRawHeader("X-XSRF-TOKEN", xsrf->toUtf8());
    out.setRawHeader("Referer", APIConfig::webBaseURL().toEncoded());
    out.setRawHeader("X-Requested-With", "XMLHttpRequest");
    setCookieHeader(out);

    if (request.body) {
        QByteArray bytes;
        if (const auto *json = std::get_if<APIRequest::JsonBody>(&*request.body)) {
            out.setRawHeader("Content-Type", "application/json");
            if (json->value.isObject())
                bytes = QJsonDocument(json->value.toObject()).toJson(QJsonDocument::Compact);
            else if (json->value.isArray())
                bytes = QJsonDocument(json->value.toArray()).toJson(QJsonDocument::Compact);
            else {
                // A bare value: write it as the one element of an array and strip the brackets.
                QByteArray wrapped = QJsonDocument(QJsonArray{json->value}).toJson(QJsonDocument::Compact);
                // The number 5 is written as "[5]", three bytes, and mid(1, 1) leaves "5".
                bytes = wrapped.mid(1, wrapped.size() - 2);
            }
        } else if (const auto *form = std::get_if<APIRequest::FormBody>(&*request.body)) {
            out.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
            QList<QByteArray> pairs;
            for (auto it = form->cbegin(); it != form->cend(); ++it)
                pairs.append(encodeQueryPart(it.key()) + '=' + encodeQueryPart(it.value()));
            bytes = pairs.join('&');
        } else if (const auto *multipart = std::get_if<MultipartData>(&*request.body)) {
            // The boundary named here has to be the one encode() puts between the parts, so both
            // come from the same object.
            out.setRawHeader("Content-Type",
                             "multipart/form-data; boundary=" + multipart->boundary().toUtf8());
            bytes = multipart->encode();
        }
        if (body)
            *body = bytes;
    }
    return out;
}

// Sends one request and waits until it finishes, is cancelled or times out. On a normal return the
// reply belongs to the caller, who must delete it, and it may still hold a network or HTTP error.
// On cancel or timeout it is scheduled for deletion here before the throw. A token cancelled
// beforehand means nothing is sent.
QCoro::Task<QNetworkReply *> APIClient::transfer(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                 CancelToken cancel, qint64 sentAtNs) {
    if (cancel.isCancelled())
        throw APIError::cancelled();

    // The answer is of the session the call is sent in: once that has ended (a sign-out, a
    // refusal that ended it, a sign-in to another), the answer's cookies are not stored
    // (storeCookies).
    request.setAttribute(sessionAttribute, CookieStore::session());
    // Only a GET without a body uses get(); other verbs, with or without a body, go out as custom
    // requests.
    QNetworkReply *reply = body.isEmpty() && verb == "GET" ? m_network.get(request)
                                                           : m_network.sendCustomRequest(request, verb, body);
    // A call that hears nothing for a few seconds says so once, while it waits on: the head of an
    // answer, or the first of its bytes, is the service answering.
    QTimer overdue;
    overdue.setSingleShot(true);
    const int timeoutMs = m_timeoutMs;
    connect(&overdue, &QTimer::timeout, this,
            [this, sentAtNs, timeoutMs] { emit answerOverdue(sentAtNs, timeoutMs); });
    connect(reply, &QNetworkReply::metaDataChanged, &overdue, &QTimer::stop);
    connect(reply, &QIODevice::readyRead, &overdue, &QTimer::stop);
    // This timer only reports. Ending the call is left to the wait below, which gets its own,
    // separate limit.
    overdue.start(m_overdueMs);
    QCoro::Task<SharedSession::Outcome> watched =
        SharedSession::finish(reply, m_timeoutMs, std::move(cancel));
    const SharedSession::Outcome outcome = co_await std::move(watched);

    if (outcome == SharedSession::Outcome::Cancelled) {
        // Headers may have arrived before the call was ended, so their cookies are still offered
        // to the store. Without such headers this does nothing.
        storeCookies(reply);
        reply->deleteLater();
        throw APIError::cancelled();
    }
    if (outcome == SharedSession::Outcome::TimedOut) {
        storeCookies(reply);
        reply->deleteLater();
        throw APIError::transport(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out"));
    }
    co_return reply;
}

// Hands the answer's cookies to CookieStore with the reply's URL and the session noted at sending,
// by which a late answer can be recognised. Does nothing if the reply has no URL, no Set-Cookie
// header or no session tag.
void APIClient::storeCookies(QNetworkReply *reply) const {
    const QUrl url = reply->url();
    if (url.isEmpty())
        return;
    const QVariant header = reply->header(QNetworkRequest::SetCookieHeader);
    if (!header.isValid())
        return;
    const QList<QNetworkCookie> cookies = header.value<QList<QNetworkCookie>>();
    const QVariant sentIn = reply->request().attribute(sessionAttribute);
    if (!cookies.isEmpty() && sentIn.isValid())
        CookieStore::shared().storeAnswer(cookies, url, sentIn.toULongLong());
}

// A steady clock is unaffected by changes to the system time. Its values have meaning only when
// compared with each other, not as dates.
qint64 APIClient::steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Returns only for a 2xx status and throws an APIError otherwise.
QCoro::Task<RawResponse> APIClient::sendRaw(APIRequest request) {
    // buildURLRequest takes the token and cookies without waiting, so a call made during start-up
    // would go out without them if it did not wait here.
    if (!StoredSession::isRead()) {
        QCoro::Task<void> session = StoredSession::read();
        co_await std::move(session);
    }
    QByteArray body;
    const QNetworkRequest urlRequest = buildURLRequest(request, &body);
    const QByteArray verb = APIRequest::methodName(request.method).toLatin1();

    // The same stamp goes into answerOverdue and serviceAnswered, so a listener can match an
    // answer to an earlier notice.
    const qint64 sentAtNs = steadyNowNs();
    QCoro::Task<QNetworkReply *> call = transfer(urlRequest, verb, body, request.cancel, sentAtNs);
    QNetworkReply *reply = co_await std::move(call);
    // Frees the reply on every way out, including the throws below, and through the event loop
    // rather than at once.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // No status means no HTTP answer arrived, so the network error alone decides what is thrown.
    if (!statusAttribute.isValid()) {
        if (error == QNetworkReply::OperationCanceledError)
            throw APIError::cancelled();
        if (error != QNetworkReply::NoError)
            throw APIError::transport(error, reply->errorString());
        throw APIError::unknown(QStringLiteral("پاسخ نامعتبر"));
    }

    // Cookies first: a refused answer's cookies are kept too.
    storeCookies(reply);

    // Qt also sets an error for statuses such as 404, so testing for any error here would keep
    // those answers from handleStatus.
    if (SharedSession::isTransportFailure(error))
        throw APIError::transport(error, reply->errorString());

    RawResponse response;
    response.status = statusAttribute.toInt();
    response.body = reply->readAll();
    response.url = reply->url();
    response.headers = reply->rawHeaderPairs();
    if (response.status == 429) {
        const std::optional<RateLimitInfo> rate = decodeJson<RateLimitInfo>(response.body);
        std::optional<qint64> seconds = rate ? rate->remainingTime : std::nullopt;
        bool isNumber = false;
        const qint64 retryAfter = reply->rawHeader("Retry-After").trimmed().toLongLong(&isNumber);
        // The body's remaining time wins over the header. With no time in the body, "Retry-After:
        // 30" gives 30, while a date in that header is not a number and is ignored.
        if (!seconds && isNumber)
            seconds = retryAfter;
        if (seconds)
            emit rateLimited(*seconds);
    }
    // Throws for anything outside 2xx, so serviceAnswered is emitted for successful answers only.
    handleStatus(response.status, response.body, request);
    emit serviceAnswered(sentAtNs);
    co_return response;
}

// Maps a status to its APIError; redirect statuses that reach this point count as server errors
// too. The message comes from the body when it decodes, otherwise the error carries none.
void APIClient::handleStatus(int status, const QByteArray &body, const APIRequest &request) {
    if (status >= 200 && status <= 299)
        return;
    const std::optional<ValidationErrors> details = decodeJson<ValidationErrors>(body);
    const std::optional<QString> message = details ? details->message : std::nullopt;
    switch (status) {
    case 401:
        // A request may opt out of the notice; it still fails as unauthenticated, but the observer
        // is not told. Status 419 below has no such choice.
        if (request.allowAuthInterceptor)
            notifyObserver(false);
        throw APIError::unauthenticated();
    case 403:
        throw APIError::forbidden(message);
    case 419:
        notifyObserver(true);
        throw APIError::sessionExpired();
    case 422:
        throw APIError::validation(
            details ? details->errors.value_or(APIError::FieldErrors{}) : APIError::FieldErrors{}, message);
    case 429: {
        // The rate-limit body's own message is preferred over the general one. If that body does
        // not decode, the error has no waiting time.
        const std::optional<RateLimitInfo> rate = decodeJson<RateLimitInfo>(body);
        if (rate)
            throw APIError::rateLimited(rate->remainingTime, rate->message ? rate->message : message);
        throw APIError::rateLimited(std::nullopt, message);
    }
    default:
        throw APIError::server(status, message);
    }
}

void APIClient::notifyObserver(bool sessionExpired) {
    // Runs on the main thread after the failing call has its error.
    QMetaObject::invokeMethod(
        this,
        [this, sessionExpired] {
            // Checked on delivery, not when queued, because the observer may have been changed or
            // cleared in between.
            if (!m_observerObject || !m_observer)
                return;
            if (sessionExpired)
                m_observer->didReceiveSessionExpired();
            else
                m_observer->didReceiveUnauthorized();
        },
        Qt::QueuedConnection);
}

// Fetches the CSRF cookie from the web base URL, not the API one. The result is the stored cookie,
// from which later requests take their X-XSRF-TOKEN header; the body is not read. The caller
// cannot cancel it, as it gets a fresh token.
QCoro::Task<void> APIClient::bootstrapCSRF() {
    if (!StoredSession::isRead()) {
        QCoro::Task<void> session = StoredSession::read();
        co_await std::move(session);
    }
    const QUrl url = appendPath(APIConfig::webBaseURL(), QStringLiteral("sanctum/csrf-cookie"));
    if (!url.isValid())
        throw APIError::invalidURL();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    setManualCookies(request);
    setClientHeaders(request);
    setCookieHeader(request);

    QCoro::Task<QNetworkReply *> call =
        transfer(request, QByteArrayLiteral("GET"), QByteArray(), CancelToken(), steadyNowNs());
    QNetworkReply *reply = co_await std::move(call);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    // Stored before the error check, so cookies that came with the headers are kept even if the
    // transfer then failed.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        storeCookies(reply);
    const QNetworkReply::NetworkError error = reply->error();
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
        SharedSession::isTransportFailure(error)) {
        if (error == QNetworkReply::OperationCanceledError)
            throw APIError::cancelled();
        if (error != QNetworkReply::NoError)
            throw APIError::transport(error, reply->errorString());
    }
}
