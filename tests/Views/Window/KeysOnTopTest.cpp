// Keys go to what is on top. A sheet, a card or a menu over a layer of the window (the search
// overlay, the sign-in card, the screenshot viewer) takes Escape, Tab and Return, and the layer
// under it takes none: Escape closes only the top one and leaves the layer beneath as it was, Tab
// moves inside the top one, Return presses its focused control. The client update sheet that comes
// by itself waits for a menu the user has open, and what was chosen from the menu opens.

#include "FocusTold.h"
#include "SearchScene.h"
#include "Views/Apps/Detail/AppDetailPage.h"
#include "Views/Keyboard/KeyLayers.h"

#include <tuple>
#include <utility>

namespace {

// What comes over the open search.
enum class Over { launchUpdate, about, updateCheck, signIn };

const char *nameOf(Over over) {
    switch (over) {
    case Over::launchUpdate:
        return "launchUpdate";
    case Over::about:
        return "about";
    case Over::updateCheck:
        return "updateCheck";
    case Over::signIn:
        return "signIn";
    }
    return "?";
}

// The search's scene, the client update feed held at launch until the test lets it answer, with a
// newer client.
class KeysOnTop : public SearchScene {
protected:
    QQuickItem *aboutPanel() const {
        QQuickItem *close = itemIn(window->contentItem(), QStringLiteral("aboutClose"));
        return close ? close->parentItem() : nullptr;
    }
    bool topOpen(Over over) const {
        switch (over) {
        case Over::launchUpdate:
        case Over::updateCheck:
            return app->appState().showAppUpdateSheet() || updateSheet();
        case Over::about:
            return aboutOpen();
        case Over::signIn:
            return item(QStringLiteral("loginView")) != nullptr;
        }
        return false;
    }

    // Brings `over` over the open search as a person or the service does; the item inside it
    // that holds the keyboard, or null.
    QQuickItem *bringOver(Over over) {
        AppState &state = app->appState();
        switch (over) {
        case Over::launchUpdate:
            // The feed answers only now: the sheet comes over the search. Again, it is shown again.
            if (std::exchange(feedAnswered, true))
                state.setShowAppUpdateSheet(true);
            else if (!svc.release(QStringLiteral("feed")))
                return nullptr;
            break;
        case Over::updateCheck:
            if (!state.showAppUpdateSheet()) {
                if (!quietCheckAnswered())
                    return nullptr;
                openApplicationMenu();
                chooseEntry(QStringLiteral("Check for Updates\u2026"));
            }
            break;
        case Over::about:
            openApplicationMenu();
            chooseEntry(QStringLiteral("About Reveziz"));
            if (!settleUntil([&] { return aboutPanel() && focusInside(aboutPanel()); }))
                return nullptr;
            return aboutPanel();
        case Over::signIn:
            // As the tray panel's «ورود» or the pet's nudge asks for it.
            state.auth()->setLoginPresented(true);
            if (!settleUntil([&] {
                    return item(QStringLiteral("mobileField")) &&
                           focusInside(item(QStringLiteral("mobileField")));
                }))
                return nullptr;
            return item(QStringLiteral("card"));
        }
        if (!settleUntil([&] { return updateSheet() && focusInside(updateSheet()); }))
            return nullptr;
        return updateSheet();
    }

    bool feedAnswered = false;
};

// The launch's update check: held for the launch case, else nothing new at launch (the update
// check from the menu then finds the newer client).
class KeysOnTopOfTheSearch : public KeysOnTop, public ::testing::WithParamInterface<Over> {
protected:
    Feed feed() const override { return GetParam() == Over::launchUpdate ? Feed::held : Feed::onCheck; }
};

} // namespace

