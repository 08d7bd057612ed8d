#pragma once

// Catalogue records: categories, items, versions with their requirements,
// item details, creators, download links and the rate-limit body.

#include "Models/Common.h"

// A catalogue category with its nested sub-categories. Lenient.
struct Category {
    qint64 id = -1;
    QString name;
    QString slug;
    std::optional<QString> type;
    std::optional<QList<Category>> subCategory;

    static std::optional<Category> fromJson(const QJsonValue &value);
    friend bool operator==(const Category &, const Category &) = default;
};
size_t qHash(const Category &category, size_t seed = 0);

// A catalogue entry (application or game) as lists show it. Lenient.
// Two items are equal when their id and slug are equal.
struct SoftwareItem {
    qint64 id = -1;
    std::optional<QString> postType;
    QString title;
    QString slug;
    std::optional<QString> version;
    std::optional<QString> logo;
    std::optional<Category> category;
    std::optional<QString> content;
    std::optional<bool> isPinned;
    std::optional<bool> isFeatured;
    std::optional<QString> updatedAt;
    std::optional<QString> fileSize;
    std::optional<qint64> fileSizeBytes;

    // The content kind named by postType; apps when missing or unknown.
    ContentType contentType() const;
    // The size shown in rows and cards (Persian digits), if any.
    std::optional<QString> sizeLabel() const;
    // A copy labelled with another version, its sizes cleared.
    SoftwareItem withVersion(const std::optional<QString> &newVersion) const;

    static std::optional<SoftwareItem> fromJson(const QJsonValue &value);
    friend bool operator==(const SoftwareItem &a, const SoftwareItem &b) {
        return a.id == b.id && a.slug == b.slug;
    }
};
size_t qHash(const SoftwareItem &item, size_t seed = 0);

// A version's requirements as the service sends them. Lenient.
struct Compatibility {
    enum class Arch { universal, appleSilicon, intel };

    std::optional<QString> minOS;
    std::optional<QString> maxOS;
    Arch arch = Arch::universal;
    std::optional<qint64> minRamGB;
    std::optional<QString> testedOnDevice;
    std::optional<QString> testedOnOS;
    std::optional<QString> notes;

    // Whether any requirement is stated at all.
    bool hasData() const;

    // "universal", "apple_silicon", "intel".
    static QString archRawValue(Arch arch);
    static std::optional<Arch> archFromRawValue(QStringView text);

    static std::optional<Compatibility> fromJson(const QJsonValue &value);
    friend bool operator==(const Compatibility &, const Compatibility &) = default;
};
size_t qHash(const Compatibility &compatibility, size_t seed = 0);

// One release of a catalogue entry. Lenient.
struct SoftwareVersion {
    qint64 id = -1;
    std::optional<qint64> postId;
    QString version;
    std::optional<bool> isLatest;
    std::optional<QString> requirement;
    std::optional<Compatibility> compatibility;
    std::optional<QString> changeLog;
    std::optional<QString> fileSize;
    std::optional<qint64> fileSizeBytes;
    std::optional<QString> createdAt;

    // The size to show: a decimal byte count text (Latin digits) when the
    // byte count is positive, else the service's size text unless it is a
    // zero size, else nothing.
    std::optional<QString> displayFileSize() const;
    // Whether a size text such as "0 MB" or "۰ مگابایت" stands for zero.
    static bool isZeroSize(const std::optional<QString> &text);

    static std::optional<SoftwareVersion> fromJson(const QJsonValue &value);
    friend bool operator==(const SoftwareVersion &, const SoftwareVersion &) = default;
};
size_t qHash(const SoftwareVersion &version, size_t seed = 0);

// Decimal (1 KB = 1000 bytes) byte count text with Latin digits and unit
// letters, e.g. "900 bytes", "1.5 MB".
QString formatByteCountDecimal(qint64 bytes);

// The full record of one catalogue entry for its detail page. Lenient.
struct SoftwareDetail {
    // Strict: each field a string, null or missing.
    struct Developer {
        std::optional<QString> name;
        std::optional<QString> link;
        static std::optional<Developer> fromJson(const QJsonValue &value);
    };

    // Strict: "image" required.
    struct Screenshot {
        QString image;
        QString id() const { return image; }
        static std::optional<Screenshot> fromJson(const QJsonValue &value);
    };

    // Lenient.
    struct OtherVersion {
        qint64 id = -1;
        QString version;
        std::optional<bool> isLatest;
        QString slug;
        std::optional<QString> postType;
        static std::optional<OtherVersion> fromJson(const QJsonValue &value);
        friend bool operator==(const OtherVersion &, const OtherVersion &) = default;
    };

    // Strict: "title" and "slug" required.
    struct RelatedItem {
        std::optional<QString> logo;
        QString title;
        QString slug;
        std::optional<QString> postType;
        std::optional<QString> version;
        // Post type (or "x"), "-", slug.
        QString id() const;
        static std::optional<RelatedItem> fromJson(const QJsonValue &value);
        friend bool operator==(const RelatedItem &, const RelatedItem &) = default;
    };

    // Lenient.
    struct CreatorRef {
        qint64 id = -1;
        QString title;
        QString slug;
        std::optional<QString> url;
        std::optional<QString> logo;
        static std::optional<CreatorRef> fromJson(const QJsonValue &value);
        friend bool operator==(const CreatorRef &, const CreatorRef &) = default;
    };

    qint64 id = -1;
    std::optional<QString> postType;
    QString title;
    QString slug;
    std::optional<QString> logo;
    std::optional<QString> content;
    std::optional<QString> createdAt;
    std::optional<SoftwareVersion> version;
    std::optional<QString> appstoreUrl;
    std::optional<Developer> developer;
    // Both filled from "category": an array (first element) or one object.
    std::optional<Category> category;
    QList<Category> categories;
    std::optional<QList<Screenshot>> screenshots;
    std::optional<QList<OtherVersion>> otherVersions;
    std::optional<QList<RelatedItem>> related;
    QList<CreatorRef> creators;

    static std::optional<SoftwareDetail> fromJson(const QJsonValue &value);
};
size_t qHash(const SoftwareDetail::OtherVersion &v, size_t seed = 0);
size_t qHash(const SoftwareDetail::RelatedItem &v, size_t seed = 0);
size_t qHash(const SoftwareDetail::CreatorRef &v, size_t seed = 0);

// A creator (publisher) as the top of its page shows it. Lenient.
struct CreatorProfile {
    QString title;
    QString slug;
    std::optional<QString> url;
    std::optional<QString> logo;

    static std::optional<CreatorProfile> fromJson(const QJsonValue &value);
    friend bool operator==(const CreatorProfile &, const CreatorProfile &) = default;
};
size_t qHash(const CreatorProfile &profile, size_t seed = 0);

// The creator endpoint's answer: one page of items. Strict.
struct CreatorListResponse {
    QList<SoftwareItem> items;
    std::optional<CreatorProfile> creator;
    std::optional<PaginationMeta> meta;

    static std::optional<CreatorListResponse> fromJson(const QJsonValue &value);
};

// The download-link endpoint's answer. Strict.
struct DownloadLinkResponse {
    QString link;

    static std::optional<DownloadLinkResponse> fromJson(const QJsonValue &value);
};

// The body of a 429 answer. Strict.
struct RateLimitInfo {
    std::optional<QString> status;
    std::optional<qint64> remainingTime;
    std::optional<QString> resetTime;
    std::optional<QString> message;

    static std::optional<RateLimitInfo> fromJson(const QJsonValue &value);
};
