// A page whose call takes long never looks hung: an item page whose record the service holds
// (while it answers the connection checks) turns its spinner a few seconds, then a step a second
// for as long as the wait lasts, and after a few seconds says in words what it waits for, also to
// a screen reader; with nobody at the screen or with reduced motion it stands still and the words
// say it. A store front whose catalogue the service holds does the same with its loading skeleton:
// the band sweeps a few seconds, then moves on a quarter of a sweep a second, and words under the
// title say what the page waits for.

#include "DrivenApp.h"
#include "FakePetDesktop.h"
#include "Networking/APIClient.h"
#include "RunningMotion.h"
#include "Services/UserPresence.h"
#include "Views/Components/Controls/ComponentSupport.h"
#include "Views/Components/Motion/ShimmerMotion.h"
#include "Views/Components/Motion/WaitMotion.h"

#include <QAccessible>
#include <QTimer>

namespace {

// The call the service holds until the test lets it go (and the client waits for it however loaded
// the machine); the rest answers.
struct WaitingWindow : DrivenApp {
    virtual QString heldCall() const { return QStringLiteral("GET /software/lumina-photo"); }
    virtual QString hold() const { return QStringLiteral("detail"); }
    DesktopSettings *desktopSettings() override { return &desktop; }
    void scriptService() override {
        UserPresence::shared().setSources(idle, session);
        APIClient::shared().setRequestTimeoutMs(600'000);
        ASSERT_TRUE(svc.script(heldCall(), Answer::held(hold())));
    }
    void TearDown() override {
        svc.release(hold());
        DrivenApp::TearDown();
        APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs);
        UserPresence::shared().setSources(nullptr, nullptr);
    }

    // Waits until `done` holds, while the window draws at most `frames` frames.
    bool withinDrawn(const std::function<bool()> &done, int frames) {
        return withinFrames(window, done, frames,
                            [](const std::function<bool()> &until) { return settleUntil(until); });
    }

    DesktopSettings desktop;
    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();
};

struct WaitingStoreFront : WaitingWindow {
    QString heldCall() const override { return QStringLiteral("GET /discover"); }
    QString hold() const override { return QStringLiteral("discover"); }
};

} // namespace

TEST_F(WaitingWindow, AHeldItemPageKeepsMovingAndSaysWhatItAwaits) {
    const QString words =
        QStringLiteral("در انتظار پاسخ سرور برای صفحه‌ی برنامه…");
    // The store front the window opened on is whole first, its pictures in: made a slice at a
    // time, on a loaded machine it would go on being made under the item page, each slice and
    // picture a frame of the window, and the frames counted below are the arc's. However long
    // that takes, the window draws as it goes: a few hundred frames.
    ASSERT_TRUE(withinDrawn(
        [&] {
            QQuickItem *discover = item(QStringLiteral("discoverView"));
            return discover && discover->property("ready").toBool() && !waitingForPictures(discover);
        },
        3000));
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem(QStringLiteral("detailProgress")));
    QQuickItem *spinner = item(QStringLiteral("detailProgress"));
    QQuickItem *arc = spinner->findChild<QQuickItem *>(QStringLiteral("spinnerArc"));
    auto *motion = spinner->findChild<WaitMotion *>();
    ASSERT_TRUE(arc && motion);
    // At first the arc alone: a short wait needs no words.
    EXPECT_FALSE(item(QStringLiteral("detailWaitWords")));
    int turns = 0;
    QObject::connect(arc, &QQuickItem::rotationChanged, arc, [&] { ++turns; });

    // A few seconds on, the words; the play over, the arc still turns a step a second, a frame a
    // step.
    ASSERT_TRUE(waitForItem(QStringLiteral("detailWaitWords")));
    QQuickItem *said = item(QStringLiteral("detailWaitWords"));
    EXPECT_EQ(said->property("text").toString(), words);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(said)->text(QAccessible::Name), words);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(said)->role(), QAccessible::StaticText);
    ASSERT_TRUE(withinDrawn([&] { return motion->slow(); }, 400));
    const int played = turns;
    EXPECT_TRUE(withinDrawn([&] { return turns >= played + 3; }, 12)) << "the arc stands still";
    EXPECT_TRUE(item(QStringLiteral("detailProgress")));

    // Nobody at the screen: it stands still, and the words stay; back, it turns again.
    idle->seconds = UserPresence::awaySeconds + 1;
    QTimer *tick = motion->findChild<QTimer *>(QStringLiteral("waitMotion"));
    ASSERT_TRUE(tick);
    int ticks = 0;
    QObject::connect(tick, &QTimer::timeout, tick, [&] { ++ticks; });
    ASSERT_TRUE(settleUntil([&] { return ticks >= 2; }));
    const int standing = turns;
    EXPECT_DOUBLE_EQ(arc->rotation(), 0);
    ASSERT_TRUE(settleUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(turns, standing) << "turns with nobody at the screen";
    EXPECT_TRUE(item(QStringLiteral("detailWaitWords")));
    idle->seconds = 0;
    EXPECT_TRUE(settleUntil([&] { return turns > standing; }));

    // Reduced motion: nothing of the window runs, the arc stands at the top, the words say it.
    desktop.setReduceMotion(true);
    ASSERT_TRUE(settleUntil([&] { return !motion->playing(); }));
    EXPECT_DOUBLE_EQ(arc->rotation(), 0);
    EXPECT_TRUE(item(QStringLiteral("detailWaitWords")));
    EXPECT_TRUE(item(QStringLiteral("detailProgress")));

    // The record comes: the page, and no words.
    desktop.setReduceMotion(false);
    svc.release(QStringLiteral("detail"));
    EXPECT_TRUE(waitForItem(QStringLiteral("detailScroll")));
    EXPECT_FALSE(item(QStringLiteral("detailWaitWords")));
}

