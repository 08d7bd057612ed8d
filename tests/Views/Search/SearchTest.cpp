// The search overlay: grouping into a top hit and sections, the recent searches in the
// settings, and the overlay's key table over a search service that answers at once.

#include "AppStateHarness.h"
#include "TestSupport.h"
#include "Views/Search/SearchOverlay.h"
#include "Views/Search/SpotlightLayout.h"

#include <QSignalSpy>

using Spotlight::Filter;

namespace {

// Tests search from the bottom up: first the grouping, detail texts and recent-search lists as
// plain values, then the overlay over services that answer from memory. Results made by `hit` go
// through a layout, which yields sections for display and one flat list whose positions serve as
// the overlay's selection indexes. Overlay tests read the effect of a key from the harness state,
// settings and workspace as well as from the overlay. Results have to be loaded before a hit can
// be opened, so those tests wait for the Loaded phase first. A slug not passed comes from the
// title: "Photo tips" gives "photo-tips".
SearchResult hit(const QString &title, const std::optional<QString> &type, const QString &slug = {}) {
    SearchResult r;
    r.title = title;
    r.slug = slug.isEmpty() ? title.toLower().replace(u' ', u'-') : slug;
    r.postType = type;
    return r;
}

QStringList titles(const QList<SearchResult> &list) {
    QStringList out;
    for (const SearchResult &r : list)
        out << r.title;
    return out;
}

} // namespace

TEST(SpotlightLayout, TopHitThenAppsGamesAndContent) {
    const QList<SearchResult> results{hit("Photo tips", "articles"), hit("Editor", "apps"),
                                      hit("Photo Lab", "apps"), hit("Racer", "games"), hit("News 1", "news")};
    // The padding around the query must not hinder the match. "Photo tips" comes first and matches
    // too, but it is an article, so the app "Photo Lab" takes the top. It then leaves the apps
    // section, which keeps only Editor, so the flat list still has five rows.
    const SpotlightLayout layout(results, Filter::all, QStringLiteral("  photo "));
    EXPECT_EQ(titles(layout.flat), (QStringList{"Photo Lab", "Editor", "Racer", "Photo tips", "News 1"}));
    ASSERT_EQ(layout.sections.size(), 4);
    EXPECT_EQ(layout.sections[0].id, "top");
    EXPECT_EQ(layout.sections[0].title, QStringLiteral("برترین نتیجه"));
    EXPECT_TRUE(layout.sections[0].entries[0].isTopHit);
    EXPECT_EQ(layout.sections[1].id, "apps");
    EXPECT_EQ(layout.sections[2].id, "games");
    EXPECT_EQ(layout.sections[3].id, "content");
    EXPECT_EQ(layout.sections[3].title, QStringLiteral("مقالات و اخبار"));
    // Every entry's index points at its result in flat.
    int seen = 0;
    for (const auto &section : layout.sections)
        for (const auto &entry : section.entries) {
            // An entry's index counts through the whole flat list, not within its section.
            EXPECT_EQ(layout.flat.at(entry.index), entry.result);
            ++seen;
        }
    // The loop alone would not notice a flat result that no section shows; the count does.
    EXPECT_EQ(seen, layout.flat.size());
}

TEST(SpotlightLayout, TopHitScoring) {
    // Ties keep the earlier result; no title match picks the first app or game.
    EXPECT_EQ(SpotlightLayout::topHitIndex({hit("A", "apps"), hit("B", "apps")}, "x"), 0);
    // A blank query scores nothing, so the news item at 0 is passed over for the game at 1.
    EXPECT_EQ(SpotlightLayout::topHitIndex({hit("Tip", "news"), hit("B", "games")}, "   "), 1);
    // With neither an app nor a game in the list, the first result is taken whatever its kind.
    EXPECT_EQ(SpotlightLayout::topHitIndex({hit("Tip", "news"), hit("Read", "articles")}, ""), 0);
    // Case and accents are both ignored: "CAFE" finds "Café Lab" at 1, which beats the earlier app
    // without a match.
    EXPECT_EQ(SpotlightLayout::topHitIndex({hit("Tea", "apps"), hit("Café Lab", "apps")}, "CAFE"), 1);
    EXPECT_EQ(SpotlightLayout::topHitIndex({}, "a"), std::nullopt);
    // Capital G, unknown or missing types count as apps.
    EXPECT_EQ(Spotlight::kindOf(hit("a", "Games")), Filter::apps);
    EXPECT_EQ(Spotlight::kindOf(hit("a", std::nullopt)), Filter::apps);
    EXPECT_EQ(Spotlight::kindOf(hit("a", "news")), Filter::content);
}

