// The store front over the real discover model and the stand-in service: what the screen shows
// through a load, the entries it gets, and when it loads.

#include "Views/Home/DiscoverPage.h"

#include "../../ViewModels/ViewModelTestSupport.h"

#include <QGuiApplication>

using namespace vmtest;

namespace {

class DiscoverPageTest : public ViewModelTest {
protected:
    // How long a test waits for the catalogue's calls: a loaded machine answers slowly.
    static constexpr int loadMs = 20000;

    QStringList column(RecordListModel *list, const QString &field) {
        QStringList out;
        for (const QVariantMap &row : list->rows())
            out << row.value(field).toString();
        return out;
    }
};

} // namespace

TEST_F(DiscoverPageTest, SkeletonWhileTheFirstLoadRunsThenTheFixtureCatalogue) {
    DiscoverViewModel vm(client());
    DiscoverPage page;
    page.setViewModel(&vm);
    EXPECT_EQ(page.screen(), DiscoverPage::Screen::Skeleton);

    page.setOnScreen(true);
    ASSERT_TRUE(waitUntil([&] { return page.screen() == DiscoverPage::Screen::Page; }, loadMs));
    EXPECT_EQ(count("/discover"), 1);

    // The three fixture banners: two under the title, one in the middle.
    EXPECT_EQ(page.topSlides()->count() + page.middleSlides()->count(), vm.editorialBanners().size());
    EXPECT_EQ(page.topSlides()->count(), 2);
    EXPECT_GE(page.newestApps()->count(), 1);
    EXPECT_FALSE(page.leadArticle().isEmpty());
    EXPECT_LE(page.furtherArticles()->count(), 4);
    // Every list the page shows is free of repeated slugs.
    for (RecordListModel *list :
         {page.picks(), page.popularApps(), page.newestApps(), page.posterGames(), page.chartGames()}) {
        const QStringList slugs = column(list, "slug");
        EXPECT_EQ(QSet<QString>(slugs.begin(), slugs.end()).size(), slugs.size());
    }
    for (const QVariantMap &row : page.appCollections()->rows())
        EXPECT_NE(row.value("type").toString(), "games");
}

TEST_F(DiscoverPageTest, FailedFirstLoadShowsThePlaceholderUntilARetrySucceeds) {
    svc.script("GET /discover", {failure(), failure(), failure()});
    svc.script("GET /slider", {failure(), failure(), failure()});
    DiscoverViewModel vm(client());
    DiscoverPage page;
    page.setViewModel(&vm);
    page.setOnScreen(true);
    ASSERT_TRUE(
        waitUntil([&] { return page.screen() == DiscoverPage::Screen::ConnectionPlaceholder; }, 10000));

    page.retry();
    ASSERT_TRUE(waitUntil([&] { return page.screen() == DiscoverPage::Screen::Page; }, loadMs));
    EXPECT_GT(page.newestApps()->count(), 0);
}

TEST_F(DiscoverPageTest, ComingBackOrActivatingReloadsOnlyAStaleCatalogue) {
    QDateTime now = QDateTime::currentDateTimeUtc();
    DiscoverViewModel vm(client());
    vm.setClock([&] { return now; });
    DiscoverPage page;
    page.setViewModel(&vm);
    page.setOnScreen(true);
    ASSERT_TRUE(waitUntil([&] { return page.screen() == DiscoverPage::Screen::Page; }, loadMs));

    page.setOnScreen(false);
    now = now.addSecs(200);
    page.setOnScreen(true);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // A load would have asked for the catalogue at once; every call has come back by now.
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/discover"), 1);

    now = now.addSecs(200);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return count("/discover") == 2; }, loadMs));
    // The old catalogue stays on screen while it reloads.
    EXPECT_EQ(page.screen(), DiscoverPage::Screen::Page);

    // Off screen, activation loads nothing.
    ASSERT_TRUE(waitUntil([&] { return vm.lastLoadedAt() == now; }, loadMs));
    page.setOnScreen(false);
    now = now.addSecs(400);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/discover"), 2);
}

// A page covered by an item keeps its load going (it is hidden, not gone); while the service is
// away the load under way shows the connection placeholder instead of the skeleton, and once the
// service answers again the load starts over instead of waiting on the call the service took.
TEST_F(DiscoverPageTest, ACoveredPageKeepsLoadingAndAnAwayServiceShowsThePlaceholder) {
    ASSERT_TRUE(svc.script("GET /discover", {Answer::held("discover"), Answer::held("discover")}));
    DiscoverViewModel vm(client());
    DiscoverPage page;
    page.setViewModel(&vm);
    page.setOnScreen(true);
    ASSERT_TRUE(waitUntil([&] { return svc.counter("held:discover") == 1; }, loadMs));
    EXPECT_EQ(page.screen(), DiscoverPage::Screen::Skeleton);
    page.setServiceAway(true);
    EXPECT_EQ(page.screen(), DiscoverPage::Screen::ConnectionPlaceholder);
    page.setServiceAway(false);
    EXPECT_EQ(page.screen(), DiscoverPage::Screen::Skeleton);
    ASSERT_TRUE(waitUntil([&] { return svc.counter("held:discover") == 2; }, loadMs))
        << "the load still waits on the call the silent service took";

    page.setOnScreen(false);
    ASSERT_TRUE(svc.release("discover"));
    ASSERT_TRUE(waitUntil([&] { return vm.hasLoadedSuccessfully(); }, loadMs));
    page.setOnScreen(true);
    EXPECT_EQ(page.screen(), DiscoverPage::Screen::Page);
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/discover"), 2);
}
