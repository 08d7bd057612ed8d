/*
 * Reads software items, versions, details, creators, download links and rate limits from JSON, and
 * provides their hashes and size labels. A detail record pulls in its version, categories,
 * screenshots and related entries as nested records, each with its own fromJson. Large records are
 * read leniently, while several small ones and the creator list are strict and end in result().
 * Both size labels prefer a positive byte count and fall back to the service's text, with
 * isZeroSize() filtering out texts that say zero. Hashes of nested records are fed into the hash
 * of the record that holds them.
 */
#include "Models/Software.h"

#include "Utilities/HorizontalSpace.h"
#include "Utilities/PersianFormatter.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>

// ---------------------------------------------------------------------------
// Category

std::optional<Category> Category::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    Category category;
    category.id = r.id();
    category.name = r.text("name").value_or(QString());
    category.slug = r.text("slug").value_or(QString());
    category.type = r.text("type");
    // Sub-categories are categories themselves, so reading recurses to the depth of the JSON. The
    // list stays optional, which the hash below takes into account.
    category.subCategory = r.array<Category>("sub_category");
    return category;
}

size_t qHash(const Category &category, size_t seed) {
    HashFeed feed(seed);
    feed.add(category.id).add(category.name).add(category.slug).add(category.type);
    // The presence flag separates a missing list from an empty one: the first feeds false, the
    // second feeds true and then size 0.
    feed.add(category.subCategory.has_value());
    if (category.subCategory) {
        feed.add(category.subCategory->size());
        // Each child is hashed with seed 0 and its result fed in, so the caller's seed enters
        // once, at the top. The order of the children matters to the result.
        for (const Category &sub : *category.subCategory)
            feed.add(qHash(sub, 0));
    }
    return feed.value();
}

// ---------------------------------------------------------------------------
// SoftwareItem

ContentType SoftwareItem::contentType() const {
    // Two fallbacks lead to apps: a missing post type is read as "apps", and a text that matches
    // no content type ends there too.
    return contentTypeFromRawValue(postType.value_or(QStringLiteral("apps"))).value_or(ContentType::apps);
}

std::optional<QString> SoftwareItem::sizeLabel() const {
    // The exact byte count wins over the text. Zero or a negative count is treated as unknown and
    // lets the text have its turn.
    if (fileSizeBytes && *fileSizeBytes > 0)
        return PersianFormatter::bytes(*fileSizeBytes);
    // The empty check is needed on its own, because isZeroSize() returns false for an empty text,
    // which does not parse as a number.
    if (fileSize && !fileSize->isEmpty() && !SoftwareVersion::isZeroSize(fileSize))
        return PersianFormatter::serviceSize(*fileSize);
    return std::nullopt;
}

// The stored sizes describe the old version, so the copy drops both and its sizeLabel() returns
// nothing. The original item is unchanged.
SoftwareItem SoftwareItem::withVersion(const std::optional<QString> &newVersion) const {
    SoftwareItem copy = *this;
    copy.version = newVersion;
    copy.fileSize.reset();
    copy.fileSizeBytes.reset();
    return copy;
}

std::optional<SoftwareItem> SoftwareItem::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    SoftwareItem item;
    item.id = r.id();
    item.postType = r.text("post_type");
    item.title = r.text("title").value_or(QString());
    item.slug = r.text("slug").value_or(QString());
    item.version = r.text("version");
    item.logo = r.text("logo");
    item.category = r.record<Category>("category");
    // The category can come as one object or as an array. The object is tried first; from an array
    // the first entry is taken, and an empty array leaves the category unset.
    if (!item.category) {
        if (std::optional<QList<Category>> list = r.array<Category>("category"); list && !list->isEmpty())
            item.category = list->first();
    }
    item.content = r.text("content");
    item.isPinned = r.boolean("is_pinned");
    item.isFeatured = r.boolean("is_featured");
    item.updatedAt = r.text("updated_at");
    item.fileSize = r.text("file_size");
    item.fileSizeBytes = r.integerOrNumericText("file_size_bytes");
    return item;
}

// Items with the same id and slug hash alike whatever else differs. An equality used with this
// hash must therefore never call items equal when their id or slug differ.
size_t qHash(const SoftwareItem &item, size_t seed) {
    return HashFeed(seed).add(item.id).add(item.slug).value();
}

