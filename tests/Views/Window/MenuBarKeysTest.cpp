// The window's menu bar by keys alone, as the desktop has it: F10 opens the first menu on its first
// entry and a reader is told of it, Left and Right go between the menus (the bar reads right to
// left), Down and Return choose, Escape closes and gives the focus back where it was; Alt and a
// title's letter open that menu as F10 does. From the store front and over the open search; and the bar in
// use while the sign-in card is open, by the pointer and by keys, the card staying beneath.

#include "FocusTold.h"
#include "SearchScene.h"

#include <QAccessible>

#include <tuple>

namespace {

enum class From { storeFront, search };

// A key that opens a menu of the bar, the menu it opens with its first two entries, and the other
// menu, which Left and Right go to, with its first entry.
struct Opener {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *menu;
    const char *first;
    const char *second;
    const char *otherMenu;
    const char *otherFirst;
};

const Opener openers[] = {
    {"F10", Qt::Key_F10, Qt::NoModifier, "applicationMenu", "About Reveziz", "Check for Updates\u2026",
     "navigateMenu", "Discover"},
    {"AltR", Qt::Key_R, Qt::AltModifier, "applicationMenu", "About Reveziz", "Check for Updates\u2026",
     "navigateMenu", "Discover"},
    {"AltN", Qt::Key_N, Qt::AltModifier, "navigateMenu", "Discover", "Apps", "applicationMenu",
     "About Reveziz"},
};

void PrintTo(const Opener &opener, std::ostream *out) {
    *out << opener.name;
}

// The store front, or the search's scene; nothing new at launch, the check from the menu finds a
// newer client.
class MenuBarKeysFixture : public SearchScene {
protected:
    Feed feed() const override { return Feed::onCheck; }
    virtual From from() const = 0;
    // The keyboard where it was before the bar: on `before`, or in the search's field.
    bool focusBack(QQuickItem *before) const {
        if (from() == From::search)
            return focusInside(item(QStringLiteral("queryField")));
        return focused() == before;
    }
    // The search, where the bar was used over it, as it was.
    void expectAsItWas() {
        if (from() == From::search)
            expectSearchAsItWas();
    }
    // The store front or the search, with the keyboard on a control of it: that control.
    QQuickItem *start() {
        if (!waitForItem(QStringLiteral("signInButton")) || !quietCheckAnswered())
            return nullptr;
        if (from() == From::search)
            openSearch();
        else
            settleUntil([&] { return focused() && focused()->activeFocusOnTab(); });
        return focused();
    }
};

class MenuBarByKeys : public MenuBarKeysFixture,
                      public ::testing::WithParamInterface<std::tuple<From, Opener>> {
protected:
    From from() const override { return std::get<0>(GetParam()); }
    const Opener &opener() const { return std::get<1>(GetParam()); }
    void press() { key(opener().key, opener().modifiers); }
    bool openOn(const char *menu, const char *entry) const {
        return menuOpen(QString::fromLatin1(menu)) && focusedEntry() == QString::fromUtf8(entry);
    }
};

} // namespace

// A walk by keys alone, from F10 or a title's letter (Alt+R, Alt+N), to the menu beside, to About
// and to «Check for Updates…» and back. The menu opens on its first entry, told to a reader; F10
// again closes it, a title's letter again never does.
TEST_P(MenuBarByKeys, WalkToAboutAndToTheUpdateCheckAndBack) {
    const Opener &o = opener();
    const bool letter = o.modifiers != Qt::NoModifier;
    QQuickItem *const before = start();
    ASSERT_NE(before, nullptr);
    ASSERT_FALSE(HasFatalFailure());

    // The key: its menu, on its first entry, told to a reader.
    const FocusTold reader;
    press();
    ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(reader.toldOf(focused())) << reader.list();
    // Left: the other menu of the bar, on its first entry; Right: back.
    key(Qt::Key_Left);
    ASSERT_TRUE(settleUntil([&] { return openOn(o.otherMenu, o.otherFirst); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(menuGone(o.menu));
    key(Qt::Key_Right);
    ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_TRUE(menuGone(o.otherMenu));
    // Escape: closed, the keyboard back where it was.
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return menuGone(o.menu) && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    expectAsItWas();

    // The key twice: F10 opens and closes. A title's letter pressed twice at once (a press that
    // comes twice) leaves its menu open on its first entry; and once the person went down it, the
    // letter again has it open on its first entry again, as does the other title's letter for its
    // menu; the Alt key alone, handed back late, leaves it open.
    if (letter) {
        QTest::keyClick(window, o.key, o.modifiers);
        QTest::keyClick(window, o.key, o.modifiers);
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
        ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        key(Qt::Key_Down);
        ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.second); }));
        press();
        ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        // The plain Alt of that press handed back late, as a screen reader listening to the keys
        // does: the menu stays open where it is.
        key(Qt::Key_Down);
        key(Qt::Key_Alt);
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
        EXPECT_TRUE(openOn(o.menu, o.second)) << "the focus is on " << nameOf(focused()).toStdString();
        press();
        ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        const Opener &other = std::string(o.name) == "AltN" ? openers[1] : openers[2];
        key(other.key, other.modifiers);
        ASSERT_TRUE(settleUntil([&] { return openOn(o.otherMenu, o.otherFirst) && menuGone(o.menu); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return menuGone(o.otherMenu) && focusBack(before); }))
            << "the focus is on " << nameOf(focused()).toStdString();
    } else {
        press();
        ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }));
        press();
        ASSERT_TRUE(settleUntil([&] { return menuGone(o.menu) && focusBack(before); }))
            << "the focus is on " << nameOf(focused()).toStdString();
    }
    expectAsItWas();

    if (QLatin1String(o.menu) != QLatin1String("applicationMenu")) {
        // Down: the second entry.
        press();
        key(Qt::Key_Down);
        ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.second); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return menuGone(o.menu) && focusBack(before); }))
            << "the focus is on " << nameOf(focused()).toStdString();
        return;
    }

    // Return: About, on its «باشد»; the key over it opens no menu; Escape: back.
    press();
    ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] {
        return aboutOpen() && focused() && focused()->objectName() == "aboutClose";
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    press();
    EXPECT_FALSE(menuOpen(o.menu)) << "the menu opened over About";
    EXPECT_EQ(focused()->objectName(), QStringLiteral("aboutClose"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !aboutOpen() && focusBack(before); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    expectAsItWas();

    // Down and Return: the update check, whose sheet opens on «بعداً»; Escape: back.
    press();
    ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.first); }));
    key(Qt::Key_Down);
    ASSERT_TRUE(settleUntil([&] { return openOn(o.menu, o.second); }))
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
}

INSTANTIATE_TEST_SUITE_P(From, MenuBarByKeys,
                         ::testing::Combine(::testing::Values(From::storeFront, From::search),
                                            ::testing::ValuesIn(openers)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == From::search ? "search_"
                                                                                        : "storeFront_") +
                                    std::get<1>(info.param).name;
                         });

namespace {

class MenuBarOverTheCard : public MenuBarKeysFixture, public ::testing::WithParamInterface<From> {
protected:
    From from() const override { return GetParam(); }
};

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
