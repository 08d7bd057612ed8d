/*
 * Lists the signed-in user's notifications, counts the unread ones and marks them as read. Each
 * method takes a request from userRequest, adds its query or body, and awaits the client, whose
 * errors pass through to the caller.
 */
#include "Networking/Endpoints/NotificationsAPI.h"

#include <QJsonObject>

namespace {

APIRequest userRequest(APIRequest::Method method, QString path, CancelToken cancel) {
    APIRequest request;
    request.method = method;
    request.path = std::move(path);
    // Set here for all three calls, so a new call built this way requires a session too.
    request.requiresAuth = true;
    request.cancel = std::move(cancel);
    return request;
}

// {"count": <integer>}. Strict: the key must hold a JSON integer.
struct CountWrap {
    qint64 count = 0;

    static std::optional<CountWrap> fromJson(const QJsonValue &value) {
        if (!value.isObject())
            return std::nullopt;
        Json::Strict r(value.toObject());
        // A missing or non-integer count fails the decode instead of passing as 0 unread.
        CountWrap out{r.requiredInteger("count")};
        return r.result(out);
    }
};

} // namespace

NotificationsAPI::NotificationsAPI(APIClientProtocol &client)
    : m_client(&client) {}

QCoro::Task<PaginatedCollection<RemoteNotification>> NotificationsAPI::list(int page, CancelToken cancel) {
    // Held in a local so the coroutine does not depend on this object once it suspends.
    APIClientProtocol *client = m_client;
    APIRequest request =
        userRequest(APIRequest::Method::Get, QStringLiteral("notifications"), std::move(cancel));
    request.query.insert(QStringLiteral("page"), QString::number(page));
    QCoro::Task<PaginatedCollection<RemoteNotification>> call =
        client->send<PaginatedCollection<RemoteNotification>>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<qint64> NotificationsAPI::unreadCount(CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request =
        userRequest(APIRequest::Method::Get, QStringLiteral("notifications/count"), std::move(cancel));
    QCoro::Task<CountWrap> call = client->send<CountWrap>(std::move(request));
    CountWrap answer = co_await std::move(call);
    co_return answer.count;
}

QCoro::Task<void> NotificationsAPI::markRead(std::optional<QString> id, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request =
        userRequest(APIRequest::Method::Post, QStringLiteral("notifications/read"), std::move(cancel));
    QJsonObject body;
    // Leaving the id out addresses all notifications, so a caller that means one must not pass
    // nullopt. An empty string still sends the key.
    if (id)
        body.insert(QStringLiteral("notification_id"), *id);
    // Set even when no key was added, so the server receives {} and not a missing body.
    request.body = APIRequest::JsonBody{body};
    QCoro::Task<void> call = client->sendVoid(std::move(request));
    co_await std::move(call);
}