// ---------------------------------------------------------------------------
// Compatibility

bool Compatibility::hasData() const {
    // Tests whether values are present, not what they are, so a minimum of 0 GB still counts as
    // data. A universal architecture does not count, since unknown architecture texts also end up
    // as universal.
    return minOS || maxOS || minRamGB || testedOnDevice || testedOnOS || notes || arch != Arch::universal;
}

QString Compatibility::archRawValue(Arch arch) {
    switch (arch) {
    case Arch::universal:
        return QStringLiteral("universal");
    case Arch::appleSilicon:
        return QStringLiteral("apple_silicon");
    case Arch::intel:
        return QStringLiteral("intel");
    }
    // Reached only for a value outside the enumerators. With no default label, compilers can warn
    // when a new enumerator lacks a case.
    return QString();
}

std::optional<Compatibility::Arch> Compatibility::archFromRawValue(QStringView text) {
    // Searches by running the forward mapping, so the spellings live in archRawValue() alone. A
    // new enumerator must also be added to this list, or its text will not be recognised. The
    // match is exact: "Intel" finds nothing.
    for (Arch arch : {Arch::universal, Arch::appleSilicon, Arch::intel}) {
        if (text == archRawValue(arch))
            return arch;
    }
    return std::nullopt;
}

std::optional<Compatibility> Compatibility::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    Compatibility c;
    // Empty texts are read as absent here, otherwise hasData() would report data for a record of
    // blank strings.
    c.minOS = r.nonEmptyText("min_os_version");
    c.maxOS = r.nonEmptyText("max_os_version");
    // An unknown text becomes universal instead of failing the record; a missing one leaves the
    // field's default.
    if (std::optional<QString> arch = r.text("supported_arch"))
        c.arch = archFromRawValue(*arch).value_or(Arch::universal);
    c.minRamGB = r.integerOrNumericText("min_ram_gb");
    c.testedOnDevice = r.nonEmptyText("tested_on_device");
    c.testedOnOS = r.nonEmptyText("tested_on_os");
    c.notes = r.nonEmptyText("notes");
    return c;
}

// The architecture goes in as its raw text, so reordering the enumerators does not change what is
// fed.
size_t qHash(const Compatibility &c, size_t seed) {
    return HashFeed(seed)
        .add(c.minOS)
        .add(c.maxOS)
        .add(Compatibility::archRawValue(c.arch))
        .add(c.minRamGB)
        .add(c.testedOnDevice)
        .add(c.testedOnOS)
        .add(c.notes)
        .value();
}

// ---------------------------------------------------------------------------
// SoftwareVersion

