/*
 * Pins the rules behind the catalogue screens by calling them with plain values and comparing
 * exact texts, symbols and state names. Records for the row texts come from one small builder, in
 * which each field can be absent, so the fallbacks can be tried one by one. The state rules are
 * checked as tables of flags and counts, including what changes while the service is away. The
 * creator's website is covered twice: first which addresses are accepted, then where an accepted
 * one leads, using a state harness whose workspace records what was opened.
 */
#include "Views/Apps/CatalogueRules.h"
#include "Views/Components/Motion/PageLoad.h"

#include "AppStateHarness.h"
#include "TestSupport.h"

namespace {

// An absent field and an empty one are different inputs: std::nullopt leaves the field unset,
// while QString() sets it to an empty text. The title is fixed to "Tool", which the accessibility
// labels below rely on.
SoftwareItem item(std::optional<QString> category, std::optional<QString> version,
                  std::optional<qint64> bytes, std::optional<QString> sizeText = std::nullopt) {
    SoftwareItem i;
    i.id = 1;
    i.slug = QStringLiteral("x");
    i.title = QStringLiteral("Tool");
    if (category) {
        Category c;
        c.id = 3;
        c.name = *category;
        i.category = c;
    }
    i.version = version;
    i.fileSizeBytes = bytes;
    i.fileSize = sizeText;
    return i;
}

} // namespace

// The subtitle joins category, version and size with a Persian comma and leaves out what it does
// not have; only the category has a fallback text.
TEST(CatalogueRows, ListRowSubtitle) {
    EXPECT_EQ(CatalogueRows::listSubtitle(item(std::nullopt, std::nullopt, std::nullopt)),
              QStringLiteral("بدون دسته"));
    // A version that is set but empty must not leave a dangling comma.
    EXPECT_EQ(CatalogueRows::listSubtitle(item(QStringLiteral("ابزار"), QString(), std::nullopt)),
              QStringLiteral("ابزار"));
    // Sizes count in decimal units: 1500000 bytes are 1.5 megabytes. The digits become Persian in
    // both parts, but the version keeps its dots while the size gets the Persian decimal sign.
    EXPECT_EQ(CatalogueRows::listSubtitle(item(QStringLiteral("ابزار"), QStringLiteral("1.2.3"), 1500000)),
              QStringLiteral("ابزار، ۱.۲.۳، ۱٫۵ مگابایت"));
    // A size of zero is treated as unknown and dropped, even though a ready-made text, "0 MB",
    // comes with it.
    EXPECT_EQ(CatalogueRows::listSubtitle(item(QStringLiteral("ابزار"), QStringLiteral("1.2.3"), 0, "0 MB")),
              QStringLiteral("ابزار، ۱.۲.۳"));
}

// These rows fall back to a general "Mac app" text when there is no category, unlike the list row
// above.
TEST(CatalogueRows, CollectionAndCreatorRows) {
    // The version 2.0 is given but does not show up in a collection row.
    EXPECT_EQ(CatalogueRows::collectionSubtitle(item(std::nullopt, QStringLiteral("2.0"), std::nullopt)),
              QStringLiteral("برنامه مک"));
    // Without a byte count the service's own size text is used, with its digits and unit put into
    // Persian.
    EXPECT_EQ(CatalogueRows::collectionSubtitle(item(std::nullopt, std::nullopt, std::nullopt, "12 MB")),
              QStringLiteral("برنامه مک، ۱۲ مگابایت"));
    EXPECT_EQ(CatalogueRows::creatorPieces(item(std::nullopt, std::nullopt, std::nullopt)),
              QStringList{QStringLiteral("برنامه مک")});
    // The pieces stay a list rather than one joined text, and here the version carries a word in
    // front. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(
        CatalogueRows::creatorPieces(item(QStringLiteral("ابزار"), QStringLiteral("2.10.1"), 2000)),
        (QStringList{QStringLiteral("ابزار"), QStringLiteral("نسخه ۲.۱۰.۱"), QStringLiteral("۲ کیلوبایت")}));
    EXPECT_EQ(CatalogueRows::creatorPieces(item(QStringLiteral("ابزار"), QString(), 2000)),
              (QStringList{QStringLiteral("ابزار"), QStringLiteral("۲ کیلوبایت")}));
    // The label keeps its separator after the title even when there is no category to follow it.
    EXPECT_EQ(CatalogueRows::accessibilityLabel(item(std::nullopt, std::nullopt, std::nullopt)),
              QStringLiteral("Tool، "));
    EXPECT_EQ(CatalogueRows::accessibilityLabel(item(QStringLiteral("ابزار"), std::nullopt, std::nullopt)),
              QStringLiteral("Tool، ابزار"));
}

