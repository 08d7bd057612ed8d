/*
 * Reads one notification from JSON with the strict reader: the fields are filled first, and the
 * closing result() call decides whether the caller gets the record or nothing.
 */
#include "Models/Notification.h"

std::optional<RemoteNotification> RemoteNotification::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    RemoteNotification n;
    n.id = r.requiredText("id");
    n.title = r.requiredText("title");
    n.version = r.optionalText("version");
    n.url = r.optionalText("url");
    n.notificationType = r.optionalText("notification_type");
    n.readAt = r.optionalText("read_at");
    n.createdAt = r.optionalText("created_at");
    return r.result(std::move(n));
}