TEST(SpotlightLayout, FiltersGiveOneSectionAndNoTopHit) {
    const QList<SearchResult> results{hit("Photo Lab", "apps"), hit("Editor", "apps")};
    // The query matches Editor's title, yet under a single filter nothing is promoted: the
    // service's order stays, with Photo Lab first.
    const SpotlightLayout apps(results, Filter::apps, "editor");
    ASSERT_EQ(apps.sections.size(), 1);
    EXPECT_EQ(apps.sections[0].title, QStringLiteral("برنامه‌ها"));
    EXPECT_EQ(titles(apps.flat), (QStringList{"Photo Lab", "Editor"}));
    EXPECT_FALSE(apps.sections[0].entries[0].isTopHit);
    // A filter that matches nothing gives no section at all, rather than a section with a title
    // and no entries.
    EXPECT_TRUE(SpotlightLayout(results, Filter::games, "").sections.isEmpty());
    for (Filter f : Spotlight::allFilters())
        EXPECT_TRUE(SpotlightLayout({}, f, "a").flat.isEmpty());
    // The only result becomes the top hit, and the apps section, now left with nothing, is
    // dropped.
    const SpotlightLayout single({hit("One", "apps")}, Filter::all, "");
    ASSERT_EQ(single.sections.size(), 1);
    EXPECT_EQ(single.sections[0].id, "top");
}

namespace {

// What a layout shows, to compare two: per section its id and each entry as title@index.
QStringList shape(const SpotlightLayout &layout) {
    // For Photo Lab and Editor with the query "photo" this gives "top: Photo Lab@0*", "apps:
    // Editor@1" and last "Photo Lab, Editor". The star marks the top hit.
    QStringList out;
    for (const auto &section : layout.sections) {
        QStringList entries;
        for (const auto &e : section.entries)
            entries << QStringLiteral("%1@%2%3").arg(e.result.title).arg(e.index).arg(e.isTopHit ? "*" : "");
        out << section.id + ": " + entries.join(", ");
    }
    // The flat order is added as a line of its own, so two layouts with equal sections but
    // different flat lists do not compare equal.
    out << titles(layout.flat).join(", ");
    return out;
}

} // namespace

