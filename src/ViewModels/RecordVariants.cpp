/*
 * Copies model records into QVariantMaps that QML can read, so a later change to a record does not
 * reach a map already made. Callers use toMap directly, or through the header's toMaps, toList and
 * keys templates; fields that are records themselves go back through toMap, or through partMap for
 * the pieces of a SoftwareDetail. Every map gets its full set of keys whatever the record holds,
 * because keys() takes a list model's roles from the map of a default-constructed record. A key
 * inserted only when its value is present would be missing from those roles.
 */
#include "ViewModels/RecordVariants.h"

namespace RecordVariants {

namespace {

// Keeps "absent" apart from "present but falsy": an isPinned holding false reaches QML as false,
// an empty optional as undefined. It accepts only std::optional, so plain fields go into the maps
// directly.
template <class T>
QVariant opt(const std::optional<T> &value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// For an optional nested record with a public toMap. A present record whose own fields are all
// absent still gives a map, so QML can read its members without first meeting undefined.
template <class T>
QVariant optMap(const std::optional<T> &value) {
    return value ? QVariant(toMap(*value)) : QVariant();
}

// A present list with no entries becomes an empty array, while an absent one becomes undefined;
// the two stay distinguishable in QML.
template <class T>
QVariant optList(const std::optional<QList<T>> &value) {
    return value ? QVariant(toList(*value)) : QVariant();
}

} // namespace

// Subcategories are converted together with their parent, so the cost of one call grows with what
// is nested below the category.
QVariantMap toMap(const Category &c) {
    return {
        {QStringLiteral("id"), c.id},
        {QStringLiteral("name"), c.name},
        {QStringLiteral("slug"), c.slug},
        {QStringLiteral("type"), opt(c.type)},
        {QStringLiteral("subCategory"), optList(c.subCategory)},
    };
}

// sizeLabel has no stored field behind it: it is computed when the map is built and sits beside
// the raw fileSize and fileSizeBytes.
QVariantMap toMap(const SoftwareItem &i) {
    return {
        {QStringLiteral("id"), i.id},
        {QStringLiteral("postType"), opt(i.postType)},
        {QStringLiteral("title"), i.title},
        {QStringLiteral("slug"), i.slug},
        {QStringLiteral("version"), opt(i.version)},
        {QStringLiteral("logo"), opt(i.logo)},
        {QStringLiteral("category"), optMap(i.category)},
        {QStringLiteral("content"), opt(i.content)},
        {QStringLiteral("isPinned"), opt(i.isPinned)},
        {QStringLiteral("isFeatured"), opt(i.isFeatured)},
        {QStringLiteral("updatedAt"), opt(i.updatedAt)},
        {QStringLiteral("fileSize"), opt(i.fileSize)},
        {QStringLiteral("fileSizeBytes"), opt(i.fileSizeBytes)},
        {QStringLiteral("sizeLabel"), opt(i.sizeLabel())},
    };
}

QVariantMap toMap(const SliderItem &s) {
    return {
        {QStringLiteral("id"), s.id()},
        {QStringLiteral("title"), opt(s.title)},
        {QStringLiteral("text"), opt(s.text)},
        {QStringLiteral("url"), opt(s.url)},
        {QStringLiteral("textColor"), opt(s.textColor)},
        {QStringLiteral("buttonText"), opt(s.buttonText)},
        {QStringLiteral("logo"), opt(s.logo)},
        {QStringLiteral("backgroundImage"), s.backgroundImage},
        {QStringLiteral("overlay"), s.overlay},
    };
}

QVariantMap toMap(const AppCollection &c) {
    return {
        {QStringLiteral("id"), c.id},
        {QStringLiteral("title"), c.title},
        {QStringLiteral("coverImage"), c.coverImage},
        {QStringLiteral("appCount"), c.appCount},
        {QStringLiteral("slug"), c.slug},
        {QStringLiteral("type"), opt(c.type)},
        {QStringLiteral("shortDescription"), opt(c.shortDescription)},
    };
}

QVariantMap toMap(const ContentArticle &a) {
    return {
        {QStringLiteral("id"), a.id},
        {QStringLiteral("logo"), opt(a.logo)},
        {QStringLiteral("slug"), a.slug},
        {QStringLiteral("title"), a.title},
        {QStringLiteral("content"), opt(a.content)},
        {QStringLiteral("postType"), opt(a.postType)},
        {QStringLiteral("createdAt"), opt(a.createdAt)},
        {QStringLiteral("readingTime"), opt(a.readingTime)},
    };
}

QVariantMap toMap(const VideoItem &v) {
    return {
        {QStringLiteral("id"), v.id},
        {QStringLiteral("title"), v.title},
        {QStringLiteral("slug"), v.slug},
        {QStringLiteral("thumbnail"), opt(v.thumbnail)},
        {QStringLiteral("views"), opt(v.views)},
        {QStringLiteral("description"), opt(v.description)},
        {QStringLiteral("createdAt"), opt(v.createdAt)},
    };
}

// SearchViewModel::loadMoreIfNeeded compares the id a row hands back with id() of the last result,
// so this entry must stay that same value or further pages stop loading. id() also runs on a blank
// SearchResult when the view model asks for the keys. QMap sorts those, so they come out as
// content, fileSize, id and so on, not in the order written here.
QVariantMap toMap(const SearchResult &r) {
    return {
        {QStringLiteral("id"), r.id()},
        {QStringLiteral("title"), r.title},
        {QStringLiteral("slug"), r.slug},
        {QStringLiteral("logo"), opt(r.logo)},
        {QStringLiteral("postType"), opt(r.postType)},
        {QStringLiteral("lastVersion"), opt(r.lastVersion)},
        {QStringLiteral("content"), opt(r.content)},
        {QStringLiteral("fileSize"), opt(r.fileSize)},
    };
}

// There is no id entry here, so code that matches creator rows by a key field has to name one of
// these four.
QVariantMap toMap(const CreatorProfile &c) {
    return {
        {QStringLiteral("title"), c.title},
        {QStringLiteral("slug"), c.slug},
        {QStringLiteral("url"), opt(c.url)},
        {QStringLiteral("logo"), opt(c.logo)},
    };
}

// posts is a plain list and becomes an array even when empty. postsCount is passed on as stored,
// not counted from posts, so the two can differ.
QVariantMap toMap(const CollectionDetailResponse &c) {
    return {
        {QStringLiteral("id"), c.id},
        {QStringLiteral("title"), c.title},
        {QStringLiteral("slug"), c.slug},
        {QStringLiteral("description"), opt(c.description)},
        {QStringLiteral("shortDescription"), opt(c.shortDescription)},
        {QStringLiteral("thumbnail"), opt(c.thumbnail)},
        {QStringLiteral("type"), opt(c.type)},
        {QStringLiteral("postsCount"), opt(c.postsCount)},
        {QStringLiteral("posts"), toList(c.posts)},
    };
}

// QML sees whatever archRawValue returns for arch, not the C++ value itself.
QVariantMap toMap(const Compatibility &c) {
    return {
        {QStringLiteral("minOS"), opt(c.minOS)},
        {QStringLiteral("maxOS"), opt(c.maxOS)},
        {QStringLiteral("arch"), Compatibility::archRawValue(c.arch)},
        {QStringLiteral("minRamGB"), opt(c.minRamGB)},
        {QStringLiteral("testedOnDevice"), opt(c.testedOnDevice)},
        {QStringLiteral("testedOnOS"), opt(c.testedOnOS)},
        {QStringLiteral("notes"), opt(c.notes)},
        {QStringLiteral("hasData"), c.hasData()},
    };
}

// compatibility may be undefined as a whole, so QML has to test it before reading a member such as
// its hasData.
QVariantMap toMap(const SoftwareVersion &v) {
    return {
        {QStringLiteral("id"), v.id},
        {QStringLiteral("postId"), opt(v.postId)},
        {QStringLiteral("version"), v.version},
        {QStringLiteral("isLatest"), opt(v.isLatest)},
        {QStringLiteral("requirement"), opt(v.requirement)},
        {QStringLiteral("compatibility"), optMap(v.compatibility)},
        {QStringLiteral("changeLog"), opt(v.changeLog)},
        {QStringLiteral("fileSize"), opt(v.fileSize)},
        {QStringLiteral("fileSizeBytes"), opt(v.fileSizeBytes)},
        {QStringLiteral("createdAt"), opt(v.createdAt)},
        {QStringLiteral("displayFileSize"), opt(v.displayFileSize())},
    };
}

QVariantMap toMap(const SoftwareDetail::OtherVersion &o) {
    return {
        {QStringLiteral("id"), o.id},
        {QStringLiteral("version"), o.version},
        {QStringLiteral("isLatest"), opt(o.isLatest)},
        {QStringLiteral("slug"), o.slug},
        {QStringLiteral("postType"), opt(o.postType)},
    };
}

namespace {

// The partMap overloads are local to this source file: toMaps and keys cannot reach them. A piece
// that needs its own list model needs a public toMap, as OtherVersion has.
QVariantMap partMap(const SoftwareDetail::Developer &d) {
    return {{QStringLiteral("name"), opt(d.name)}, {QStringLiteral("link"), opt(d.link)}};
}

QVariantMap partMap(const SoftwareDetail::Screenshot &s) {
    return {{QStringLiteral("id"), s.id()}, {QStringLiteral("image"), s.image}};
}

QVariantMap partMap(const SoftwareDetail::RelatedItem &r) {
    return {
        {QStringLiteral("id"), r.id()},
        {QStringLiteral("logo"), opt(r.logo)},
        {QStringLiteral("title"), r.title},
        {QStringLiteral("slug"), r.slug},
        {QStringLiteral("postType"), opt(r.postType)},
        {QStringLiteral("version"), opt(r.version)},
    };
}

QVariantMap partMap(const SoftwareDetail::CreatorRef &c) {
    return {
        {QStringLiteral("id"), c.id},          {QStringLiteral("title"), c.title},
        {QStringLiteral("slug"), c.slug},      {QStringLiteral("url"), opt(c.url)},
        {QStringLiteral("logo"), opt(c.logo)},
    };
}

// Gives OtherVersion the name nestedList calls, while its keys stay defined in one place.
QVariantMap partMap(const SoftwareDetail::OtherVersion &o) {
    return toMap(o);
}

// Like toList, but through partMap. The overloads must be declared above this template: they sit
// in an unnamed namespace that argument-dependent lookup does not search for these types, so one
// added below would not be found.
template <class T>
QVariantList nestedList(const QList<T> &records) {
    QVariantList out;
    for (const T &record : records)
        out.append(partMap(record));
    return out;
}

template <class T>
QVariant nestedOptList(const std::optional<QList<T>> &records) {
    return records ? QVariant(nestedList(*records)) : QVariant();
}

} // namespace

// Lists differ in how they show "nothing": without otherVersions QML gets undefined, and reading
// its length throws, whereas empty categories or creators give an array of length 0. developer
// goes through partMap because it has no toMap overload, which rules out optMap for it.
QVariantMap toMap(const SoftwareDetail &d) {
    return {
        {QStringLiteral("id"), d.id},
        {QStringLiteral("postType"), opt(d.postType)},
        {QStringLiteral("title"), d.title},
        {QStringLiteral("slug"), d.slug},
        {QStringLiteral("logo"), opt(d.logo)},
        {QStringLiteral("content"), opt(d.content)},
        {QStringLiteral("createdAt"), opt(d.createdAt)},
        {QStringLiteral("version"), d.version ? QVariant(toMap(*d.version)) : QVariant()},
        {QStringLiteral("appstoreUrl"), opt(d.appstoreUrl)},
        {QStringLiteral("developer"), d.developer ? QVariant(partMap(*d.developer)) : QVariant()},
        {QStringLiteral("category"), d.category ? QVariant(toMap(*d.category)) : QVariant()},
        {QStringLiteral("categories"), toList(d.categories)},
        {QStringLiteral("screenshots"), nestedOptList(d.screenshots)},
        {QStringLiteral("otherVersions"), nestedOptList(d.otherVersions)},
        {QStringLiteral("related"), nestedOptList(d.related)},
        {QStringLiteral("creators"), nestedList(d.creators)},
    };
}

} // namespace RecordVariants
