/*
 * Reads an RSS update feed and returns its newest release as an ApplicationInfo. parse() has
 * readItems() collect the raw texts of each item, makeApplicationInfo() trims them and drops items
 * without a version, and pickLatest() compares what remains. Element and attribute names are
 * matched through Names, first by namespace and, if that reading fails, by the names as written. A
 * malformed document and a feed without a usable item both end in APIError::decoding.
 */
#include "Networking/AppcastParser.h"

#include "Networking/APIError.h"
#include "Utilities/PersianFormatter.h"

#include <QList>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// The raw values of one feed item, as read.
struct Item {
    // Already passed through titleVersion(), so it is the number found in the title, or the whole
    // title when there is none.
    std::optional<QString> titleVersion;
    std::optional<QString> description;
    std::optional<QString> pubDate;
    std::optional<QString> releaseNotesLink;
    std::optional<QString> minimumSystemVersion;
    std::optional<QString> enclosureURL;
    // Kept as text; formattedFileSize() decides later whether it is a usable number.
    std::optional<QString> enclosureLength;
    std::optional<QString> edSignature;
    // From the enclosure's attribute or the item's own element; the attribute wins whichever comes
    // first, as the element only fills a gap.
    std::optional<QString> sparkleVersion;
    std::optional<QString> shortVersionString;
    bool criticalUpdate = false;
};

