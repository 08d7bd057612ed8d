// The content-type home page's hero slider as it turns: a change of slide fades the slide coming
// in over the one replaced and moves the dots, or, with reduced motion asked for, changes them at
// once.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "HomeTestSupport.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

QList<QQuickItem *> named(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> out;
    if (root->objectName() == name)
        out << root;
    for (QQuickItem *child : root->childItems())
        out << named(child, name);
    return out;
}

struct HeroSliderViewTest : ::testing::TestWithParam<bool> {
    void SetUp() override {
        objects.desktop.setReduceMotion(GetParam());
        RevezizApp::configureApplication(*qGuiApp);
        registerRevezizQmlModule(engine);
        QList<QVariantMap> rows;
        for (const char *title : {"A", "B", "C"})
            rows << QVariantMap{{QStringLiteral("title"), QString::fromLatin1(title)},
                                {QStringLiteral("backgroundImage"), QString()}};
        slides.setRows(rows);
        QQmlComponent component(&engine);
        // Right to left, as the application lays its windows out.
        component.setData("import QtQuick\nimport Reveziz\nHeroSliderView { width: 600; "
                          "LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }",
                          QUrl());
        view.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        view->setProperty("slides", QVariant::fromValue(static_cast<QObject *>(&slides)));
        view->setParentItem(window.contentItem());
        window.resize(640, 320);
        window.show();
        ASSERT_TRUE(nextFrame(&window));
    }
    void TearDown() override {
        view.reset();
        deletePostponed();
    }

    double opacityOf(int slide) {
        return named(view.get(), QStringLiteral("heroSlide")).value(slide)->opacity();
    }
    QQuickItem *dot(int position) { return named(view.get(), QStringLiteral("heroDot")).value(position); }
    double dotWidth(int position) { return dot(position)->width(); }
    // The dots from the first, on the right, 6 apart and filling their row.
    void expectDotsInARow() {
        const double rowWidth = dot(0)->parentItem()->width();
        EXPECT_DOUBLE_EQ(dot(0)->x() + dotWidth(0), rowWidth);
        for (int i = 1; i < 3; ++i)
            EXPECT_DOUBLE_EQ(dot(i)->x() + dotWidth(i) + 6, dot(i - 1)->x()) << "dot " << i;
        EXPECT_DOUBLE_EQ(dot(2)->x(), 0);
    }

    hometest::ManualClock clock;
    ViewHarness objects;
    RecordListModel slides{{QStringLiteral("title"), QStringLiteral("backgroundImage")}};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

} // namespace

TEST_P(HeroSliderViewTest, ASlideChangeCrossFadesUnlessMotionIsReduced) {
    const bool reduced = GetParam();
    ASSERT_EQ(named(view.get(), QStringLiteral("heroSlide")).size(), 3);
    EXPECT_EQ(opacityOf(0), 1);
    EXPECT_EQ(opacityOf(1), 0);
    EXPECT_EQ(dotWidth(0), 16);

    clock.advance(5000);
    ASSERT_EQ(QQmlProperty::read(view.get(), "index").toInt(), 1);
    if (!reduced) {
        // A fade in the rotation's steps: halfway the second slide half in over the first, still
        // whole beneath it, and the wide dot half moved (the two dots as wide together as ever).
        clock.advance(175);
        EXPECT_EQ(opacityOf(0), 1);
        EXPECT_DOUBLE_EQ(opacityOf(1), 0.5);
        EXPECT_DOUBLE_EQ(dotWidth(0), 10.5);
        EXPECT_DOUBLE_EQ(dotWidth(1), 10.5);
        expectDotsInARow();
        clock.advance(175);
    }
    // The first slide gone, the second whole, the wide dot moved: at once with reduced motion,
    // else once the fade is done.
    EXPECT_EQ(opacityOf(0), 0);
    EXPECT_EQ(opacityOf(1), 1);
    EXPECT_EQ(dotWidth(0), 5);
    EXPECT_EQ(dotWidth(1), 16);
    expectDotsInARow();
}

INSTANTIATE_TEST_SUITE_P(Motion, HeroSliderViewTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Reduced") : std::string("Full");
                         });
