// The settings screen driven as a user would: its tiles, menu, segments and switches write
// straight into the appearance and pet managers, which keep every choice across a restart.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/Species/Species.h"
#include "TestSupport.h"
#include "Views/Settings/PetPreview.h"
#include "Views/Settings/SettingsRules.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

struct SettingsScreen : ::testing::Test {
    void SetUp() override {
        objects = std::make_unique<ViewHarness>();
        RevezizApp::configureApplication(*qGuiApp);
        registerRevezizQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Reveziz\nApplicationWindow {"
                          " width: 900; height: 3200; visible: true;"
                          " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                          " SettingsView { anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/scene.qml")));
        root.reset(component.create());
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(root.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        root.reset();
        objects.reset();
    }
    // The last visible item of that name in the scene (items made by a repeater are the scene's
    // children, not the repeater's).
    QQuickItem *item(const QString &name, QQuickItem *under = nullptr) const {
        QQuickItem *found = nullptr;
        const std::function<void(QQuickItem *)> visit = [&](QQuickItem *at) {
            if (!at->isVisible())
                return;
            if (at->objectName() == name)
                found = at;
            for (QQuickItem *child : at->childItems())
                visit(child);
        };
        visit(under ? under : window->contentItem());
        return found;
    }
    void click(const QString &name) const {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        // Where it stands once the scene is laid out: a section that has just appeared is placed
        // by the layouts' polish, which runs before the next frame.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(waitUntil([&] { return frames.count() > 0; }, 10000));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    std::unique_ptr<ViewHarness> objects;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST(SettingsRules, FontSizeStepNames) {
    const QList<std::pair<int, QString>> cases{{0, QStringLiteral("پیش‌فرض")},
                                               {1, QStringLiteral("بزرگ")},
                                               {2, QStringLiteral("بزرگ‌تر")},
                                               {3, QStringLiteral("خیلی بزرگ")},
                                               {4, QStringLiteral("+4")},
                                               {10, QStringLiteral("+10")}};
    for (const auto &[offset, label] : cases)
        EXPECT_EQ(SettingsRules::fontSizeLabel(offset), label) << offset;
}

TEST(PetPreviewCache, DrawsOncePerKindAndColourAndNeverForNone) {
    EXPECT_FALSE(PetPreview::image(PetKind::none, 0).has_value());
    const int before = PetPreview::cachedCount();
    const std::optional<QImage> first = PetPreview::image(PetKind::hapoo, 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->isNull());
    EXPECT_EQ(PetPreview::cachedCount(), before + 1);
    const std::optional<QImage> again = PetPreview::image(PetKind::hapoo, 1);
    EXPECT_EQ(PetPreview::cachedCount(), before + 1);
    EXPECT_EQ(first->cacheKey(), again->cacheKey()); // the same picture, not drawn again
    EXPECT_EQ(PetPreview::variants(PetKind::hapoo).size(), Species::make(PetKind::hapoo)->variants.size());
    EXPECT_TRUE(PetPreview::variants(PetKind::none).isEmpty());
}

TEST_F(SettingsScreen, AppearanceAndFontChoicesAreStoredAndSurviveARestart) {
    // On a first launch the size step is "بزرگ" (offset 1) and the mode follows the system.
    EXPECT_TRUE(item("fontSize_1")->property("isSelected").toBool());
    EXPECT_TRUE(item("mode_system")->property("isSelected").toBool());
    // Right to left: automatic, light, dark.
    EXPECT_GT(item("mode_system")->mapToScene({0, 0}).x(), item("mode_light")->mapToScene({0, 0}).x());
    EXPECT_GT(item("mode_light")->mapToScene({0, 0}).x(), item("mode_dark")->mapToScene({0, 0}).x());

    click("mode_dark");
    click("fontSize_3");
    EXPECT_EQ(objects->appearance.modeName(), QStringLiteral("dark"));
    EXPECT_EQ(objects->appearance.fontSizeOffset(), 3);
    ASSERT_TRUE(
        waitUntil([&] { return item("mode_dark") && item("mode_dark")->property("isSelected").toBool(); }));
    EXPECT_FALSE(item("mode_system")->property("isSelected").toBool());
    // Pressing the chosen tile again keeps it chosen.
    click("mode_dark");
    EXPECT_EQ(objects->appearance.modeName(), QStringLiteral("dark"));

    // The font menu offers the system font and each bundled family, and shows the chosen one.
    QQuickItem *menu = item("fontMenu");
    ASSERT_NE(menu, nullptr);
    // The bundled families are read from their files once the screen asks for them.
    ASSERT_TRUE(waitUntil([&] { return menu->property("count").toInt() > 1; }));
    QString chosenName;
    for (const QVariant &option : objects->appearance.property("fontOptions").toList())
        if (option.toMap().value("familyName").toString() == objects->appearance.fontFamily())
            chosenName = option.toMap().value("displayName").toString();
    ASSERT_FALSE(chosenName.isEmpty());
    EXPECT_EQ(menu->property("displayText").toString(), chosenName);
    EXPECT_EQ(menu->property("count").toInt(),
              1 + objects->appearance.property("fontOptions").toList().size());
    menu->setProperty("currentIndex", 0);
    QMetaObject::invokeMethod(menu, "activated", Q_ARG(int, 0));
    EXPECT_EQ(objects->appearance.fontFamily(), AppearanceManager::systemFontFamily);
    // A stored family that no row offers (its font since gone) marks no row, not the system font.
    objects->appearance.setFontFamily(QStringLiteral("Gone Sans"));
    EXPECT_EQ(menu->property("currentIndex").toInt(), -1);
    EXPECT_EQ(menu->property("displayText").toString(), QString());
    objects->appearance.setFontFamily(AppearanceManager::systemFontFamily);
    EXPECT_EQ(menu->property("currentIndex").toInt(), 0);

    // A new manager (the next launch) reads the same choices.
    AppearanceManager next(&objects->desktop);
    EXPECT_EQ(next.modeName(), QStringLiteral("dark"));
    EXPECT_EQ(next.fontSizeOffset(), 3);
    EXPECT_EQ(next.fontFamily(), AppearanceManager::systemFontFamily);
}

TEST_F(SettingsScreen, PetCardEditsThePetManager) {
    // The default pet is the cat, with its description, colours, levels and switches.
    ASSERT_NE(item("pet_zezoz"), nullptr);
    EXPECT_TRUE(item("pet_zezoz")->property("isSelected").toBool());
    EXPECT_NE(item("petBlurb"), nullptr);
    // Columns at least 96 wide share the row, filled from the right: "none" first, the cat to
    // its left on the same row.
    QQuickItem *none = item("pet_none");
    QQuickItem *cat = item("pet_zezoz");
    ASSERT_NE(none, nullptr);
    EXPECT_GE(none->width(), 96);
    EXPECT_EQ(none->mapToScene({0, 0}).y(), cat->mapToScene({0, 0}).y());
    EXPECT_GT(none->mapToScene({0, 0}).x(), cat->mapToScene({0, 0}).x());

    click("pet_none");
    EXPECT_EQ(objects->petManager.kind(), PetKind::none);
    ASSERT_TRUE(waitUntil([&] { return item("petBlurb") == nullptr; }));
    EXPECT_EQ(item("petColours"), nullptr);
    EXPECT_EQ(item("petSwitches"), nullptr);

    click("pet_hapoo");
    EXPECT_EQ(objects->petManager.kind(), PetKind::hapoo);
    ASSERT_TRUE(waitUntil([&] { return item("petColours") != nullptr; }));
    const int colours = int(Species::make(PetKind::hapoo)->variants.size());
    ASSERT_GT(colours, 1);
    EXPECT_NE(item(QStringLiteral("colour_%1").arg(colours - 1)), nullptr);
    EXPECT_EQ(item(QStringLiteral("colour_%1").arg(colours)), nullptr);
    EXPECT_TRUE(waitUntil([&] { return item("colour_1")->width() > 0; }));
    click(QStringLiteral("colour_1"));
    EXPECT_EQ(objects->petManager.variant(), 1)
        << item("colour_1")->metaObject()->className() << " " << item("colour_1")->mapToScene({0, 0}).x()
        << "," << item("colour_1")->mapToScene({0, 0}).y() << " " << item("colour_1")->width() << "x"
        << item("colour_1")->height();

    // A level's segment and a switch.
    QQuickItem *chase = item("level_chase");
    ASSERT_NE(chase, nullptr);
    QQuickItem *often = item(QStringLiteral("segment_3"), chase);
    ASSERT_NE(often, nullptr);
    const QPointF centre = often->mapToScene(QPointF(often->width() / 2, often->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_EQ(objects->petManager.chase(), 3);
    const bool perching = objects->petManager.perching();
    click("switch_perching");
    EXPECT_EQ(objects->petManager.perching(), !perching);
    // The desktop's panel is found by itself here: no switch asks for a precise Dock.
    EXPECT_EQ(item("switch_preciseDock"), nullptr);

    // Stored under the pet's keys: the next launch's manager reads them back.
    PetManager next;
    EXPECT_EQ(next.kind(), PetKind::hapoo);
    EXPECT_EQ(next.variant(), 1);
    EXPECT_EQ(next.chase(), 3);
    EXPECT_EQ(next.perching(), !perching);
}
