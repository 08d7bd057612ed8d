/*
 * Covers the software records from decoding to the values shown: list items, versions, details,
 * creators, download links and rate limits. Lenient records are read with fromJson and checked
 * field by field, because one bad field must not disturb its neighbours; strict ones go through
 * decodeJson and are refused whole. Several tests turn on the difference between an absent
 * optional and an empty value, which equality also respects. Size labels, equality and hashing are
 * then checked on decoded records, so a change in a decoding rule can show up in those tests as
 * well.
 */
#include "JsonHelpers.h"

#include "Models/Software.h"

#include <QSet>

namespace {
// Decodes one item for a test. A refusal is recorded as a failure with the JSON that caused it,
// and a default item is returned so that the rest of the test can run without reading an empty
// optional.
SoftwareItem item(const char *text) {
    const auto decoded = SoftwareItem::fromJson(json(text));
    EXPECT_TRUE(decoded) << text;
    return decoded.value_or(SoftwareItem{});
}
} // namespace

// An array gives its first element, but only if the whole array can be read: [{"id": 1}, 5] gives
// no category, although its first entry is good.
TEST(SoftwareItem, CategoryIsAnObjectOrTheFirstOfAnArray) {
    EXPECT_EQ(item(R"({"category": {"id": 3, "name": "n"}})").category->id, 3);
    EXPECT_EQ(item(R"({"category": [{"id": 1}, {"id": 2}]})").category->id, 1);
    for (const char *absent : {R"({"category": []})", R"({"category": "apps"})", R"({"category": null})",
                               R"({"category": [{"id": 1}, 5]})", R"({})"})
        EXPECT_FALSE(item(absent).category) << absent;
}

TEST(SoftwareItem, FieldsFallBackOnTheirOwn) {
    // The flags take only real booleans, so is_pinned stays absent for 1 while is_featured is read
    // from true. The byte count also takes digits as text, "1500" giving 1500, but not a text with
    // a unit such as "1.5 MB".
    const SoftwareItem a = item(R"({"id": "42", "post_type": "games", "title": 5, "is_pinned": 1,
                                    "is_featured": true, "file_size_bytes": "1500", "file_size": "1.5 MB"})");
    EXPECT_EQ(a.id, 42);
    EXPECT_EQ(a.postType, "games");
    EXPECT_EQ(a.title, QString());
    EXPECT_EQ(a.slug, QString());
    EXPECT_FALSE(a.isPinned);
    EXPECT_EQ(a.isFeatured, true);
    EXPECT_EQ(a.fileSizeBytes, 1500);
    EXPECT_FALSE(item(R"({"is_pinned": "true"})").isPinned);
    EXPECT_FALSE(item(R"({"file_size_bytes": "1.5 MB"})").fileSizeBytes);
    EXPECT_EQ(item(R"({"file_size_bytes": 1500})").fileSizeBytes, 1500);
}

TEST(SoftwareItem, SubCategoriesNestAtAnyDepth) {
    const SoftwareItem a = item(
        R"({"category": {"id": 1, "sub_category": [{"id": 2, "sub_category": [{"id": 3}]}, {"id": 4}]}})");
    // Stops the test before the optionals below are dereferenced.
    ASSERT_TRUE(a.category && a.category->subCategory);
    ASSERT_EQ(a.category->subCategory->size(), 2);
    const Category &first = a.category->subCategory->at(0);
    ASSERT_TRUE(first.subCategory);
    EXPECT_EQ(first.subCategory->at(0).id, 3);
    // The entry with id 4 has no sub_category key, so its list is absent and not empty.
    EXPECT_FALSE(a.category->subCategory->at(1).subCategory);
}

