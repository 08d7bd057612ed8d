/*
 * Builds an article from a JSON object and hashes articles; any other JSON value gives no article,
 * and a missing slug or title becomes an empty string.
 */
#include "Models/Content.h"

std::optional<ContentArticle> ContentArticle::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    ContentArticle a;
    a.id = r.id();
    a.logo = r.text("logo");
    a.slug = r.text("slug").value_or(QString());
    a.title = r.text("title").value_or(QString());
    a.content = r.text("content");
    a.postType = r.text("post_type");
    a.createdAt = r.text("created_at");
    a.readingTime = r.text("reading_time");
    return a;
}

// Feeds the same eight fields the defaulted equality compares, so equal articles hash alike.
size_t qHash(const ContentArticle &a, size_t seed) {
    return HashFeed(seed)
        .add(a.id)
        .add(a.logo)
        .add(a.slug)
        .add(a.title)
        .add(a.content)
        .add(a.postType)
        .add(a.createdAt)
        .add(a.readingTime)
        .value();
}
