/*
 * Turns JSON values into typed records, remembers why a value was refused, and compares dotted
 * versions. The single-value readers give nothing for a wrong type; the lenient and strict field
 * readers fetch a key's value and pass it to them, and each record's fromJson picks one of the
 * two. Paging, message and validation records read strictly, the release record leniently. Strict
 * reads take a mark first, then note a failure or settle a success, so the refusal path grows from
 * the innermost key outwards. That state is per thread, so one body has to be decoded on one
 * thread from clear() to reason().
 */
#include "Models/Common.h"

#include <QLocale>
#include <QUrl>

#include <limits>

namespace Json {

std::optional<qint64> parseDecimalInteger(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
        // A lone sign has no digits and is refused; without this test the loop would not run and
        // "-" would read as 0.
        if (text.size() == 1)
            return std::nullopt;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (negative) {
            // Negative values are built downwards, as the lowest qint64 has no positive
            // counterpart. The bound is tested before multiplying, so nothing overflows: at
            // -922337203685477580 a next digit 8 gives exactly the minimum, while for 9 the bound
            // is -922337203685477579 and the text is refused.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::optional<QString> asText(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> asInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives its fallback for a fraction or a value outside qint64;
    // two different fallbacks tell that case from a genuine 0 or 1.
    const qint64 a = value.toInteger(0);
    if (a != 0)
        return a;
    // Reached when the first read gave 0. For 2.5 this second read gives its fallback 1, so the
    // value is refused; for a real 0 it gives 0 again.
    if (value.toInteger(1) == 0)
        return 0;
    return std::nullopt;
}

std::optional<double> asNumber(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> asBool(const QJsonValue &value) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> asIntegerOrNumericText(const QJsonValue &value) {
    if (std::optional<qint64> number = asInteger(value))
        return number;
    if (value.isString())
        return parseDecimalInteger(value.toString());
    return std::nullopt;
}

bool flexibleBool(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool();
    // A fraction is no integer here and falls through to false, so 2 is true but 0.5 is false.
    // Texts are not trimmed either: "Yes" is true, " yes" is false.
    if (std::optional<qint64> number = asInteger(value))
        return *number != 0;
    if (value.isString()) {
        const QString lowered = value.toString().toLower();
        return lowered == u"1" || lowered == u"true" || lowered == u"yes";
    }
    return false;
}

QString flexibleString(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    // Integers go first because a double holds only 53 bits of precision: 9007199254740993 keeps
    // its last digit here and would lose it below.
    if (std::optional<qint64> number = asInteger(value))
        return QString::number(*number);
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return QString();
}

std::optional<QMap<QString, QStringList>> asTextListMap(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QMap<QString, QStringList> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One list that does not read refuses the whole map; an empty object gives an empty map,
        // which is not the same as no value.
        std::optional<QList<QString>> messages = asArrayOf<QString>(it.value(), asText);
        if (!messages)
            return std::nullopt;
        out.insert(it.key(), *messages);
    }
    return out;
}

// A missing key comes back as Undefined, which the typed readers refuse like any other wrong type.
// That is why absence needs no separate test in most reads.
QJsonValue Lenient::value(const char *key) const {
    return m_object.value(QLatin1StringView(key));
}

bool Lenient::contains(const char *key) const {
    return m_object.contains(QLatin1StringView(key));
}

std::optional<QString> Lenient::nonEmptyText(const char *key) const {
    std::optional<QString> t = text(key);
    if (t && t->isEmpty())
        return std::nullopt;
    return t;
}

std::optional<bool> Lenient::flexibleBool(const char *key) const {
    // Presence is tested by key, not by value: a key holding null is present and settles to false.
    if (!contains(key))
        return std::nullopt;
    return Json::flexibleBool(value(key));
}

QJsonValue Strict::value(const char *key) const {
    return m_object.value(QLatin1StringView(key));
}

namespace Refusal {

namespace {

// Decoding runs on worker threads: each keeps its own.
thread_local Mark t_note;

// These words have to match the `expected` texts passed by the strict reads, since note() compares
// the two to choose its wording. "a number" differs from "a whole number" on purpose of that
// comparison: 2.5 is then told as a number where a whole number was expected.
QString kindOf(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

// Keys whose values are secrets or personal data.
bool holdsSecret(const QString &key) {
    static const QStringList words{
        QStringLiteral("token"),  QStringLiteral("password"), QStringLiteral("secret"),
        QStringLiteral("mobile"), QStringLiteral("phone"),    QStringLiteral("email"),
        QStringLiteral("code"),   QStringLiteral("cookie"),   QStringLiteral("session")};
    // The words are matched anywhere in the key and in any letter case, so "access_token" and
    // "postcode" both count. A wrong hit costs only a less detailed note.
    for (const QString &word : words)
        if (key.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

void clear() {
    t_note = Mark();
}

// Returns a copy. The caller compares its count with the live note later, and a reference would
// change along with it and hide a refusal.
Mark mark() {
    return t_note;
}

// Puts the count back together with the text, so an enclosing read that fails later for its own
// reason does not mistake the dropped note for an inner fault.
void settle(const Mark &before) {
    if (t_note.count != before.count)
        t_note = before;
}

QString describe(const QJsonValue &value, bool secret) {
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("nothing");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        if (secret)
            return QStringLiteral("a number");
        return QStringLiteral("a number (%1)")
            .arg(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QJsonValue::String: {
        // The length is in UTF-16 units, so a character outside the basic plane counts as two.
        const qsizetype length = value.toString().size();
        return length == 1 ? QStringLiteral("text of 1 character")
                           : QStringLiteral("text of %1 characters").arg(length);
    }
    case QJsonValue::Array:
        return QStringLiteral("an array of %1 values").arg(value.toArray().size());
    case QJsonValue::Object:
        return QStringLiteral("an object");
    }
    return QString();
}

void note(const QString &key, const QJsonValue &value, const char *expected, const Mark &before) {
    Mark &n = t_note;
    const bool secret = holdsSecret(key);
    // A changed count means the fault lies deeper. For a bad "id" in the third element, the path
    // goes "id", "[2].id", "items[2].id", "data.items[2].id": a dot is added unless the path so
    // far starts with an index. The inner `what` is kept.
    if (n.count != before.count && !n.path.isEmpty()) {
        // A read inside this one was refused first: it names the fault, this key leads to it.
        n.path = key + (n.path.startsWith(u'[') ? QString() : QStringLiteral(".")) + n.path;
    } else if (value.isUndefined()) {
        n.path = key;
        // For a strict record this is reached by required fields only, as an optional read returns
        // before noting when the key is missing.
        n.what = QStringLiteral("is missing (%1 expected)").arg(QLatin1StringView(expected));
    } else if (kindOf(value) == QLatin1StringView(expected)) {
        // The kind is right but the reader still refused, without a note of its own. The wording
        // below would then say that an object was found where an object was expected.
        n.path = key;
        n.what = QStringLiteral("holds %1 that could not be read").arg(describe(value, secret));
    } else {
        n.path = key;
        n.what = QStringLiteral("holds %1 where %2 was expected")
                     .arg(describe(value, secret), QLatin1StringView(expected));
    }
    // Raised for a prefixed path too, so that each enclosing read sees a change and adds its own
    // key in turn.
    ++n.count;
}

std::optional<QString> reason() {
    if (t_note.path.isEmpty())
        return std::nullopt;
    return QStringLiteral("\"%1\" %2").arg(t_note.path, t_note.what);
}

} // namespace Refusal

} // namespace Json

// ---------------------------------------------------------------------------

std::optional<PaginationMeta> PaginationMeta::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    // Missing or null fields are fine, but one of another type refuses the whole record: a "total"
    // of "12" is text, not a number. Reading goes on after a failure, and result() decides once
    // the reads are done.
    Json::Strict r(value.toObject());
    PaginationMeta meta;
    meta.total = r.optionalInteger("total");
    meta.from = r.optionalInteger("from");
    meta.to = r.optionalInteger("to");
    meta.perPage = r.optionalInteger("per_page");
    meta.currentPage = r.optionalInteger("current_page");
    meta.lastPage = r.optionalInteger("last_page");
    meta.path = r.optionalText("path");
    return r.result(std::move(meta));
}

std::optional<PaginationLinks> PaginationLinks::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    PaginationLinks links;
    links.first = r.optionalText("first");
    links.last = r.optionalText("last");
    links.prev = r.optionalText("prev");
    links.next = r.optionalText("next");
    return r.result(std::move(links));
}

std::optional<MessageResponse> MessageResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    MessageResponse response{r.optionalText("message")};
    return r.result(std::move(response));
}

std::optional<ValidationErrors> ValidationErrors::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    ValidationErrors body;
    body.message = r.optionalText("message");
    // Each field needs an array of texts: {"email": ["Required"]} reads, while {"email":
    // "Required"} refuses the whole body, its message included.
    body.errors = r.optional<QMap<QString, QStringList>>("errors", Json::asTextListMap);
    return r.result(std::move(body));
}

// ---------------------------------------------------------------------------

QString contentTypeRawValue(ContentType type) {
    switch (type) {
    case ContentType::apps:
        return QStringLiteral("apps");
    case ContentType::games:
        return QStringLiteral("games");
    case ContentType::articles:
        return QStringLiteral("articles");
    case ContentType::news:
        return QStringLiteral("news");
    }
    return QString();
}

std::optional<ContentType> contentTypeFromRawValue(QStringView text) {
    for (ContentType type : allContentTypes()) {
        // Compares with the texts of contentTypeRawValue, so both directions share one spelling.
        if (text == contentTypeRawValue(type))
            return type;
    }
    return std::nullopt;
}

// A new kind has to be added here as well as to the switch in contentTypeRawValue; a kind left out
// of this list is not recognised when read.
QList<ContentType> allContentTypes() {
    return {ContentType::apps, ContentType::games, ContentType::articles, ContentType::news};
}

// ---------------------------------------------------------------------------

namespace {

// Numeric value of one dotted part: its numeric characters joined, read as
// an ASCII decimal number; anything else counts as 0.
qint64 versionPartValue(QStringView part) {
    QString kept;
    for (char32_t c : part.toUcs4()) {
        // isNumber accepts more than 0 to 9, but the parser does not: "beta2" gives 2 and "rc"
        // gives 0, while "1²" keeps both characters, fails to parse and gives 0. So does a number
        // beyond qint64.
        if (QChar::isNumber(c))
            kept.append(QString::fromUcs4(&c, 1));
    }
    return Json::parseDecimalInteger(kept).value_or(0);
}

QList<qint64> versionParts(const QString &text) {
    QList<qint64> out;
    // Empty parts are dropped rather than read as 0, so "1..2" equals "1.2".
    for (QStringView part : QStringView(text).split(u'.', Qt::SkipEmptyParts))
        out.append(versionPartValue(part));
    return out;
}

QString trimmed(const std::optional<QString> &text) {
    return text ? text->trimmed() : QString();
}

} // namespace

std::strong_ordering compareVersions(const QString &a, const QString &b) {
    const QList<qint64> left = versionParts(a);
    const QList<qint64> right = versionParts(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The shorter version is padded with zeros: "1.2" equals "1.2.0". Parts compare as
        // numbers, so "1.10" is newer than "1.9".
        const qint64 l = i < left.size() ? left[i] : 0;
        const qint64 r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l <=> r;
    }
    return std::strong_ordering::equal;
}

bool ApplicationInfo::hasDownloadURL() const {
    if (downloadURL.isEmpty())
        return false;
    // Strict mode refuses malformed text that Qt's tolerant default would try to repair.
    return QUrl(downloadURL, QUrl::StrictMode).isValid();
}

bool ApplicationInfo::isNewer(const QString &current, const std::optional<QString> &currentBuild) const {
    const std::strong_ordering r = compareVersions(latestVersion, current);
    // The version decides alone whenever it differs; a higher build does not make an older version
    // newer.
    if (r != std::strong_ordering::equal)
        return r == std::strong_ordering::greater;
    const QString mine = trimmed(build);
    const QString theirs = trimmed(currentBuild);
    // With equal versions, a build missing on either side proves nothing, so the release is not
    // offered as newer. With both known, build 15 is newer than 14.
    if (mine.isEmpty() || theirs.isEmpty())
        return false;
    return compareVersions(mine, theirs) == std::strong_ordering::greater;
}

std::optional<ApplicationInfo> ApplicationInfo::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    ApplicationInfo info;
    // The second key is used only when the first is missing or not text; an empty first text still
    // wins. With neither, the version is empty and compares as 0.
    info.latestVersion = Json::firstOf(r.text("latest_version"), r.text("version")).value_or(QString());
    info.build = r.text("build");
    info.downloadURL = Json::firstOf(r.text("download_url"), r.text("url")).value_or(QString());
    info.pageURL = r.text("page_url");
    info.releaseNotes = Json::firstOf(r.text("release_notes"), r.text("change_log"));
    info.releaseNotesLink = r.text("release_notes_link");
    info.fileSize = r.text("file_size");
    info.minimumSystemVersion = r.text("minimum_system_version");
    // A present "mandatory" hides "force" even when it is null: null with a "force" of true gives
    // false.
    info.mandatory = Json::firstOf(r.flexibleBool("mandatory"), r.flexibleBool("force")).value_or(false);
    info.publishedAt = r.text("published_at");
    // edSignature is not read from this JSON and stays absent.
    return info;
}

std::optional<ApplicationResponse> ApplicationResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    // Any object under "data" wins, even an empty one, which then gives a record of defaults.
    if (std::optional<ApplicationInfo> nested = r.record<ApplicationInfo>("data"))
        return ApplicationResponse{std::move(*nested)};
    // The dereference relies on the object test above, since ApplicationInfo::fromJson refuses
    // nothing but a value that is not an object.
    return ApplicationResponse{*ApplicationInfo::fromJson(value)};
}