// A row passed through QML comes back as a map, and the item rebuilt from it must give the same
// texts as the original. An invalid QVariant, as for the logo here, has to become an unset field.
TEST(CatalogueRows, ListModelRowsReadBackIntoItems) {
    QVariantMap map{{"id", 4},
                    {"title", "T"},
                    {"slug", "t"},
                    {"version", "1.0"},
                    {"fileSizeBytes", 1000},
                    {"category", QVariantMap{{"id", 2}, {"name", "بازی"}, {"slug", "g"}}},
                    {"logo", QVariant()}};
    const SoftwareItem i = CatalogueRows::itemFromMap(map);
    EXPECT_EQ(i.category->name, QStringLiteral("بازی"));
    EXPECT_FALSE(i.logo);
    EXPECT_EQ(CatalogueRows::listSubtitle(i), QStringLiteral("بازی، ۱.۰، ۱ کیلوبایت"));
}

// The order in which keywords are tried decides slugs that hold two of them: "game-design"
// contains both "game" and "design" and gets the game symbol. Matching is case sensitive, so
// "Games" falls through to the general symbol, as do an unknown slug and an empty one.
TEST(CategoryTiles, SymbolByTheFirstKeywordInTheSlug) {
    const QList<QPair<QString, QString>> cases = {
        {"action-games", "gamecontroller"},
        {"game-design", "gamecontroller"},
        {"graphic-design", "paintpalette"},
        {"developer-tools", "chevron.left.forwardslash.chevron.right"},
        {"audio-video", "play.rectangle"},
        {"music", "music.note"},
        {"utilities", "wrench.and.screwdriver"},
        {"productivity", "doc.text"},
        {"office", "doc.text"},
        {"internet", "globe"},
        {"web-tools", "globe"},
        {"Games", "square.stack"},
        {"puzzle", "square.stack"},
        {"", "square.stack"},
    };
    for (const auto &[slug, icon] : cases)
        EXPECT_EQ(CategoryTiles::iconFor(slug), icon) << slug.toStdString();
}

TEST(AppsList, StatesTextsAndPopover) {
    // The third argument is the number of items already listed. When it is above zero the list
    // stays in each of these cases, whatever the flags say; the flags only decide what fills an
    // empty list.
    EXPECT_EQ(AppsListRules::bodyState(true, true, 0, false), QStringLiteral("placeholder"));
    EXPECT_EQ(AppsListRules::bodyState(true, false, 3, false), QStringLiteral("list"));
    EXPECT_EQ(AppsListRules::bodyState(false, true, 0, false), QStringLiteral("skeleton"));
    EXPECT_EQ(AppsListRules::bodyState(false, true, 2, false), QStringLiteral("list"));
    EXPECT_EQ(AppsListRules::bodyState(false, false, 0, false), QStringLiteral("empty"));
    // With the service away, a load under way shows the placeholder, not the skeleton; what the
    // list already shows stays.
    EXPECT_EQ(AppsListRules::bodyState(false, true, 0, true), QStringLiteral("placeholder"));
    EXPECT_EQ(AppsListRules::bodyState(false, true, 2, true), QStringLiteral("list"));
    // Being away is not enough for the placeholder: with no load under way the empty text stays.
    EXPECT_EQ(AppsListRules::bodyState(false, false, 0, true), QStringLiteral("empty"));
    EXPECT_EQ(AppsListRules::emptyMessage(ContentType::games),
              QStringLiteral("هیچ بازی‌ای با این فیلتر پیدا نکردیم."));
    EXPECT_EQ(AppsListRules::emptyMessage(ContentType::apps),
              QStringLiteral("هیچ برنامه‌ای با این فیلتر پیدا نکردیم."));
    // The height does not grow in proportion to the rows: at the rate of three rows, twenty would
    // need about 907, but they get 360.
    EXPECT_EQ(AppsListRules::popoverHeight(3), 136);
    EXPECT_EQ(AppsListRules::popoverHeight(20), 360);
}

