#pragma once

// Curated collections and editorial cards.

#include "Models/Software.h"

// A collection summary. Lenient.
struct AppCollection {
    qint64 id = -1;
    QString title;
    // "thumbnail", then "cover_image".
    QString coverImage;
    // "posts_count", then "app_count".
    qint64 appCount = 0;
    QString slug;
    // Absent or "apps" for applications, "games" for games.
    std::optional<QString> type;
    std::optional<QString> shortDescription;

    static std::optional<AppCollection> fromJson(const QJsonValue &value);
    // Sample collections, built once.
    static const QList<AppCollection> &mockData();
};

// One collection with all its items. Lenient.
struct CollectionDetailResponse {
    qint64 id = -1;
    QString title;
    QString slug;
    std::optional<QString> description;
    std::optional<QString> shortDescription;
    std::optional<QString> thumbnail;
    std::optional<QString> type;
    // The count as the service states it; may differ from posts.size().
    std::optional<qint64> postsCount;
    QList<SoftwareItem> posts;

    static std::optional<CollectionDetailResponse> fromJson(const QJsonValue &value);
};

// An editorial card. Strict.
struct EditorialCard {
    qint64 id = -1;
    QString title;
    std::optional<QString> subtitle;
    QString backgroundImage;
    std::optional<QString> accentColor;
    std::optional<QString> ctaText;
    std::optional<QString> ctaUrl;

    static std::optional<EditorialCard> fromJson(const QJsonValue &value);
    // Sample cards, built once.
    static const QList<EditorialCard> &mockData();
};