// Each sheet or card that comes over the open search, with a word typed and its hits shown:
// Tab moves inside it, Return presses its control, Escape closes it, and the search takes none
// of these keys: its query, filter and chosen hit stay, and once the top one has gone the
// keyboard is back in its field.
TEST_P(KeysOnTopOfTheSearch, EscapeTabAndReturnGoToWhatIsOnTop) {
    const Over over = GetParam();
    ASSERT_NO_FATAL_FAILURE(openSearch());
    QQuickItem *top = bringOver(over);
    ASSERT_NE(top, nullptr) << "nothing came over the search";
    expectSearchAsItWas();

    // Tab moves among the top one's controls; the update sheet's «بعداً» is reached.
    for (int i = 0; i < 2; ++i) {
        QQuickItem *before = focused();
        key(Qt::Key_Tab);
        EXPECT_TRUE(focusInside(top)) << "Tab left it for " << nameOf(focused()).toStdString();
        EXPECT_NE(focused(), before) << "Tab did not move";
    }
    expectSearchAsItWas();
    if (over == Over::launchUpdate || over == Over::updateCheck) {
        ASSERT_NE(tabTo(QStringLiteral("laterButton"), 6), nullptr) << "Tab never reached «بعداً»";
        ASSERT_TRUE(focusInside(top));
    }

    // Return presses the top one's focused control: «بعداً», the About panel's «باشد», the
    // sign-in card's step with its empty field (which stays).
    if (over == Over::about)
        ASSERT_NE(tabTo(QStringLiteral("aboutClose"), 6), nullptr);
    if (over == Over::signIn)
        for (int i = 0; i < 6 && !focusInside(item(QStringLiteral("mobileField"))); ++i)
            key(Qt::Key_Tab);
    key(Qt::Key_Return);
    if (over == Over::signIn)
        EXPECT_TRUE(topOpen(over)) << "Return closed the card";
    else
        ASSERT_TRUE(settleUntil([&] { return !topOpen(over); })) << "Return did not press its button";
    expectSearchAsItWas();
    if (!topOpen(over)) {
        ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("queryField"))); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        top = bringOver(over);
        ASSERT_NE(top, nullptr) << "it did not come again";
    }

    // Escape closes the top one only.
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !topOpen(over); })) << "Escape did not close it";
    expectSearchAsItWas();
    ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("queryField"))); }))
        << "the focus is on " << nameOf(focused()).toStdString();

    // The search has its keys again: Escape empties the query, then closes it.
    key(Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return queryText().isEmpty(); }));
    key(Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return !controller()->searchPresented(); }));
}

INSTANTIATE_TEST_SUITE_P(Covers, KeysOnTopOfTheSearch,
                         ::testing::Values(Over::launchUpdate, Over::about, Over::updateCheck, Over::signIn),
                         [](const ::testing::TestParamInfo<Over> &info) {
                             return std::string(nameOf(info.param));
                         });

// A menu open over the search takes the arrows and Escape; the search's query and chosen hit
// stay, and its field has the keyboard again once the menu has gone.
TEST_F(KeysOnTop, AMenuOverTheSearchTakesItsKeys) {
    ASSERT_NO_FATAL_FAILURE(openSearch());
    openApplicationMenu();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_TRUE(menuOpen(QStringLiteral("applicationMenu")));
    expectSearchAsItWas();
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return menuGone(QStringLiteral("applicationMenu")); }));
    expectSearchAsItWas();
    ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("queryField"))); }))
        << "the focus is on " << nameOf(focused()).toStdString();
}

// The menu is open as the launch's update sheet comes: the sheet waits for it, the menu keeps the
// keyboard, About chosen from it opens, and the update sheet comes once About has closed.
TEST_F(KeysOnTop, TheLaunchUpdateSheetWaitsForAnOpenMenuAndWhatWasChosenOpens) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    openApplicationMenu();
    AppState &state = app->appState();
    ASSERT_TRUE(svc.release(QStringLiteral("feed")));
    ASSERT_TRUE(settleUntil([&] {
        auto *sheets = window->findChild<QQuickItem *>(QStringLiteral("windowSheets"));
        return state.showAppUpdateSheet() && sheets && sheets->property("updateWaits").toBool();
    })) << "the sheet did not wait for the menu";
    EXPECT_EQ(updateSheet(), nullptr) << "the sheet came over the open menu";
    EXPECT_TRUE(menuOpen(QStringLiteral("applicationMenu")));

    chooseEntry(QStringLiteral("About Reveziz"));
    ASSERT_TRUE(settleUntil([&] { return aboutPanel() && focusInside(aboutPanel()); }))
        << "About did not open; the focus is on " << nameOf(focused()).toStdString();
    EXPECT_EQ(updateSheet(), nullptr) << "the sheet came over About";
    key(Qt::Key_Tab);
    EXPECT_TRUE(focusInside(aboutPanel())) << "Tab left About for " << nameOf(focused()).toStdString();

    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !aboutOpen(); }));
    ASSERT_TRUE(settleUntil([&] { return updateSheet() && focusInside(updateSheet()); }))
        << "the update sheet did not come; the focus is on " << nameOf(focused()).toStdString();
    ASSERT_NE(tabTo(QStringLiteral("laterButton"), 6), nullptr) << "Tab never reached «بعداً»";
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !state.showAppUpdateSheet() && updateSheet() == nullptr; }));
    EXPECT_TRUE(menuGone(QStringLiteral("applicationMenu")));
}

