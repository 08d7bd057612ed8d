/*
 * Checks how HomeViewModel combines the slider, the home lists and three side lists (featured,
 * articles, news), and when it reports an error. Answers are scripted per endpoint before a load,
 * and the tests then compare the lists and the error text. Slides, apps and games decide about the
 * error, while side lists can fail unnoticed. The last two tests act in the middle of a load, by
 * cancelling it or starting another, and so wait for a request to arrive before they do.
 */
#include "ViewModels/HomeViewModel.h"

#include "ViewModelTestSupport.h"

using namespace vmtest;

namespace {

// The title marks which answer a slide came from, which is how the overlapping loads are told
// apart. A count of 0 gives a valid but empty answer.
QByteArray sliderBody(const QString &title, int count = 1) {
    QJsonArray slides;
    for (int i = 0; i < count; ++i)
        slides.append(QJsonObject{{"title", title},
                                  {"background_image", QStringLiteral("%1-%2.png").arg(title).arg(i)}});
    return json(QJsonObject{{"data", slides}});
}

QByteArray homeBody(int apps, int games) {
    return json(QJsonObject{{"applications", QJsonObject{{"new", items(1, apps)}}},
                            {"games", QJsonObject{{"new", items(100, games)}}}});
}

QByteArray readingsBody(int count) {
    QJsonArray data;
    for (int i = 1; i <= count; ++i)
        data.append(
            QJsonObject{{"id", i}, {"title", QStringLiteral("R%1").arg(i)}, {"slug", QString::number(i)}});
    return page(data, 1, 1);
}

class HomeViewModelTest : public ViewModelTest {
protected:
    void scriptSides(const Answer &featured, const Answer &articles, const Answer &news) {
        svc.script("GET /software/featured", featured);
        svc.script("GET /content/articles", articles);
        svc.script("GET /content/news", news);
    }
};

// When both calls fail, their messages are joined by a line break, the slider's first. When both
// succeed but are empty, there is no failure to quote and the connection message is used. One
// non-empty part is enough for an empty error. The side lists arrive in every case, whatever
// happened to the other two.
TEST_F(HomeViewModelTest, ErrorOnlyWhenSlidesAppsAndGamesAreAllMissing) {
    struct Case {
        const char *name;
        Answer slider;
        Answer home;
        QString error;
        int slides;
        int apps;
    };
    const QList<Case> cases = {
        {"both fail", failure(500), malformed(),
         "خطای سرور. لطفاً بعداً تلاش کنید.\nپاسخ سرور قابل پردازش نبود.", 0, 0},
        {"slider fails, home answers", failure(500), ok(homeBody(2, 1)), "", 0, 2},
        {"both answer empty", ok(sliderBody("s", 0)), ok(homeBody(0, 0)), "اتصال به سرور برقرار نشد.", 0, 0},
        {"slides only", ok(sliderBody("s", 2)), failure(502), "", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        svc.reset();
        svc.script("GET /slider", c.slider);
        svc.script("GET /home", c.home);
        scriptSides(ok(page(items(50, 2))), ok(readingsBody(3)), ok(readingsBody(1)));
        HomeViewModel vm(client());
        EXPECT_TRUE(vm.isLoading());
        runTask(vm.loadAsync());
        EXPECT_FALSE(vm.isLoading());
        EXPECT_EQ(vm.error(), c.error);
        EXPECT_EQ(vm.slides().size(), c.slides);
        EXPECT_EQ(vm.apps().size(), c.apps);
        EXPECT_EQ(vm.featured().size(), 2);
        EXPECT_EQ(vm.articlesModel()->count(), 3);
        EXPECT_EQ(vm.news().size(), 1);
    }
}

TEST_F(HomeViewModelTest, SideListsFailAlone) {
    svc.script("GET /slider", {ok(sliderBody("s")), ok(sliderBody("s"))});
    svc.script("GET /home", {ok(homeBody(1, 1)), ok(homeBody(1, 1))});
    scriptSides(ok(page(items(50, 2))), ok(readingsBody(3)), ok(readingsBody(2)));
    HomeViewModel vm(client());
    runTask(vm.loadAsync());
    ASSERT_EQ(vm.news().size(), 2);

    scriptSides(ok(page(items(50, 4))), failure(500), malformed());
    runTask(vm.loadAsync());
    EXPECT_EQ(vm.featured().size(), 4);
    // A side list that fails in a later load is emptied, not kept: 3 articles and 2 news items
    // from the first load are gone, without an error text.
    EXPECT_TRUE(vm.articles().isEmpty());
    EXPECT_TRUE(vm.news().isEmpty());
    EXPECT_EQ(vm.slides().size(), 1);
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(queryValue(svc.requests("GET", "/content/news").value(0), "page"), "1");
}

TEST_F(HomeViewModelTest, CancelledRequestLeavesNoError) {
    svc.script("GET /slider", failure(500));
    // The answer comes long after the wait below gives up: only the cancel can end loading.
    svc.script("GET /home", ok(homeBody(1, 1), 60000));
    HomeViewModel vm(client());
    vm.load();
    // Makes sure the cancel meets a request the service has already taken.
    ASSERT_TRUE(waitUntil([&] { return count("/home") == 1; }));
    vm.cancel();
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }, 10000));
    // The slider's 500 is not reported either, although nothing is there to show: a cancelled load
    // ends without an error.
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_TRUE(vm.apps().isEmpty());
}

TEST_F(HomeViewModelTest, OnlyTheNewestOfOverlappingLoadsIsApplied) {
    // The first load's answer is the slower one (600 ms against 100 ms), so it would come last and
    // overwrite "new" if stale loads were applied.
    svc.script("GET /slider", {ok(sliderBody("old"), 600), ok(sliderBody("new"), 100)});
    svc.script("GET /home", ok(homeBody(1, 0)));
    scriptSides(ok(page({})), ok(readingsBody(0)), ok(readingsBody(0)));
    HomeViewModel vm(client());
    vm.load();
    // The first load's request has to arrive first, or the two answers could go to the wrong
    // loads.
    ASSERT_TRUE(waitUntil([&] { return count("/slider") == 1; }));
    runTask(vm.loadAsync());
    EXPECT_FALSE(vm.isLoading());
    // Checking before this point would prove little, since the old answer could still be on its
    // way.
    ASSERT_TRUE(settled()); // the first load's slider has come back or been aborted
    ASSERT_EQ(vm.slides().size(), 1);
    EXPECT_EQ(vm.slides().first().title, "new");
    EXPECT_EQ(count("/home"), 1);
    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(vm.error().isEmpty());
}

} // namespace
