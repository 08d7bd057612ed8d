// The real main window, offscreen, driven by key and mouse events against the stand-in
// service: signing in from the sidebar, searching with Ctrl+K and the arrow keys, and going
// back and forward through the opened pages.

#include "DrivenApp.h"
#include "Views/Search/SpotlightLayout.h"
#include "Views/UpdateSheetModel.h"

using Driven = DrivenApp;

// Works the real window through clicks and keys, then checks both the items on screen and the
// application state behind them. Input takes effect over several turns of the event loop, so each
// step waits for an item to appear, take the focus or vanish before the next is sent. Items are
// mostly looked up by name again after a change, since a closed or rebuilt part of the window
// takes its old items with it.
TEST_F(Driven, SignInFromTheSidebarShowsTheAccount) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    // The example number shows in the focused, empty field, and goes once a digit is typed.
    ASSERT_TRUE(settleUntil([&] {
        // Searched for inside the field, so another field's "input" cannot be taken for it.
        QQuickItem *input = findShown(item("mobileField"), QStringLiteral("input"));
        return input && input->hasActiveFocus();
    }));
    QQuickItem *example = findShown(item("mobileField"), QStringLiteral("placeholder"));
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(example->property("text").toString(), QStringLiteral("0912 000 0000"));
    type(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    EXPECT_EQ(findShown(item("mobileField"), QStringLiteral("placeholder")), nullptr);
    ASSERT_NE(item("mobileField"), nullptr);
    // The Persian digits stay in the field as typed; nothing is converted on screen.
    ASSERT_EQ(item("mobileField")->property("text").toString(), QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("codeStep"));
    // Keys go to whatever has the focus, so typing must wait until the code entry has it.
    ASSERT_TRUE(settleUntil([&] { return item("entry") && item("entry")->hasActiveFocus(); }));
    type(QStringLiteral("۱۲۳۴۵"));
    click("verifyButton");
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    ASSERT_TRUE(waitForItem("accountName"));
    EXPECT_TRUE(app->appState().auth()->isAuthenticated());
    EXPECT_FALSE(item("accountName")->property("text").toString().isEmpty());
    EXPECT_EQ(item("signInButton"), nullptr);
    // Typing the code and clicking the button must add up to a single request.
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);

    // The account popover opens inside the window, its right edge on the account button's.
    click("accountButton");
    // Searched among the window's QObjects because a popup is not itself an item; its background
    // item supplies the rectangle measured below.
    QObject *menu = window->findChild<QObject *>(QStringLiteral("userMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(settleUntil([&] { return menu->property("opened").toBool(); }));
    auto *box = menu->property("background").value<QQuickItem *>();
    ASSERT_NE(box, nullptr);
    const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    QQuickItem *account = item("accountButton");
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), window->width());
    // One pixel is allowed for rounding.
    EXPECT_NEAR(shown.right(), account->mapToScene(QPointF(account->width(), 0)).x(), 1);
}

TEST_F(Driven, EscapeClosesTheSignInCard) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("loginView"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    // The state has to follow the screen: a card that vanished while still marked as presented
    // would fail here.
    EXPECT_FALSE(app->appState().auth()->isLoginPresented());
}

// The sign-in card dims the in-window menu bar too; a click there, outside the card, closes it.
TEST_F(Driven, TheSignInDimmingCoversTheMenuBar) {
    ASSERT_TRUE(waitForItem("signInButton"));
    // Found through the object tree because it is hidden at first, and its hidden state is checked
    // before the card opens.
    auto *dimming = window->findChild<QQuickItem *>(QStringLiteral("menuBarDimming"));
    ASSERT_NE(dimming, nullptr);
    EXPECT_FALSE(dimming->isVisible());
    click("signInButton");
    ASSERT_TRUE(waitForItem("loginView"));
    ASSERT_TRUE(dimming->isVisible());
    auto *bar = window->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    const QRectF covered = dimming->mapRectToScene(QRectF(0, 0, dimming->width(), dimming->height()));
    EXPECT_EQ(covered, bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())));
    // Two empty rectangles would also be equal, so the comparison above needs a real height to
    // mean anything.
    EXPECT_GT(covered.height(), 0);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, covered.center().toPoint());
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    EXPECT_FALSE(dimming->isVisible());
}

TEST_F(Driven, SearchWithTheKeyboardLandsOnTheItemThenBackAndForward) {
    AppState &state = app->appState();
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرایشگر"));
    // Results come after the typing, so Down is held back until there is a row for it to move to.
    ASSERT_TRUE(waitForItem("result_1"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("searchView") == nullptr; }));
    // ASSERT, because first() must not be called on an empty stack.
    ASSERT_EQ(state.history().stack.size(), 1);
    const QString slug = state.history().stack.first().slug;
    ASSERT_TRUE(waitForItem("appDetailView"));
    EXPECT_EQ(item("appDetailView")->property("slug").toString(), slug);
    EXPECT_EQ(item("sectionRoot")->opacity() < 1, true);
    // Opening a result stores the query that led to it. The exact comparison also requires that no
    // earlier search is stored.
    EXPECT_EQ(RecentSearches::load(UserDefaults::standard()), QStringList{QStringLiteral("ویرایشگر")});

    key(Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }))
        << "focus: "
        << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "none");
    // The history changes first and the page leaves afterwards, so each gets its own wait.
    ASSERT_TRUE(settleUntil([&] { return item("appDetailView") == nullptr; }));
    EXPECT_TRUE(state.canNavigateForward());
    click("forwardButton");
    ASSERT_TRUE(waitForItem("appDetailView"));
    EXPECT_EQ(item("appDetailView")->property("slug").toString(), slug);
    click("backButton");
    ASSERT_TRUE(settleUntil([&] { return item("appDetailView") == nullptr; }));
    // Going forward by key after going back by button shows that both work on one history.
    key(Qt::Key_BracketRight, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("appDetailView"));
}

// A new font size rebuilds the window's frame: texts made afterwards carry the new size, and an
// open search overlay stays open with its query.
TEST_F(Driven, ANewFontSizeRebuildsTheFrame) {
    AppearanceManager &appearance = app->appearance();
    // Starts from a known offset, which the frame's identity must carry as "#1".
    appearance.setFontSizeOffset(1);
    ASSERT_TRUE(waitForItem("title_discover"));
    // A QPointer turns null when its item is deleted. That is how the wait below tells a rebuilt
    // frame from the old one with new sizes.
    QPointer<QQuickItem> frame = item("frame");
    ASSERT_NE(frame, nullptr);
    const int before = item("title_discover")->property("font").value<QFont>().pixelSize();
    EXPECT_EQ(item("frameLoader")->property("identity").toString(), appearance.fontFamily() + "#1");

    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرا"));

    appearance.setFontSizeOffset(2);
    ASSERT_TRUE(settleUntil([&] { return frame.isNull() && item("frame"); }));
    ASSERT_TRUE(waitForItem("title_discover"));
    // One step of the offset is one pixel: going from 1 to 2 must give exactly one more than
    // before.
    EXPECT_EQ(item("title_discover")->property("font").value<QFont>().pixelSize(), before + 1);
    EXPECT_EQ(item("frameLoader")->property("identity").toString(), appearance.fontFamily() + "#2");
    // Looked up anew after the rebuild, so the overlay and its query are checked as they stand
    // now.
    ASSERT_NE(item("searchView"), nullptr);
    EXPECT_EQ(item("queryField")->property("text").toString(), QStringLiteral("ویرا"));
}
