// The main window used with the keyboard alone: Tab stays inside modal cards and sheets,
// Escape closes what can be dismissed, the focus ring shows only for keyboard focus, a focused
// control is scrolled into view before it acts, and back and forward answer Alt+arrows and
// the mouse's own buttons.

#include "DrivenApp.h"
#include "Platform/StatusItem.h"

namespace {

using Keyboard = DrivenApp;

class KeyboardWithClientUpdate : public DrivenApp {
protected:
    bool offersClientUpdate() const override { return true; }
};

// Whether the item's whole rectangle is inside every Flickable around it and the window.
bool inView(QQuickItem *item) {
    const QRectF own(0, 0, item->width(), item->height());
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable") && p->parentItem())
            continue;
        const QRectF r = item->mapRectToItem(p, own);
        if (r.top() < -0.5 || r.left() < -0.5 || r.bottom() > p->height() + 0.5 ||
            r.right() > p->width() + 0.5)
            return false;
    }
    return true;
}

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
}

} // namespace

TEST_F(Keyboard, TabCyclesInsideTheSignInCardAndTheRingFollowsIt) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    QQuickItem *card = item("card");
    ASSERT_TRUE(settleUntil([&] { return item("mobileField") && focusInside(item("mobileField")); }));
    // Opened by a click: no ring.
    EXPECT_EQ(item("focusRing"), nullptr);
    QSet<QQuickItem *> reached;
    for (int i = 0; i < 8; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusInside(card))
            << "Tab " << i << " left the card for " << nameOf(focused()).toStdString();
        reached.insert(focused());
    }
    // The close button, the field and the main button (disabled while the field is empty).
    EXPECT_EQ(reached.size(), 2);
    ASSERT_NE(item("focusRing"), nullptr);
    for (int i = 0; i < 5; ++i) {
        key(Qt::Key_Backtab);
        ASSERT_TRUE(focusInside(card)) << "Backtab left the card for " << nameOf(focused()).toStdString();
    }
    // A click hides the ring.
    clickAt(card, QPointF(card->width() / 2, 8));
    EXPECT_EQ(item("focusRing"), nullptr);
}

TEST_F(Keyboard, SignInWithTheKeyboardAloneWithAFiveDigitCode) {
    ASSERT_TRUE(waitForItem("signInButton"));
    QQuickItem *signIn = item("signInButton");
    for (int i = 0; i < 40 && focused() != signIn; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), signIn) << "Tab never reached the sign-in button";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("mobileStep"));
    ASSERT_TRUE(settleUntil([&] { return focusInside(item("mobileField")); }));
    type(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("codeStep"));
    ASSERT_TRUE(settleUntil([&] { return item("entry") && item("entry")->hasActiveFocus(); }));
    // The stand-in's code has five digits: the field does not complete, Return sends it.
    type(QStringLiteral("۱۲۳۴۵"));
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 0);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    EXPECT_TRUE(app->appState().auth()->isAuthenticated());
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);
    ASSERT_TRUE(waitForItem("accountName"));
}

TEST_F(KeyboardWithClientUpdate, EscapeClosesTheClientUpdateSheet) {
    QQuickItem *overlay = window->contentItem();
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") != nullptr; }, 15000));
    QQuickItem *sheet = itemIn(overlay, "applicationUpdateView");
    ASSERT_TRUE(settleUntil([&] { return focusInside(sheet->parentItem()); }));
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusInside(sheet->parentItem()))
            << "Tab left the sheet for " << nameOf(focused()).toStdString();
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !app->appState().showAppUpdateSheet(); }));
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") == nullptr; }));
}

// Ctrl+1, then Tab through the store front: every control the keyboard reaches is scrolled into
// view first, and Return on a "دریافت" below the fold acts on the one the user now sees.
TEST_F(Keyboard, TabScrollsEachFocusedControlIntoViewBeforeReturnActs) {
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *scroller = item("discoverScroller");
    ASSERT_NE(scroller, nullptr);
    QQuickItem *get = nullptr;
    for (int i = 0; i < 400 && !get; ++i) {
        key(Qt::Key_Tab);
        QQuickItem *f = focused();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(inView(f)) << "focused out of view: " << nameOf(f).toStdString() << " after " << i + 1
                               << " Tabs";
        if (f->objectName() == QLatin1String("getButton") && scroller->property("contentY").toReal() > 0)
            get = f;
    }
    ASSERT_NE(get, nullptr) << "Tab never reached a دریافت below the fold";
    EXPECT_TRUE(inView(get));
    key(Qt::Key_Return);
    // Signed out, the download asks for the sign-in first.
    ASSERT_TRUE(settleUntil([&] { return app->appState().auth()->isLoginPresented(); }));
}

