// A service outage as the user meets it: the real main window against the stand-in service,
// which stops and comes back on the same port while nobody touches the window.

#include "DrivenApp.h"

namespace {

class ConnectionOutage : public DrivenApp {
protected:
    bool serviceDownAtStart() const override { return true; }
};

class ServiceGoesDown : public DrivenApp {};

// The monitor's own re-check of the service would come only after ten minutes.
class ServiceBackBeforeTheRecheck : public DrivenApp {
protected:
    bool serviceDownAtStart() const override { return true; }
    std::function<int(int)> recheckDelayMs() const override {
        return [](int) { return 600000; };
    }
};

} // namespace

TEST_F(ConnectionOutage, TheBannerClearsAndThePageReloadsByItselfOnceTheServiceIsBack) {
    // The service is down: the banner says so and the store front shows its placeholder.
    ASSERT_TRUE(
        settleUntil([&] { return item("connectionBanner") && item("connectionPlaceholder"); }, 15000));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::apiUnreachable);
    EXPECT_EQ(item("discoverPage"), nullptr);

    // It comes back where it was; nobody clicks anything.
    ASSERT_TRUE(svc.start(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
    ASSERT_TRUE(settleUntil(
        [&] { return !item("connectionBanner") && !item("connectionPlaceholder") && item("discoverPage"); },
        30000));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::online);
    EXPECT_FALSE(svc.requests(QStringLiteral("GET"), QStringLiteral("/discover")).isEmpty());
}

TEST_F(ServiceGoesDown, TheCategoriesPageFailsAndTheBannerComes) {
    // The store front loaded while the service answered; then it stops answering.
    ASSERT_TRUE(waitForItem(QStringLiteral("discoverPage")));
    ASSERT_EQ(app->appState().network()->state(), NetworkMonitor::State::online);
    svc.stop();

    click(QStringLiteral("row_categories"));
    // No placeholders shimmering for ever: the page says the service is out of reach, and the
    // connection is tested again, so the banner tells the same as on every other page.
    ASSERT_TRUE(settleUntil([&] { return item("categoriesPlaceholder") != nullptr; }, 20000));
    EXPECT_EQ(item("appsCategories"), nullptr);
    ASSERT_TRUE(settleUntil([&] { return item("connectionBanner") != nullptr; }, 20000));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::apiUnreachable);

    // The service comes back: the page loads by itself.
    ASSERT_TRUE(svc.start(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
    ASSERT_TRUE(settleUntil([&] { return !item("categoriesPlaceholder") && item("appsCategories"); }, 30000));
}

TEST_F(ServiceBackBeforeTheRecheck, APageThatLoadsClearsTheBannerAtOnce) {
    ASSERT_TRUE(
        settleUntil([&] { return item("connectionBanner") && item("connectionPlaceholder"); }, 15000));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::apiUnreachable);

    // The service is back, and the user opens the apps list: it loads, and the banner goes with
    // it, long before the monitor would look again.
    ASSERT_TRUE(svc.start(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
    click(QStringLiteral("row_apps"));
    ASSERT_TRUE(settleUntil([&] { return item("appsList") && !item("connectionBanner"); }));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::online);
    EXPECT_TRUE(svc.requests(QStringLiteral("HEAD"), QStringLiteral("/home")).isEmpty());
}
