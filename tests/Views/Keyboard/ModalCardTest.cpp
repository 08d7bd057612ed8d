// The shared modal card as a person meets it in the installed-apps update sheet: a tap on the
// card's body neither closes it nor dismisses the update, the backdrop does; the sheet comes by
// itself, so the focus starts on «بستن» (a key meant for the page beneath starts nothing), Tab and
// Backtab stay among the card's buttons; Escape dismisses; the focus goes back where it was. A
// screen reader hears which application the update is for, and its size.

#include "ComponentScene.h"

#include "Views/Keyboard/ModalFocus.h"

#include <QAccessible>
#include <QPointer>

namespace {

// The update sheet over a page whose button has the focus.
struct SheetScene : ComponentScene {
    SheetScene()
        : ComponentScene(" property int dismissals: 0\n"
                         " property int updates: 0\n"
                         " Button { objectName: \"pageButton\"; text: \"صفحه\"; focus: true }\n"
                         " UpdateModal { objectName: \"sheet\"; anchors.fill: parent; visible: false\n"
                         "  update: ({ name: \"Lumina Photo\", remoteVersion: \"۳.۲.۱\", remoteFileSize: "
                         "\"۴۱ مگابایت\" })\n"
                         "  onDismiss: { dismissals++; visible = false }\n"
                         "  onUpdateRequested: updates++ }",
                         700, 560) {}
    int dismissals() const { return root->property("dismissals").toInt(); }
    void open() {
        item("pageButton")->forceActiveFocus(Qt::TabFocusReason);
        item("sheet")->setVisible(true);
        EXPECT_TRUE(nextFrame(window));
    }
};

} // namespace

TEST(ModalCard, ATapOnTheUpdateSheetsCardDoesNotDismissIt) {
    SheetScene scene;
    ASSERT_TRUE(scene.window);
    scene.open();
    QQuickItem *card = scene.item("sheetCard");
    ASSERT_NE(card, nullptr);
    for (const char *part : {"sheetTitle", "sheetName", "sheetStatus"}) {
        QQuickItem *text = scene.item(part);
        scene.clickAt(text, QPointF(text->width() / 2, text->height() / 2));
    }
    scene.clickAt(card, QPointF(6, 6));
    scene.clickAt(card, QPointF(card->width() / 2, card->height() - 6));
    EXPECT_EQ(scene.dismissals(), 0);
    EXPECT_TRUE(scene.item("sheet")->isVisible());

    scene.clickAt(scene.item("sheetBackdrop"), QPointF(10, 10));
    EXPECT_EQ(scene.dismissals(), 1);
}

TEST(ModalCard, TabStaysInsideTheSheetAndEscapeDismissesItGivingTheFocusBack) {
    SheetScene scene;
    ASSERT_TRUE(scene.window);
    QQuickItem *pageButton = scene.item("pageButton");
    scene.open();
    QQuickItem *card = scene.item("sheetCard");
    EXPECT_TRUE(card->hasActiveFocus());
    QQuickItem *close = scene.item("sheetClose");
    QQuickItem *primary = scene.item("sheetPrimary");
    QList<QQuickItem *> reached;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(scene.window, Qt::Key_Tab);
        reached.append(scene.window->activeFocusItem());
    }
    EXPECT_EQ(reached, (QList<QQuickItem *>{primary, close, primary, close}));
    QTest::keyClick(scene.window, Qt::Key_Backtab);
    EXPECT_EQ(scene.window->activeFocusItem(), primary);
    QTest::keyClick(scene.window, Qt::Key_Backtab);
    EXPECT_EQ(scene.window->activeFocusItem(), close);
    QTest::keyClick(scene.window, Qt::Key_Tab);
    QTest::keyClick(scene.window, Qt::Key_Space);
    EXPECT_EQ(scene.root->property("updates").toInt(), 1);

    QTest::keyClick(scene.window, Qt::Key_Escape);
    EXPECT_EQ(scene.dismissals(), 1);
    EXPECT_FALSE(scene.item("sheet")->isVisible());
    EXPECT_TRUE(pageButton->hasActiveFocus());
}