namespace {

// The window with no client update to offer: sheets come only when asked for.
class KeysOnTopOfALayer : public KeysOnTop {
protected:
    Feed feed() const override { return Feed::none; }
};

} // namespace

// Every layer's own keys yield to a sheet over it, not only the search's. The sign-in card under
// the connection help (asked for by the pet's nudge): Tab stays in the sheet, Escape closes the
// sheet only, and the card has its field, its digits and the keyboard again. The screenshot viewer
// under About: the arrows turn no picture, Escape closes About only, and then the viewer.
TEST_F(KeysOnTopOfALayer, ASheetOverTheSignInCardOrTheScreenshotViewerTakesTheirKeys) {
    AppState &state = app->appState();
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    {
        SCOPED_TRACE("the sign-in card under the connection help");
        state.auth()->setLoginPresented(true);
        ASSERT_TRUE(settleUntil([&] {
            return item(QStringLiteral("mobileField")) && focusInside(item(QStringLiteral("mobileField")));
        }));
        type(QStringLiteral("0912"));
        state.setShowConnectionHelp(true);
        // The sheet's own item, which holds its controls.
        QQuickItem *sheet = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            sheet = popupAround(itemIn(window->contentItem(), QStringLiteral("connectionHelpClose")));
            return sheet && focusInside(sheet);
        })) << "the focus is on "
            << nameOf(focused()).toStdString();
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Tab);
            EXPECT_TRUE(focusInside(sheet)) << "Tab left the sheet for " << nameOf(focused()).toStdString();
        }
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !state.showConnectionHelp(); }))
            << "Escape did not close the sheet";
        ASSERT_NE(item(QStringLiteral("loginView")), nullptr) << "Escape closed the card under the sheet";
        ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("mobileField"))); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        EXPECT_TRUE(
            item(QStringLiteral("mobileField"))->property("text").toString().endsWith(QStringLiteral("912")));
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("loginView")) == nullptr; }));
    }
    {
        SCOPED_TRACE("the screenshot viewer under About");
        state.navigateToSoftware(QStringLiteral("lumina-photo"));
        ASSERT_TRUE(waitForItem(QStringLiteral("screenshotThumb_0")));
        auto *page = item(QStringLiteral("appDetailView"))->property("page").value<AppDetailPage *>();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(tabTo(QStringLiteral("screenshotThumb_0"), 80), nullptr);
        key(Qt::Key_Return);
        ASSERT_TRUE(
            settleUntil([&] { return page->viewerOpen() && item(QStringLiteral("screenshotViewer")); }));
        const int shown = page->selectedScreenshotIndex();
        ASSERT_NO_FATAL_FAILURE(openApplicationMenu());
        ASSERT_NO_FATAL_FAILURE(chooseEntry(QStringLiteral("About Reveziz")));
        ASSERT_TRUE(settleUntil([&] { return aboutPanel() && focusInside(aboutPanel()); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        for (const Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab, Qt::Key_Tab}) {
            key(k);
            EXPECT_TRUE(focusInside(aboutPanel()))
                << "the focus left About for " << nameOf(focused()).toStdString();
        }
        EXPECT_EQ(page->selectedScreenshotIndex(), shown) << "the arrows turned the picture under About";
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !aboutOpen(); })) << "Escape did not close About";
        EXPECT_TRUE(page->viewerOpen()) << "Escape closed the viewer under About";
        key(Qt::Key_Escape);
        EXPECT_TRUE(settleUntil([&] { return !page->viewerOpen(); }))
            << "the viewer did not take Escape again";
    }
}

namespace {

// A sheet open when a layer is asked for from outside the window.
enum class Sheet { update, about };
// The layer asked for: the sign-in card from the tray panel (or the pet), the search the tray
// panel hands a word over to.
enum class Beneath { signIn, search };

class ALayerOpenedUnderASheet : public KeysOnTop,
                                public ::testing::WithParamInterface<std::tuple<Sheet, Beneath>> {
protected:
    double presenceOf(const QString &name) const {
        auto *fader = window->findChild<QQuickItem *>(name);
        return fader ? fader->property("presence").toDouble() : -1;
    }
};

} // namespace

