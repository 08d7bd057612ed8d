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
    // The store front fails at once and its load waits in its pause before the next attempt;
    // the model goes meanwhile.
    svc.script("GET /discover", failure());
    svc.script("GET /slider", ok(json({{"data", QJsonArray{}}})));
    svc.script("GET /collections", ok(page({})));
    auto discover = std::make_unique<DiscoverViewModel>(client());
    discover->load();
    ASSERT_TRUE(waitUntil([&] { return ViewModelSupport::underway().pauses == 1; }));
    discover.reset();
    // The pause was cut short and nothing is left to come back; the load never tried again.
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/discover"), 1);

    // Every other answer comes long after its model is gone: six requests, no more than the
    // connections the client opens to a host, so all of them reach the service (the rest of the
    // home screen's requests are answered at once).
    constexpr int late = 60000;
    svc.script("GET /software/apps", ok(page(items(1, 2)), late));
    svc.script("GET /categories", ok(page({}), late));
    svc.script("GET /home", ok(json({}), late));
    svc.script("GET /software/sketch", ok(json({{"data", QJsonObject{{"slug", "sketch"}}}}), late));
    svc.script("GET /software/sketch/v1", ok(json({{"data", QJsonObject{{"id", 1}}}}), late));
    svc.script("GET /creators/acme", ok(json({{"data", QJsonArray{}}}), late));

    auto list = std::make_unique<AppListViewModel>(ContentType::apps, client());
    auto home = std::make_unique<HomeViewModel>(client());
    auto detail = std::make_unique<AppDetailViewModel>("sketch", client());
    auto creator = std::make_unique<CreatorDetailViewModel>("acme", client());
    auto categories = std::make_unique<CategoriesViewModel>(client());
    list->load();
    home->load();
    detail->load();
    detail->loadVersionDetail("v1", 1);
    creator->load();
    categories->load();
    ASSERT_TRUE(waitUntil([&] {
        return count("/software/apps") == 1 && count("/categories") >= 1 && count("/home") == 1 &&
               count("/software/sketch") == 1 && count("/software/sketch/v1") == 1 &&
               count("/creators/acme") == 1;
    }));
    ASSERT_GT(ViewModelSupport::underway().calls, 0);

    list.reset();
    home.reset();
    detail.reset();
    creator.reset();
    categories.reset();
    // Every request was aborted: nothing is left to come back.
    ASSERT_TRUE(settled());
}

} // namespace
