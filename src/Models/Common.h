#pragma once

// Reading rules shared by every record of the service's answers, the answer
// envelopes, the content kinds and the client's own release record.
//
// Convention: every record type T has
//     static std::optional<T> fromJson(const QJsonValue &value);
// which returns no value when the record is refused. Lenient records refuse
// only a value that is not a JSON object; strict records also refuse a
// required field that is missing/null/mistyped and an optional field that is
// present with another type. `decodeJson<T>(bytes)` parses a whole body.

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <compare>
#include <optional>
#include <utility>

namespace Json {

// Whole-text decimal integer: optional "+"/"-" then one or more ASCII digits,
// within the signed 64-bit range. Nothing is trimmed.
std::optional<qint64> parseDecimalInteger(QStringView text);

// Single-value reads. Each succeeds only for a value of its JSON type;
// null, a missing value and another type all fail alike.
std::optional<QString> asText(const QJsonValue &value);
// A JSON number that is whole and within the signed 64-bit range.
std::optional<qint64> asInteger(const QJsonValue &value);
std::optional<double> asNumber(const QJsonValue &value);
// JSON true/false only.
std::optional<bool> asBool(const QJsonValue &value);
// A JSON integer, else a JSON string holding a decimal integer.
std::optional<qint64> asIntegerOrNumericText(const QJsonValue &value);
// Never fails: booleans, non-zero integers, and the texts "1"/"true"/"yes"
// (any letter case) are true; everything else is false.
bool flexibleBool(const QJsonValue &value);
// Never fails: text as is, integers and numbers as their shortest decimal
// text, anything else the empty text.
QString flexibleString(const QJsonValue &value);
// A JSON object of string arrays.
std::optional<QMap<QString, QStringList>> asTextListMap(const QJsonValue &value);

template <class T>
std::optional<T> asRecord(const QJsonValue &value) {
    return T::fromJson(value);
}

// Why a strict read refused a value, kept per thread while a body is decoded, so that a
// refused answer names the key and what was wrong with it ("data.items[2].id holds text
// where a whole number was expected"). A read that fails notes its key; when a read inside
// it (a nested record or an array element) noted one first, the key is put before that one's
// path instead, so the note names the innermost key that was at fault.
namespace Refusal {
// The notes so far; a read takes it before it starts.
struct Mark {
    quint64 count = 0;
    QString path;
    QString what;
};
Mark mark();
// Forgets every note (at the start of a body).
void clear();
// `key` ("title", or "[3]" for an array element) could not be read from `value`, where
// `expected` ("text", "an object", ...) was wanted; `before` is the mark taken before the read.
void note(const QString &key, const QJsonValue &value, const char *expected, const Mark &before);
// The read that started at `before` succeeded after all (a lenient record fell back on a
// default inside it): what was noted inside it is dropped.
void settle(const Mark &before);
// The last note as one line, absent when there is none.
std::optional<QString> reason();
// A short account of a JSON value: "a number (42)", "text of 3 characters", "an array of 3
// values"... Refusals reach the log, and a text may be a token, a password or a mobile number:
// texts are told by their length only, and so are numbers under a key that names a secret or
// personal data (`secret`).
QString describe(const QJsonValue &value, bool secret = false);
} // namespace Refusal

// All or nothing: one element that does not read refuses the whole array.
template <class T, class Reader>
std::optional<QList<T>> asArrayOf(const QJsonValue &value, Reader read) {
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        const Refusal::Mark before = Refusal::mark();
        std::optional<T> item = read(element);
        if (!item) {
            Refusal::note(QStringLiteral("[%1]").arg(i), element, "a readable element", before);
            return std::nullopt;
        }
        Refusal::settle(before);
        out.append(std::move(*item));
    }
    return out;
}

template <class T>
std::optional<QList<T>> asArray(const QJsonValue &value) {
    return asArrayOf<T>(value, [](const QJsonValue &v) { return T::fromJson(v); });
}

// The first present value of alternative reads, in order.
template <class T>
std::optional<T> firstOf(std::optional<T> first) {
    return first;
}
template <class T, class... Rest>
std::optional<T> firstOf(std::optional<T> first, Rest &&...rest) {
    if (first)
        return first;
    return firstOf<T>(std::forward<Rest>(rest)...);
}

// Field reads of a lenient record: every read yields a value or nothing,
// never an error; the record picks its defaults and alternatives.
class Lenient {
public:
    explicit Lenient(QJsonObject object)
        : m_object(std::move(object)) {}

    QJsonValue value(const char *key) const;
    bool contains(const char *key) const;

