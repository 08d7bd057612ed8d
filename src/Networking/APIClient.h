#pragma once

#include "Models/Common.h"
#include "Networking/APIError.h"
#include "Networking/APIRequest.h"
#include "Networking/AuthObserver.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

// Messages of the API client ("reveziz.api").
Q_DECLARE_LOGGING_CATEGORY(lcApiClient)

// The answer of a call whose status was 200-299.
struct RawResponse {
    QByteArray body;
    int status = 0;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// How endpoint groups, services and screen models reach the API client. The
// shared APIClient is the real one; tests may give a fake that answers sendRaw.
class APIClientProtocol {
public:
    virtual ~APIClientProtocol() = default;

    // Sends the request and decodes the answer as T off the main thread (T =
    // EmptyResponse reads nothing). A body that does not decode fails with
    // APIError::decoding.
    template <typename T>
    QCoro::Task<T> send(APIRequest request);

    // Sends the request and drops the answer.
    virtual QCoro::Task<void> sendVoid(APIRequest request);
    // The body and response of a 200-299 answer; everything else throws APIError.
    virtual QCoro::Task<RawResponse> sendRaw(APIRequest request) = 0;
    // Fetches the anti-forgery cookie.
    virtual QCoro::Task<void> bootstrapCSRF() = 0;
};

// The one HTTP client of the service's API. Create it (first call of shared())
// on the main thread; calls run there and resume there, with decoding on a
// worker thread. A call is cancelled through its request's CancelToken. The
// client is deleted as the application object goes; a call still under way
// then fails as cancelled.
class APIClient final : public QObject, public APIClientProtocol {
    Q_OBJECT
public:
    static APIClient &shared();

    QCoro::Task<RawResponse> sendRaw(APIRequest request) override;
    QCoro::Task<void> bootstrapCSRF() override;

    // The sign-in session; held weakly. The object must be a QObject.
    AuthObserver *authObserver() const;
    void setAuthObserver(AuthObserver *observer);

    // Total time one request may take before it fails as a transport error.
    int requestTimeoutMs() const { return m_timeoutMs; }
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }
    // How long a request waits for the head of its answer before answerOverdue.
    static constexpr int answerOverdueMs = 3000;
    int overdueMs() const { return m_overdueMs; }
    void setOverdueMs(int ms) { m_overdueMs = ms; }

    // The request as it would be sent (URL, headers, body); throws APIError::invalidURL.
    QNetworkRequest buildURLRequest(const APIRequest &request, QByteArray *body = nullptr) const;

    // Nanoseconds of the steady clock, which the time a call was sent is given in.
    static qint64 steadyNowNs();

signals:
    // The service answered a call with a status of 200-299: it was reachable when the call was
    // sent, at `sentAtNs` of the steady clock (APIClient::steadyNowNs()).
    void serviceAnswered(qint64 sentAtNs);
    // A call sent at `sentAtNs` has waited overdueMs() without the head of an answer, and waits
    // on, up to `timeoutMs` from when it was sent: the service may be holding its calls, or be
    // slow. Once a call.
    void answerOverdue(qint64 sentAtNs, int timeoutMs);
    // The service refused a call for its rate (429) and named when it takes calls again: the
    // remaining time of its answer's body, or else its Retry-After header, in seconds.
    void rateLimited(qint64 seconds);

private:
    APIClient();

    QCoro::Task<QNetworkReply *> transfer(QNetworkRequest request, QByteArray verb, QByteArray body,
                                          CancelToken cancel, qint64 sentAtNs);
    void storeCookies(QNetworkReply *reply) const;
    void handleStatus(int status, const QByteArray &body, const APIRequest &request);
    void notifyObserver(bool sessionExpired);

    QNetworkAccessManager m_network;
    QPointer<QObject> m_observerObject;
    AuthObserver *m_observer = nullptr;
    int m_timeoutMs;
    int m_overdueMs = answerOverdueMs;
};

namespace apiclient_detail {

template <typename T>
struct Decoded {
    std::optional<T> value;
    QString failure;
};

template <typename T>
Decoded<T> decode(const QByteArray &body) {
    Decoded<T> out;
    out.value = decodeJson<T>(body, &out.failure);
    return out;
}

} // namespace apiclient_detail

template <typename T>
QCoro::Task<T> APIClientProtocol::send(APIRequest request) {
    const QString path = request.path;
    QCoro::Task<RawResponse> call = sendRaw(std::move(request));
    RawResponse response = co_await std::move(call);
    if constexpr (std::is_same_v<T, EmptyResponse>) {
        co_return T{};
    } else {
        // Decoded on a worker thread; the call resumes on the calling thread.
        QFuture<apiclient_detail::Decoded<T>> future =
            QtConcurrent::run(&apiclient_detail::decode<T>, std::move(response.body));
        apiclient_detail::Decoded<T> result = co_await future;
        if (!result.value) {
            // Named in the log as in the error's detail, so that a change on the service is
            // seen at once.
            qCWarning(lcApiClient, "answer to %s refused: %s", qUtf8Printable(path),
                      qUtf8Printable(result.failure));
            throw APIError::decoding(result.failure);
        }
        co_return std::move(*result.value);
    }
}