namespace {

// strtod in the C locale over the whole text, refusing leading white space.
std::optional<double> parseCDouble(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading white space by itself, so it has to be refused beforehand. The cast
    // matters because isspace is undefined for negative char values, which UTF-8 bytes above 127
    // can be.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // Created once and kept for the life of the program. It fixes the decimal point as "." even
    // when the user's locale writes a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The whole text must be consumed: "1.5" passes, while "12MB" stops at the M and is refused.
    // If nothing converts, end stays at the start and the text is refused as well.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace

// Judges only the first space-separated piece. "0.00 MB" and "۰ مگابایت" are zero and "12 MB" is
// not; "0MB" does not parse as a whole and so is not zero either.
bool SoftwareVersion::isZeroSize(const std::optional<QString> &text) {
    if (!text)
        return false;
    // The trimmed view and its pieces point into the caller's string and must not outlive this
    // call.
    const QStringView trimmedText = trimHorizontalSpace(*text);
    const QList<QStringView> pieces = trimmedText.split(u' ', Qt::SkipEmptyParts);
    const QStringView first = pieces.isEmpty() ? QStringView() : pieces.first();
    QString digits;
    // Walks code points, not UTF-16 units, so digits stored as surrogate pairs stay whole. Digits
    // of any script become ASCII and other characters are kept: "۱.۵" turns into "1.5", which
    // strtod can read.
    for (char32_t c : first.toUcs4()) {
        const int digit = QChar::digitValue(c);
        if (digit >= 0)
            digits += QString::number(digit);
        else
            digits += QString::fromUcs4(&c, 1);
    }
    const std::optional<double> number = parseCDouble(digits);
    // Text that is no number counts as non-zero, so callers keep it instead of dropping it.
    return number && *number == 0.0;
}

QString formatByteCountDecimal(qint64 bytes) {
    // Negative counts also take this branch and are printed as plain bytes.
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Decimal places for each unit, in step with the array above: none for KB, one for MB, two
    // from GB on. 1234567890 bytes thus show as "1.23 GB".
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // For 999600 bytes the value is 999.6 KB, which rounds to 1000, so it moves up to 0.9996 MB
    // and prints as "1 MB" instead of "1000 KB". The limit of 5 keeps the index on the last unit;
    // a qint64 tops out near 9.2 EB, so nothing larger is needed.
    while (unit < 5) {
        // Move up when the value, once rounded, would show as 1000 or more.
        const double rounded = QString::asprintf("%.*f", decimals[unit], value).toDouble();
        if (rounded < 1000.0)
            break;
        value /= 1000.0;
        ++unit;
    }
    QString number = QString::asprintf("%.*f", decimals[unit], value);
    // Trailing zeros go only after a decimal point: "1.50" becomes "1.5" and "2.00" becomes "2".
    // Without this check a whole "500" would shrink to "5".
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return number + u' ' + QLatin1StringView(units[unit]);
}

// Unlike SoftwareItem::sizeLabel(), this formats byte counts with Latin units and returns the
// service's text unchanged. "45 MB" comes back as it is, and "0 MB" gives nothing.
std::optional<QString> SoftwareVersion::displayFileSize() const {
    if (fileSizeBytes && *fileSizeBytes > 0)
        return formatByteCountDecimal(*fileSizeBytes);
    if (fileSize && !isZeroSize(fileSize))
        return fileSize;
    return std::nullopt;
}

std::optional<SoftwareVersion> SoftwareVersion::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    SoftwareVersion v;
    v.id = r.id();
    v.postId = r.integer("post_id");
    v.version = r.text("version").value_or(QString());
    v.isLatest = r.boolean("is_latest");
    v.requirement = r.text("requirement");
    v.compatibility = r.record<Compatibility>("compatibility");
    v.changeLog = r.text("change_log");
    v.fileSize = r.text("file_size");
    // Accepts the count as a number or as numeric text, so 2048 and "2048" give the same value.
    v.fileSizeBytes = r.integerOrNumericText("file_size_bytes");
    v.createdAt = r.text("created_at");
    return v;
}

size_t qHash(const SoftwareVersion &v, size_t seed) {
    HashFeed feed(seed);
    feed.add(v.id).add(v.postId).add(v.version).add(v.isLatest).add(v.requirement);
    // As with sub-categories, the flag tells a missing record from one whose fields are all unset.
    // The nested hash is fed only when the record exists.
    feed.add(v.compatibility.has_value());
    if (v.compatibility)
        feed.add(qHash(*v.compatibility, 0));
    return feed.add(v.changeLog).add(v.fileSize).add(v.fileSizeBytes).add(v.createdAt).value();
}

// ---------------------------------------------------------------------------
// SoftwareDetail

std::optional<SoftwareDetail::Developer> SoftwareDetail::Developer::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    Developer developer;
    developer.name = r.optionalText("name");
    developer.link = r.optionalText("link");
    return r.result(std::move(developer));
}

std::optional<SoftwareDetail::Screenshot> SoftwareDetail::Screenshot::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    Screenshot shot{r.requiredText("image")};
    return r.result(std::move(shot));
}

std::optional<SoftwareDetail::OtherVersion> SoftwareDetail::OtherVersion::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    OtherVersion v;
    v.id = r.id();
    v.version = r.text("version").value_or(QString());
    v.isLatest = r.boolean("is_latest");
    v.slug = r.text("slug").value_or(QString());
    v.postType = r.text("post_type");
    return v;
}

QString SoftwareDetail::RelatedItem::id() const {
    // A missing post type is replaced by "x", so slug "editor" gives "x-editor". A list keyed by
    // this id needs distinct pairs of post type and slug.
    return postType.value_or(QStringLiteral("x")) + u'-' + slug;
}

std::optional<SoftwareDetail::RelatedItem> SoftwareDetail::RelatedItem::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    RelatedItem item;
    item.logo = r.optionalText("logo");
    item.title = r.requiredText("title");
    item.slug = r.requiredText("slug");
    item.postType = r.optionalText("post_type");
    item.version = r.optionalText("version");
    return r.result(std::move(item));
}

