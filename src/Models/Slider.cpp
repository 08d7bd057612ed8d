/*
 * Reads the records behind the store front from JSON and hashes videos and search hits. Slides,
 * videos and hits are flat and lenient, so gaps become empty strings or unset fields. The home and
 * discover answers are strict and nested: the answer reads its groups as optional records, each
 * group reads its item arrays, and every level ends in its own result() call.
 */
#include "Models/Slider.h"

std::optional<SliderItem> SliderItem::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    SliderItem s;
    s.title = r.text("title");
    s.text = r.text("text");
    s.url = r.text("url");
    s.textColor = r.text("text_color");
    s.buttonText = r.text("button_text");
    s.logo = r.text("logo");
    // This text is also the slide's id(), so slides without a background image share the empty id.
    s.backgroundImage = r.text("background_image").value_or(QString());
    // The flag may arrive as a boolean or as a number. The test is on whether a boolean was read,
    // not on its value, so a JSON false settles the matter without trying the number. Otherwise 1
    // gives true and 0 gives false, and if neither read succeeds the default false stays.
    if (std::optional<bool> flag = r.boolean("overlay"))
        s.overlay = *flag;
    else if (std::optional<qint64> number = r.integer("overlay"))
        s.overlay = *number != 0;
    return s;
}

std::optional<VideoItem> VideoItem::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    VideoItem v;
    v.id = r.id();
    v.title = r.text("title").value_or(QString());
    v.slug = r.text("slug").value_or(QString());
    v.thumbnail = r.text("thumbnail");
    v.views = r.integer("views");
    v.description = r.text("description");
    v.createdAt = r.text("created_at");
    return v;
}

// Uses the id alone because equality does; feeding the title as well could give two equal videos
// different hashes.
size_t qHash(const VideoItem &video, size_t seed) {
    return HashFeed(seed).add(video.id).value();
}

std::optional<SearchResult> SearchResult::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    SearchResult s;
    s.title = r.text("title").value_or(QString());
    s.slug = r.text("slug").value_or(QString());
    s.logo = r.text("logo");
    s.postType = r.text("post_type");
    // An empty "version" is passed over: "" with a last_version of "2.1" gives "2.1".
    s.lastVersion = Json::firstOf(r.nonEmptyText("version"), r.text("last_version"));
    s.content = r.text("content");
    s.fileSize = r.text("file_size");
    return s;
}

// Hashes the same composed key that equality compares. Post type "apps" with slug "editor" feeds
// "apps-editor"; a missing and an empty post type both feed "-editor" and count as equal.
size_t qHash(const SearchResult &result, size_t seed) {
    return HashFeed(seed).add(result.id()).value();
}

std::optional<HomeResponse::Group> HomeResponse::Group::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    // "new" is the group's single field and is required, unlike the arrays in the discover groups.
    Group group{r.requiredArray<SoftwareItem>("new")};
    return r.result(std::move(group));
}

std::optional<HomeResponse> HomeResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    HomeResponse home;
    // Both groups are optional, so code using the answer must check each one before reading its
    // items.
    home.applications = r.optionalRecord<Group>("applications");
    home.games = r.optionalRecord<Group>("games");
    return r.result(std::move(home));
}

std::optional<DiscoverSoftwareGroup> DiscoverSoftwareGroup::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    DiscoverSoftwareGroup group;
    // The lists stay optional in the record, so each needs its own check before use.
    group.newItems = r.optionalArray<SoftwareItem>("new");
    group.trending = r.optionalArray<SoftwareItem>("trending");
    group.mostDownloaded = r.optionalArray<SoftwareItem>("most_downloaded");
    return r.result(std::move(group));
}

std::optional<DiscoverCollections> DiscoverCollections::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    DiscoverCollections group{r.optionalArray<AppCollection>("featured")};
    return r.result(std::move(group));
}

std::optional<DiscoverContentGroup> DiscoverContentGroup::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    DiscoverContentGroup group{r.optionalArray<ContentArticle>("new")};
    return r.result(std::move(group));
}

std::optional<DiscoverVideoGroup> DiscoverVideoGroup::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    DiscoverVideoGroup group{r.optionalArray<VideoItem>("new")};
    return r.result(std::move(group));
}

std::optional<DiscoverResponse> DiscoverResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    DiscoverResponse d;
    d.applications = r.optionalRecord<DiscoverSoftwareGroup>("applications");
    d.games = r.optionalRecord<DiscoverSoftwareGroup>("games");
    d.collections = r.optionalRecord<DiscoverCollections>("collections");
    // Articles and news share one group type, as applications and games do above. A group does not
    // store which kind it is, so only the field it is assigned to tells them apart.
    d.articles = r.optionalRecord<DiscoverContentGroup>("articles");
    d.news = r.optionalRecord<DiscoverContentGroup>("news");
    d.videos = r.optionalRecord<DiscoverVideoGroup>("videos");
    return r.result(std::move(d));
}
