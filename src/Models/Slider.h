#pragma once

// Store-front records: banner slides, videos, search hits and the discover
// and home answers.

#include "Models/Content.h"
#include "Models/Editorial.h"
#include "Models/Software.h"

// A banner slide. Lenient. Its identity is the background image.
struct SliderItem {
    std::optional<QString> title;
    std::optional<QString> text;
    std::optional<QString> url;
    std::optional<QString> textColor;
    std::optional<QString> buttonText;
    std::optional<QString> logo;
    QString backgroundImage;
    // JSON true, or a non-zero integer.
    bool overlay = false;

    QString id() const { return backgroundImage; }
    static std::optional<SliderItem> fromJson(const QJsonValue &value);
};

// A video entry. Lenient. Equal when the ids are equal.
struct VideoItem {
    qint64 id = -1;
    QString title;
    QString slug;
    std::optional<QString> thumbnail;
    std::optional<qint64> views;
    std::optional<QString> description;
    std::optional<QString> createdAt;

    static std::optional<VideoItem> fromJson(const QJsonValue &value);
    friend bool operator==(const VideoItem &a, const VideoItem &b) { return a.id == b.id; }
};
size_t qHash(const VideoItem &video, size_t seed = 0);

// One search hit. Lenient. Equal when post type and slug are equal.
struct SearchResult {
    QString title;
    QString slug;
    std::optional<QString> logo;
    std::optional<QString> postType;
    // "version" when a non-empty string, else "last_version".
    std::optional<QString> lastVersion;
    std::optional<QString> content;
    std::optional<QString> fileSize;

    // Post type (empty when absent), "-", slug.
    QString id() const { return postType.value_or(QString()) + u'-' + slug; }
    static std::optional<SearchResult> fromJson(const QJsonValue &value);
    friend bool operator==(const SearchResult &a, const SearchResult &b) { return a.id() == b.id(); }
};
size_t qHash(const SearchResult &result, size_t seed = 0);

// The home answer. Strict.
struct HomeResponse {
    struct Group {
        QList<SoftwareItem> newItems; // "new", required
        static std::optional<Group> fromJson(const QJsonValue &value);
    };

    std::optional<Group> applications;
    std::optional<Group> games;

    static std::optional<HomeResponse> fromJson(const QJsonValue &value);
};

// Groups of the discover answer. Strict; an absent array reads as empty.
struct DiscoverSoftwareGroup {
    std::optional<QList<SoftwareItem>> newItems; // "new"
    std::optional<QList<SoftwareItem>> trending;
    std::optional<QList<SoftwareItem>> mostDownloaded;
    static std::optional<DiscoverSoftwareGroup> fromJson(const QJsonValue &value);
};

struct DiscoverCollections {
    std::optional<QList<AppCollection>> featured;
    static std::optional<DiscoverCollections> fromJson(const QJsonValue &value);
};

struct DiscoverContentGroup {
    std::optional<QList<ContentArticle>> newItems; // "new"
    static std::optional<DiscoverContentGroup> fromJson(const QJsonValue &value);
};

struct DiscoverVideoGroup {
    std::optional<QList<VideoItem>> newItems; // "new"
    static std::optional<DiscoverVideoGroup> fromJson(const QJsonValue &value);
};

// The discover answer. Strict; every group optional.
struct DiscoverResponse {
    std::optional<DiscoverSoftwareGroup> applications;
    std::optional<DiscoverSoftwareGroup> games;
    std::optional<DiscoverCollections> collections;
    std::optional<DiscoverContentGroup> articles;
    std::optional<DiscoverContentGroup> news;
    std::optional<DiscoverVideoGroup> videos;

    static std::optional<DiscoverResponse> fromJson(const QJsonValue &value);
};