// The update feed's own namespace. Its names are matched by this address, whatever prefix the
// feed binds to it: a feed that calls it "sp:" still has its patch list recognised as such.
const QLatin1String feedNamespace("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Names of one reading: by namespace, or, for a feed that uses the "sparkle:" prefix without
// declaring it (which a namespace-aware reading refuses), by the names as written.
struct Names {
    bool namespaces = true;

    // A plain RSS name (no namespace).
    bool plain(QStringView uri, QStringView local, QStringView qualified, QLatin1String name) const {
        // Requiring an empty namespace keeps an element such as a "title" from another vocabulary
        // from being taken for the item's own title.
        return namespaces ? uri.isEmpty() && local == name : qualified == name;
    }
    // A name of the feed's namespace.
    bool feed(QStringView uri, QStringView local, QStringView qualified, QLatin1String name) const {
        if (namespaces)
            return uri == feedNamespace && local == name;
        // The 8 is the length of "sparkle:". For "sparkle:version" the size is 7 + 8 = 15, the
        // prefix matches, and what follows position 8 is "version".
        return qualified.size() == name.size() + 8 && qualified.startsWith(QLatin1String("sparkle:")) &&
               qualified.mid(8) == name;
    }
    bool plainElement(const QXmlStreamReader &r, QLatin1String name) const {
        return plain(r.namespaceUri(), r.name(), r.qualifiedName(), name);
    }
    bool feedElement(const QXmlStreamReader &r, QLatin1String name) const {
        return feed(r.namespaceUri(), r.name(), r.qualifiedName(), name);
    }
    // An absent attribute gives no value, while one written as "" gives an empty text; callers
    // that treat both alike have to test for it.
    std::optional<QString> plainAttribute(const QXmlStreamAttributes &attributes, QLatin1String name) const {
        for (const QXmlStreamAttribute &a : attributes)
            if (plain(a.namespaceUri(), a.name(), a.qualifiedName(), name))
                return a.value().toString();
        return std::nullopt;
    }
    std::optional<QString> feedAttribute(const QXmlStreamAttributes &attributes, QLatin1String name) const {
        for (const QXmlStreamAttribute &a : attributes)
            if (feed(a.namespaceUri(), a.name(), a.qualifiedName(), name))
                return a.value().toString();
        return std::nullopt;
    }
};

// Collects the items of the document; throws the parser's error text on malformed XML.
QList<Item> readItems(const QByteArray &data, Names names) {
    QXmlStreamReader reader(data);
    // Set before the first readNext(), so that the whole document is read under one rule.
    reader.setNamespaceProcessing(names.namespaces);

    QList<Item> items;
    std::optional<Item> current;
    QString buffer;
    // Number of open elements from the deltas element inwards, 0 outside it. A deltas element
    // holding one enclosure takes it to 1, 2, 1 and back to 0, and only then do the item's own
    // elements count again.
    int deltasDepth = 0;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The patches from older versions listed under <sparkle:deltas> are not the
            // release: nothing inside that element describes the item's own file.
            if (current && (deltasDepth > 0 || names.feedElement(reader, QLatin1String("deltas")))) {
                ++deltasDepth;
                buffer.clear();
                break;
            }
            if (names.plainElement(reader, QLatin1String("item"))) {
                current = Item{};
            } else if (current && names.plainElement(reader, QLatin1String("enclosure"))) {
                const QXmlStreamAttributes attrs = reader.attributes();
                // URL, length and signature are assigned even when absent, so a later enclosure in
                // the same item replaces all three together and they never mix two files. The
                // version attributes below overwrite only when present.
                current->enclosureURL = names.plainAttribute(attrs, QLatin1String("url"));
                current->enclosureLength = names.plainAttribute(attrs, QLatin1String("length"));
                current->edSignature = names.feedAttribute(attrs, QLatin1String("edSignature"));
                if (auto v = names.feedAttribute(attrs, QLatin1String("version")))
                    current->sparkleVersion = v;
                if (auto v = names.feedAttribute(attrs, QLatin1String("shortVersionString")))
                    current->shortVersionString = v;
                // The attribute needs a non-empty value, whereas the element of the same name
                // marks the item by being there.
                if (auto v = names.feedAttribute(attrs, QLatin1String("criticalUpdate")); v && !v->isEmpty())
                    current->criticalUpdate = true;
            } else if (current && names.feedElement(reader, QLatin1String("criticalUpdate"))) {
                current->criticalUpdate = true;
            }
            // Drops the text before this tag, so that line breaks and indentation between elements
            // do not end up in the next value.
            buffer.clear();
            break;
        }
        // The reader can deliver one element's text in several tokens, for example plain text
        // followed by a CDATA section, so the pieces are appended and used at the end tag.
        case QXmlStreamReader::Characters:
            // Character data and CDATA sections alike.
            buffer += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            // Outside an item nothing is recorded, which keeps the channel's own title and
            // description out of the releases.
            if (!current) {
                buffer.clear();
                break;
            }
            // Mirrors the count at the start tags. It has to come before the name checks, or a
            // version element inside the patch list would be stored as the item's own.
            if (deltasDepth > 0) {
                --deltasDepth;
                buffer.clear();
                break;
            }
            const QString text = buffer.trimmed();
            if (names.plainElement(reader, QLatin1String("title"))) {
                current->titleVersion = AppcastParser::titleVersion(text);
            } else if (names.plainElement(reader, QLatin1String("description"))) {
                current->description = text;
            } else if (names.plainElement(reader, QLatin1String("pubDate"))) {
                current->pubDate = text;
            } else if (names.feedElement(reader, QLatin1String("releaseNotesLink"))) {
                current->releaseNotesLink = text;
            } else if (names.feedElement(reader, QLatin1String("minimumSystemVersion"))) {
                current->minimumSystemVersion = text;
            } else if (names.feedElement(reader, QLatin1String("version"))) {
                if (!current->sparkleVersion)
                    current->sparkleVersion = text;
            } else if (names.feedElement(reader, QLatin1String("shortVersionString"))) {
                if (!current->shortVersionString)
                    current->shortVersionString = text;
            } else if (names.plainElement(reader, QLatin1String("item"))) {
                // Clearing the current item after storing it makes channel elements between or
                // after items be ignored.
                items.append(*current);
                current.reset();
            }
            buffer.clear();
            break;
        }
        default:
            break;
        }
    }
    // atEnd() is also true once the parser has failed, so the loop ends normally on broken XML.
    // Items read up to that point are discarded with the throw.
    if (reader.hasError())
        throw APIError::decoding(reader.errorString());
    return items;
}

// The second attempt starts again from the first byte with a new reader, so nothing of the failed
// reading is kept. If it fails as well, its error is the one the caller gets.
QList<Item> readItems(const QByteArray &data) {
    try {
        return readItems(data, Names{true});
    } catch (const APIError &) {
        // Perhaps only an undeclared prefix: read the names as written, which fails in turn
        // on a document that is not well-formed.
        return readItems(data, Names{false});
    }
}