// A layer that opens while a sheet is over the window comes beneath it and leaves it the
// keyboard: the focus stays in the sheet, Tab goes round the sheet's controls, Escape closes the
// sheet, and then the layer, still open, has the focus in its field. The card gives the focus back
// where it was as it took it.
TEST_P(ALayerOpenedUnderASheet, TakesTheFocusOnlyOnceTheSheetHasGone) {
    const Sheet sheet = std::get<0>(GetParam());
    const Beneath beneath = std::get<1>(GetParam());
    AppState &state = app->appState();
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    QQuickItem *inner = bringOver(sheet == Sheet::update ? Over::launchUpdate : Over::about);
    ASSERT_NE(inner, nullptr) << "the sheet did not come";
    const QPointer<QQuickItem> top = popupAround(inner);
    ASSERT_NE(top, nullptr);
    auto sheetOpen = [&] { return sheet == Sheet::update ? topOpen(Over::launchUpdate) : aboutOpen(); };

    const QString fieldName =
        beneath == Beneath::signIn ? QStringLiteral("mobileField") : QStringLiteral("queryField");
    const QString faderName =
        beneath == Beneath::signIn ? QStringLiteral("loginOverlay") : QStringLiteral("searchOverlay");
    if (beneath == Beneath::signIn) {
        state.auth()->setLoginPresented(true);
    } else {
        state.setGlobalSearch(QStringLiteral("ar"));
        state.setRequestOpenSearch(true);
    }
    // The layer stands whole beneath the sheet (the search with the hits of the word handed over),
    // and its field's request for the focus is held, or the focus has gone to it.
    QPointer<QQuickItem> input;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *field = item(fieldName);
        if (!field || presenceOf(faderName) < 1)
            return false;
        if (beneath == Beneath::search && !(overlay() && overlay()->panel() == QLatin1String("results")))
            return false;
        input = field->property(beneath == Beneath::signIn ? "input" : "textInput").value<QQuickItem *>();
        return input && (!focusInside(top) || KeyLayers::waiting(input));
    })) << "the layer did not come";
    EXPECT_TRUE(focusInside(top)) << "the layer took the focus from the sheet: it is on "
                                  << nameOf(focused()).toStdString();

    // Tab goes round the sheet's controls and comes back to where it started.
    QQuickItem *start = focused();
    bool round = false;
    for (int i = 0; i < 8 && !round; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusInside(top)) << "Tab left the sheet for " << nameOf(focused()).toStdString();
        round = focused() == start;
    }
    EXPECT_TRUE(round) << "Tab did not come round the sheet";

    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !sheetOpen(); })) << "Escape did not close the sheet";
    ASSERT_TRUE(settleUntil([&] { return item(fieldName) && focusInside(item(fieldName)); }))
        << "the layer did not take the focus: it is on " << nameOf(focused()).toStdString();
    if (beneath == Beneath::search) {
        expectSearchAsItWas();
    } else {
        type(QStringLiteral("0912"));
        EXPECT_TRUE(item(fieldName)->property("text").toString().endsWith(QStringLiteral("912")));
    }

    // The layer goes as it came, and the focus is left on a control of the window.
    for (int i = 0; i < (beneath == Beneath::search ? 2 : 1); ++i)
        key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item(fieldName) == nullptr; })) << "Escape did not close the layer";
    ASSERT_TRUE(settleUntil([&] { return focused() && focused() != window->contentItem(); }))
        << "the focus was lost: it is on " << nameOf(focused()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Under, ALayerOpenedUnderASheet,
                         ::testing::Combine(::testing::Values(Sheet::update, Sheet::about),
                                            ::testing::Values(Beneath::signIn, Beneath::search)),
                         [](const ::testing::TestParamInfo<std::tuple<Sheet, Beneath>> &info) {
                             return std::string(std::get<0>(info.param) == Sheet::update ? "updateSheet"
                                                                                         : "about") +
                                    (std::get<1>(info.param) == Beneath::signIn ? "_signIn" : "_search");
                         });