TEST_F(WaitingStoreFront, AHeldStoreFrontsSkeletonKeepsMovingAndSaysWhatItAwaits) {
    const QString words = QStringLiteral("در انتظار پاسخ سرور برای ویترین…");
    ASSERT_TRUE(waitForItem(QStringLiteral("discoverSkeleton")));
    QQuickItem *skeleton = item(QStringLiteral("discoverSkeleton"));
    // The hero block's band: the widest, seen wherever it stands in its sweep.
    ShimmerBand *band = nullptr;
    for (ShimmerBand *each : skeleton->findChildren<ShimmerBand *>(QStringLiteral("shimmerBand")))
        if (!band || each->width() > band->width())
            band = each;
    ASSERT_TRUE(band && band->parentItem());
    auto *motion = band->parentItem()->findChild<ShimmerMotion *>();
    ASSERT_TRUE(motion);
    EXPECT_FALSE(item(QStringLiteral("discoverWaitWordsText")));
    int changes = 0;
    QObject::connect(band, &ShimmerBand::bandChanged, band, [&] { ++changes; });
    QObject::connect(band, &QQuickItem::visibleChanged, band, [&] { ++changes; });

    // A few seconds on, the words; the play over, the band still moves each step, a frame a step.
    ASSERT_TRUE(waitForItem(QStringLiteral("discoverWaitWordsText")));
    QQuickItem *said = item(QStringLiteral("discoverWaitWordsText"));
    EXPECT_EQ(said->property("text").toString(), words);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(said)->text(QAccessible::Name), words);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(said)->role(), QAccessible::StaticText);
    ASSERT_TRUE(withinDrawn([&] { return motion->slow(); }, 400));
    const int played = changes;
    EXPECT_TRUE(withinDrawn([&] { return changes >= played + 3; }, 12)) << "the skeleton stands still";
    EXPECT_TRUE(item(QStringLiteral("discoverSkeleton")));

    // Nobody at the screen: it stands still without a band, and the words stay; back, it moves.
    idle->seconds = UserPresence::awaySeconds + 1;
    QTimer *tick = motion->findChild<QTimer *>(QStringLiteral("shimmerMotion"));
    ASSERT_TRUE(tick);
    int ticks = 0;
    QObject::connect(tick, &QTimer::timeout, tick, [&] { ++ticks; });
    ASSERT_TRUE(settleUntil([&] { return ticks >= 2; }));
    const int standing = changes;
    EXPECT_FALSE(band->isVisible());
    ASSERT_TRUE(settleUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(changes, standing) << "moves with nobody at the screen";
    EXPECT_TRUE(item(QStringLiteral("discoverWaitWordsText")));
    idle->seconds = 0;
    EXPECT_TRUE(settleUntil([&] { return changes > standing; }));

    // Reduced motion: nothing runs, no band, the words say it.
    desktop.setReduceMotion(true);
    ASSERT_TRUE(settleUntil([&] { return !motion->playing(); }));
    EXPECT_FALSE(band->isVisible());
    EXPECT_TRUE(item(QStringLiteral("discoverWaitWordsText")));

    // The catalogue comes: the store front, and neither skeleton nor words.
    desktop.setReduceMotion(false);
    svc.release(QStringLiteral("discover"));
    EXPECT_TRUE(settleUntil([&] { return !item(QStringLiteral("discoverSkeleton")); }));
    EXPECT_FALSE(item(QStringLiteral("discoverWaitWordsText")));
}
