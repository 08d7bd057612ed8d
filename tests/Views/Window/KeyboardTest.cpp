// The main window used with the keyboard alone: Tab stays inside modal cards and sheets,
// Escape closes what can be dismissed, the focus ring shows only for keyboard focus, a focused
// control is scrolled into view before it acts, and back and forward answer Alt+arrows and
// the mouse's own buttons.

#include "../Home/HomeTestSupport.h"
#include "DrivenApp.h"
#include "FinishedDownloads.h"
#include "LateReader.h"
#include "Networking/APIClient.h"
#include "Platform/Desktop/StatusItem.h"
#include "Services/InstalledApps/AppUpdateFlow.h"
#include "StandInSignIn.h"
#include "Views/Downloads/DownloadsPage.h"

#include <QDir>
#include <QJsonObject>

namespace {

using Keyboard = DrivenApp;

class KeyboardWithClientUpdate : public DrivenApp {
protected:
    bool offersClientUpdate() const override { return true; }

    // The sheet, open and holding the keyboard; null when it never came.
    QQuickItem *openSheet() {
        QQuickItem *overlay = window->contentItem();
        if (!settleUntil([&] { return itemIn(overlay, "applicationUpdateView") != nullptr; },
                         loadedMachineMs))
            return nullptr;
        QQuickItem *sheet = itemIn(overlay, "applicationUpdateView");
        if (!settleUntil([&] { return focusInside(sheet); }))
            return nullptr;
        return sheet;
    }
    QQuickItem *sheetItem(const QString &name) { return itemIn(window->contentItem(), name); }

    // The update's flow with its temporary files in a folder of the test and the given idle
    // time-out; the release's file is held by the stand-in after its head until the test ends.
    void holdTheRelease(int idleTimeoutMs) {
        temporary = testHome() + QStringLiteral("/update-temporary");
        QDir(temporary).removeRecursively();
        QDir().mkpath(temporary);
        auto flow = std::make_shared<AppUpdateFlow>(APIClient::shared());
        flow->setTemporaryFolder(temporary);
        flow->setIdleTimeoutMs(idleTimeoutMs);
        flow->setWorkspace(&workspace);
        app->appState().setApplicationUpdateFlow(flow);
        Answer held;
        held.options = QJsonObject{{"holdAfterBytes", 0}};
        ASSERT_TRUE(svc.script(QStringLiteral("GET /files/reveziz/140/Reveziz-1.4.0.dmg"),
                               QList<Answer>{held, held}));
    }
    QStringList temporaries() const {
        return QDir(temporary).entryList({QStringLiteral("reveziz-update-*")}, QDir::Files);
    }
    // "دانلود و نصب" pressed with Return; true once the file's head came and its body is held.
    bool startTheDownloadByKeyboard(QQuickItem *sheet) {
        if (!tabTo(QStringLiteral("installButton"), 6) || !focusInside(sheet))
            return false;
        const qint64 heldBefore = svc.counter(QStringLiteral("file-held:reveziz/140"));
        key(Qt::Key_Return);
        return settleUntil([&] {
            return app->appState().isDownloadingAppUpdate() && !temporaries().isEmpty() &&
                   svc.counter(QStringLiteral("file-held:reveziz/140")) > heldBefore;
        });
    }

    QString temporary;
};

// The store front's sliders turn on a clock the case moves on.
class KeyboardOnTheBanner : public DrivenApp {
protected:
    hometest::ManualClock clock;
};

// The service is down from the start: the connection banner offers its help.
class KeyboardWithServiceDown : public DrivenApp {
protected:
    bool serviceDownAtStart() const override { return true; }
};

// A download history longer than the downloads page shows at once.
class KeyboardWithDownloadHistory : public DrivenApp {
protected:
    void SetUp() override {
        storeFinishedDownloads(40, testHome() + QStringLiteral("/Downloads"));
        DrivenApp::SetUp();
    }

    // The downloads page with its 40 rows listed; the list, or null.
    QQuickItem *openDownloads() {
        app->appState().select(QStringLiteral("downloads"));
        if (!waitForItem("downloadsList"))
            return nullptr;
        auto *page = window->findChild<DownloadsPage *>(QStringLiteral("downloadsPage"));
        if (!page || !settleUntil([&] { return page->rows()->count() == 40; }))
            return nullptr;
        return item("downloadsList");
    }

    // The place in the list of the row (or the section heading over it) that holds the focus, or
    // -1 outside the list.
    int focusedRow(QQuickItem *list) {
        for (QQuickItem *p = focused(); p; p = p->parentItem())
            if (p->parentItem() == list->property("contentItem").value<QQuickItem *>())
                if (auto *model = p->property("model").value<QObject *>())
                    return model->property("index").toInt();
        return -1;
    }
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

// A release whose server holds its body after the head: the download ends by itself after the
// idle time-out with its notice, the sheet stays open with its buttons live and the keyboard on
// "بعداً", and no partial file is left.
TEST_F(KeyboardWithClientUpdate, AStalledUpdateDownloadEndsWithItsNoticeAndLeavesNoFile) {
    holdTheRelease(2500);
    QQuickItem *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(startTheDownloadByKeyboard(sheet));
    // While the file comes, "later" is live and holds the keyboard.
    QQuickItem *later = sheetItem(QStringLiteral("laterButton"));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->isEnabled());
    EXPECT_EQ(focused(), later) << "focus on " << nameOf(focused()).toStdString();

