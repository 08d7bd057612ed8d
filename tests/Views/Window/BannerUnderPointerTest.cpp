// The connection banner coming in while the pointer rests on a page: what is under the pointer
// stays where it is, so the next click lands where it was aimed; the banner takes its room once
// the pointer leaves the page.

#include "DrivenApp.h"

namespace {

using BannerUnderPointer = DrivenApp;

} // namespace

TEST_F(BannerUnderPointer, TheBannerMovesNothingUnderARestingPointer) {
    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(waitForItem("appsList"));
    ASSERT_TRUE(waitForItem("appListRow_lumina-photo"));
    QQuickItem *row = item("appListRow_lumina-photo");
    const QPoint aim = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    // A move to where the pointer already is (an earlier test's aim) is no move at all.
    QTest::mouseMove(window, aim + QPoint(1, 1));
    QTest::mouseMove(window, aim);
    ASSERT_TRUE(nextFrame(window));
    const QPointF before = row->mapToScene({0, 0});

    // The service goes out of reach while the pointer rests on the row.
    svc.stop();
    app->appState().network()->recheck();
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *banner = item("connectionBanner");
        return banner && banner->opacity() == 1 && banner->height() > 20;
    })) << "the connection is "
        << app->appState().network()->stateName().toStdString();
    ASSERT_TRUE(nextFrame(window));
    QQuickItem *banner = item("connectionBanner");
    EXPECT_EQ(row->mapToScene({0, 0}), before) << "the row moved under the resting pointer";

    // The pointer leaves the page for the sidebar: the page makes room for the banner.
    QQuickItem *sidebar = item("row_discover");
    ASSERT_NE(sidebar, nullptr);
    QTest::mouseMove(window,
                     sidebar->mapToScene(QPointF(sidebar->width() / 2, sidebar->height() / 2)).toPoint());
    ASSERT_TRUE(settleUntil([&] {
        return qAbs(row->mapToScene({0, 0}).y() - (before.y() + banner->height())) < 0.5;
    })) << row->mapToScene({0, 0}).y() - before.y()
        << " points down, the banner is " << banner->height();
}