TEST(AppsList, SelectionStaysWhileListedElseMovesToTheFirst) {
    using namespace AppsListRules;
    // keepListed() replaces a selection that is no longer in the list, while selectFirstIfNeeded()
    // fills in an empty one and leaves "z" alone although it is not listed. Mixing them up would
    // lose a selection or keep a stale one.
    EXPECT_EQ(keepListed("b", {"a", "b"}), QStringLiteral("b"));
    EXPECT_EQ(keepListed("b", {"c", "a"}), QStringLiteral("c"));
    // An empty list leaves nothing to select. QString() compares equal to "", so this accepts a
    // null or an empty text.
    EXPECT_EQ(keepListed("b", {}), QString());
    EXPECT_EQ(keepListed("", {"a"}), QStringLiteral("a"));
    EXPECT_EQ(selectFirstIfNeeded("", {"a", "b"}), QStringLiteral("a"));
    EXPECT_EQ(selectFirstIfNeeded("z", {"a"}), QStringLiteral("z"));
    EXPECT_EQ(selectFirstIfNeeded("", {}), QString());
}

TEST(AppsList, UpAndDownStepWithinTheList) {
    using AppsListRules::neighbour;
    const QStringList slugs{"a", "b", "c"};
    EXPECT_EQ(neighbour("a", slugs, 1), QStringLiteral("b"));
    EXPECT_EQ(neighbour("b", slugs, -1), QStringLiteral("a"));
    // Steps stop at the ends instead of wrapping round.
    EXPECT_EQ(neighbour("c", slugs, 1), QStringLiteral("c"));
    EXPECT_EQ(neighbour("a", slugs, -1), QStringLiteral("a"));
    // A slug that is not in the list starts again at the first item, whichever way the step goes.
    EXPECT_EQ(neighbour("gone", slugs, 1), QStringLiteral("a"));
    EXPECT_EQ(neighbour("", slugs, -1), QStringLiteral("a"));
    EXPECT_EQ(neighbour("a", {}, 1), QString());
}