    AppState &state = app->appState();
    ASSERT_TRUE(settleUntil([&] { return !state.isDownloadingAppUpdate(); }));
    ASSERT_TRUE(state.notice());
    EXPECT_EQ(state.notice()->text, QStringLiteral("دانلود آپدیت ممکن نشد."));
    EXPECT_TRUE(state.showAppUpdateSheet());
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(u',').toStdString();
    EXPECT_TRUE(focusInside(sheet)) << "focus on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(sheetItem(QStringLiteral("installButton"))->isEnabled());
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !state.showAppUpdateSheet(); }));
}

// Escape and "بعداً" stay live while the release's file comes: each stops the download, removes
// its partial file and closes the sheet, with nothing to say.
TEST_F(KeyboardWithClientUpdate, EscapeOrLaterStopsTheUpdateDownload) {
    holdTheRelease(DrivenApp::loadedMachineMs * 4);
    AppState &state = app->appState();
    QQuickItem *overlay = window->contentItem();
    // The feed's answer opens the sheet; once closed, the offer stays and the sheet opens again.
    ASSERT_NE(openSheet(), nullptr);
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "later");
        if (!state.showAppUpdateSheet())
            state.setShowAppUpdateSheet(true);
        QQuickItem *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(startTheDownloadByKeyboard(sheet));
        if (byEscape)
            key(Qt::Key_Escape);
        else
            click(QStringLiteral("laterButton"));
        ASSERT_TRUE(
            settleUntil([&] { return !state.showAppUpdateSheet() && !state.isDownloadingAppUpdate(); }));
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(u',').toStdString();
        EXPECT_FALSE(state.notice()) << state.notice()->text.toStdString();
        EXPECT_TRUE(state.appUpdateStatusText().isEmpty());
        ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") == nullptr; }));
    }
    EXPECT_TRUE(workspace.revealed.isEmpty());
}

// Long release notes scroll by keyboard while a button holds it: the arrows by a line, Page Up
// and Page Down by a page, Home and End to their ends. Tab stays on the sheet's buttons.
TEST_F(KeyboardWithClientUpdate, LongReleaseNotesScrollByKeyboard) {
    AppState &state = app->appState();
    QQuickItem *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    std::optional<ApplicationInfo> info = state.appUpdate();
    ASSERT_TRUE(info);
    QString notes = QStringLiteral("<ul>");
    for (int i = 1; i <= 60; ++i)
        notes += QStringLiteral("<li>بهبود شماره %1 در این نسخه</li>").arg(i);
    info->releaseNotes = notes + QStringLiteral("</ul>");
    state.setAppUpdate(info);
    QQuickItem *list = sheetItem(QStringLiteral("releaseNotes"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(settleUntil([&] { return list->property("contentHeight").toReal() > 3 * list->height(); }));
    ASSERT_TRUE(tabTo(QStringLiteral("installButton"), 6));
    const auto top = [&] { return list->property("contentY").toReal() - list->property("originY").toReal(); };
    const auto bottom = [&] {
        return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    };
    const qreal start = top();
    EXPECT_NEAR(start, 0, 0.5);

    key(Qt::Key_Down);
    ASSERT_TRUE(settleUntil([&] { return top() > start; })) << "Down did not scroll the notes";
    const qreal line = top();
    key(Qt::Key_PageDown);
    ASSERT_TRUE(settleUntil([&] { return top() > line + list->height() / 2; })) << "Page Down did not scroll";
    key(Qt::Key_Up);
    EXPECT_LT(top(), line + list->height());
    key(Qt::Key_End);
    ASSERT_TRUE(settleUntil([&] { return std::abs(list->property("contentY").toReal() - bottom()) < 1; }))
        << "End did not reach the last note";
    key(Qt::Key_PageUp);
    key(Qt::Key_Home);
    ASSERT_TRUE(settleUntil([&] { return std::abs(top()) < 0.5; })) << "Home did not go back to the top";
    // The keys left the focus where it was; Tab still cycles the sheet's own buttons.
    EXPECT_EQ(focused(), sheetItem(QStringLiteral("installButton")));
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusInside(sheet)) << "Tab left the sheet for " << nameOf(focused()).toStdString();
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !state.showAppUpdateSheet(); }));
}

// A section chosen while the client-update sheet is open (from the tray panel or a notification)
// leaves the keyboard in the sheet: keys meant for it never reach the page behind. The page takes
// the focus when the sheet closes.
TEST_F(KeyboardWithClientUpdate, ASectionChosenUnderASheetTakesTheKeyboardWhenTheSheetCloses) {
    QQuickItem *overlay = window->contentItem();
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") != nullptr; }, 15000));
    QQuickItem *sheet = itemIn(overlay, "applicationUpdateView")->parentItem();
    ASSERT_TRUE(settleUntil([&] { return focusInside(sheet); }));
    app->appState().select(QStringLiteral("installed"));
    ASSERT_TRUE(waitForItem("installedSearch"));
    // The page would take the keyboard within a few turns of the event loop.
    EXPECT_FALSE(settleUntil([&] { return !focusInside(sheet); }, 2000))
        << "the focus left the sheet for " << nameOf(focused()).toStdString();
    key(Qt::Key_X);
    EXPECT_EQ(item("installedSearch")->property("text").toString(), QString());
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !app->appState().showAppUpdateSheet(); }));
    QQuickItem *page = item("sectionRoot");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] {
        return focusInside(page) && focused() != page && focused()->activeFocusOnTab();
    })) << "focus on "
        << nameOf(focused()).toStdString();
}