TEST(SoftwareItem, SizeLabelPrefersAPositiveByteCount) {
    // A byte count above 0 wins and is scaled in steps of 1000: 1500 / 1000 = 1.5, written with
    // Persian digits and unit. A count of 0 or -4 is passed over for the text, which is translated
    // too; a text that says zero gives no label at all.
    const struct {
        const char *json;
        std::optional<QString> label;
    } cases[] = {
        {R"({"file_size_bytes": 1500, "file_size": "24 MB"})", QStringLiteral("۱٫۵ کیلوبایت")},
        {R"({"file_size": "24 MB"})", QStringLiteral("۲۴ مگابایت")},
        {R"({"file_size_bytes": 0, "file_size": "24 MB"})", QStringLiteral("۲۴ مگابایت")},
        {R"({"file_size_bytes": -4, "file_size": "24 MB"})", QStringLiteral("۲۴ مگابایت")},
        {R"({"file_size": "0 MB"})", std::nullopt},
        {R"({"file_size": ""})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(item(c.json).sizeLabel(), c.label) << c.json;
}

TEST(SoftwareItem, WithVersionClearsSizesAndKeepsIdentity) {
    const SoftwareItem a = item(R"({"id": 7, "slug": "app", "title": "T", "version": "1.0", "is_pinned": true,
                                    "file_size_bytes": 1500, "file_size": "2 KB", "category": {"id": 2}})");
    // Both size fields are dropped along with the old version, since either of them would
    // otherwise make sizeLabel() show the old size next to the new version.
    const SoftwareItem b = a.withVersion(QStringLiteral("2.0"));
    EXPECT_EQ(b.version, "2.0");
    EXPECT_FALSE(b.fileSize);
    EXPECT_FALSE(b.fileSizeBytes);
    EXPECT_FALSE(b.sizeLabel());
    EXPECT_EQ(b.id, 7);
    EXPECT_EQ(b.title, "T");
    EXPECT_EQ(b.isPinned, true);
    EXPECT_EQ(b.category, a.category);
    // Passing no version clears the field and does not keep "1.0".
    EXPECT_FALSE(a.withVersion(std::nullopt).version);
}

// Title and version play no part, so two copies of an item that differ only there are the same
// item to a container. A test that must notice a changed title has to compare that field itself,
// as the tests above do.
TEST(SoftwareItem, EqualityUsesIdAndSlugOnly) {
    const SoftwareItem a = item(R"({"id": 1, "slug": "s", "title": "A", "version": "1"})");
    const SoftwareItem b = item(R"({"id": 1, "slug": "s", "title": "B", "version": "2"})");
    const SoftwareItem c = item(R"({"id": 1, "slug": "t"})");
    EXPECT_EQ(a, b);
    // QSet needs equal items to hash alike; otherwise a and b could both be stored and the size
    // below would be 3.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    EXPECT_EQ(QSet<SoftwareItem>({a, b, c}).size(), 2);
}

TEST(SoftwareItem, ContentTypeDefaultsToApps) {
    EXPECT_EQ(item(R"({"post_type": "games"})").contentType(), ContentType::games);
    EXPECT_EQ(item(R"({})").contentType(), ContentType::apps);
    // A post_type without a matching content type is treated like a missing one.
    EXPECT_EQ(item(R"({"post_type": "video"})").contentType(), ContentType::apps);
}

TEST(Category, EqualityComparesEveryFieldIncludingSubCategories) {
    const auto a = Category::fromJson(json(R"({"id": 1, "name": "n", "sub_category": []})"));
    const auto b = Category::fromJson(json(R"({"id": 1, "name": "n"})"));
    EXPECT_NE(*a, *b); // empty list is not an absent list
    // The identifier is compared after decoding, so "1" and 1 give equal records, and the hash
    // must agree.
    EXPECT_EQ(*a, *Category::fromJson(json(R"({"id": "1", "name": "n", "sub_category": []})")));
    EXPECT_EQ(qHash(*a), qHash(*Category::fromJson(json(R"({"id": "1", "name": "n", "sub_category": []})"))));
}

TEST(SoftwareVersion, DecodesEachFieldByItsOwnRule) {
    const auto empty = SoftwareVersion::fromJson(json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->id, -1);
    EXPECT_EQ(empty->version, QString());
    // An empty object is a valid version: optional fields stay absent, while id and version take
    // the defaults checked above.
    EXPECT_FALSE(empty->postId || empty->isLatest || empty->requirement || empty->compatibility ||
                 empty->changeLog || empty->fileSize || empty->fileSizeBytes || empty->createdAt);
    EXPECT_FALSE(empty->displayFileSize());

    // Dereferences at once, which works because the texts passed in are all objects, and an object
    // is not refused.
    auto v = [](const char *text) { return *SoftwareVersion::fromJson(json(text)); };
    // post_id is stricter than id: digits as text are not accepted. is_latest likewise takes only
    // true or false.
    EXPECT_FALSE(v(R"({"post_id": "7"})").postId);
    EXPECT_EQ(v(R"({"post_id": 7})").postId, 7);
    EXPECT_FALSE(v(R"({"is_latest": 1})").isLatest);
    EXPECT_FALSE(v(R"({"is_latest": "true"})").isLatest);
    EXPECT_EQ(v(R"({"is_latest": false})").isLatest, false);
    EXPECT_EQ(v(R"({"version": 2})").version, QString());
    EXPECT_FALSE(v(R"({"file_size": 1024})").fileSize);
    EXPECT_EQ(v(R"({"file_size_bytes": "512"})").fileSizeBytes, 512);
    EXPECT_FALSE(v(R"({"file_size_bytes": "512 KB"})").fileSizeBytes);
    // An empty object gives a present record with default values; only a value that is not an
    // object leaves the field absent.
    ASSERT_TRUE(v(R"({"compatibility": {}})").compatibility);
    EXPECT_EQ(*v(R"({"compatibility": {}})").compatibility, Compatibility{});
    EXPECT_FALSE(v(R"({"compatibility": "macOS 12"})").compatibility);
    EXPECT_FALSE(v(R"({"compatibility": []})").compatibility);
}

// Unlike SoftwareItem, versions compare by content, so a change in a nested note alone makes them
// differ.
TEST(SoftwareVersion, EqualityCoversEveryFieldDownToCompatibilityNotes) {
    const auto a = SoftwareVersion::fromJson(json(R"({"id": 1, "compatibility": {"notes": "a"}})"));
    const auto b = SoftwareVersion::fromJson(json(R"({"id": 1, "compatibility": {"notes": "b"}})"));
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*a, *SoftwareVersion::fromJson(json(R"({"id": "1", "compatibility": {"notes": "a"}})")));
}

