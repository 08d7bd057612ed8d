#pragma once

// One entry of the signed-in user's notification list.

#include "Models/Common.h"

// Strict: "id" and "title" must be strings.
struct RemoteNotification {
    QString id;
    QString title;
    std::optional<QString> notificationType;
    std::optional<QString> version;
    std::optional<QString> url;
    std::optional<QString> readAt;
    std::optional<QString> createdAt;

    bool isRead() const { return readAt && !readAt->isEmpty(); }

    static std::optional<RemoteNotification> fromJson(const QJsonValue &value);
};
