#include "Views/Apps/AppsListController.h"

#include "AppsTestSupport.h"

using namespace appstest;

namespace {

class AppsListControllerTest : public CatalogueTest {
protected:
    // Call this after SetUp, since state() reads the harness built there. The controller is handed
    // a bare pointer to the view model, and the fixture keeps ownership of both.
    void make(ContentType kind) {
        vm = std::make_unique<AppListViewModel>(kind, APIClient::shared());
        list = std::make_unique<AppsListController>();
        list->setKind(contentTypeRawValue(kind));
        list->setAppState(&state());
        list->setViewModel(vm.get());
    }

    // The order matters: the controller goes before the view model it points to, and both go
    // before the base class drops the app state and waits for aborted calls to wind down.
    void TearDown() override {
        list.reset();
        vm.reset();
        CatalogueTest::TearDown();
    }

    QStringList slugs() const {
        QStringList out;
        for (const QVariantMap &row : vm->displayedModel()->rows())
            out.append(row.value("slug").toString());
        return out;
    }

    // An unknown slug gives a default-made Category, not a failure, and categories are found only
    // once the list has loaded them.
    Category category(const QString &slug) const {
        for (const Category &c : vm->categoryList())
            if (c.slug == slug)
                return c;
        return {};
    }

    std::unique_ptr<AppListViewModel> vm;
    std::unique_ptr<AppsListController> list;
};

} // namespace

TEST_F(AppsListControllerTest, FirstEntryIsSelectedAndKeptWhileListed) {
    make(ContentType::apps);
    EXPECT_EQ(list->placeholderText(), QStringLiteral("یک برنامه را انتخاب کنید"));
    EXPECT_EQ(list->placeholderIcon(), QStringLiteral("square.grid.2x2"));
    runTask(list->appearedAsync());
    ASSERT_FALSE(slugs().isEmpty());
    EXPECT_EQ(list->selectedSlug(), slugs().first());
    EXPECT_EQ(list->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(list->categoryLabel(), QStringLiteral("همه دسته‌ها"));
    EXPECT_TRUE(list->hasCategories());

    // A click selects; a new sort order keeps the selected entry.
    QString picked;
    // No break, so the last match wins. The entry must not be the first one, or keeping it would
    // look the same as falling back to it, and must be missing from developer-tools for the check
    // further down.
    for (const QString &slug : slugs())
        if (slug != slugs().first() && slug != u"code-smith" && slug != u"termi-kit")
            picked = slug;
    ASSERT_FALSE(picked.isEmpty());
    list->select(picked);
    const QStringList newest = slugs();
    vm->setSortOrder(AppListViewModel::SortOrder::Alphabetical);
    // Proves the order really changed; otherwise the kept selection would show nothing.
    EXPECT_NE(slugs(), newest);
    EXPECT_EQ(list->selectedSlug(), picked);

    // A category that does not list it moves the selection to the new first entry.
    vm->selectCategory(category(QStringLiteral("developer-tools")));
    // Waiting for rows as well as for the load's end keeps first() below from being called on an
    // empty list.
    ASSERT_TRUE(waitUntil([&] { return !vm->isLoading() && !slugs().isEmpty(); }));
    EXPECT_FALSE(slugs().contains(picked));
    EXPECT_EQ(list->selectedSlug(), slugs().first());
    EXPECT_EQ(list->categoryLabel(), category(QStringLiteral("developer-tools")).name);
}

TEST_F(AppsListControllerTest, EmptyListClearsTheSelectionAndSaysSo) {
    make(ContentType::games);
    runTask(list->appearedAsync());
    ASSERT_FALSE(list->selectedSlug().isEmpty());
    const QByteArray empty = R"({"data":[],"meta":{"current_page":1,"last_page":1,"total":0}})";
    // Scripted before the category is selected, so that the request this starts gets the empty
    // page.
    ASSERT_TRUE(svc.script("GET /categories/puzzle", Answer::withStatus(200, empty)));
    vm->selectCategory(category(QStringLiteral("puzzle")));
    ASSERT_TRUE(waitUntil([&] { return !vm->isLoading(); }));
    EXPECT_TRUE(list->selectedSlug().isEmpty());
    EXPECT_EQ(list->bodyState(), QStringLiteral("empty"));
    EXPECT_EQ(list->emptyMessage(),
              QStringLiteral("هیچ بازی‌ای با این فیلتر پیدا نکردیم."));
    EXPECT_EQ(list->placeholderText(), QStringLiteral("یک بازی را انتخاب کنید"));
}

TEST_F(AppsListControllerTest, PendingCategoryIsConsumedOnlyByTheListOfItsKind) {
    make(ContentType::apps);
    runTask(list->appearedAsync());
    Category design = category(QStringLiteral("graphic-design"));
    ASSERT_GE(design.id, 0);

    // Meant for the games list: left pending.
    Category action;
    action.id = 6;
    action.name = QStringLiteral("اکشن");
    action.slug = QStringLiteral("action");
    state().navigate(action, ContentType::games);
    EXPECT_TRUE(state().categoryNavigation().has_value());
    EXPECT_FALSE(vm->selectedCategory());
    // Cleared by hand, as the apps list left it pending; the next step then starts with nothing
    // waiting.
    state().setCategoryNavigation(std::nullopt);

    // A stale copy of a known category: the list's own record is selected, and it is consumed.
    Category stale = design;
    // Only the name differs from the loaded record, so the name tells which of the two copies was
    // selected.
    stale.name = QStringLiteral("قدیمی");
    state().navigate(stale, ContentType::apps);
    EXPECT_FALSE(state().categoryNavigation().has_value());
    ASSERT_TRUE(vm->selectedCategory());
    EXPECT_EQ(vm->selectedCategory()->name, design.name);
}

// An article's or a news item's category opens in the apps list instead of staying pending.
TEST_F(AppsListControllerTest, ArticleAndNewsCategoriesOpenInTheAppsList) {
    make(ContentType::apps);
    runTask(list->appearedAsync());
    for (ContentType type : {ContentType::articles, ContentType::news}) {
        Category unknown;
        // The id differs for each type, so the second round cannot pass on the category the first
        // one left selected.
        unknown.id = 900 + int(type);
        unknown.name = QStringLiteral("نوشته");
        unknown.slug = QStringLiteral("writing");
        state().navigate(unknown, type);
        EXPECT_EQ(state().section(), Sidebar::apps);
        EXPECT_FALSE(state().categoryNavigation().has_value());
        ASSERT_TRUE(vm->selectedCategory());
        EXPECT_EQ(vm->selectedCategory()->id, unknown.id);
    }
}

TEST_F(AppsListControllerTest, NavigationSetBeforeTheListAppearsIsAppliedFirst) {
    Category puzzle;
    puzzle.id = 7;
    puzzle.name = QStringLiteral("پازل");
    puzzle.slug = QStringLiteral("puzzle");
    // Set while no controller exists yet, so only the app state holds the category until the list
    // appears.
    state().navigate(puzzle, ContentType::games);
    make(ContentType::games);
    runTask(list->appearedAsync());
    ASSERT_TRUE(waitUntil([&] { return !vm->isLoading() && !slugs().isEmpty(); }));
    EXPECT_FALSE(state().categoryNavigation().has_value());
    EXPECT_EQ(vm->selectedCategory()->id, 7);
    EXPECT_EQ(list->selectedSlug(), slugs().first());
}
