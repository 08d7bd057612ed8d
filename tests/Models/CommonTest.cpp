/*
 * Holds the decoding rules shared by the model records, which come in two kinds. Lenient records
 * refuse only a value that is not an object and otherwise give a bad field its default; strict
 * ones, such as pages, wrappers and error bodies, refuse the whole answer when a field they read
 * has the wrong type. The two meet in PaginatedCollection, where a strict page can hold lenient
 * elements. Text given to decodeJson is parsed, then read, and a refusal can report its reason
 * through the second argument.
 */
#include "JsonHelpers.h"

#include "Models/Common.h"
#include "Models/Content.h"
#include "Models/Editorial.h"
#include "Models/Slider.h"
#include "Models/Software.h"
#include "Models/User.h"

TEST(LenientReading, IdentifiersAcceptWholeNumbersAndStrictNumericText) {
    // Whole numbers and plain signed digits are accepted up to the limits of qint64:
    // 9223372036854775807 is kept, while one more gives -1. Spaces, separators, fractions and
    // Persian digits also give -1, which marks an unreadable identifier without refusing the
    // record.
    const struct {
        const char *value;
        qint64 id;
    } cases[] = {
        {"12", 12},
        {"\"12\"", 12},
        {"\"+12\"", 12},
        {"\"-3\"", -3},
        {"\"007\"", 7},
        {"9223372036854775807", 9223372036854775807LL},
        {"\"9223372036854775807\"", 9223372036854775807LL},
        {"\"-9223372036854775808\"", std::numeric_limits<qint64>::min()},
        {"\"9223372036854775808\"", -1},
        {"9223372036854775808", -1},
        {"\"12 \"", -1},
        {"\" 12\"", -1},
        {"\"12.5\"", -1},
        {"\"1,200\"", -1},
        {"\"۱۲\"", -1},
        {"\"+\"", -1},
        {"\"\"", -1},
        {"12.5", -1},
        {"true", -1},
        {"null", -1},
        {"[12]", -1},
    };
    for (const auto &c : cases) {
        // The value is spliced in as raw JSON, so the quotes in the table decide between a number
        // and text.
        const QJsonValue object = json((QByteArray("{\"id\": ") + c.value + "}").constData());
        EXPECT_EQ(SoftwareItem::fromJson(object)->id, c.id) << c.value;
        EXPECT_EQ(ContentArticle::fromJson(object)->id, c.id) << c.value;
        EXPECT_EQ(VideoItem::fromJson(object)->id, c.id) << c.value;
    }
    EXPECT_EQ(SoftwareItem::fromJson(json("{}"))->id, -1);
}

TEST(LenientReading, RecordsRefuseEveryValueThatIsNotAnObject) {
    for (const char *text : {"[]", "\"x\"", "1", "true", "null"}) {
        const QJsonValue v = json(text);
        EXPECT_FALSE(SoftwareItem::fromJson(v)) << text;
        EXPECT_FALSE(Category::fromJson(v)) << text;
        EXPECT_FALSE(SoftwareVersion::fromJson(v)) << text;
        EXPECT_FALSE(SoftwareDetail::fromJson(v)) << text;
        EXPECT_FALSE(User::fromJson(v)) << text;
        EXPECT_FALSE(ApplicationInfo::fromJson(v)) << text;
        EXPECT_FALSE(SliderItem::fromJson(v)) << text;
        EXPECT_FALSE(AppCollection::fromJson(v)) << text;
        EXPECT_FALSE(ContentArticle::fromJson(v)) << text;
        EXPECT_FALSE(Compatibility::fromJson(v)) << text;
    }
}

