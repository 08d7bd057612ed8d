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
    svc.script("GET /software/apps", ok(page(items(1, 2)), 300));
    svc.script("GET /categories", ok(page({}), 300));
    svc.script("GET /discover", failure()); // the load is then in its pause
    svc.script("GET /slider", ok(json({{"data", QJsonArray{}}}), 300));
    svc.script("GET /software/sketch", ok(json({{"data", QJsonObject{{"slug", "sketch"}}}}), 300));
    svc.script("GET /software/sketch/v1", ok(json({{"data", QJsonObject{{"id", 1}}}}), 300));
    svc.script("GET /creators/acme", ok(json({{"data", QJsonArray{}}}), 300));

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
    ASSERT_TRUE(waitUntil([&] { return count("/discover") == 1 && count("/creators/acme") == 1; }));
    spinFor(50);

    list.reset();
    discover.reset();
    home.reset();
    detail.reset();
    creator.reset();
    categories.reset();
    spinFor(600);
    // The discover load never tried again after its model went away.
    EXPECT_EQ(count("/discover"), 1);
}

} // namespace