// A further page laid out on its own gives what laying out the whole list gives, and says where
// its entries went; a page with a better result for the top is left to a whole new layout.
TEST(SpotlightLayout, AFurtherPageLaysOutAsTheWholeList) {
    struct Case {
        const char *name;
        QList<SearchResult> first, more;
        Filter filter;
        QString query;
        // An empty list and no value are different answers: the first means the page was taken in
        // but had no row for this filter, the second that the layout refused it.
        std::optional<QList<int>> at; // the old places of the new blocks; nothing: not appended
    };
    // In the first case the old flat list is Photo Lab, Editor, Tips. Paint and Draw end the apps
    // at old place 2, Racer opens the games at that same place, and News goes to 3, the old end:
    // {2, 2, 3}. Places use the old numbering and are not shifted by the blocks before them. A tie
    // for the top keeps the hit already there, so Photo Kit is appended, while Photo Lab outranks
    // Editor and forces a new layout.
    const QList<Case> cases{
        {"each section grows and games appear",
         {hit("Photo Lab", "apps"), hit("Editor", "apps"), hit("Tips", "articles")},
         {hit("Racer", "games"), hit("Paint", "apps"), hit("News", "news"), hit("Draw", "apps")},
         Filter::all,
         "photo",
         QList<int>{2, 2, 3}},
        {"only content",
         {hit("Photo Lab", "apps"), hit("Racer", "games")},
         {hit("N", "news")},
         Filter::all,
         "photo",
         QList<int>{2}},
        {"one filter",
         {hit("A", "games"), hit("B", "apps")},
         {hit("C", "apps"), hit("D", "games")},
         Filter::games,
         "",
         QList<int>{1}},
        {"nothing that matches", {hit("A", "games")}, {hit("C", "apps")}, Filter::games, "", QList<int>{}},
        {"a better top",
         {hit("Tips", "news"), hit("Editor", "apps")},
         {hit("Photo Lab", "apps")},
         Filter::all,
         "photo",
         std::nullopt},
        {"an equal top stays",
         {hit("Photo Lab", "apps")},
         {hit("Photo Kit", "apps")},
         Filter::all,
         "photo",
         QList<int>{1}},
        {"nothing laid out yet", {}, {hit("A", "apps")}, Filter::all, "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpotlightLayout layout(c.first, c.filter, c.query);
        // Taken before the append, so that a refused page can be shown to have changed nothing.
        const QStringList before = shape(layout);
        const auto insertions = layout.append(c.more, c.filter, c.query);
        // Has to stop the test on a mismatch, since `*c.at` is read further down on the strength
        // of it.
        ASSERT_EQ(insertions.has_value(), c.at.has_value());
        if (!insertions) {
            EXPECT_EQ(shape(layout), before);
            continue;
        }
        QList<int> at;
        int count = 0;
        for (const auto &block : *insertions) {
            at << block.at;
            count += block.count;
        }
        EXPECT_EQ(at, *c.at);
        // Sections, indexes, top hit and flat order must all equal those of a layout made from
        // both pages at once.
        EXPECT_EQ(shape(layout), shape(SpotlightLayout(c.first + c.more, c.filter, c.query)));
        // The block counts must add up to the whole growth of the flat list. In the filtered case
        // only D is a game, so one row is added although the page has two.
        EXPECT_EQ(layout.flat.size(), SpotlightLayout(c.first, c.filter, c.query).flat.size() + count);
    }
}

TEST(SpotlightText, DetailLines) {
    SearchResult app = hit("Editor", std::nullopt);
    app.lastVersion = "1.2.3";
    app.fileSize = "45 MB";
    // No type reads as an app here. The digits and the size unit come out in Persian, though the
    // service's values are in Latin script.
    EXPECT_EQ(Spotlight::detailLine(app), QStringLiteral("برنامه، نسخه ۱.۲.۳، ۴۵ مگابایت"));
    SearchResult news = hit("N", "news");
    // Version and size are filled in on purpose: the line for a news item has to leave both out.
    news.lastVersion = "2";
    news.fileSize = "1 MB";
    EXPECT_EQ(Spotlight::detailLine(news),
              QStringLiteral("خبر، در وب‌سایت باز می‌شود"));
    EXPECT_EQ(Spotlight::kindLabel(hit("A", "articles")), QStringLiteral("مقاله"));
    SearchResult game = hit("G", "games");
    // An empty version counts as none, so no stray "version" part or separator follows the kind.
    game.lastVersion = "";
    EXPECT_EQ(Spotlight::detailLine(game), QStringLiteral("بازی"));
}

TEST(RecentSearches, AddingTrimsDeduplicatesAndCaps) {
    // The new entry replaces "notes" despite the different case, moves to the front and keeps the
    // spelling just typed, without its spaces.
    EXPECT_EQ(RecentSearches::adding(QStringLiteral("  Notes "), {"notes", "a", "b"}),
              (QStringList{"Notes", "a", "b"}));
    EXPECT_EQ(RecentSearches::adding("x", {"a"}), QStringList{"a"});
    // A blank search leaves the list as it was.
    EXPECT_EQ(RecentSearches::adding("   ", {"a"}), QStringList{"a"});
    // Six entries are the limit: with "seven" put in front, the last one, "6a", falls off.
    EXPECT_EQ(RecentSearches::adding("seven", {"1a", "2a", "3a", "4a", "5a", "6a"}),
              (QStringList{"seven", "1a", "2a", "3a", "4a", "5a"}));
    // Removing compares exactly, unlike adding: both copies of "ab" go and "AB" stays.
    EXPECT_EQ(RecentSearches::removing("ab", {"ab", "AB", "c", "ab"}), (QStringList{"AB", "c"}));
}

TEST(RecentSearches, AOneElementAndAnEmptyListSurviveARestart) {
    const QString file = testHome() + QStringLiteral("/recents.conf");
    QFile::remove(file);
    {
        // The settings object ends with its block, so the next block opens the file afresh, as a
        // restarted application would.
        UserDefaults defaults(file);
        RecentSearches::save({QStringLiteral("فتوشاپ")}, defaults);
    }
    {
        UserDefaults defaults(file);
        EXPECT_EQ(RecentSearches::load(defaults), QStringList{QStringLiteral("فتوشاپ")});
        RecentSearches::save({}, defaults);
    }
    {
        UserDefaults defaults(file);
        // An empty list must be stored as a value. A missing key would load as an empty list too,
        // so the check on the loaded list could not tell the two apart.
        EXPECT_TRUE(defaults.contains(RecentSearches::key));
        EXPECT_TRUE(RecentSearches::load(defaults).isEmpty());
        defaults.setValue(RecentSearches::key, QStringLiteral("not a list"));
        EXPECT_TRUE(RecentSearches::load(defaults).isEmpty());
        // A well-formed list whose elements are not strings is dropped, just like text that is no
        // list: loading yields an empty list instead of failing.
        defaults.setValue(RecentSearches::key, QStringLiteral("[1, 2]"));
        EXPECT_TRUE(RecentSearches::load(defaults).isEmpty());
    }
}

namespace {

// Answers every keyword at once with the same results.
struct InstantSearch : SearchServicing {
    QList<SearchResult> items;
    // The keyword is taken by value, so the coroutine has a copy of its own and does not depend on
    // the caller's string.
    QCoro::Task<SearchPage> search(QString keyword, int page) override {
        SearchPage p;
        p.keyword = keyword;
        p.page = page;
        // Only page 1 has results, so asking for a further page cannot repeat the same hits.
        p.items = page == 1 ? items : QList<SearchResult>{};
        co_return p;
    }
    void invalidate() override {}
};

// A settings file of its own for each test, so that nothing stored by an earlier test is read.
QString freshSettingsFile() {
    // The counter lasts for the whole process, so each call gets a new name: overlay-1.conf,
    // overlay-2.conf and so on.
    static int next = 0;
    const QString path = testHome() + QStringLiteral("/overlay-%1.conf").arg(++next);
    // A file with the same name could remain from an earlier run, and its recent searches would be
    // read as this test's.
    QFile::remove(path);
    return path;
}

struct Overlay : ::testing::Test {
    Overlay() {
        // For the query "photo" these are laid out as Photo Lab 0, Editor 1, Racer 2, Photo tips
        // 3. The tests below use these indexes, so a change here shifts what they select.
        service.items = {hit("Photo Lab", "apps"), hit("Editor", "apps"), hit("Racer", "games"),
                         hit("Photo tips", "articles")};
    }
    void typeAndWait(const QString &query) {
        overlay.vm()->setQuery(query);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return overlay.vm()->phase() == SearchViewModel::Phase::Loaded; }));
    }
    // The order of these members matters. The overlay is built from the four above it, so they
    // have to be made before it and destroyed after it; the spy watches the overlay and so comes
    // last.
    StateHarness harness;
    InstantSearch service;
    UserDefaults defaults{freshSettingsFile()};
    RecordingWorkspace workspace;
    SearchOverlay overlay{*harness.state, service, defaults, workspace};
    QSignalSpy closed{&overlay, &SearchOverlay::closed};
};

} // namespace

