// Clicks on the body of a modal card, on parts that are not buttons, stay on the card: the card
// stays open and keeps what the user typed; the backdrop around it still closes it.

#include "DrivenApp.h"

namespace {
using CardClicks = DrivenApp;
} // namespace

TEST_F(CardClicks, TheSignInCardKeepsItsNumberWhenItsBodyIsClicked) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    type(QStringLiteral("۰۹۱۲"));
    QQuickItem *card = item("card");
    ASSERT_NE(card, nullptr);
    // The padding above the header, the title, and the gap between the field and the button.
    for (const QPointF at :
         {QPointF(card->width() / 2, 8), QPointF(card->width() / 2, 78), QPointF(12, card->height() / 2)}) {
        clickAt(card, at);
        ASSERT_NE(item("loginView"), nullptr) << "closed by a click at " << at.x() << "," << at.y();
    }
    EXPECT_EQ(item("mobileField")->property("text").toString(), QStringLiteral("۰۹۱۲"));
    EXPECT_TRUE(app->appState().auth()->isLoginPresented());

    clickAt(item("dimming"), QPointF(10, 10));
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    EXPECT_FALSE(app->appState().auth()->isLoginPresented());
}

TEST_F(CardClicks, TheSearchOverlayKeepsItsQueryWhenItsGlassIsClicked) {
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرایشگر"));
    ASSERT_TRUE(waitForItem("result_1"));
    QQuickItem *filters = item("filterRow");
    QQuickItem *hints = item("hintsBar");
    QQuickItem *capsule = item("capsule");
    ASSERT_TRUE(filters && hints && capsule);
    clickAt(filters, QPointF(3, filters->height() / 2));
    clickAt(hints, QPointF(hints->width() / 2, hints->height() / 2));
    // Between the capsule and the results panel.
    clickAt(capsule, QPointF(capsule->width() / 2, capsule->height() + 5));
    ASSERT_NE(item("searchView"), nullptr);
    EXPECT_EQ(item("queryField")->property("text").toString(), QStringLiteral("ویرایشگر"));

    clickAt(item("scrim"), QPointF(10, 10));
    ASSERT_TRUE(settleUntil([&] { return item("searchView") == nullptr; }));
}

TEST_F(CardClicks, TheScreenshotViewerStaysOpenWhenItsMarginIsClicked) {
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("screenshotThumb_0"));
    // The page settles (the hero and texts arrive) before the thumbnail is where it stays.
    ASSERT_TRUE(waitForItem("otherVersionsButton"));
    click("screenshotThumb_0");
    ASSERT_TRUE(waitForItem("screenshotViewer"));
    QQuickItem *image = item("viewerImage");
    ASSERT_NE(image, nullptr);
    // Beside the image, in its margin, and below it.
    clickAt(image, QPointF(-40, image->height() / 2));
    clickAt(image, QPointF(image->width() / 2, image->height() + 30));
    EXPECT_NE(item("screenshotViewer"), nullptr);
    click("viewerCloseButton");
    ASSERT_TRUE(settleUntil([&] { return item("screenshotViewer") == nullptr; }));
}