TEST(LenientReading, TextFieldsTakeOnlyStrings) {
    // Numbers and booleans are not converted: title falls back to empty text, the optional fields
    // stay absent, and the readable slug is unaffected.
    const auto item =
        SoftwareItem::fromJson(json(R"({"title": 5, "version": 2.1, "logo": true, "slug": "s"})"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, QString());
    EXPECT_FALSE(item->version);
    EXPECT_FALSE(item->logo);
    EXPECT_EQ(item->slug, "s");
}

TEST(FlexibleReaders, BooleanAndTextFollowTheirRules) {
    // Text is matched without regard to case but is not trimmed, so "True" holds and " true" does
    // not. Among numbers, 0.5 is false although it is not zero, while 2 and -1 are true.
    const struct {
        const char *value;
        bool result;
    } bools[] = {
        {"true", true},    {"false", false},     {"1", true},      {"2", true},       {"-1", true},
        {"0", false},      {"0.5", false},       {"null", false},  {"\"YES\"", true}, {"\"True\"", true},
        {"\"1\"", true},   {"\" true\"", false}, {"\"y\"", false}, {"\"on\"", false}, {"\"0\"", false},
        {"[true]", false}, {"{}", false},
    };
    for (const auto &c : bools)
        EXPECT_EQ(DecodeFlexibleBool::fromJson(json(c.value))->value, c.result) << c.value;

    // Numbers are written out as text, 2.5 as "2.5"; booleans, null and arrays become empty text.
    const struct {
        const char *value;
        const char *result;
    } texts[] = {
        {"\"abc\"", "abc"}, {"3", "3"},    {"-42", "-42"}, {"2.5", "2.5"},
        {"0.25", "0.25"},   {"false", ""}, {"null", ""},   {"[1]", ""},
    };
    for (const auto &c : texts)
        EXPECT_EQ(DecodeFlexibleString::fromJson(json(c.value))->value, QString::fromUtf8(c.result))
            << c.value;
}

TEST(PaginatedCollection, ReadsPagesAndRefusesMalformedOnesWhole) {
    const auto empty = decodeJson<PaginatedCollection<Category>>(R"({"data": []})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->data.isEmpty());
    // Absent parts of a page are not errors; only "data" is required, and it may be empty.
    EXPECT_FALSE(empty->meta);
    EXPECT_FALSE(empty->links);
    EXPECT_FALSE(empty->lastPage);

    // Element identifiers stay lenient, so "2" reads as 2, but page numbers must be real numbers.
    // The two last_page values, 3 in meta and 4 at the top, are kept apart, and null counts as
    // absent.
    const auto page = decodeJson<PaginatedCollection<Category>>(
        R"({"data": [{"id": 1}, {"id": "2"}], "meta": {"last_page": 3, "total": 20, "path": "p", "from": null},
            "links": {"next": "n", "prev": null}, "last_page": 4})");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->data.size(), 2);
    EXPECT_EQ(page->data[1].id, 2);
    ASSERT_TRUE(page->meta);
    EXPECT_EQ(page->meta->lastPage, 3);
    EXPECT_EQ(page->meta->total, 20);
    EXPECT_EQ(page->meta->path, "p");
    EXPECT_FALSE(page->meta->from);
    EXPECT_FALSE(page->meta->perPage);
    EXPECT_EQ(page->links->next, "n");
    EXPECT_FALSE(page->links->prev);
    EXPECT_EQ(page->lastPage, 4);

    // One wrong piece refuses the whole page instead of giving a shortened list: the null after
    // {"id": 1} is not skipped. A null "data" is refused too, not taken as an empty page.
    for (const char *bad : {
             R"({})",
             R"({"data": null})",
             R"({"data": {}})",
             R"({"data": [{"id": 1}, null]})",
             R"({"data": [], "meta": {"total": "20"}})",
             R"({"data": [], "meta": []})",
             R"({"data": [], "links": {"next": 2}})",
             R"({"data": [], "last_page": "4"})",
             R"({"data": [], "meta": {"per_page": 1.5}})",
             R"([])",
             "not json",
         }) {
        EXPECT_FALSE(decodeJson<PaginatedCollection<Category>>(bad)) << bad;
    }
    QString reason;
    // Text cut short fails in the parser, so the reason has its own prefix and says nothing about
    // shape.
    EXPECT_FALSE(decodeJson<PaginatedCollection<Category>>("{\"data\"", &reason));
    EXPECT_TRUE(reason.startsWith("invalid JSON")) << reason.toStdString();
}

TEST(PaginatedCollection, ARefusalNamesTheKeyAndWhatWasWrong) {
    const QString shape = QStringLiteral("the answer does not have the expected shape: ");
    // The path uses dots for keys and zero-based indexes, so the second element is data[1].
    // Numbers are quoted in the reason, but text is described by its length alone: "20" becomes
    // text of 2 characters.
    const struct {
        const char *body;
        const char *reason;
    } cases[] = {
        {R"({"data": 1})", R"("data" holds a number (1) where an array was expected)"},
        {R"({})", R"("data" is missing (an array expected))"},
        {R"({"data": null})", R"("data" holds null where an array was expected)"},
        {R"({"data": [{"id": 1}, "x"]})",
         R"("data[1]" holds text of 1 character where a readable element was expected)"},
        {R"({"data": [], "meta": {"total": "20"}})",
         R"("meta.total" holds text of 2 characters where a whole number was expected)"},
        {R"({"data": [], "meta": {"per_page": 1.5}})",
         R"("meta.per_page" holds a number (1.5) where a whole number was expected)"},
        {R"({"data": [], "links": {"next": 2}})",
         R"("links.next" holds a number (2) where text was expected)"},
        {R"({"data": [], "meta": []})", R"("meta" holds an array of 0 values where an object was expected)"},
        {R"([1, 2])", "its top level is an array of 2 values"},
    };
    for (const auto &c : cases) {
        QString reason;
        EXPECT_FALSE(decodeJson<PaginatedCollection<Category>>(c.body, &reason)) << c.body;
        EXPECT_EQ(reason, shape + QString::fromUtf8(c.reason)) << c.body;
    }

    // A strict record inside an array: the path leads to its field. What a lenient record
    // read and dropped on the way (a malformed list it defaults) is not the fault.
    QString reason;
    // RelatedItem needs text in title and slug; the first element passes, so the reason must point
    // at index 1.
    EXPECT_FALSE(decodeJson<PaginatedCollection<SoftwareDetail::RelatedItem>>(
        R"({"data": [{"title": "a", "slug": "b"}, {"title": 5, "slug": "c"}]})", &reason));
    EXPECT_EQ(reason, shape + R"("data[1].title" holds a number (5) where text was expected)");
    // Emptied so that the next comparison sees only what the second decode wrote.
    reason.clear();
    EXPECT_FALSE(decodeJson<PaginatedCollection<Category>>(
        R"({"data": [{"id": 1, "sub_category": [1]}], "last_page": "4"})", &reason));
    EXPECT_EQ(reason, shape + R"("last_page" holds text of 1 character where a whole number was expected)");
}

TEST(CollectionItem, RequiresData) {
    EXPECT_EQ(decodeJson<CollectionItem<SoftwareVersion>>(R"({"data": {"id": 5}})")->data.id, 5);
    // SoftwareVersion can be read from an empty object, but the wrapper does not supply one when
    // "data" is null or missing.
    EXPECT_FALSE(decodeJson<CollectionItem<SoftwareVersion>>(R"({"data": null})"));
    EXPECT_FALSE(decodeJson<CollectionItem<SoftwareVersion>>(R"({"data": "x"})"));
    EXPECT_FALSE(decodeJson<CollectionItem<SoftwareVersion>>(R"({})"));
}

TEST(ValidationErrors, AcceptsOnlyMessageAndListsOfTexts) {
    const auto body = decodeJson<ValidationErrors>(R"({"message": "bad", "errors": {"mobile": ["a", "b"]}})");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->message, "bad");
    ASSERT_TRUE(body->errors);
    EXPECT_EQ(body->errors->value("mobile"), (QStringList{"a", "b"}));

    const auto bare = decodeJson<ValidationErrors>(R"({"message": null})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->message);
    EXPECT_FALSE(bare->errors);

    // Each key under errors must hold a list of texts; a single text is not wrapped into a list.
    for (const char *bad : {R"({"message": 5})", R"({"errors": {"mobile": "a"}})",
                            R"({"errors": {"m": [1]}})", R"({"errors": ["a"]})"})
        EXPECT_FALSE(decodeJson<ValidationErrors>(bad)) << bad;
    EXPECT_FALSE(decodeJson<ValidationErrors>("<html>"));
}

TEST(ContentType, MatchesWireTextsExactly) {
    EXPECT_EQ(contentTypeFromRawValue(u"apps"), ContentType::apps);
    EXPECT_EQ(contentTypeFromRawValue(u"news"), ContentType::news);
    for (const char16_t *text : {u"Apps", u"app", u" apps", u""})
        EXPECT_FALSE(contentTypeFromRawValue(text)) << QString::fromUtf16(text).toStdString();
    QStringList raw;
    for (ContentType t : allContentTypes())
        raw << contentTypeRawValue(t);
    // Pins the order as well as the texts, so moving an entry in allContentTypes() fails here.
    EXPECT_EQ(raw, (QStringList{"apps", "games", "articles", "news"}));
}