TEST_F(Overlay, ArrowsMoveWithinTheListAndAreSwallowedEvenWhenEmpty) {
    // Down is reported as handled even with no rows, so the text field does not act on it.
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(overlay.selectedIndex(), 0);
    EXPECT_FALSE(overlay.handleKey(Qt::Key_Return, Qt::NoModifier)); // nothing to open: the field gets it
    typeAndWait(QStringLiteral("photo"));
    ASSERT_EQ(overlay.resultCount(), 4);
    EXPECT_EQ(overlay.openHint(), QStringLiteral("مشاهده"));
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(overlay.selectedIndex(), 0);
    // Five presses on four rows: the selection stops at 3 and does not wrap round to the top. Alt
    // held down makes no difference to the arrows.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(overlay.handleKey(Qt::Key_Down, Qt::AltModifier));
    EXPECT_EQ(overlay.selectedIndex(), 3);
    EXPECT_TRUE(overlay.scrollOnSelect());
    // Row 3 is the article, so the hint changes to opening on the web and no download is offered.
    EXPECT_EQ(overlay.openHint(), QStringLiteral("باز کردن در وب"));
    EXPECT_FALSE(overlay.downloadHint());
    // Hovering selects the row but must not ask for scrolling: the list would otherwise move under
    // the pointer.
    overlay.hover(1, QPointF(10, 10));
    EXPECT_FALSE(overlay.scrollOnSelect());
    EXPECT_EQ(overlay.selectedIndex(), 1);
    // A key the overlay has no use for is reported as not handled, which leaves typing to the
    // field.
    EXPECT_FALSE(overlay.handleKey(Qt::Key_A, Qt::NoModifier));
}