TEST(DetailPages, CollectionAndCreatorStates) {
    using namespace DetailPages;
    EXPECT_EQ(collectionState(true, false, false, false), QStringLiteral("skeleton"));
    EXPECT_EQ(collectionState(false, false, true, false), QStringLiteral("placeholder"));
    // Content already present wins over both a running load and a failure, so a refresh that fails
    // does not take the page away.
    EXPECT_EQ(collectionState(true, true, true, false), QStringLiteral("content"));
    // With no load, no record and no failure there is nothing to report yet, which is kept apart
    // from the failed state.
    EXPECT_EQ(collectionState(false, false, false, false), QStringLiteral("nothing"));
    EXPECT_EQ(creatorState(true, 0, false, false), QStringLiteral("skeleton"));
    EXPECT_EQ(creatorState(false, 0, true, false), QStringLiteral("placeholder"));
    EXPECT_EQ(creatorState(false, 0, false, false), QStringLiteral("empty"));
    EXPECT_EQ(creatorState(true, 3, true, false), QStringLiteral("rows"));
    // With the service away, a load under way shows the placeholder instead of the skeleton.
    EXPECT_EQ(collectionState(true, false, false, true), QStringLiteral("placeholder"));
    EXPECT_EQ(collectionState(true, true, false, true), QStringLiteral("content"));
    EXPECT_EQ(creatorState(true, 0, false, true), QStringLiteral("placeholder"));
    EXPECT_EQ(creatorState(true, 3, false, true), QStringLiteral("rows"));

    // The categories page: a failed load, or one under way while the service is away with a
    // list still empty.
    struct Case {
        // The first four fields are the arguments of categoriesFailed() in their order, and the
        // last is the expected answer.
        bool failed, loading, bothListed, away, placeholder;
    };
    // A failure shows only while no new load is running: the second row has both flags and expects
    // no placeholder. The fourth and fifth rows differ only in bothListed, which is what keeps
    // lists already on screen when the service is away.
    const QList<Case> categories = {
        {true, false, false, false, true},  {true, true, false, false, false},
        {false, true, false, false, false}, {false, true, false, true, true},
        {false, true, true, true, false},   {false, false, true, true, false},
    };
    for (const Case &c : categories)
        EXPECT_EQ(categoriesFailed(c.failed, c.loading, c.bothListed, c.away), c.placeholder)
            << c.failed << c.loading << c.bothListed << c.away;
    // Which monitor states count as away.
    EXPECT_TRUE(PageLoad::serviceAway(QStringLiteral("offline")));
    EXPECT_TRUE(PageLoad::serviceAway(QStringLiteral("apiUnreachable")));
    // While the monitor is still checking, the service does not count as away, so a first load
    // shows its skeleton rather than a failure.
    EXPECT_FALSE(PageLoad::serviceAway(QStringLiteral("checking")));
    EXPECT_FALSE(PageLoad::serviceAway(QStringLiteral("online")));
}

TEST(DetailPages, CreatorWebsiteIsOnlyAnHttpOrHttpsAddress) {
    using DetailPages::websiteURL;
    EXPECT_EQ(websiteURL(QStringLiteral("https://noorplex.example")), QUrl("https://noorplex.example"));
    EXPECT_EQ(websiteURL(QStringLiteral("http://kooch.example/about")), QUrl("http://kooch.example/about"));
    for (const char *refused : {"", " ", "file:///etc/passwd", "javascript:alert(1)", "ftp://x.example",
                                "smb://host/share", "noorplex.example", "https://", "mailto:a@b.c"})
        EXPECT_FALSE(websiteURL(QString::fromLatin1(refused))) << refused;
    EXPECT_FALSE(websiteURL(std::nullopt));
}

// The website opens through the link router: a web page in the browser, an item page of the
// service's website inside the application, anything else nowhere.
TEST(DetailPages, CreatorWebsiteOpensThroughTheRouter) {
    // The harness workspace records the addresses it is asked to open, so no browser starts, and
    // the history shows what was opened inside the application.
    StateHarness harness;
    DetailPages::openWebsite(QStringLiteral("https://noorplex.example/about"), *harness.state,
                             &harness.workspace);
    ASSERT_EQ(harness.workspace.opened.size(), 1);
    EXPECT_EQ(harness.workspace.opened[0], QUrl(QStringLiteral("https://noorplex.example/about")));

    // All refused addresses are tried before the check: the count must still be 1 from the page
    // opened above, and the history still empty.
    for (const char *refused : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://x.example/a",
                                "noorplex.example", "https://"})
        DetailPages::openWebsite(QString::fromLatin1(refused), *harness.state, &harness.workspace);
    DetailPages::openWebsite(std::nullopt, *harness.state, &harness.workspace);
    EXPECT_EQ(harness.workspace.opened.size(), 1);
    EXPECT_TRUE(harness.state->history().stack.isEmpty());

    // Here the slug is taken from the path and becomes a history entry, while the workspace count
    // stays at 1: the page is not opened in both places.
    DetailPages::openWebsite(QStringLiteral("https://reveziz.ir/apps/frame-cut"), *harness.state,
                             &harness.workspace);
    EXPECT_EQ(harness.workspace.opened.size(), 1);
    ASSERT_EQ(harness.state->history().stack.size(), 1);
    EXPECT_EQ(harness.state->history().stack.last().slug, QStringLiteral("frame-cut"));
}
