/*
 * Checks in-app navigation at two levels: the bare history of pages, then the application state
 * that drives it. The history keeps visited pages in one stack and pages stepped back from in a
 * second; stepping moves a page between them, and the page on top decides what is shown as
 * current. The state tests start from a fresh harness, navigate or select a section, then read
 * back the section, breadcrumb and stack or count signals. The last tests cover the notices and
 * sidebar sections as plain values, with no state object.
 */
#include "AppStateHarness.h"
#include "Services/AppState.h"
#include "TestSupport.h"

#include <QSignalSpy>

namespace {

// Both optionals default to absent, so a test can tell a page with no title from one whose title
// is present but empty.
NavPath item(const QString &slug, std::optional<ContentType> type = {}, std::optional<QString> title = {}) {
    return NavPath(slug, NavPath::NavKind::software, type, title);
}

// Two pages built alike still compare unequal, so the stack tests compare slugs to check order and
// content.
QStringList slugs(const QList<NavPath> &paths) {
    QStringList out;
    for (const NavPath &p : paths)
        out << p.slug;
    return out;
}

} // namespace

TEST(NavigationHistory, BackForwardAndPushDropTheForwardStack) {
    NavigationHistory h;
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
    EXPECT_EQ(h.breadcrumb("root"), QStringList{"root"});

    // Back and forward on empty stacks change nothing.
    h.back();
    h.forward();
    EXPECT_EQ(h, NavigationHistory{});

    const NavPath a = item("a"), b = item("b");
    h.push(a);
    h.push(b);
    h.back();
    EXPECT_EQ(slugs(h.stack), QStringList{"a"});
    EXPECT_EQ(slugs(h.forwardStack), QStringList{"b"});
    h.forward();
    EXPECT_EQ(slugs(h.stack), (QStringList{"a", "b"}));
    EXPECT_TRUE(h.forwardStack.isEmpty());
    // The page comes back as it left: same id.
    EXPECT_EQ(h.stack.last().id, b.id);

    // From a, b the step back leaves a with b ahead; pushing c then discards b, giving a, c with
    // nothing to go forward to.
    h.back();
    h.push(item("c"));
    EXPECT_EQ(slugs(h.stack), (QStringList{"a", "c"}));
    EXPECT_FALSE(h.canGoForward());
}

TEST(NavigationHistory, SameSlugTwiceGivesTwoDistinctEntries) {
    NavigationHistory h;
    h.push(item("x", {}, QStringLiteral("X")));
    h.push(item("x", {}, QStringLiteral("X")));
    // Slug, kind and title all match, yet the entries differ, so visiting a page again is a step
    // of its own and the breadcrumb repeats its title.
    EXPECT_NE(h.stack[0], h.stack[1]);
    EXPECT_EQ(h.breadcrumb("r"), (QStringList{"r", "X", "X"}));
}

TEST(NavigationHistory, DisplayTitleFallsBackToTheKindLabel) {
    // The optional holds a null string here rather than nothing, and the label still falls back to
    // that of the page's kind.
    EXPECT_EQ(item("s", {}, QString()).displayTitle(), QStringLiteral("جزئیات"));
    EXPECT_EQ(NavPath("c", NavPath::NavKind::collection).displayTitle(), QStringLiteral("مجموعه"));
    EXPECT_EQ(NavPath("c", NavPath::NavKind::creator).displayTitle(), QStringLiteral("سازنده"));
    EXPECT_EQ(item("s", {}, QStringLiteral("T")).displayTitle(), QStringLiteral("T"));
}

TEST(NavigationHistory, SetTitleReachesForwardPagesAndOtherKindsButNotOnEmptyTitle) {
    NavigationHistory h;
    h.push(item("same"));
    h.push(NavPath("same", NavPath::NavKind::collection));
    h.push(item("other"));
    h.push(item("same"));
    h.back(); // the last "same" is now in the forward stack

    // An empty title must leave the optional unset, not store an empty string in it.
    h.setTitle(QString(), "same");
    for (const NavPath &p : h.stack + h.forwardStack)
        EXPECT_FALSE(p.title.has_value());

    // Pages are matched by slug alone: the software page, the collection and the page in the
    // forward stack all take the title, while "other" keeps none.
    h.setTitle("Named", "same");
    EXPECT_EQ(h.stack[0].title, QStringLiteral("Named"));
    EXPECT_EQ(h.stack[1].title, QStringLiteral("Named"));
    EXPECT_FALSE(h.stack[2].title.has_value());
    EXPECT_EQ(h.forwardStack[0].title, QStringLiteral("Named"));
}

TEST(NavigationHistory, UpdateTopContentTypeOnlyTouchesAnItemPageOnTop) {
    NavigationHistory h;
    h.updateTopContentType(ContentType::apps); // empty: nothing
    h.push(item("g", ContentType::games));
    h.updateTopContentType(ContentType::apps);
    EXPECT_EQ(h.stack.last().contentType, ContentType::apps);

    // With a collection on top, the call neither gives it a type nor reaches down to the software
    // page, which stays apps.
    h.push(NavPath("col", NavPath::NavKind::collection));
    h.updateTopContentType(ContentType::games);
    EXPECT_FALSE(h.stack.last().contentType.has_value());
    EXPECT_EQ(h.stack.first().contentType, ContentType::apps);
}