// Back and forward move the pages only where they are seen: under the client-update sheet or the
// sign-in card, Alt+Left, Ctrl+[ and the mouse's back button leave the page behind as it was.
TEST_F(KeyboardWithClientUpdate, BackAndForwardLeaveThePagesUnderASheetOrTheSignInCard) {
    AppState &state = app->appState();
    QQuickItem *overlay = window->contentItem();
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") != nullptr; }, 15000));
    state.navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("appDetailView"));
    const auto tryBack = [&](QQuickItem *at) {
        key(Qt::Key_Left, Qt::AltModifier);
        key(Qt::Key_BracketLeft, Qt::ControlModifier);
        clickAt(at, QPointF(at->width() / 2, at->height() / 2), Qt::BackButton);
    };

    QQuickItem *sheet = itemIn(overlay, "applicationUpdateView");
    tryBack(sheet);
    EXPECT_EQ(state.history().stack.size(), 1) << "went back behind the update sheet";
    EXPECT_TRUE(state.showAppUpdateSheet());
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") == nullptr; }));

    state.auth()->presentLogin();
    ASSERT_TRUE(waitForItem("mobileStep"));
    ASSERT_TRUE(settleUntil([&] { return item("mobileField") && focusInside(item("mobileField")); }));
    tryBack(item("card"));
    EXPECT_EQ(state.history().stack.size(), 1) << "went back behind the sign-in card";
    EXPECT_NE(item("loginView"), nullptr);
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));

    // Seen again, the page goes back.
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }));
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

// Tab walks the downloads list's rows in the order the page shows them, each focused control
// scrolled into view, also over rows that were made again after scrolling away and back; Backtab
// walks them back.
TEST_F(KeyboardWithDownloadHistory, TabWalksTheDownloadRowsInPageOrder) {
    QQuickItem *list = openDownloads();
    ASSERT_NE(list, nullptr);
    // Down to the end of the list and back to its top, as the scroll bar would take it: the top
    // rows are made anew, after the ones below them.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(nextFrame(window));
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    ASSERT_TRUE(nextFrame(window));

    // From the page's header into the list.
    item("downloadsMoreMenu")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_NE(tabTo("rowControl_"), nullptr);
    ASSERT_EQ(focusedRow(list), 0) << nameOf(focused()).toStdString() << " contentY "
                                   << list->property("contentY").toReal();
    int row = 0;
    for (int i = 0; i < 60 && row < 20; ++i) {
        key(Qt::Key_Tab);
        const int now = focusedRow(list);
        ASSERT_GE(now, row) << "Tab went from row " << row << " to " << nameOf(focused()).toStdString();
        ASSERT_TRUE(inView(focused())) << "row " << now << " focused out of view";
        row = now;
    }
    ASSERT_GE(row, 20) << "Tab did not go down the list";
    EXPECT_GT(list->property("contentY").toReal(), 0);
    const int lowest = row;
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Backtab);
        const int now = focusedRow(list);
        ASSERT_GE(now, 0) << "Backtab left the list for " << nameOf(focused()).toStdString();
        ASSERT_LE(now, row) << "Backtab went from row " << row << " to row " << now;
        ASSERT_TRUE(inView(focused())) << "row " << now << " focused out of view";
        row = now;
    }
    EXPECT_LT(row, lowest);
}

// Coming into the list by keyboard from outside it, the focus takes the row at the end it comes
// from, wherever the list was scrolled: Backtab from the footer takes the last row, Tab from the
// header the first.
TEST_F(KeyboardWithDownloadHistory, TabIntoTheListTakesTheRowNextToWhereTheFocusWas) {
    QQuickItem *list = openDownloads();
    ASSERT_NE(list, nullptr);
    QQuickItem *footer = item("changeFolder");
    QQuickItem *header = item("downloadsMoreMenu");
    ASSERT_TRUE(footer && header);

    footer->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedRow(list), 39) << nameOf(focused()).toStdString();
    EXPECT_TRUE(inView(focused()));

    header->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), header);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedRow(list), 0) << nameOf(focused()).toStdString();
    EXPECT_TRUE(inView(focused()));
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
    ASSERT_TRUE(
        settleUntil([&] { return findShown(panel->contentItem(), QStringLiteral("focusRing")) != nullptr; }));
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !popover->isShown(); }));
}

// The sidebar's rows are one list: Up and Down select the neighbouring section and its row takes
// the focus, settings last; at either end the selection stays.
TEST_F(Keyboard, UpAndDownWalkTheSidebarSections) {
    AppState &state = app->appState();
    ASSERT_TRUE(waitForItem("row_discover"));
    ASSERT_NE(tabTo("row_discover"), nullptr);
    key(Qt::Key_Up);
    EXPECT_EQ(SidebarSections::name(state.activeSidebarSection()), QStringLiteral("discover"));
    QStringList walked;
    for (int i = 0; i < 7; ++i) {
        key(Qt::Key_Down);
        walked.append(SidebarSections::name(state.activeSidebarSection()));
        ASSERT_NE(focused(), nullptr);
        EXPECT_EQ(focused()->objectName(), QStringLiteral("row_") + walked.last()) << i;
    }
    EXPECT_EQ(walked,
              (QStringList{"apps", "games", "categories", "downloads", "installed", "settings", "settings"}));
    EXPECT_NE(item("focusRing"), nullptr);
    key(Qt::Key_Up);
    EXPECT_EQ(SidebarSections::name(state.activeSidebarSection()), QStringLiteral("installed"));
    EXPECT_EQ(focused(), item("row_installed"));
}

