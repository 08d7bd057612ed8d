#pragma once

// An article or news entry of the service.

#include "Models/Common.h"

// Lenient; dates and reading time stay text.
struct ContentArticle {
    qint64 id = -1;
    std::optional<QString> logo;
    QString slug;
    QString title;
    std::optional<QString> content;
    std::optional<QString> postType;
    std::optional<QString> createdAt;
    std::optional<QString> readingTime;

    static std::optional<ContentArticle> fromJson(const QJsonValue &value);
    friend bool operator==(const ContentArticle &, const ContentArticle &) = default;
};
size_t qHash(const ContentArticle &article, size_t seed = 0);