// Trimmed, with an empty text counting as absent.
std::optional<QString> present(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Takes the version from the first source that is not blank: the short version, then the title,
// then the feed's version value. An item with the title "App 2.1" and the version value "210" gets
// latestVersion "2.1" and build "210". With all three blank the item is not usable and gives no
// value.
std::optional<ApplicationInfo> makeApplicationInfo(const Item &item) {
    std::optional<QString> version = present(item.shortVersionString);
    if (!version)
        version = present(item.titleVersion);
    if (!version)
        version = present(item.sparkleVersion);
    if (!version)
        return std::nullopt;

    ApplicationInfo info;
    info.latestVersion = *version;
    info.build = present(item.sparkleVersion);
    info.downloadURL = present(item.enclosureURL).value_or(QString());
    info.pageURL = std::nullopt;
    info.releaseNotes = present(item.description);
    info.releaseNotesLink = present(item.releaseNotesLink);
    info.fileSize = AppcastParser::formattedFileSize(item.enclosureLength);
    info.minimumSystemVersion = present(item.minimumSystemVersion);
    info.mandatory = item.criticalUpdate;
    info.publishedAt = present(item.pubDate);
    info.edSignature = present(item.edSignature);
    return info;
}

// Goes through the releases in feed order and replaces the best one only for a strictly greater
// candidate, so on a full tie the earlier entry stays. No releases give no value.
std::optional<ApplicationInfo> pickLatest(const QList<ApplicationInfo> &releases) {
    if (releases.isEmpty())
        return std::nullopt;
    ApplicationInfo best = releases.first();
    for (qsizetype i = 1; i < releases.size(); ++i) {
        const ApplicationInfo &candidate = releases[i];
        const std::strong_ordering order = compareVersions(candidate.latestVersion, best.latestVersion);
        if (order == std::strong_ordering::greater) {
            best = candidate;
        } else if (order == std::strong_ordering::equal) {
            const std::optional<QString> candidateBuild = present(candidate.build);
            const std::optional<QString> bestBuild = present(best.build);
            // Builds decide between equal versions only when both have one: 2.1 with build 212
            // replaces 2.1 with build 210, but a release without a build neither replaces nor is
            // replaced.
            if (candidateBuild && bestBuild &&
                compareVersions(*candidateBuild, *bestBuild) == std::strong_ordering::greater)
                best = candidate;
        }
    }
    return best;
}

} // namespace

namespace AppcastParser {

QString titleVersion(const QString &title) {
    static const QRegularExpression pattern(QStringLiteral("(\\d+(?:\\.\\d+){1,3})"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(title);
    if (match.hasMatch())
        return match.captured(1);
    return title;
}

std::optional<QString> formattedFileSize(const std::optional<QString> &length) {
    if (!length)
        return std::nullopt;
    const QString trimmed = length->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    int start = 0;
    if (trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-'))
        start = 1;
    // A lone sign has no digits, and the loop below would let it through.
    if (start >= trimmed.size())
        return std::nullopt;
    for (int i = start; i < trimmed.size(); ++i) {
        if (trimmed[i] < QLatin1Char('0') || trimmed[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 bytes = trimmed.toLongLong(&ok);
    // Catches what the digit check lets pass: "-5" and "0" are below 1, and a number too large for
    // 64 bits clears ok.
    if (!ok || bytes < 1)
        return std::nullopt;
    return PersianFormatter::bytes(bytes);
}

ApplicationInfo parse(const QByteArray &data) {
    const QList<Item> items = readItems(data);
    QList<ApplicationInfo> releases;
    for (const Item &item : items) {
        // An item without a version is skipped, so one incomplete entry does not cost the whole
        // feed.
        if (std::optional<ApplicationInfo> info = makeApplicationInfo(item))
            releases.append(*info);
    }
    std::optional<ApplicationInfo> latest = pickLatest(releases);
    if (!latest)
        throw APIError::decoding(QStringLiteral("Appcast feed contained no usable items."));
    return *latest;
}

} // namespace AppcastParser