TEST_F(Overlay, TabCyclesTheFilterAndResetsTheSelection) {
    typeAndWait(QStringLiteral("photo"));
    // Starts away from the first row, so that the reset to 0 checked below can be seen.
    overlay.setSelectedIndex(2);
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(overlay.handleKey(Qt::Key_Tab, Qt::NoModifier));
        seen << overlay.filterName();
    }
    EXPECT_EQ(seen, (QStringList{"apps", "games", "content", "all"}));
    EXPECT_EQ(overlay.selectedIndex(), 0);
    // Steps back from "all" past the start of the cycle to its last filter.
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(overlay.filterName(), "content");
    EXPECT_EQ(overlay.placeholder(), QStringLiteral("جستجو در مقالات و اخبار"));
    overlay.setFilterName("games");
    // An unknown name is ignored: the filter stays on games and does not fall back to "all".
    overlay.setFilterName("bogus");
    EXPECT_EQ(overlay.filterName(), "games");
}

TEST_F(Overlay, EscapeClearsTheQueryThenCloses) {
    // Spaces alone still count as text in the field, so the first Escape clears them and only the
    // second closes the overlay.
    overlay.vm()->setQuery("   ");
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(overlay.vm()->query().isEmpty());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Overlay, ReturnOpensTheItemsPageAndRemembersTheQuery) {
    AppState &state = *harness.state;
    // Going to a page and back leaves that page to go forward to. Opening a hit has to drop it,
    // which the check on the forward stack below shows.
    state.navigateToSoftware("older");
    state.navigateBack();
    typeAndWait(QStringLiteral("photo"));
    overlay.handleKey(Qt::Key_Down, Qt::NoModifier);
    overlay.handleKey(Qt::Key_Down, Qt::NoModifier); // Racer, a game
    // Enter on the keypad works as Return does, and Shift does not change what it opens.
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Enter, Qt::ShiftModifier));
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(state.history().stack.size(), 1);
    EXPECT_EQ(state.history().stack[0].slug, "racer");
    EXPECT_EQ(state.history().stack[0].contentType, ContentType::games);
    EXPECT_EQ(state.history().stack[0].title, QStringLiteral("Racer"));
    EXPECT_TRUE(state.history().forwardStack.isEmpty());
    EXPECT_EQ(RecentSearches::load(defaults), QStringList{"photo"});
}

TEST_F(Overlay, AHitOpensOverThePageInFrontAndTheSectionStays) {
    // From the store front with a collection open: the game opens over the collection, the
    // section stays, the breadcrumb starts at the store front and the sidebar marks the games.
    AppState &state = *harness.state;
    // Finds a row by its title, so this test does not lean on the layout's order. It leaves the
    // selection on the row found, and returns false when no row has that title.
    auto choose = [&](const QString &title) {
        for (int i = 0; i < overlay.resultCount(); ++i) {
            overlay.setSelectedIndex(i);
            if (overlay.selectedResult() && overlay.selectedResult()->title == title)
                return true;
        }
        return false;
    };
    ASSERT_EQ(state.section(), Sidebar::discover);
    state.navigateToCollection("picks");
    typeAndWait(QStringLiteral("photo"));
    ASSERT_TRUE(choose("Racer")); // a game
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(state.section(), Sidebar::discover);
    // The two differ on purpose: the section is where the user started, while the sidebar mark
    // follows the page in front.
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::games);
    ASSERT_EQ(state.history().stack.size(), 2);
    EXPECT_EQ(state.history().stack[0].slug, "picks");
    // The collection was opened by slug alone, so its part of the breadcrumb is taken from the
    // page's own display title.
    EXPECT_EQ(state.breadcrumb(), (QStringList{SidebarSections::title(Sidebar::discover),
                                               state.history().stack[0].displayTitle(), "Racer"}));
    // Back uncovers the collection, and the sidebar mark returns to the store front with it.
    state.navigateBack();
    EXPECT_EQ(state.section(), Sidebar::discover);
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::discover);
    ASSERT_EQ(state.history().stack.size(), 1);
    EXPECT_EQ(state.history().stack[0].slug, "picks");

    // Within the games section an app opens over the page shown, and the games section stays.
    state.select(Sidebar::games);
    // No new search is needed: the overlay still has its results after the hit was opened.
    ASSERT_TRUE(choose("Editor")); // an app
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(state.section(), Sidebar::games);
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::apps);
    // Only the editor's page is there: selecting the games section has left the collection behind.
    ASSERT_EQ(state.history().stack.size(), 1);
    EXPECT_EQ(state.breadcrumb().first(), SidebarSections::title(Sidebar::games));
}