TEST(ModalCard, TheUpdateSheetStartsOnCloseAndTellsAScreenReaderWhatItUpdates) {
    SheetScene scene;
    ASSERT_TRUE(scene.window);
    QAccessible::setActive(true);
    scene.open();
    EXPECT_EQ(scene.window->activeFocusItem(), scene.item("sheetClose"));
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(scene.item("sheetCard"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    // A reader meets the sheet by its name, then its button: both say the application.
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Lumina Photo، نسخه ۳.۲.۱ منتشر شد!"));
    EXPECT_EQ(dialog->text(QAccessible::Description),
              QStringLiteral("آخرین نسخه برای دانلود آماده است، حجم دانلود: ۴۱ مگابایت"));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(scene.item("sheetPrimary"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("به‌روزرسانی کن، Lumina Photo"));
    QTest::keyClick(scene.window, Qt::Key_Space);
    EXPECT_EQ(scene.root->property("updates").toInt(), 0);
    EXPECT_EQ(scene.dismissals(), 1);
}

// Left on its other button and dismissed, the sheet opened again starts on «بستن», as the first
// time: a key then starts nothing.
TEST(ModalCard, OpenedAgainTheUpdateSheetStartsOnCloseNotWhereItWasLeft) {
    SheetScene scene;
    ASSERT_TRUE(scene.window);
    for (int round = 0; round < 2; ++round) {
        scene.open();
        EXPECT_EQ(scene.window->activeFocusItem(), scene.item("sheetClose")) << "opening " << round + 1;
        QTest::keyClick(scene.window, Qt::Key_Tab);
        EXPECT_EQ(scene.window->activeFocusItem(), scene.item("sheetPrimary"));
        QTest::keyClick(scene.window, Qt::Key_Escape);
        EXPECT_FALSE(scene.item("sheet")->isVisible());
    }
    scene.open();
    QTest::keyClick(scene.window, Qt::Key_Space);
    EXPECT_EQ(scene.root->property("updates").toInt(), 0);
    EXPECT_EQ(scene.dismissals(), 3);
}

// The row of buttons under a card is made again from a new list while the card is up (a page's
// data refreshed): when the card goes, the focus goes to the button now standing where the one
// that opened it stood, not to the one taken away.
TEST(ModalCard, TheFocusGoesBackToTheControlMadeAgainInTheOpenersPlace) {
    ComponentScene scene(
        " property var names: [\"یک\", \"دو\", \"سه\"]\n"
        " Row { objectName: \"row\"\n"
        "  Repeater { model: names\n"
        "   Button { objectName: \"row_\" + index; text: modelData } } }\n"
        " ModalCard { objectName: \"card\"; title: \"کارت\"; anchors.fill: parent; visible: false\n"
        "  onDismissRequested: visible = false\n"
        "  Button { objectName: \"cardButton\"; text: \"بستن\" } }",
        500, 300);
    ASSERT_TRUE(scene.window);
    QPointer<QQuickItem> opener = findShown(scene.window->contentItem(), QStringLiteral("row_1"));
    ASSERT_NE(opener, nullptr);
    opener->forceActiveFocus(Qt::TabFocusReason);
    scene.item("card")->setVisible(true);
    ASSERT_TRUE(nextFrame(scene.window));
    ASSERT_TRUE(ModalFocus::contains(scene.item("card"), scene.window->activeFocusItem()));

    scene.root->setProperty("names",
                            QStringList{QStringLiteral("یک"), QStringLiteral("دو"), QStringLiteral("سه")});
    QQuickItem *again = nullptr;
    for (QQuickItem *button : scene.item("row")->childItems())
        if (button != opener && button->objectName() == QLatin1String("row_1"))
            again = button;
    ASSERT_NE(again, nullptr) << "the row was not made again";

    QTest::keyClick(scene.window, Qt::Key_Escape);
    EXPECT_FALSE(scene.item("card")->isVisible());
    EXPECT_EQ(scene.window->activeFocusItem(), again);
}

// A card made inside a layer its binding hides (an item page's screenshot viewer and versions
// modal, made with every item page) does not cover the page for the moment it is being made:
// what lies under it stays on screen throughout. Shown, it covers the page; hidden, it gives it
// back.
TEST(ModalCard, ACardMadeHiddenNeverCoversThePage) {
    ComponentScene scene(" Item { objectName: \"page\"; anchors.fill: parent\n"
                         "  readonly property bool seen: OnScreen.shown\n"
                         "  property int hidden: 0\n"
                         "  onSeenChanged: if (!seen) hidden++ }\n"
                         " property bool cardShown: false\n"
                         " Loader { objectName: \"later\"; anchors.fill: parent; active: false\n"
                         "  sourceComponent: FadingLayer { anchors.fill: parent; shown: cardShown\n"
                         "   ModalCard { anchors.fill: parent; title: \"کارت\" } } }",
                         500, 400);
    ASSERT_TRUE(scene.window);
    QQuickItem *page = scene.item("page");
    ASSERT_TRUE(page->property("seen").toBool());

    scene.item("later")->setProperty("active", true);
    ASSERT_TRUE(nextFrame(scene.window));
    ASSERT_TRUE(nextFrame(scene.window));
    EXPECT_EQ(page->property("hidden").toInt(), 0);
    EXPECT_TRUE(page->property("seen").toBool());

    scene.root->setProperty("cardShown", true);
    EXPECT_TRUE(waitUntil([&] { return !page->property("seen").toBool(); }));
    scene.root->setProperty("cardShown", false);
    EXPECT_TRUE(waitUntil([&] { return page->property("seen").toBool(); }));
}