// The apps list's category menu: Return opens it on the chosen option, Up and Down walk the
// options, Return chooses one, Escape closes; the focus comes back to the menu's button.
TEST_F(Keyboard, TheCategoryMenuIsUsedByTheKeyboard) {
    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(waitForItem("appsList"));
    ASSERT_TRUE(settleUntil(
        [&] { return item("categoryMenuButton") && item("categoryMenuButton")->isEnabled(); }, 20000));
    QQuickItem *button = tabTo("categoryMenuButton");
    ASSERT_NE(button, nullptr);
    auto *popover = window->findChild<QObject *>(QStringLiteral("categoryPopover"));
    ASSERT_NE(popover, nullptr);
    const auto option = [&] { return focused() && focused()->property("isCategoryOption").toBool(); };
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return popover->property("opened").toBool() && option(); }));
    EXPECT_TRUE(focused()->property("isSelected").toBool());
    key(Qt::Key_Up);
    ASSERT_TRUE(option());
    EXPECT_TRUE(focused()->property("isSelected").toBool());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_TRUE(option());
    const QString chosen = focused()->property("title").toString();
    EXPECT_FALSE(focused()->property("isSelected").toBool());
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !popover->property("visible").toBool(); }));
    EXPECT_EQ(focused(), button);
    ASSERT_TRUE(
        settleUntil([&] { return item("categoryMenuLabel")->property("text").toString() == chosen; }));

    key(Qt::Key_Space);
    ASSERT_TRUE(settleUntil([&] { return popover->property("opened").toBool() && option(); }));
    EXPECT_EQ(focused()->property("title").toString(), chosen);
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !popover->property("visible").toBool(); }));
    EXPECT_EQ(focused(), button);
    EXPECT_EQ(item("categoryMenuLabel")->property("text").toString(), chosen);
}

// On an item page the breadcrumb's section and the linked facts under the hero are reached
// by Tab and pressed by Return, as they are clicked.
TEST_F(Keyboard, TheBreadcrumbAndTheMetaStripLinksArePressedByTheKeyboard) {
    AppState &state = app->appState();
    state.navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("appDetailView"));
    ASSERT_NE(tabTo("crumb0"), nullptr);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }));

    state.navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("metaCell_1"));
    // The category, then the creator: the facts that are not links are no stops.
    QQuickItem *category = tabTo("metaCell_");
    ASSERT_NE(category, nullptr);
    key(Qt::Key_Tab);
    QQuickItem *creator = focused();
    ASSERT_TRUE(creator && creator->objectName().startsWith(QStringLiteral("metaCell_")));
    EXPECT_NE(creator, category);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.size() == 2; }));
    EXPECT_EQ(state.history().stack.last().kind, NavPath::NavKind::creator);
}

// The breadcrumb is made anew whenever the pages change. The keyboard's focus on the section's
// crumb stays there while that crumb is still a button, and goes to the first control of the
// page shown once it is plain text; it never falls out to the window.
TEST_F(Keyboard, TheFocusStaysOnTheBreadcrumbWhenItIsMadeAnew) {
    AppState &state = app->appState();
    ASSERT_TRUE(waitForItem("discoverPage"));
    state.navigateToSoftware(QStringLiteral("lumina-photo"));
    state.navigateToSoftware(QStringLiteral("frame-cut"));
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.size() == 2; }));
    ASSERT_TRUE(waitForItem("appDetailView"));
    QQuickItem *crumb = tabTo("crumb0");
    ASSERT_NE(crumb, nullptr);

    // Back one page: the crumbs are made again and the section's crumb is still a button.
    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.size() == 1; }));
    ASSERT_TRUE(settleUntil([&] { return focused() && focused()->objectName() == QLatin1String("crumb0"); }))
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_NE(focused(), crumb) << "the breadcrumb was not made anew";
    EXPECT_NE(item("focusRing"), nullptr);

    // Return on it leads to the section's root, where it is plain text: the page takes the focus.
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }));
    QQuickItem *page = item("sectionRoot");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] { return focusInside(page); }))
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(focused()->activeFocusOnTab()) << nameOf(focused()).toStdString();
    EXPECT_NE(item("focusRing"), nullptr);
}

// A banner slider is one stop for the keyboard: when it changes by hand while a banner holds the
// focus, the focus goes with it to the banner now shown, and never falls out to the page.
TEST_F(Keyboard, TheFocusFollowsTheBannerWhenTheSliderChangesByHand) {
    ASSERT_TRUE(waitForItem("topSlider"));
    QQuickItem *slider = item("topSlider");
    QQuickItem *banner = tabTo("bannerSlide");
    ASSERT_NE(banner, nullptr);
    const int shown = slider->property("index").toInt();
    QObject *rotation = nullptr;
    for (QObject *child : slider->children())
        if (child->inherits("SlideRotation"))
            rotation = child;
    ASSERT_NE(rotation, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(rotation, "next"));
    ASSERT_TRUE(settleUntil([&] { return slider->property("index").toInt() != shown; }));
    QQuickItem *now = focused();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->objectName(), QStringLiteral("bannerSlide")) << nameOf(now).toStdString();
    EXPECT_NE(now, banner);
    EXPECT_TRUE(now->isEnabled());
    EXPECT_NE(item("focusRing"), nullptr);
}