TEST_F(Overlay, ArticlesOpenOnTheWebsiteAlsoWithCtrlReturn) {
    typeAndWait(QStringLiteral("photo"));
    overlay.setSelectedIndex(3);
    // Ctrl+Return asks for a download when an app is selected. An article has none, so it opens on
    // the website as with plain Return.
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Return, Qt::ControlModifier));
    ASSERT_EQ(workspace.opened.size(), 1);
    // Only the end of the address is compared: the section's path and the slug that `hit` made
    // from the title.
    EXPECT_TRUE(workspace.opened[0].toString().endsWith("/articles/photo-tips"));
    EXPECT_TRUE(harness.state->history().stack.isEmpty());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Overlay, CtrlReturnHandsAnAppToTheDownloadRequest) {
    // Two characters are enough for a query to be remembered, as the last check shows. No arrow is
    // pressed, so Return acts on row 0, Photo Lab.
    typeAndWait(QStringLiteral("ph"));
    EXPECT_TRUE(overlay.handleKey(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_EQ(closed.count(), 1);
    // Signed out: the request waits for sign-in and the card opens.
    ASSERT_TRUE(waitUntil([&] { return harness.state->auth()->isLoginPresented(); }));
    // Has to hold before the request is read on the next line, as the optional may be empty.
    ASSERT_TRUE(harness.state->pendingDownloadAfterAuth().has_value());
    EXPECT_EQ(harness.state->pendingDownloadAfterAuth()->item.slug, "photo-lab");
    EXPECT_EQ(RecentSearches::load(defaults), QStringList{"ph"});
}

TEST_F(Overlay, AOneCharacterQueryIsNotRememberedButTheListIsWritten) {
    RecentSearches::save({"old"}, defaults);
    // Made after the save, since the fixture's own overlay was built while the settings were still
    // empty.
    SearchOverlay fresh(*harness.state, service, defaults, workspace);
    EXPECT_EQ(fresh.recents(), QStringList{"old"});
    EXPECT_EQ(fresh.panel(), "recents");
    // One character is enough to hide the recent searches, but too little to be stored as one.
    fresh.vm()->setQuery("p");
    fresh.removeRecent("old");
    EXPECT_EQ(fresh.panel(), "none");
    // The removal itself is written out: the key exists with an empty list, which holds neither
    // "old" nor the "p" in the field.
    EXPECT_TRUE(defaults.contains(RecentSearches::key));
    EXPECT_TRUE(RecentSearches::load(defaults).isEmpty());
}

TEST_F(Overlay, AHandedOverTextBecomesTheQueryAndTheFilterMessageNamesIt) {
    // Only an app is left, so that switching to the games filter finds nothing although the search
    // itself has results.
    service.items = {hit("Photo Lab", "apps")};
    harness.state->setGlobalSearch(QStringLiteral("  photo  "));
    overlay.appear(nullptr);
    EXPECT_EQ(overlay.vm()->query(), "photo");
    // The text is used up when the overlay takes it over, so the same search is not handed over a
    // second time.
    EXPECT_TRUE(harness.state->globalSearch().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return overlay.vm()->phase() == SearchViewModel::Phase::Loaded; }));
    overlay.setFilter(Filter::games);
    EXPECT_EQ(overlay.panel(), "emptyFilter");
    EXPECT_EQ(overlay.emptyFilterTitle(), QStringLiteral("در بازی‌ها نتیجه‌ای نیست"));
    EXPECT_EQ(overlay.emptyFilterIcon(), "gamecontroller");
}

