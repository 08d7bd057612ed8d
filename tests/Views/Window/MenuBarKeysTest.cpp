// The window's menu bar by keys alone, as the desktop has it: F10 opens the first menu on its first
// entry and a reader is told of it, Left and Right go between the menus (the bar reads right to
// left), Down and Return choose, Escape closes and gives the focus back where it was; Alt and a
// title's letter open that menu. From the store front and over the open search; and the bar in
// use while the sign-in card is open, by the pointer and by keys, the card staying beneath.

#include "FocusTold.h"
#include "SearchScene.h"

#include <QAccessible>

namespace {

enum class From { storeFront, search };

// The store front, or the search's scene; nothing new at launch, the check from the menu finds a
// newer client.
class MenuBarByKeys : public SearchScene, public ::testing::WithParamInterface<From> {
protected:
    Feed feed() const override { return Feed::onCheck; }
    // The keyboard where it was before the bar: on `before`, or in the search's field.
    bool focusBack(QQuickItem *before) const {
        if (GetParam() == From::search)
            return focusInside(item(QStringLiteral("queryField")));
        return focused() == before;
    }
    // The search, where the bar was used over it, as it was.
    void expectAsItWas() {
        if (GetParam() == From::search)
            expectSearchAsItWas();
    }
};

} // namespace

// A walk by keys alone to About and to «Check for Updates…» and back.
TEST_P(MenuBarByKeys, WalkToAboutAndToTheUpdateCheckAndBack) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    if (GetParam() == From::search)
        ASSERT_NO_FATAL_FAILURE(openSearch());
    else
        ASSERT_TRUE(settleUntil([&] { return focused() && focused()->activeFocusOnTab(); }));
    QQuickItem *const before = focused();
    ASSERT_NE(before, nullptr);

    // F10: the first menu, on its first entry, told to a reader.
    const FocusTold reader;
    key(Qt::Key_F10);
    ASSERT_TRUE(settleUntil([&] { return menuOpen("applicationMenu") && focusedEntry() == "About Reveziz"; }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(reader.toldOf(focused())) << reader.list();
    // Left: the next menu of a right-to-left bar; Right: back.
    key(Qt::Key_Left);
    ASSERT_TRUE(settleUntil([&] { return menuOpen("navigateMenu") && focusedEntry() == "Discover"; }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(menuGone("applicationMenu"));
    key(Qt::Key_Right);
    ASSERT_TRUE(settleUntil([&] { return menuOpen("applicationMenu") && focusedEntry() == "About Reveziz"; }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(menuGone("navigateMenu"));
    // Escape: closed, the keyboard back where it was.
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return menuGone("applicationMenu") && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    expectAsItWas();

    // F10 and Return: About, on its «باشد»; Escape: back.
    key(Qt::Key_F10);
    ASSERT_TRUE(settleUntil([&] { return focusedEntry() == "About Reveziz"; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] {
        return aboutOpen() && focused() && focused()->objectName() == "aboutClose";
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !aboutOpen() && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    expectAsItWas();

    // F10, Down and Return: the update check, whose sheet opens on «بعداً»; Escape: back.
    key(Qt::Key_F10);
    ASSERT_TRUE(settleUntil([&] { return focusedEntry() == "About Reveziz"; }));
    key(Qt::Key_Down);
    ASSERT_TRUE(settleUntil([&] { return focusedEntry() == QStringLiteral("Check for Updates\u2026"); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] {
        return updateSheet() && focused() && focused()->objectName() == QLatin1String("laterButton");
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !updateSheet() && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    expectAsItWas();

    // F10 twice: opened and closed. Alt+N: the Navigate menu.
    key(Qt::Key_F10);
    ASSERT_TRUE(settleUntil([&] { return menuOpen("applicationMenu"); }));
    key(Qt::Key_F10);
    ASSERT_TRUE(settleUntil([&] { return menuGone("applicationMenu") && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    key(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(settleUntil([&] { return menuOpen("navigateMenu"); })) << "Alt+N opened nothing";
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return menuGone("navigateMenu") && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    expectAsItWas();
}

INSTANTIATE_TEST_SUITE_P(From, MenuBarByKeys, ::testing::Values(From::storeFront, From::search),
                         [](const ::testing::TestParamInfo<From> &info) {
                             return std::string(info.param == From::search ? "search" : "storeFront");
                         });

namespace {

class MenuBarOverTheCard : public MenuBarByKeys {};

} // namespace

// The sign-in card open: a click on the bar's title opens its menu and the card stays; About
// chosen there opens over the card, and once it has gone the card has its field and the keyboard.
// F10 opens the menu over the card too, and Escape gives the keyboard back to the card's field.
TEST_P(MenuBarOverTheCard, OpensItsMenuAndTheCardStays) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    app->appState().auth()->setLoginPresented(true);
    ASSERT_TRUE(settleUntil([&] {
        return item(QStringLiteral("mobileField")) && focusInside(item(QStringLiteral("mobileField")));
    }));
    auto *bar = window->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(bar))
        EXPECT_EQ(node->role(), QAccessible::MenuBar);

    if (GetParam() == From::storeFront) {
        QQuickItem *title = menuTitle(QStringLiteral("applicationMenu"));
        ASSERT_NE(title, nullptr);
        click(title);
    } else {
        key(Qt::Key_F10);
    }
    ASSERT_TRUE(settleUntil([&] { return menuOpen("applicationMenu"); })) << "no menu opened";
    EXPECT_TRUE(app->appState().auth()->isLoginPresented()) << "the card closed";
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] {
        return menuGone("applicationMenu") && focusInside(item(QStringLiteral("mobileField")));
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    EXPECT_TRUE(app->appState().auth()->isLoginPresented()) << "the card closed";

    key(Qt::Key_F10);
    ASSERT_TRUE(settleUntil([&] { return focusedEntry() == "About Reveziz"; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return aboutOpen(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !aboutOpen() && focusInside(item(QStringLiteral("mobileField"))); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(app->appState().auth()->isLoginPresented()) << "the card closed";
}

// By the pointer ("storeFront") or by F10 ("search" stands for keys here).
INSTANTIATE_TEST_SUITE_P(By, MenuBarOverTheCard, ::testing::Values(From::storeFront, From::search),
                         [](const ::testing::TestParamInfo<From> &info) {
                             return std::string(info.param == From::search ? "keys" : "pointer");
                         });