// The store front's banner, where Ctrl+1 puts the focus, holds still while the focus is on it or
// on its arrows: no key for half a minute and the banner shown, the focus and what a reader heard
// stay as they were; the arrows still turn it by hand, and it turns by itself again once the
// focus has left it.
TEST_F(KeyboardOnTheBanner, TheBannerHoldsStillWhileTheFocusIsOnIt) {
    ASSERT_TRUE(waitForItem("topSlider"));
    QQuickItem *slider = item("topSlider");
    ASSERT_GE(slider->property("slideCount").toInt(), 2);
    QAccessible::setActive(true);
    LateReader reader(window);
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return focusInside(slider); })) << nameOf(focused()).toStdString();
    QQuickItem *banner = focused();
    ASSERT_EQ(banner->objectName(), QStringLiteral("bannerSlide"));
    const int shown = slider->property("index").toInt();
    const QStringList heard = reader.readNow();

    clock.advance(30000);
    ASSERT_TRUE(nextFrame(window));
    EXPECT_EQ(slider->property("index").toInt(), shown);
    EXPECT_EQ(focused(), banner) << nameOf(focused()).toStdString();
    EXPECT_EQ(reader.readNow(), heard) << reader.said();

    // On to the arrows, still inside the slider: it holds; Return on an arrow turns it.
    QQuickItem *arrow = tabTo("nextSlide", 6);
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(focusInside(slider));
    clock.advance(30000);
    EXPECT_EQ(slider->property("index").toInt(), shown);
    key(Qt::Key_Return);
    const int byHand = slider->property("index").toInt();
    EXPECT_NE(byHand, shown);
    EXPECT_EQ(focused(), arrow);

    // The focus leaves the slider: the next step of its rhythm turns it.
    for (int i = 0; i < 12 && focusInside(slider); ++i)
        key(Qt::Key_Tab);
    ASSERT_FALSE(focusInside(slider));
    clock.advance(7000);
    EXPECT_NE(slider->property("index").toInt(), byHand);
}

// An installed application's card is one stop for the keyboard: Return opens its menu, as a
// secondary click on its body does, and so do the menu key and Shift+F10.
TEST_F(Keyboard, TheInstalledCardOpensItsMenuByTheKeyboard) {
    const QString id = scanOneInstalledApp();
    ASSERT_FALSE(id.isEmpty());
    app->appState().select(QStringLiteral("installed"));
    ASSERT_TRUE(waitForItem("installedTab_installed"));
    ASSERT_NE(tabTo("installedTab_installed"), nullptr);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem(QStringLiteral("installedCard_") + id));
    QQuickItem *card = tabTo("installedCard_");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(item("focusRing"), nullptr);
    auto *menu = card->findChild<QObject *>(QStringLiteral("cardMenu"));
    ASSERT_NE(menu, nullptr);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> presses[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto &[k, modifiers] : presses) {
        key(k, modifiers);
        ASSERT_TRUE(settleUntil([&] { return menu->property("opened").toBool(); })) << k;
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !menu->property("visible").toBool(); })) << k;
    }
}

// The tray panel's options menu reads right to left like the panel, and its appearance submenu
// opens by the arrow toward the reading's end, over the menu inside the narrow panel. Escape
// closes the menus, giving the keyboard back to the menu's button; one more closes the panel.
TEST_F(Keyboard, TheTrayPanelsMenuIsRightToLeftAndItsSubmenuStaysInside) {
    MenuBarController *menuBar = app->menuBar();
    ASSERT_NE(menuBar, nullptr);
    menuBar->toggle();
    StatusPopover *popover = menuBar->popover();
    ASSERT_TRUE(settleUntil(
        [&] { return popover->isShown() && popover->window() && popover->window()->isExposed(); }));
    QQuickWindow *panel = popover->window();
    panel->requestActivate();
    QQuickItem *options = findShown(panel->contentItem(), QStringLiteral("panelOptions"));
    ASSERT_NE(options, nullptr);
    options->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(panel, Qt::Key_Return);
    auto *menu = panel->findChild<QObject *>(QStringLiteral("panelOptionsMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(settleUntil([&] { return menu->property("opened").toBool(); }));
    const auto box = [](QObject *popup) {
        auto *content = popup->property("background").value<QQuickItem *>();
        return content ? content->mapRectToScene(QRectF(0, 0, content->width(), content->height()))
                       : QRectF();
    };
    auto *first = panel->findChild<QQuickItem *>(QStringLiteral("checkAppUpdate"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->property("mirrored").toBool());
    auto *submenu = panel->findChild<QObject *>(QStringLiteral("appearanceSubmenu"));
    ASSERT_NE(submenu, nullptr);
    // Down to the appearance item, then the arrow toward the reading's end opens it.
    const auto onSubmenuItem = [&] {
        QQuickItem *f = panel->activeFocusItem();
        return f && f->property("subMenu").value<QObject *>() == submenu;
    };
    for (int i = 0; i < 6 && !onSubmenuItem(); ++i) {
        QTest::keyClick(panel, Qt::Key_Down);
        ASSERT_TRUE(nextFrame(panel));
    }
    ASSERT_TRUE(onSubmenuItem());
    QTest::keyClick(panel, Qt::Key_Left);
    ASSERT_TRUE(settleUntil([&] { return submenu->property("opened").toBool(); }));
    // Over the menu, inside the narrow panel, rather than flipped to the right of it.
    const QRectF shown = box(submenu);
    EXPECT_NEAR(shown.center().x(), box(menu).center().x(), 2);
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), panel->width());
    QQuickItem *dark =
        findShown(submenu->property("contentItem").value<QQuickItem *>(), QStringLiteral("appearance_dark"));
    ASSERT_NE(dark, nullptr);
    EXPECT_TRUE(dark->property("mirrored").toBool());

    for (int i = 0; i < 2 && menu->property("visible").toBool(); ++i) {
        QTest::keyClick(panel, Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !submenu->property("visible").toBool(); }));
        ASSERT_TRUE(nextFrame(panel));
    }
    ASSERT_TRUE(settleUntil([&] { return !menu->property("visible").toBool(); }));
    ASSERT_TRUE(settleUntil([&] { return panel->activeFocusItem() == options; }))
        << "focus on " << nameOf(panel->activeFocusItem()).toStdString();
    EXPECT_TRUE(popover->isShown());
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !popover->isShown(); }));
}

