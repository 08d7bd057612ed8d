// The shared modal card as a person meets it in the installed-apps update sheet: a tap on the
// card's body neither closes it nor dismisses the update, the backdrop does; Tab and Backtab
// stay among the card's buttons; Escape dismisses; the focus goes back where it was.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "QuickItems.h"
#include "TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Shows an update sheet over a page that has one focusable button, and counts what the sheet
// reports. The sheet only signals that it wants to go: the scene's onDismiss handler raises the
// count and hides it. Tests call open() first, then act by clickAt() or by keys sent to the
// window, and read the counters from `root`.
struct SheetScene {
    SheetScene() {
        RevezizApp::configureApplication(*qGuiApp);
        registerRevezizQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Reveziz\n"
                          "ApplicationWindow { width: 700; height: 560; visible: true\n"
                          " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                          " property int dismissals: 0\n"
                          " property int updates: 0\n"
                          " Button { objectName: \"pageButton\"; text: \"صفحه\"; focus: true }\n"
                          " UpdateModal { objectName: \"sheet\"; anchors.fill: parent; visible: false\n"
                          "  update: ({ name: \"Lumina Photo\", remoteVersion: \"۳.۲.۱\", remoteFileSize: "
                          "\"۴۱ مگابایت\" })\n"
                          "  onDismiss: { dismissals++; visible = false }\n"
                          "  onUpdateRequested: updates++ }\n"
                          "}",
                          QUrl(QStringLiteral("qrc:/sheetScene.qml")));
        root.reset(component.create());
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(root.get());
        // With no window there is nothing to wait for, and the tests stop at their own check of
        // `window`.
        if (window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    QQuickItem *item(const char *name) const {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    void clickAt(QQuickItem *target, QPointF local) const {
        // `local` is in the target's own coordinates. The click lands on whatever is topmost
        // there, so aiming at a text also tests what lies behind it.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, target->mapToScene(local).toPoint());
        spinFor(10);
    }
    int dismissals() const { return root->property("dismissals").toInt(); }
    void open() {
        // The page button takes the focus before the sheet appears, so there is a known place for
        // the focus to return to. The short spin lets the sheet finish opening.
        item("pageButton")->forceActiveFocus(Qt::TabFocusReason);
        item("sheet")->setVisible(true);
        spinFor(10);
    }
    // Kept first so that it outlives the engine and the QML objects, which are destroyed before
    // it.
    ViewHarness objects;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST(ModalCard, ATapOnTheUpdateSheetsCardDoesNotDismissIt) {
    SheetScene scene;
    ASSERT_TRUE(scene.window);
    scene.open();
    QQuickItem *card = scene.item("sheetCard");
    ASSERT_NE(card, nullptr);
    // A text that does not take the tap itself must not let it fall through to the backdrop.
    for (const char *part : {"sheetTitle", "sheetName", "sheetStatus"}) {
        QQuickItem *text = scene.item(part);
        scene.clickAt(text, QPointF(text->width() / 2, text->height() / 2));
    }
    // These two points lie 6 inside the card's top left corner and 6 above its bottom edge, where
    // a tap is most easily taken for one outside.
    scene.clickAt(card, QPointF(6, 6));
    scene.clickAt(card, QPointF(card->width() / 2, card->height() - 6));
    EXPECT_EQ(scene.dismissals(), 0);
    EXPECT_TRUE(scene.item("sheet")->isVisible());

    // The same kind of click does dismiss here, which shows that the zero above was not due to
    // clicks getting lost.
    scene.clickAt(scene.item("sheetBackdrop"), QPointF(10, 10));
    EXPECT_EQ(scene.dismissals(), 1);
}

TEST(ModalCard, TabStaysInsideTheSheetAndEscapeDismissesItGivingTheFocusBack) {
    SheetScene scene;
    ASSERT_TRUE(scene.window);
    QQuickItem *pageButton = scene.item("pageButton");
    scene.open();
    QQuickItem *card = scene.item("sheetCard");
    // The card itself holds the focus at first, so the first Tab goes to the close button.
    EXPECT_TRUE(card->hasActiveFocus());
    QQuickItem *close = scene.item("sheetClose");
    QQuickItem *primary = scene.item("sheetPrimary");
    QList<QQuickItem *> reached;
    // Four Tabs over two buttons make two full rounds, so the wrap from the last button to the
    // first is seen and the page button is never reached.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(scene.window, Qt::Key_Tab);
        reached.append(scene.window->activeFocusItem());
    }
    EXPECT_EQ(reached, (QList<QQuickItem *>{close, primary, close, primary}));
    // The focus is on the primary button after the fourth Tab. One Backtab goes to close, and the
    // next wraps round to primary again.
    QTest::keyClick(scene.window, Qt::Key_Backtab);
    EXPECT_EQ(scene.window->activeFocusItem(), close);
    QTest::keyClick(scene.window, Qt::Key_Backtab);
    EXPECT_EQ(scene.window->activeFocusItem(), primary);
    // Space presses the focused primary button. The scene only counts the update and leaves the
    // sheet open, so Escape still has something to dismiss.
    QTest::keyClick(scene.window, Qt::Key_Space);
    EXPECT_EQ(scene.root->property("updates").toInt(), 1);

    QTest::keyClick(scene.window, Qt::Key_Escape);
    EXPECT_EQ(scene.dismissals(), 1);
    EXPECT_FALSE(scene.item("sheet")->isVisible());
    // Hiding the sheet must hand the focus back to the item that had it before open() showed the
    // sheet.
    EXPECT_TRUE(pageButton->hasActiveFocus());
}