TEST_F(Keyboard, AltArrowsAndTheMouseButtonsGoBackAndForward) {
    AppState &state = app->appState();
    state.navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("appDetailView"));
    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }));
    key(Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.size() == 1; }));
    QQuickItem *content = item("sectionContent");
    ASSERT_NE(content, nullptr);
    clickAt(content, QPointF(content->width() / 2, content->height() / 2), Qt::BackButton);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }));
    clickAt(content, QPointF(content->width() / 2, content->height() / 2), Qt::ForwardButton);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.size() == 1; }));
}

// Tab reaches the apps list; Down and Up move its selection, which the detail pane shows.
TEST_F(Keyboard, UpAndDownMoveTheAppsListSelection) {
    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(waitForItem("appsList"));
    QQuickItem *list = item("appsList");
    ASSERT_TRUE(settleUntil([&] { return item("appDetailView") != nullptr; }));
    QStringList visited;
    for (int i = 0; i < 60 && !focusInside(list); ++i) {
        key(Qt::Key_Tab);
        visited.append(nameOf(focused()));
    }
    // The list's current row takes the focus.
    ASSERT_TRUE(focusInside(list)) << "Tab never reached the list: " << visited.join(u' ').toStdString();
    EXPECT_NE(item("focusRing"), nullptr);
    const QString first = item("appDetailView")->property("slug").toString();
    key(Qt::Key_Down);
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *detail = item("appDetailView");
        return detail && detail->property("slug").toString() != first;
    }));
    const QString second = item("appDetailView")->property("slug").toString();
    ASSERT_NE(item(QStringLiteral("appListRow_") + second), nullptr);
    EXPECT_TRUE(item(QStringLiteral("appListRow_") + second)->property("isSelected").toBool());
    key(Qt::Key_Up);
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *detail = item("appDetailView");
        return detail && detail->property("slug").toString() == first;
    }));
    // At the top, Up stays on the first entry.
    key(Qt::Key_Up);
    EXPECT_EQ(item("appDetailView")->property("slug").toString(), first);
    EXPECT_TRUE(focusInside(list));
}

TEST_F(Keyboard, TabStaysInsideTheVersionsModalAndEscapeClosesIt) {
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("otherVersionsButton"));
    QQuickItem *opener = item("otherVersionsButton");
    opener->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("versionsPanel"));
    QQuickItem *panel = item("versionsPanel");
    ASSERT_TRUE(settleUntil([&] { return focusInside(panel); }));
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusInside(panel)) << "Tab left the modal for " << nameOf(focused()).toStdString();
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("versionsPanel") == nullptr; }));
    EXPECT_EQ(focused(), opener);
}

// The tray panel is a window of its own: it takes the keyboard when it opens, shows the ring
// as Tab moves, and Escape closes it.
TEST_F(Keyboard, TheTrayPanelTakesTheKeyboardAndEscapeClosesIt) {
    MenuBarController *menuBar = app->menuBar();
    ASSERT_NE(menuBar, nullptr);
    menuBar->toggle();
    StatusPopover *popover = menuBar->popover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(settleUntil(
        [&] { return popover->isShown() && popover->window() && popover->window()->isExposed(); }));
    QQuickWindow *panel = popover->window();
    panel->requestActivate();
    QQuickItem *root = findShown(panel->contentItem(), QStringLiteral("trayPanel"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(
        settleUntil([&] { return root->hasActiveFocus() || root->isAncestorOf(panel->activeFocusItem()); }));
    QTest::keyClick(panel, Qt::Key_Tab);
    spinFor(10);
    ASSERT_TRUE(
        settleUntil([&] { return findShown(panel->contentItem(), QStringLiteral("focusRing")) != nullptr; }));
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !popover->isShown(); }));
}