// The whole road with the keyboard alone: sign in from the sidebar, search, open the item,
// download it, pause, resume and cancel it through the cancel sheet, open the settings and
// choose the dark appearance. Nothing but key events reaches the window; after each step the
// focus is where the step leaves it, and the next control is a few Tab presses from there.
TEST_F(Keyboard, EndToEndWithTheKeyboardAlone) {
    AppState &state = app->appState();
    DownloadService &downloads = *state.downloads();
    // The file comes slowly, so that it is still running when paused, and again when resumed.
    Answer slow;
    slow.options = QJsonObject{{"bytesPerSecond", 20000}};
    ASSERT_TRUE(svc.script("GET /files/*", QList<Answer>{slow, slow}));
    const auto focusName = [&] { return nameOf(focused()).toStdString(); };

    ASSERT_TRUE(waitForItem("signInButton"));
    ASSERT_NE(tabTo("signInButton"), nullptr);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("mobileStep"));
    ASSERT_TRUE(settleUntil([&] { return focusInside(item("mobileField")); })) << focusName();
    type(QStringLiteral("09120000000"));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("entry") && item("entry")->hasActiveFocus(); }, 20000))
        << focusName();
    type(QStringLiteral("12345"));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }, 20000));
    ASSERT_TRUE(state.auth()->isAuthenticated());
    // The account's button stands where the sign-in button stood, and has the focus.
    ASSERT_TRUE(settleUntil([&] { return focused() && focused() == item("accountButton"); })) << focusName();

    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    ASSERT_TRUE(settleUntil([&] { return focusInside(item("searchView")); })) << focusName();
    type(QStringLiteral("ویرایشگر"));
    ASSERT_TRUE(waitForItem("result_1"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    // The hit opens over the page in front: the hero's button is the one on the page pushed.
    const auto hero = [&]() -> QQuickItem * {
        QQuickItem *layer = item("layer0");
        return layer ? itemIn(layer, "heroDownloadButton") : nullptr;
    };
    ASSERT_TRUE(settleUntil([&] { return hero() && hero()->isEnabled(); }, 20000));
    // The item page has the focus, on its first control; its download button is a few Tabs on.
    QQuickItem *page = item("layer0");
    ASSERT_TRUE(settleUntil([&] { return focusInside(page) && focused()->activeFocusOnTab(); }))
        << focusName();
    EXPECT_NE(item("focusRing"), nullptr);
    // The first control may stand below the hero's button (which is enabled once the page has
    // loaded): then Backtab leads back to it.
    const auto sceneY = [](QQuickItem *i) { return i->mapToScene(QPointF(0, 0)).y(); };
    const bool below = sceneY(focused()) > sceneY(hero());
    QQuickItem *get = tabTo("heroDownloadButton", 40, below ? Qt::Key_Backtab : Qt::Key_Tab);
    ASSERT_NE(get, nullptr) << focusName();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil(
        [&] { return downloads.tasks().size() == 1 && downloads.tasks().front().receivedBytes > 0; }, 20000));
    const QUuid id = downloads.tasks().front().id;

    // Return on the running download asks first; the sheet's pause pauses it.
    const auto sheetButton = [&](const char *name) { return itemIn(window->contentItem(), name); };
    ASSERT_EQ(focused(), get) << focusName();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return sheetButton("pauseDownload") != nullptr; }));
    QQuickItem *sheet = popupAround(sheetButton("pauseDownload"));
    ASSERT_TRUE(settleUntil([&] { return focusInside(sheet); })) << focusName();
    ASSERT_NE(tabTo("pauseDownload", 3), nullptr) << focusName();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return downloads.item(id) && downloads.item(id)->state.isPaused(); }));
    ASSERT_TRUE(settleUntil([&] { return sheetButton("pauseDownload") == nullptr; }));

    // Return resumes it; asked again, the sheet's cancel ends it.
    ASSERT_TRUE(settleUntil([&] { return focused() == get; })) << focusName();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return downloads.item(id) && !downloads.item(id)->state.isPaused(); }));
    ASSERT_EQ(focused(), get) << focusName();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return sheetButton("cancelDownload") != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return focused() && focused() != get; })) << focusName();
    ASSERT_NE(tabTo("cancelDownload", 3), nullptr) << focusName();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !downloads.item(id) || downloads.item(id)->state.isCanceled(); }));
    ASSERT_TRUE(settleUntil([&] { return sheetButton("cancelDownload") == nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return focused() == get; })) << focusName();

    // The settings page has the focus on its first control: the appearance's chosen tile, where
    // the arrows choose.
    key(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("settingsView"));
    QQuickItem *settings = item("settingsView");
    ASSERT_TRUE(settleUntil([&] { return focusInside(settings) && focused()->activeFocusOnTab(); }))
        << focusName();
    ASSERT_TRUE(focused()->objectName().startsWith(QLatin1String("mode_"))) << focusName();
    QQuickItem *dark = item("mode_dark");
    ASSERT_NE(dark, nullptr);
    for (int i = 0; i < 3 && focused() != dark; ++i)
        key(Qt::Key_Left);
    ASSERT_TRUE(
        settleUntil([&] { return app->appearance().property("mode").toString() == QLatin1String("dark"); }));
    EXPECT_EQ(focused(), dark) << focusName();
}