namespace {

enum class Dialog { about, launchUpdate, updateCheck, connectionHelp, versionsModal, screenshotViewer };

const char *nameOf(Dialog dialog) {
    switch (dialog) {
    case Dialog::about:
        return "about";
    case Dialog::launchUpdate:
        return "launchUpdate";
    case Dialog::updateCheck:
        return "updateCheck";
    case Dialog::connectionHelp:
        return "connectionHelp";
    case Dialog::versionsModal:
        return "versionsModal";
    case Dialog::screenshotViewer:
        return "screenshotViewer";
    }
    return "?";
}

// The launch's update feed held for its sheet, else nothing new at launch and a newer client
// found by the check from the menu.
class ADialogOpens : public KeysOnTop, public ::testing::WithParamInterface<Dialog> {
protected:
    Feed feed() const override { return GetParam() == Dialog::launchUpdate ? Feed::held : Feed::onCheck; }
    // Opens it as a person does; the dialog a reader is told of, once it is there.
    QQuickItem *open(Dialog dialog) {
        AppState &state = app->appState();
        const auto shown = [&](const QString &name) -> QQuickItem * {
            return settleUntil([&] { return itemIn(window->contentItem(), name) != nullptr; })
                       ? itemIn(window->contentItem(), name)
                       : nullptr;
        };
        switch (dialog) {
        case Dialog::about:
            openApplicationMenu();
            chooseEntry(QStringLiteral("About Reveziz"));
            return popupAround(shown(QStringLiteral("aboutClose")));
        case Dialog::launchUpdate:
            if (!svc.release(QStringLiteral("feed")))
                return nullptr;
            return popupAround(shown(QStringLiteral("laterButton")));
        case Dialog::updateCheck:
            if (!quietCheckAnswered())
                return nullptr;
            openApplicationMenu();
            chooseEntry(QStringLiteral("Check for Updates\u2026"));
            return popupAround(shown(QStringLiteral("laterButton")));
        case Dialog::connectionHelp:
            state.setShowConnectionHelp(true);
            return popupAround(shown(QStringLiteral("connectionHelpClose")));
        case Dialog::versionsModal:
        case Dialog::screenshotViewer: {
            state.navigateToSoftware(QStringLiteral("lumina-photo"));
            const bool versions = dialog == Dialog::versionsModal;
            if (!waitForItem(versions ? QStringLiteral("otherVersionsButton")
                                      : QStringLiteral("screenshotThumb_0")))
                return nullptr;
            if (!tabTo(versions ? QStringLiteral("otherVersionsButton")
                                : QStringLiteral("screenshotThumb_0")))
                return nullptr;
            key(Qt::Key_Return);
            return shown(versions ? QStringLiteral("versionsPanel") : QStringLiteral("screenshotViewer"));
        }
        }
        return nullptr;
    }
};

} // namespace

// Every sheet and dialog opens with the keyboard on a control inside it, its default button where
// it has one, so a reader tells the dialog with the control at once: the focus event that names a
// control of it is sent. About's keyboard started on its panel, and a reader heard nothing until
// the first Tab.
TEST_P(ADialogOpens, WithTheFocusOnAControlInsideIt) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    const FocusTold reader;
    QQuickItem *dialog = open(GetParam());
    ASSERT_NE(dialog, nullptr) << "it did not open";
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *f = focused();
        return f && f != dialog && dialog->isAncestorOf(f) && f->activeFocusOnTab();
    })) << "the focus is not on a control of it but on "
        << nameOf(focused()).toStdString();
    ASSERT_TRUE(settleUntil([&] {
        for (const FocusTold::Told &t : reader.told())
            if (t.object == focused() && !t.name.isEmpty() && t.role != QAccessible::Dialog)
                return true;
        return false;
    })) << "no focus event named the control: "
        << reader.list();
    if (GetParam() == Dialog::about) {
        // The default button, «باشد»: Return closes About as it did.
        EXPECT_EQ(focused()->objectName(), QStringLiteral("aboutClose"));
        key(Qt::Key_Return);
        EXPECT_TRUE(settleUntil([&] { return !aboutOpen(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ADialogOpens,
                         ::testing::Values(Dialog::about, Dialog::launchUpdate, Dialog::updateCheck,
                                           Dialog::connectionHelp, Dialog::versionsModal,
                                           Dialog::screenshotViewer),
                         [](const ::testing::TestParamInfo<Dialog> &info) {
                             return std::string(nameOf(info.param));
                         });