TEST(SoftwareVersion, ZeroSizeTest) {
    // The number must stand alone before the unit, split off by a space: "0 MB" is zero but "0MB"
    // and "0\tMB" are not. Outer spaces are trimmed, including the no-break and em space, but a
    // leading line feed is not. Persian digits are understood, so ۰٫۵ is 0.5 and not zero. Blank
    // or absent text is false, because an unknown size is not a size of zero.
    const struct {
        std::optional<QString> text;
        bool zero;
    } cases[] = {
        {QStringLiteral("0 MB"), true},
        {QStringLiteral("۰ مگابایت"), true},
        {QStringLiteral("0.00 KB"), true},
        {QStringLiteral("0"), true},
        {QStringLiteral("-0"), true},
        {QStringLiteral("  0   MB  "), true},
        {QStringLiteral("\u00A00 MB\u2003"), true},
        {QStringLiteral("12 MB"), false},
        {QStringLiteral("0MB"), false},
        {QStringLiteral("0\tMB"), false},
        {QStringLiteral("۰٫۵ مگابایت"), false},
        {QStringLiteral("\n0 MB"), false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SoftwareVersion::isZeroSize(c.text), c.zero) << c.text.value_or("<none>").toStdString();
}

TEST(SoftwareVersion, DisplayFileSize) {
    auto display = [](const char *text) { return SoftwareVersion::fromJson(json(text))->displayFileSize(); };
    // Bytes win when positive and are written in Latin digits, unlike sizeLabel(): 1500000 /
    // 1000000 gives "1.5 MB". Otherwise the text is returned as it came, Persian or not, unless it
    // is a zero size.
    EXPECT_EQ(display(R"({"file_size_bytes": 900, "file_size": "1 MB"})"), "900 bytes");
    EXPECT_EQ(display(R"({"file_size_bytes": 1500000})"), "1.5 MB");
    EXPECT_EQ(display(R"({"file_size_bytes": 0, "file_size": "0 MB"})"), std::nullopt);
    EXPECT_EQ(display(R"({"file_size": "۲۵ مگابایت"})"), QStringLiteral("۲۵ مگابایت"));
    EXPECT_EQ(display(R"({"file_size_bytes": -1, "file_size": "3 MB"})"), "3 MB");
}

TEST(Compatibility, DecodesLenientlyWithEmptyTextsAbsent) {
    auto c = [](const char *text) { return *Compatibility::fromJson(json(text)); };
    const Compatibility full =
        c(R"({"min_os_version": "12.3", "max_os_version": "14", "supported_arch": "intel",
                                     "min_ram_gb": "8", "tested_on_device": "MacBook Air", "tested_on_os": "14.1",
                                     "notes": "n"})");
    // The braces follow the declaration order of the fields, so reordering members in
    // Compatibility would break this comparison or its build.
    EXPECT_EQ(full,
              (Compatibility{QStringLiteral("12.3"), QStringLiteral("14"), Compatibility::Arch::intel, 8,
                             QStringLiteral("MacBook Air"), QStringLiteral("14.1"), QStringLiteral("n")}));
    EXPECT_EQ(c(R"({"supported_arch": "apple_silicon"})").arch, Compatibility::Arch::appleSilicon);
    // Names are matched exactly, and an unknown one means universal, not a refusal; even "arm64"
    // is not taken as appleSilicon.
    for (const char *arch : {R"({"supported_arch": "Intel"})", R"({"supported_arch": "arm64"})",
                             R"({"supported_arch": 1})", R"({})"})
        EXPECT_EQ(c(arch).arch, Compatibility::Arch::universal) << arch;
    EXPECT_EQ(c(R"({"min_ram_gb": 8})").minRamGB, 8);
    // RAM must be a whole number, as a number or as bare digits; it is neither rounded nor cut out
    // of a longer text.
    for (const char *ram : {R"({"min_ram_gb": 8.5})", R"({"min_ram_gb": "8 GB"})", R"({"min_ram_gb": ""})"})
        EXPECT_FALSE(c(ram).minRamGB) << ram;

    const Compatibility blank = c(R"({"min_os_version": "", "max_os_version": "", "tested_on_device": "",
                                      "tested_on_os": "", "notes": "", "supported_arch": "universal"})");
    EXPECT_FALSE(blank.minOS);
    // universal is also the default, so on its own it does not count as data, while intel does.
    EXPECT_FALSE(blank.hasData());
    EXPECT_TRUE(c(R"({"supported_arch": "intel"})").hasData());
    EXPECT_TRUE(c(R"({"notes": "x"})").hasData());
}