// Closing the sign-in card gives the keyboard back to what opened it: the sidebar's button after
// Escape, the store front's "دریافت" that asked for the sign-in, and after signing in the
// account's button that stands where the sign-in button stood.
TEST_F(Keyboard, TheFocusGoesBackToWhatOpenedTheSignInCard) {
    ASSERT_TRUE(waitForItem("signInButton"));
    QQuickItem *signIn = item("signInButton");
    const auto openAndEscape = [&](QQuickItem *opener) {
        ASSERT_EQ(focused(), opener);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitForItem("mobileStep"));
        ASSERT_TRUE(settleUntil([&] { return focusInside(item("card")); }));
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
        ASSERT_TRUE(settleUntil([&] { return focused() == opener; }))
            << "focus on " << nameOf(focused()).toStdString();
    };
    // Return on the opener, then the number and the code typed, each step sent with Return.
    const auto signInFrom = [&](QQuickItem *opener) {
        ASSERT_EQ(focused(), opener);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitForItem("mobileStep"));
        ASSERT_TRUE(settleUntil([&] { return focusInside(item("mobileField")); }));
        type(QStringLiteral("09120000000"));
        key(Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return item("entry") && item("entry")->hasActiveFocus(); }, 20000));
        type(QStringLiteral("12345"));
        key(Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }, 20000));
    };
    signIn->forceActiveFocus(Qt::TabFocusReason);
    openAndEscape(signIn);

    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *get = tabTo("getButton", 400);
    ASSERT_NE(get, nullptr);
    openAndEscape(get);

    signIn->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(signInFrom(signIn));
    ASSERT_TRUE(settleUntil([&] { return focused() && focused() == item("accountButton"); }))
        << "focus on " << nameOf(focused()).toStdString();

    // Signed out again, an item page's "دریافت" by the keyboard: signing in closes the card and
    // starts the download, and the control that opened the card, now its progress ring, has the
    // focus.
    runTask(app->appState().auth()->logout());
    ASSERT_TRUE(waitForItem("signInButton"));
    Answer slow;
    slow.options = QJsonObject{{"bytesPerSecond", 20000}};
    ASSERT_TRUE(svc.script("GET /files/*", slow));
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("otherVersionsButton"));
    QQuickItem *download = item("heroDownloadButton");
    ASSERT_NE(download, nullptr);
    download->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(signInFrom(download));
    ASSERT_TRUE(settleUntil([&] { return itemIn(download, "downloadRing") != nullptr; }, 20000));
    ASSERT_TRUE(settleUntil([&] { return focusInside(download); }))
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_NE(item("focusRing"), nullptr);
}

// The question before downloading a version this machine cannot run, answered by the keyboard:
// the focus starts on "دانلود به هر حال" and Tab keeps to the question's two buttons; Escape
// requests nothing and gives the focus back to the download button; Return downloads.
TEST_F(Keyboard, TheHardwareWarningStartsOnItsDefaultButton) {
    signInAgainst(svc, *app->appState().auth());
    DownloadService &downloads = *app->appState().downloads();
    app->appState().navigateToSoftware(QStringLiteral("termi-kit"));
    ASSERT_TRUE(waitForItem("heroPill"));
    QQuickItem *download = item("heroDownloadButton");
    ASSERT_NE(download, nullptr);
    download->forceActiveFocus(Qt::TabFocusReason);
    const auto onButton = [&](const char *name) {
        return focused() && focused()->objectName() == QLatin1String(name);
    };
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("hardWarningMessage") != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return onButton("downloadAnywayButton"); }))
        << "focus on " << nameOf(focused()).toStdString();
    key(Qt::Key_Tab);
    EXPECT_TRUE(onButton("cancelWarningButton")) << "focus on " << nameOf(focused()).toStdString();
    key(Qt::Key_Tab);
    EXPECT_TRUE(onButton("downloadAnywayButton")) << "focus on " << nameOf(focused()).toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("hardWarningMessage") == nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return focused() == download; }))
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_EQ(downloads.count(), 0);

    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return onButton("downloadAnywayButton"); }))
        << "focus on " << nameOf(focused()).toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return downloads.count() == 1; }, 20000));
    ASSERT_TRUE(settleUntil([&] { return item("hardWarningMessage") == nullptr; }));
}

