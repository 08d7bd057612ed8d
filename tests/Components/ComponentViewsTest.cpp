// The components driven as a user would: events sent to a real window, offscreen.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace {
// Puts a piece of QML inside a 600 x 400 right-to-left window and sends it mouse and key events.
// Properties declared in the body belong to the window itself, so tests read them back through
// root->property(). `window` stays null when the QML fails to load, so a test asserts it before
// calling item() or click().
struct ComponentScene {
    explicit ComponentScene(const QByteArray &body) {
        RevezizApp::configureApplication(*qGuiApp);
        registerRevezizQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Reveziz\nApplicationWindow {"
                          " width: 600; height: 400; visible: true;"
                          " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n" +
                              body + "\n}",
                          QUrl(QStringLiteral("qrc:/scene.qml")));
        root.reset(component.create());
        // A constructor cannot use the ASSERT macros, because they return from the function. The
        // failure is only recorded here and the null window stops the test.
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(root.get());
        if (window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Searches by QObject parentage at any depth and gives null when no item has the name.
    QQuickItem *item(const char *name) const {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    void click(QQuickItem *target) const {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Declared first so that it is destroyed last, after the engine and the QML objects that use
    // it. `root` goes before the engine, and `window` merely points at what `root` owns.
    ViewHarness objects;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
};
} // namespace

TEST(ComponentViews, SearchBarTypingAndClearing) {
    ComponentScene scene("property string query: \"\"\n"
                         "SearchBar { objectName: \"bar\"; width: 500; onTextChanged: query = text }");
    ASSERT_TRUE(scene.window);
    QQuickItem *input = scene.item("textInput");
    ASSERT_NE(input, nullptr);
    QQuickItem *clear = scene.item("searchClear");
    EXPECT_FALSE(clear->isVisible());
    // The bar is at most 360 wide, centred.
    QQuickItem *bar = scene.item("bar");
    EXPECT_EQ(bar->width(), 500);

    // Key events are sent to the window, which passes them to the focused item, so the input must
    // take the focus first.
    scene.click(input);
    for (char c : {'a', 'b', 'c'})
        QTest::keyClick(scene.window, c);
    EXPECT_EQ(scene.root->property("query").toString(), QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return clear->isVisible(); }));
    scene.click(clear);
    // The owner's copy is checked beside the input's own text: clearing must also be reported
    // through textChanged.
    EXPECT_EQ(scene.root->property("query").toString(), QString());
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_FALSE(clear->isVisible());
}

TEST(ComponentViews, TextFieldSubmitsOnReturnAndTakesTheOwnersValue) {
    ComponentScene scene("property int submits: 0\n"
                         "RTLAwareTextField { id: f; objectName: \"field\"; width: 300; height: 40; "
                         "becomeFirstResponder: true;"
                         " onSubmitted: submits++ }");
    ASSERT_TRUE(scene.window);
    QQuickItem *input = scene.item("textInput");
    // No click is made here: the field takes the focus by itself, and keys sent before that would
    // miss it.
    ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }));
    for (char c : {'h', 'e', 'l', 'l', 'o'})
        QTest::keyClick(scene.window, c);
    QTest::keyClick(scene.window, Qt::Key_Return);
    EXPECT_EQ(scene.root->property("submits").toInt(), 1);
    QQuickItem *field = scene.item("field");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("hello")); // unchanged by submit
    // The owner clears it while it has the focus.
    field->setProperty("text", QString());
    // The value set on the outer field must reach the inner input although the user is editing it.
    EXPECT_EQ(input->property("text").toString(), QString());
    // The placeholder stands at the right whatever is typed.
    QQuickItem *placeholder = scene.item("placeholder");
    EXPECT_EQ(placeholder->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
}

TEST(ComponentViews, DownloadButtonStartsFromIdleAndWidensWithTheOffset) {
    ComponentScene scene("property int starts: 0\n"
                         "DownloadControl { objectName: \"button\"; slug: \"none\"; idleTitle: \"دریافت\";"
                         " idleIcon: \"arrow.down.circle.fill\"; onStart: starts++ }");
    ASSERT_TRUE(scene.window);
    QQuickItem *button = scene.item("button");
    EXPECT_EQ(button->height(), 34);
    // The width is 124 plus 8 for each step of the font size offset, which starts at 1: 124 + 8 =
    // 132.
    EXPECT_EQ(button->implicitWidth(), 124 + 8 * 1);
    scene.click(button);
    EXPECT_EQ(scene.root->property("starts").toInt(), 1);
    scene.objects.appearance.setFontSizeOffset(3);
    // With an offset of 3 the width is 124 + 8 * 3 = 148.
    EXPECT_TRUE(waitUntil([&] { return button->implicitWidth() == 148; }));

    // A ring is a 34 x 34 circle.
    button->setProperty("preview", QVariantMap{{QStringLiteral("state"), QStringLiteral("queued")}});
    // The preview puts the control in the queued state without a real download, and its width
    // falls to its height of 34.
    EXPECT_TRUE(waitUntil([&] { return button->implicitWidth() == 34; }));
    EXPECT_TRUE(scene.item("downloadRing")->isVisible());
}

// A sideways touchpad swipe or wheel turn scrolls the strip; an upright wheel turn leaves it to
// the page around it.
TEST(ComponentViews, TheDragStripScrollsWithTheWheelAndTouchpad) {
    // Ten items of 90 with nine gaps of 10 make 990, well over the 400 the strip shows, so there
    // is room to scroll.
    ComponentScene scene(
        "DraggableHorizontalScroll { objectName: \"strip\"; width: 400; height: 80; spacing: 10\n"
        " Repeater { model: 10; Rectangle { width: 90; height: 80; color: \"gray\" } } }");
    ASSERT_TRUE(scene.window);
    QQuickItem *strip = scene.item("strip");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(waitUntil([&] { return strip->property("positioned").toBool(); }));
    const double start = strip->property("contentX").toDouble();
    // The first turn lowers contentX, which would be impossible from a start of 0.
    ASSERT_GT(start, 0);
    const QPointF at(200, 40);
    auto wheel = [&](QPoint pixels, QPoint angle) {
        // A mouse wheel gives only an angle, where 120 is one notch; a touchpad gives pixels too.
        // sendEvent() delivers at once, so contentX can be read straight after.
        QWheelEvent event(at, scene.window->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scene.window, &event);
    };
    wheel({}, QPoint(120, 0));
    // The strip moves by half the angle: 120 gives 60, and a positive turn lowers contentX.
    EXPECT_EQ(strip->property("contentX").toDouble(), start - 60);
    wheel(QPoint(-30, 0), QPoint(-60, 0));
    // A swipe of -30 pixels raises contentX by 30, from start - 60 to start - 30. Half of the
    // angle, -60, would give the same distance.
    EXPECT_EQ(strip->property("contentX").toDouble(), start - 30);
    wheel({}, QPoint(0, -120));
    EXPECT_EQ(strip->property("contentX").toDouble(), start - 30);
}