namespace {

// Answers in pages, each a page of `pages`.
struct PagedSearch : SearchServicing {
    QList<QList<SearchResult>> pages;
    QCoro::Task<SearchPage> search(QString keyword, int page) override {
        SearchPage p;
        p.keyword = keyword;
        p.page = page;
        // Pages count from 1 and the list from 0. `value` gives an empty list for a place outside
        // the list, so a page too far yields no results.
        p.items = pages.value(page - 1);
        // With three pages this is true for pages 1 and 2 and false for 3, which ends the paging.
        p.hasMore = page < pages.size();
        co_return p;
    }
    void invalidate() override {}
};

} // namespace

// A further page inserts its rows at the ends of their sections and touches no row shown before
// (nothing reset, moved, removed or changed), ending as a whole new layout would; the selection
// stays on its result.
TEST(OverlayPaging, AFurtherPageInsertsItsRowsAndLeavesTheOthers) {
    StateHarness harness;
    PagedSearch service;
    service.pages = {
        {hit("Photo Lab", "apps"), hit("Editor", "apps"), hit("Racer", "games"), hit("Tips", "news")},
        {hit("Paint", "apps"), hit("Kart", "games"), hit("Draw", "apps")},
        {hit("Photo News", "news")}};
    UserDefaults defaults{freshSettingsFile()};
    RecordingWorkspace workspace;
    SearchOverlay overlay{*harness.state, service, defaults, workspace};
    SearchViewModel &vm = *overlay.vm();
    vm.setQuery(QStringLiteral("photo"));
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    RecordListModel &rows = *overlay.rowList();
    ASSERT_EQ(rows.count(), 4);
    overlay.setSelectedIndex(2); // Racer

    int untouchable = 0;
    QStringList inserted;
    const auto touched = [&] { ++untouchable; };
    // Connected only after the first page is shown, so that its own filling of the model is not
    // counted.
    QObject::connect(&rows, &QAbstractItemModel::modelReset, &overlay, touched);
    QObject::connect(&rows, &QAbstractItemModel::rowsMoved, &overlay, touched);
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &overlay, touched);
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, &overlay, touched);
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &overlay,
                     [&](const QModelIndex &, int first, int last) {
                         // These are row numbers at the time of each insertion, both ends
                         // included. Paint and Draw go in at 2-3 and push Racer to 4, Kart follows
                         // at 5, and Tips is then at 6. The last page puts Photo News at 7.
                         inserted << QStringLiteral("%1-%2").arg(first).arg(last);
                     });

    for (int page = 2; page <= 3; ++page) {
        const qsizetype had = vm.results().size();
        runTask(vm.loadMoreIfNeededAsync(vm.results().last()));
        // Makes sure that the page really arrived. Without it, a load that did nothing would also
        // leave the earlier rows untouched.
        ASSERT_EQ(vm.results().size(), had + service.pages.at(page - 1).size());
    }
    EXPECT_EQ(untouchable, 0) << "a row shown before was reset, moved, removed or changed";
    // Paint and Draw after Editor, Kart after Racer; then the news after Tips.
    EXPECT_EQ(inserted, (QStringList{"2-3", "5-5", "7-7"}));

    // The rows are those of the whole list laid out at once.
    QList<SearchResult> all;
    for (const auto &page : service.pages)
        all += page;
    const SpotlightLayout expected(all, Filter::all, QStringLiteral("photo"));
    QStringList shown, headers;
    for (const QVariantMap &row : rows.rows()) {
        shown << row.value("title").toString();
        headers << row.value("header").toString();
    }
    EXPECT_EQ(shown, titles(expected.flat));
    // Only the first row of a section has a header. Rows added at a section's end therefore come
    // without one, and the row with the header need not change.
    EXPECT_EQ(headers,
              (QStringList{QStringLiteral("برترین نتیجه"), QStringLiteral("برنامه‌ها"), "", "",
                           QStringLiteral("بازی‌ها"), "", QStringLiteral("مقالات و اخبار"), ""}));
    EXPECT_EQ(overlay.resultCount(), all.size());
    ASSERT_TRUE(overlay.selectedResult());
    // Racer was selected at row 2 and is now at row 4: the selection follows the result and not
    // the number.
    EXPECT_EQ(overlay.selectedResult()->title, QStringLiteral("Racer"));
}