// A section chosen by its shortcut or on the sidebar by Return, Space or a click: its page takes
// the focus, on its first control once it has one.
TEST_F(Keyboard, ChoosingASectionPutsTheFocusOnItsPage) {
    AppState &state = app->appState();
    ASSERT_TRUE(waitForItem("discoverPage"));
    struct Choice {
        const char *how;
        std::function<void()> press;
        const char *section;
    };
    const auto shortcut = [&](Qt::Key k) { return [this, k] { key(k, Qt::ControlModifier); }; };
    const auto onRow = [&](const char *row, Qt::Key k) {
        return [this, row, k] {
            QQuickItem *target = item(QString::fromLatin1(row));
            ASSERT_NE(target, nullptr);
            target->forceActiveFocus(Qt::TabFocusReason);
            key(k);
        };
    };
    const QList<Choice> choices = {
        {"Ctrl+2", shortcut(Qt::Key_2), "apps"},
        {"Ctrl+3", shortcut(Qt::Key_3), "games"},
        {"Ctrl+4", shortcut(Qt::Key_4), "categories"},
        {"Ctrl+5", shortcut(Qt::Key_5), "downloads"},
        {"Ctrl+6", shortcut(Qt::Key_6), "installed"},
        {"Ctrl+,", shortcut(Qt::Key_Comma), "settings"},
        {"Ctrl+1", shortcut(Qt::Key_1), "discover"},
        {"Return on a row", onRow("row_downloads", Qt::Key_Return), "downloads"},
        {"Space on a row", onRow("row_apps", Qt::Key_Space), "apps"},
        {"a click on a row", [this] { click("row_settings"); }, "settings"},
    };
    for (const Choice &choice : choices) {
        choice.press();
        ASSERT_TRUE(settleUntil([&] {
            return SidebarSections::name(state.activeSidebarSection()) == choice.section;
        })) << choice.how;
        QQuickItem *page = item("sectionRoot");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(settleUntil(
            [&] { return focusInside(page) && focused() != page && focused()->activeFocusOnTab(); }, 20000))
            << choice.how << ": focus on " << nameOf(focused()).toStdString();
    }
}

// "مکث" on a downloads row pressed by the keyboard: the row's "ادامه" that takes its place has
// the focus.
TEST_F(Keyboard, PausingADownloadRowLeavesTheFocusOnItsResume) {
    Answer slow;
    slow.options = QJsonObject{{"bytesPerSecond", 20000}};
    ASSERT_TRUE(svc.script("GET /files/*", slow));
    DownloadService &downloads = *app->appState().downloads();
    SoftwareItem software;
    software.slug = QStringLiteral("lumina-photo");
    software.title = QStringLiteral("Lumina Photo");
    software.version = QStringLiteral("1.0");
    downloads.startDirect(software, svc.baseUrl().resolved(QStringLiteral("/files/lumina-photo/1/l.dmg")), 1);
    const QUuid id = downloads.tasks().front().id;
    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("rowControl_pause"));
    QQuickItem *pause = tabTo("rowControl_pause", 40);
    ASSERT_NE(pause, nullptr);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return downloads.item(id) && downloads.item(id)->state.isPaused(); }));
    ASSERT_TRUE(settleUntil([&] {
        return focused() && focused()->objectName() == QLatin1String("rowControl_resume");
    })) << "focus on "
        << nameOf(focused()).toStdString();
    EXPECT_NE(item("focusRing"), nullptr);
}

// The connection-help sheet from the banner: it takes the keyboard, Tab stays inside it and
// reaches the DNS check in view, Escape closes it and the banner's button has the focus again.
TEST_F(KeyboardWithServiceDown, TheConnectionHelpSheetIsUsedByTheKeyboard) {
    ASSERT_TRUE(settleUntil([&] { return item("bannerHelp") != nullptr; }, 20000));
    QQuickItem *help = tabTo("bannerHelp", 120);
    ASSERT_NE(help, nullptr);
    key(Qt::Key_Return);
    QQuickItem *overlay = window->contentItem();
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "offlineView") != nullptr; }));
    QQuickItem *sheet = popupAround(itemIn(overlay, "offlineView"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(settleUntil([&] { return focusInside(sheet); }))
        << "focus on " << nameOf(focused()).toStdString();
    QQuickItem *run = nullptr;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusInside(sheet)) << "Tab left the sheet for " << nameOf(focused()).toStdString();
        ASSERT_TRUE(inView(focused())) << nameOf(focused()).toStdString() << " out of view";
        if (focused()->objectName() == QLatin1String("toggleButton"))
            run = focused();
    }
    EXPECT_NE(run, nullptr) << "Tab never reached the DNS check's button";
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !app->appState().showConnectionHelp(); }));
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "offlineView") == nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return focused() == help; }))
        << "focus on " << nameOf(focused()).toStdString();
}

// The account's popover by the keyboard alone: Return opens it on its sign-out button, Tab stays
// inside, Escape closes it back onto the account's button, and Return on sign-out signs out,
// leaving the focus on the sign-in button.
TEST_F(Keyboard, SignOutWithTheKeyboardAlone) {
    AuthService &auth = *app->appState().auth();
    signInAgainst(svc, auth);
    ASSERT_TRUE(waitForItem("accountButton"));
    QQuickItem *account = tabTo("accountButton", 80, Qt::Key_Backtab);
    ASSERT_NE(account, nullptr);
    auto *popover = window->findChild<QObject *>(QStringLiteral("userMenu"));
    ASSERT_NE(popover, nullptr);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return popover->property("opened").toBool(); }));
    ASSERT_TRUE(settleUntil([&] {
        return focused() && focused()->objectName() == QLatin1String("signOutButton");
    })) << "focus on "
        << nameOf(focused()).toStdString();
    QQuickItem *signOut = focused();
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), signOut) << "Tab left the popover for " << nameOf(focused()).toStdString();
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !popover->property("visible").toBool(); }));
    ASSERT_TRUE(settleUntil([&] { return focused() == account; }))
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(auth.isAuthenticated());

    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return popover->property("opened").toBool() && focused() == signOut; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !auth.isAuthenticated(); }));
    ASSERT_TRUE(settleUntil([&] { return focused() && focused() == item("signInButton"); }))
        << "focus on " << nameOf(focused()).toStdString();
}