std::optional<SoftwareDetail::CreatorRef> SoftwareDetail::CreatorRef::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    CreatorRef ref;
    ref.id = r.id();
    ref.title = r.text("title").value_or(QString());
    ref.slug = r.text("slug").value_or(QString());
    ref.url = r.text("url");
    ref.logo = r.text("logo");
    return ref;
}

std::optional<SoftwareDetail> SoftwareDetail::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    SoftwareDetail d;
    d.id = r.id();
    d.postType = r.text("post_type");
    d.title = r.text("title").value_or(QString());
    d.slug = r.text("slug").value_or(QString());
    d.logo = r.text("logo");
    d.content = r.text("content");
    d.createdAt = r.text("created_at");
    d.version = r.record<SoftwareVersion>("version");
    d.appstoreUrl = r.text("appstore_url");
    d.developer = r.record<Developer>("developer");
    // Both JSON shapes fill the same two fields, and category is the first of categories whenever
    // there is one. An empty array still counts as read, so the single-object branch is skipped
    // and category is not assigned.
    if (std::optional<QList<Category>> list = r.array<Category>("category")) {
        d.categories = *list;
        if (!list->isEmpty())
            d.category = list->first();
    } else if (std::optional<Category> single = r.record<Category>("category")) {
        d.categories = {*single};
        d.category = single;
    }
    // These three lists stay optional, so missing can be told from empty. Creators, below, turns a
    // missing list into an empty one.
    d.screenshots = r.array<Screenshot>("screenshots");
    d.otherVersions = r.array<OtherVersion>("other_versions");
    d.related = r.array<RelatedItem>("related");
    d.creators = r.array<CreatorRef>("creators").value_or(QList<CreatorRef>());
    return d;
}

size_t qHash(const SoftwareDetail::OtherVersion &v, size_t seed) {
    return HashFeed(seed).add(v.id).add(v.version).add(v.isLatest).add(v.slug).add(v.postType).value();
}

// Feeds every field, not just id(), so two entries with the same id() but different versions can
// hash differently.
size_t qHash(const SoftwareDetail::RelatedItem &v, size_t seed) {
    return HashFeed(seed).add(v.logo).add(v.title).add(v.slug).add(v.postType).add(v.version).value();
}

size_t qHash(const SoftwareDetail::CreatorRef &v, size_t seed) {
    return HashFeed(seed).add(v.id).add(v.title).add(v.slug).add(v.url).add(v.logo).value();
}

// ---------------------------------------------------------------------------
// Creators, download links, rate limits

std::optional<CreatorProfile> CreatorProfile::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    CreatorProfile profile;
    profile.title = r.text("title").value_or(QString());
    profile.slug = r.text("slug").value_or(QString());
    profile.url = r.text("url");
    profile.logo = r.text("logo");
    return profile;
}

// Feeds all four fields read above; the profile has no numeric id, unlike CreatorRef.
size_t qHash(const CreatorProfile &p, size_t seed) {
    return HashFeed(seed).add(p.title).add(p.slug).add(p.url).add(p.logo).value();
}

std::optional<CreatorListResponse> CreatorListResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    CreatorListResponse response;
    // The item list is the one required key. Creator and paging data may be absent, so callers
    // must check both before use.
    response.items = r.requiredArray<SoftwareItem>("data");
    response.creator = r.optionalRecord<CreatorProfile>("creator");
    response.meta = r.optionalRecord<PaginationMeta>("meta");
    return r.result(std::move(response));
}

std::optional<DownloadLinkResponse> DownloadLinkResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    // The link is the only field and is required, so an answer without it yields no response.
    DownloadLinkResponse response{r.requiredText("link")};
    return r.result(std::move(response));
}

std::optional<RateLimitInfo> RateLimitInfo::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    RateLimitInfo info;
    // None of the four keys is required, so an empty object gives a record with nothing set.
    // Callers must check each field, the remaining time included.
    info.status = r.optionalText("status");
    info.message = r.optionalText("message");
    info.remainingTime = r.optionalInteger("remaining_time");
    info.resetTime = r.optionalText("reset_time");
    return r.result(std::move(info));
}