TEST(SoftwareDetail, EmptyObjectGivesDefaults) {
    const auto d = SoftwareDetail::fromJson(json("{}"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, -1);
    EXPECT_TRUE(d->title.isEmpty() && d->slug.isEmpty());
    EXPECT_TRUE(d->categories.isEmpty() && d->creators.isEmpty());
    // screenshots, otherVersions and related are optional lists and start absent, whereas
    // categories and creators are plain lists and start empty.
    EXPECT_FALSE(d->postType || d->logo || d->content || d->createdAt || d->version || d->appstoreUrl ||
                 d->developer || d->category || d->screenshots || d->otherVersions || d->related);
}

TEST(SoftwareDetail, CategoryKeyFillsBothFields) {
    // Returns the identifiers of the list together with that of the single category, so one
    // comparison checks that both fields were filled from the same key.
    auto ids = [](const char *text) {
        const SoftwareDetail d = *SoftwareDetail::fromJson(json(text));
        QList<qint64> out;
        for (const Category &c : d.categories)
            out << c.id;
        return std::make_pair(out, d.category ? d.category->id : std::optional<qint64>());
    };
    EXPECT_EQ(ids(R"({"category": [{"id": 1}, {"id": 2}]})"),
              std::make_pair(QList<qint64>{1, 2}, std::optional<qint64>(1)));
    EXPECT_EQ(ids(R"({"category": []})"), std::make_pair(QList<qint64>{}, std::optional<qint64>()));
    EXPECT_EQ(ids(R"({"category": {"id": 3}})"), std::make_pair(QList<qint64>{3}, std::optional<qint64>(3)));
    // A list with one bad entry is dropped whole, and the single category goes with it, even
    // though {"id": 1} could be read.
    for (const char *none :
         {R"({"category": "apps"})", R"({"category": null})", R"({"category": [{"id": 1}, 5]})"})
        EXPECT_EQ(ids(none), std::make_pair(QList<qint64>{}, std::optional<qint64>())) << none;
}

TEST(SoftwareDetail, NestedRecordsAndAllOrNothingLists) {
    auto d = [](const char *text) { return *SoftwareDetail::fromJson(json(text)); };
    EXPECT_FALSE(d(R"({"version": "2.1"})").version);
    EXPECT_EQ(d(R"({"version": {}})").version->id, -1);

    // The developer is strict inside a lenient detail: a number as name drops the developer but
    // not the detail. A null name is only an absent name.
    EXPECT_FALSE(d(R"({"developer": {"name": 5}})").developer);
    const SoftwareDetail dev = d(R"({"developer": {"name": null}})");
    ASSERT_TRUE(dev.developer);
    EXPECT_FALSE(dev.developer->name || dev.developer->link);

    // The second entry has no "image", so the whole list becomes absent; an empty list, by
    // contrast, is kept as present.
    EXPECT_FALSE(d(R"({"screenshots": [{"image": "a.png"}, {"url": "b.png"}]})").screenshots);
    ASSERT_TRUE(d(R"({"screenshots": []})").screenshots);
    EXPECT_EQ(d(R"({"screenshots": [{"image": "a.png"}]})").screenshots->at(0).id(), "a.png");

    EXPECT_FALSE(d(R"({"related": [{"title": "A"}]})").related);
    // Title and slug are required, and an optional field of the wrong type still refuses the entry
    // and with it the list.
    EXPECT_FALSE(d(R"({"related": [{"title": "A", "slug": "a", "version": 2}]})").related);
    const SoftwareDetail rel = d(R"({"related": [{"title": "A", "slug": "a", "logo": null},
                                                 {"title": "B", "slug": "b", "post_type": "apps"}]})");
    ASSERT_TRUE(rel.related);
    EXPECT_FALSE(rel.related->at(0).logo);
    // The id joins post type and slug, with "x" standing in when there is no post type: "x-a"
    // against "apps-b".
    EXPECT_EQ(rel.related->at(0).id(), "x-a");
    EXPECT_EQ(rel.related->at(1).id(), "apps-b");

    const SoftwareDetail other = d(R"({"other_versions": [{}]})");
    ASSERT_TRUE(other.otherVersions);
    EXPECT_EQ(other.otherVersions->at(0), SoftwareDetail::OtherVersion{});
    EXPECT_FALSE(d(R"({"other_versions": [null]})").otherVersions);

    // creators is not optional, so a malformed value or a single null entry ends in an empty list.
    EXPECT_TRUE(d(R"({"creators": "none"})").creators.isEmpty());
    const SoftwareDetail creators = d(R"({"creators": [{"id": "9"}]})");
    ASSERT_EQ(creators.creators.size(), 1);
    EXPECT_EQ(creators.creators[0].id, 9);
    EXPECT_TRUE(creators.creators[0].title.isEmpty());
    EXPECT_TRUE(d(R"({"creators": [{"id": 1}, null]})").creators.isEmpty());
}

