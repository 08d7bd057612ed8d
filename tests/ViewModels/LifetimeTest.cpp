// A model destroyed while its requests or pauses are under way: the requests are
// aborted and nothing touches the model afterwards (the sanitizers watch).

#include "ViewModels/AppDetailViewModel.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CategoriesViewModel.h"
#include "ViewModels/CreatorDetailViewModel.h"
#include "ViewModels/DiscoverViewModel.h"
#include "ViewModels/HomeViewModel.h"

#include "ViewModelTestSupport.h"

using namespace vmtest;

namespace {

class LifetimeTest : public ViewModelTest {};

TEST_F(LifetimeTest, DestroyedModelsLeaveTheirRequestsSafely) {
    // Every answer but the store front's comes long after the models are gone; the store
    // front fails at once and its load waits in its pause before the next attempt.
    constexpr int late = 60000;
    svc.script("GET /software/apps", ok(page(items(1, 2)), late));
    svc.script("GET /categories", ok(page({}), late));
    svc.script("GET /discover", failure());
    svc.script("GET /slider", {ok(json({{"data", QJsonArray{}}})), ok(json({{"data", QJsonArray{}}}))});
    svc.script("GET /collections", ok(page({})));
    svc.script("GET /home", ok(json({}), late));
    svc.script("GET /software/sketch", ok(json({{"data", QJsonObject{{"slug", "sketch"}}}}), late));
    svc.script("GET /software/sketch/v1", ok(json({{"data", QJsonObject{{"id", 1}}}}), late));
    svc.script("GET /creators/acme", ok(json({{"data", QJsonArray{}}}), late));

    auto list = std::make_unique<AppListViewModel>(ContentType::apps, client());
    auto discover = std::make_unique<DiscoverViewModel>(client());
    auto home = std::make_unique<HomeViewModel>(client());
    auto detail = std::make_unique<AppDetailViewModel>("sketch", client());
    auto creator = std::make_unique<CreatorDetailViewModel>("acme", client());
    auto categories = std::make_unique<CategoriesViewModel>(client());
    list->load();
    discover->load();
    home->load();
    detail->load();
    detail->loadVersionDetail("v1", 1);
    creator->load();
    categories->load();
    ASSERT_TRUE(waitUntil([&] {
        return ViewModelSupport::underway().pauses == 1 && count("/home") == 1 &&
               count("/creators/acme") == 1 && count("/software/sketch/v1") == 1;
    }));
    ASSERT_GT(ViewModelSupport::underway().calls, 0);

    list.reset();
    discover.reset();
    home.reset();
    detail.reset();
    creator.reset();
    categories.reset();
    // Every request was aborted and the pause cut short: nothing is left to come back.
    ASSERT_TRUE(settled());
    // The discover load never tried again after its model went away.
    EXPECT_EQ(count("/discover"), 1);
}

} // namespace
