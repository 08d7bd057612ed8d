#pragma once

#include "Models/Common.h"
#include "Models/Notification.h"
#include "Networking/APIClient.h"

#include <optional>

// The signed-in user's notifications. Every call throws APIError.
class NotificationsAPI {
public:
    explicit NotificationsAPI(APIClientProtocol &client = APIClient::shared());

    // notifications?page=
    QCoro::Task<PaginatedCollection<RemoteNotification>> list(int page, CancelToken cancel = {});
    // notifications/count: the number of unread notifications.
    QCoro::Task<qint64> unreadCount(CancelToken cancel = {});
    // POST notifications/read {"notification_id"}; without an id, {} (all).
    QCoro::Task<void> markRead(std::optional<QString> id, CancelToken cancel = {});

private:
    APIClientProtocol *m_client;
};