// The same profile is lenient on its own, where a bad title is defaulted, but the list around it
// refuses an entry that is not an object.
TEST(CreatorRecords, ProfileIsLenientAndTheListIsStrict) {
    const auto profile = CreatorProfile::fromJson(json(R"({"title": 3})"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile, CreatorProfile{});
    EXPECT_NE(*CreatorProfile::fromJson(json(R"({"logo": "a"})")),
              *CreatorProfile::fromJson(json(R"({"logo": "b"})")));

    const auto empty = decodeJson<CreatorListResponse>(R"({"data": []})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.isEmpty());
    // null for creator or meta reads as absent; a value of another type, such as "c" or 1, refuses
    // the answer.
    const auto nulls =
        decodeJson<CreatorListResponse>(R"({"data": [{"id": 1}], "creator": null, "meta": null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->items.size(), 1);
    EXPECT_FALSE(nulls->creator || nulls->meta);
    const auto full =
        decodeJson<CreatorListResponse>(R"({"data": [], "creator": {"title": "C"}, "meta": {"total": 0}})");
    EXPECT_EQ(full->creator->title, "C");
    EXPECT_EQ(full->meta->total, 0);

    for (const char *bad : {R"({})", R"({"data": {}})", R"({"data": ["x"]})",
                            R"({"data": [], "creator": "c"})", R"({"data": [], "meta": 1})"})
        EXPECT_FALSE(decodeJson<CreatorListResponse>(bad)) << bad;
}

TEST(DownloadLinkResponse, RequiresATextLink) {
    // An empty link is accepted here, so a caller has to test for it before use. Unknown keys such
    // as expires are ignored.
    EXPECT_EQ(decodeJson<DownloadLinkResponse>(R"({"link": ""})")->link, QString());
    EXPECT_EQ(decodeJson<DownloadLinkResponse>(R"({"link": "https://x/y.dmg", "expires": 1})")->link,
              "https://x/y.dmg");
    for (const char *bad : {R"({})", R"({"link": null})", R"({"link": 5})"})
        EXPECT_FALSE(decodeJson<DownloadLinkResponse>(bad)) << bad;
}

TEST(RateLimitInfo, IsReadStrictly) {
    const auto info = decodeJson<RateLimitInfo>(R"({"remaining_time": 30, "message": "wait"})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->remainingTime, 30);
    EXPECT_EQ(info->message, "wait");
    const auto empty = decodeJson<RateLimitInfo>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->status || empty->remainingTime || empty->resetTime || empty->message);
    // No field is converted, and one wrong type loses the rest: the numeric status refuses the
    // body although its message could be read.
    EXPECT_FALSE(decodeJson<RateLimitInfo>(R"({"remaining_time": "30"})"));
    EXPECT_FALSE(decodeJson<RateLimitInfo>(R"({"status": 429, "message": "wait"})"));
    EXPECT_FALSE(decodeJson<RateLimitInfo>(R"({"remaining_time": 1.5})"));
}