TEST(AppStateNavigation, SelectEmptiesHistoryAndAnnouncesEveryWrite) {
    StateHarness h;
    AppState &state = *h.state;
    QSignalSpy sectionSpy(&state, &AppState::sectionChanged);
    QSignalSpy historySpy(&state, &AppState::historyChanged);
    QSignalSpy petSpy(&state, &AppState::petSignal);

    state.navigateToSoftware("a");
    state.select(Sidebar::discover); // already selected
    EXPECT_FALSE(state.canNavigateBack());
    // Selecting the current section still writes it once. The history count is two: one for the
    // push, one for the emptying.
    EXPECT_EQ(sectionSpy.count(), 1);
    EXPECT_EQ(historySpy.count(), 2);

    state.select(Sidebar::installed);
    state.select(Sidebar::installed);
    state.select(Sidebar::downloads);
    // The spy has listened since before the first navigation, so this total also covers the steps
    // above.
    ASSERT_EQ(petSpy.count(), 2);
    EXPECT_EQ(petSpy[0][0].value<PetSignal>(), PetSignal::openedUpdates());

    // A step back with nothing open still announces one write.
    historySpy.clear();
    state.navigateBack();
    EXPECT_EQ(historySpy.count(), 1);
}

TEST(AppStateNavigation, CategoryRequestPicksTheListSectionAndKeepsOtherRequests) {
    struct Case {
        ContentType type;
        SidebarSection expected;
    };
    for (const Case &c : {Case{ContentType::news, Sidebar::apps}, Case{ContentType::games, Sidebar::games},
                          Case{ContentType::articles, Sidebar::apps}}) {
        StateHarness h;
        AppState &state = *h.state;
        // Leaves a page open, so that the last check shows the category request emptied the stack.
        state.navigateToCollection("c");
        Category cat;
        cat.id = 4;
        cat.slug = "tools";
        state.navigate(cat, c.type);
        EXPECT_EQ(state.section(), c.expected);
        ASSERT_TRUE(state.categoryNavigation().has_value());
        // The request keeps the type it was made with: news opens the apps section but is still
        // recorded as news.
        EXPECT_EQ(*state.categoryNavigation(), (CategoryNavigation{cat, c.type}));
        EXPECT_FALSE(state.canNavigateBack());
    }
}

TEST(AppStateNavigation, ActiveSectionAndBreadcrumbFollowThePageOnTop) {
    StateHarness h;
    AppState &state = *h.state;
    SoftwareItem game;
    game.slug = "chess";
    game.title = "Chess";
    game.postType = "games";
    state.navigate(game);
    // Opening a page leaves the selected section alone; only the active one follows the game's
    // type. The breadcrumb therefore starts at the selected section's title.
    EXPECT_EQ(state.section(), Sidebar::discover);
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::games);
    EXPECT_EQ(state.breadcrumb(), (QStringList{QStringLiteral("ویترین"), "Chess"}));

    // A post type that is not recognised and one never set both end up as apps.
    SoftwareItem odd;
    odd.slug = "odd";
    odd.postType = "podcasts";
    state.navigate(odd);
    EXPECT_EQ(state.detailNavigationStack().last().contentType, ContentType::apps);
    SoftwareItem none;
    none.slug = "none";
    state.navigate(none);
    EXPECT_EQ(state.detailNavigationStack().last().contentType, ContentType::apps);

    // Typed pages lie beneath, but only the top one counts; having no type, it gives discover,
    // which is also the section still selected.
    state.navigateToCollection("c");
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::discover);
    state.navigateToSoftware("plain"); // no content type known
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::discover);
}

TEST(AppStateTypes, NoticeIdentityIgnoresKindButEqualityDoesNot) {
    const Notice ok = Notice::message("x", Notice::Kind::success);
    const Notice bad = Notice::message("x", Notice::Kind::danger);
    // The id is built from the notice's case and its text, so two notices differing only in kind
    // share an id while comparing unequal.
    EXPECT_EQ(ok.id(), bad.id());
    EXPECT_NE(ok, bad);
    EXPECT_EQ(ok.id(), QStringLiteral("msg-x"));
    EXPECT_EQ(Notice::downloadQueued("y", Notice::Kind::info).id(), QStringLiteral("dl-y"));
    EXPECT_EQ(Notice::loginRequired(), Notice::loginRequired());
    EXPECT_EQ(Notice::loginRequired().id(), QStringLiteral("login"));
}

TEST(AppStateTypes, SectionTitlesKeepTheirJoinersAndGroups) {
    // The zero-width non-joiner is written as an escape because it cannot be seen in the source; a
    // title lacking it would compare unequal.
    EXPECT_EQ(SidebarSections::title(Sidebar::apps), QString::fromUtf8("برنامه\u200cها"));
    EXPECT_EQ(SidebarSections::title(Sidebar::categories), QString::fromUtf8("دسته\u200cبندی\u200cها"));
    EXPECT_EQ(SidebarSections::sections(Sidebar::library),
              (QList<SidebarSection>{Sidebar::downloads, Sidebar::installed}));
    EXPECT_EQ(SidebarSections::group(Sidebar::settings), Sidebar::none);
    EXPECT_EQ(SidebarSections::navigateKey(Sidebar::installed), QStringLiteral("6"));
    EXPECT_EQ(SidebarSections::navigateKey(Sidebar::settings), QStringLiteral(","));
    // Each section must survive the trip to its name and back. A string that names no section
    // gives nothing rather than a default.
    for (SidebarSection s : SidebarSections::all())
        EXPECT_EQ(SidebarSections::fromName(SidebarSections::name(s)), s);
    EXPECT_FALSE(SidebarSections::fromName("Discover").has_value());
}