    std::optional<QString> text(const char *key) const { return asText(value(key)); }
    // Text, with the empty text taken as absent.
    std::optional<QString> nonEmptyText(const char *key) const;
    std::optional<qint64> integer(const char *key) const { return asInteger(value(key)); }
    std::optional<double> number(const char *key) const { return asNumber(value(key)); }
    std::optional<bool> boolean(const char *key) const { return asBool(value(key)); }
    std::optional<qint64> integerOrNumericText(const char *key) const {
        return asIntegerOrNumericText(value(key));
    }
    // Identifier: integer or numeric text, -1 otherwise.
    qint64 id(const char *key = "id") const { return integerOrNumericText(key).value_or(-1); }
    // A present key always settles a flexible boolean; only a missing key gives nothing.
    std::optional<bool> flexibleBool(const char *key) const;
    template <class T>
    std::optional<T> record(const char *key) const {
        return T::fromJson(value(key));
    }
    template <class T>
    std::optional<QList<T>> array(const char *key) const {
        return asArray<T>(value(key));
    }

private:
    QJsonObject m_object;
};

// Field reads of a strict record. A required field must be present, non-null
// and of its type; an optional field may be missing or null. Any other value
// marks the record as refused (ok() turns false) and yields a default.
class Strict {
public:
    explicit Strict(QJsonObject object)
        : m_object(std::move(object)) {}

    bool ok() const { return m_ok; }
    QJsonValue value(const char *key) const;

    // `expected` names what the reader wants, for the refusal's note.
    template <class T, class Reader>
    T required(const char *key, Reader read, const char *expected = "a readable value") {
        const QJsonValue v = value(key);
        const Refusal::Mark before = Refusal::mark();
        std::optional<T> result = read(v);
        if (!result) {
            m_ok = false;
            Refusal::note(QString::fromLatin1(key), v, expected, before);
            return T{};
        }
        Refusal::settle(before);
        return std::move(*result);
    }

    template <class T, class Reader>
    std::optional<T> optional(const char *key, Reader read, const char *expected = "a readable value") {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const Refusal::Mark before = Refusal::mark();
        std::optional<T> result = read(v);
        if (!result) {
            m_ok = false;
            Refusal::note(QString::fromLatin1(key), v, expected, before);
        } else {
            Refusal::settle(before);
        }
        return result;
    }

    QString requiredText(const char *key) { return required<QString>(key, asText, "text"); }
    std::optional<QString> optionalText(const char *key) { return optional<QString>(key, asText, "text"); }
    qint64 requiredInteger(const char *key) { return required<qint64>(key, asInteger, "a whole number"); }
    std::optional<qint64> optionalInteger(const char *key) {
        return optional<qint64>(key, asInteger, "a whole number");
    }
    bool requiredBool(const char *key) { return required<bool>(key, asBool, "true or false"); }
    std::optional<bool> optionalBool(const char *key) { return optional<bool>(key, asBool, "true or false"); }
    template <class T>
    T requiredRecord(const char *key) {
        return required<T>(key, asRecord<T>, "an object");
    }
    template <class T>
    std::optional<T> optionalRecord(const char *key) {
        return optional<T>(key, asRecord<T>, "an object");
    }
    template <class T>
    QList<T> requiredArray(const char *key) {
        return required<QList<T>>(key, asArray<T>, "an array");
    }
    template <class T>
    std::optional<QList<T>> optionalArray(const char *key) {
        return optional<QList<T>>(key, asArray<T>, "an array");
    }

    // The record if every read succeeded, else nothing.
    template <class T>
    std::optional<T> result(T record) const {
        if (!m_ok)
            return std::nullopt;
        return record;
    }

private:
    QJsonObject m_object;
    bool m_ok = true;
};

} // namespace Json

// Feeds fields into a hash in order; an optional adds a present/absent marker
// before its value.
class HashFeed {
public:
    explicit HashFeed(size_t seed = 0)
        : m_seed(seed) {}

    template <class T>
    HashFeed &add(const T &value) {
        m_seed ^= qHash(value, 0) + 0x9e3779b97f4a7c15ULL + (m_seed << 6) + (m_seed >> 2);
        return *this;
    }
    template <class T>
    HashFeed &add(const std::optional<T> &value) {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }
    template <class T>
    HashFeed &add(const QList<T> &values) {
        add(values.size());
        for (const T &v : values)
            add(v);
        return *this;
    }
    size_t value() const { return m_seed; }

private:
    size_t m_seed;
};

// Parses a whole answer body and reads it as T; no value when the body is not
// JSON or the record is refused. `failure`, when given, receives the reason.
template <class T>
std::optional<T> decodeJson(const QByteArray &body, QString *failure = nullptr) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        if (failure)
            *failure =
                QStringLiteral("invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
        return std::nullopt;
    }
    const QJsonValue value =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    Json::Refusal::clear();
    std::optional<T> record = T::fromJson(value);
    if (!record && failure) {
        const std::optional<QString> reason = Json::Refusal::reason();
        *failure = QStringLiteral("the answer does not have the expected shape: ") +
                   (reason ? *reason : QStringLiteral("its top level is ") + Json::Refusal::describe(value));
    }
    return record;
}

// ---------------------------------------------------------------------------
// Envelopes

// One record under "data".
template <class T>
struct CollectionItem {
    T data;

    static std::optional<CollectionItem> fromJson(const QJsonValue &value) {
        if (!value.isObject())
            return std::nullopt;
        Json::Strict r(value.toObject());
        CollectionItem item{r.requiredRecord<T>("data")};
        return r.result(std::move(item));
    }
};

struct PaginationMeta {
    std::optional<qint64> total;
    std::optional<qint64> from;
    std::optional<qint64> to;
    std::optional<qint64> perPage;
    std::optional<qint64> currentPage;
    std::optional<qint64> lastPage;
    std::optional<QString> path;

    static std::optional<PaginationMeta> fromJson(const QJsonValue &value);
    friend bool operator==(const PaginationMeta &, const PaginationMeta &) = default;
};

struct PaginationLinks {
    std::optional<QString> first;
    std::optional<QString> last;
    std::optional<QString> prev;
    std::optional<QString> next;

    static std::optional<PaginationLinks> fromJson(const QJsonValue &value);
    friend bool operator==(const PaginationLinks &, const PaginationLinks &) = default;
};

// One page of records. The paging fields are carried as read.
template <class T>
struct PaginatedCollection {
    using Meta = PaginationMeta;
    using Links = PaginationLinks;

    QList<T> data;
    std::optional<Meta> meta;
    std::optional<Links> links;
    // Top-level copy of the last page number, independent of meta.
    std::optional<qint64> lastPage;

    static std::optional<PaginatedCollection> fromJson(const QJsonValue &value) {
        if (!value.isObject())
            return std::nullopt;
        Json::Strict r(value.toObject());
        PaginatedCollection page;
        page.data = r.requiredArray<T>("data");
        page.meta = r.optionalRecord<Meta>("meta");
        page.links = r.optionalRecord<Links>("links");
        page.lastPage = r.optionalInteger("last_page");
        return r.result(std::move(page));
    }
};

// An answer that carries nothing; reading it never fails.
struct EmptyResponse {
    static std::optional<EmptyResponse> fromJson(const QJsonValue &) { return EmptyResponse{}; }
};

struct MessageResponse {
    std::optional<QString> message;

    static std::optional<MessageResponse> fromJson(const QJsonValue &value);
};

// The body of a refused request.
struct ValidationErrors {
    std::optional<QString> message;
    // Input field name -> its messages.
    std::optional<QMap<QString, QStringList>> errors;

    static std::optional<ValidationErrors> fromJson(const QJsonValue &value);
};

// ---------------------------------------------------------------------------
// Content kinds

enum class ContentType { apps, games, articles, news };

// The wire text ("apps", "games", "articles", "news").
QString contentTypeRawValue(ContentType type);
// Exact, case-sensitive match of a wire text.
std::optional<ContentType> contentTypeFromRawValue(QStringView text);
// apps, games, articles, news.
QList<ContentType> allContentTypes();

// Single-value flexible readers.
struct DecodeFlexibleBool {
    bool value = false;
    static std::optional<DecodeFlexibleBool> fromJson(const QJsonValue &value) {
        return DecodeFlexibleBool{Json::flexibleBool(value)};
    }
};

struct DecodeFlexibleString {
    QString value;
    static std::optional<DecodeFlexibleString> fromJson(const QJsonValue &value) {
        return DecodeFlexibleString{Json::flexibleString(value)};
    }
};

// ---------------------------------------------------------------------------
// The client's own release

// Three-way comparison of dotted version texts, numeric per part:
// less = a is older, equal = same, greater = a is newer.
std::strong_ordering compareVersions(const QString &a, const QString &b);

struct ApplicationInfo {
    QString latestVersion;
    std::optional<QString> build;
    QString downloadURL;
    std::optional<QString> pageURL;
    std::optional<QString> releaseNotes;
    std::optional<QString> releaseNotesLink;
    std::optional<QString> fileSize;
    std::optional<QString> minimumSystemVersion;
    bool mandatory = false;
    std::optional<QString> publishedAt;
    // Base64 Ed25519 signature of the release file, from the update feed's
    // enclosure; checked before the release is installed.
    std::optional<QString> edSignature;

    // True when downloadURL parses as a URL (never for the empty text).
    bool hasDownloadURL() const;
    // Whether this release is newer than the running version and build.
    bool isNewer(const QString &current, const std::optional<QString> &currentBuild) const;

    static std::optional<ApplicationInfo> fromJson(const QJsonValue &value);
    friend bool operator==(const ApplicationInfo &, const ApplicationInfo &) = default;
};

// A release under "data", or at the top level when "data" is no object.
struct ApplicationResponse {
    ApplicationInfo data;
    static std::optional<ApplicationResponse> fromJson(const QJsonValue &value);
};
