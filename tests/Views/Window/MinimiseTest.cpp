// A listener's place kept across a minimise: the window minimised (another window taking the
// keyboard meanwhile, as the desktop does) and restored keeps the focus on the control it was on,
// deep in the apps list, on a part notice's «تلاش مجدد», or on a control of the sheet or card on
// top, rather than on the page's first control or on the bare sheet; and a reader is told where it
// is as the window comes back.

#include "DrivenApp.h"
#include "FocusTold.h"

#include <QWindow>

namespace {

class Minimised : public DrivenApp {
protected:
    // Minimised, another window active, then restored and active again, as a person does it from
    // the panel.
    void minimiseAndRestore() {
        window->showMinimized();
        ASSERT_TRUE(settleUntil([&] { return window->visibility() == QWindow::Minimized; }));
        QWindow other;
        other.resize(200, 100);
        other.show();
        other.requestActivate();
        ASSERT_TRUE(settleUntil([&] { return other.isActive(); }));
        // Shown again before it is active again: the window manager maps it, then gives it the
        // keyboard.
        window->showNormal();
        ASSERT_TRUE(
            settleUntil([&] { return window->visibility() != QWindow::Minimized && window->isExposed(); }));
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
        window->requestActivate();
        ASSERT_TRUE(settleUntil([&] { return window->isActive() && focused() != nullptr; }));
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    }
};

// The store front's catalogue refused: its part notice stands with its retry.
class MinimisedWithAPartMissing : public Minimised {
protected:
    void scriptService() override {
        ASSERT_TRUE(svc.refuse(QStringLiteral("404"), 20, {}, QStringLiteral("/discover")));
    }
};

// What lies on top as the window is minimised, with the focus on a control other than its default.
enum class Layer { updateSheet, about, signIn };

class MinimisedUnderALayer : public Minimised, public ::testing::WithParamInterface<Layer> {
protected:
    bool offersClientUpdate() const override { return GetParam() == Layer::updateSheet; }
    void SetUp() override {
        Minimised::SetUp();
        if (!HasFatalFailure())
            QAccessible::setActive(true);
    }
    void TearDown() override {
        QAccessible::setActive(false);
        Minimised::TearDown();
    }
};

} // namespace

TEST_F(Minimised, KeepsTheFocusDeepInTheAppsList) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    key(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem(QStringLiteral("appListRow_daftar-notes")));
    // Into the list, then down its rows.
    for (int i = 0; i < 40 && !focusInside(item(QStringLiteral("appsList"))); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focusInside(item(QStringLiteral("appsList"))))
        << "Tab never reached the list; the focus is on " << nameOf(focused()).toStdString();
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Down);
    const QPointer<QQuickItem> before = focused();

    ASSERT_NO_FATAL_FAILURE(minimiseAndRestore());
    EXPECT_EQ(focused(), before.data()) << "the focus is on " << nameOf(focused()).toStdString();
}

TEST_F(MinimisedWithAPartMissing, KeepsTheFocusOnTheNoticesRetry) {
    ASSERT_TRUE(waitForItem(QStringLiteral("missingPart_catalogue")));
    QQuickItem *notice = item(QStringLiteral("missingPart_catalogue"));
    QQuickItem *retry = nullptr;
    for (int i = 0; i < 40 && !retry; ++i) {
        key(Qt::Key_Tab);
        if (focused() && focused()->objectName() == QLatin1String("errorRetry") &&
            notice->isAncestorOf(focused()))
            retry = focused();
    }
    ASSERT_NE(retry, nullptr) << "Tab never reached the retry";
    const QPointer<QQuickItem> before = focused();

    ASSERT_NO_FATAL_FAILURE(minimiseAndRestore());
    EXPECT_EQ(focused(), before.data()) << "the focus is on " << nameOf(focused()).toStdString();
}

TEST_P(MinimisedUnderALayer, KeepsTheFocusOnTheLayersControlAndTellsIt) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    QQuickItem *layer = nullptr;
    switch (GetParam()) {
    case Layer::updateSheet:
        // The sheet that came by itself, its «دانلود و نصب» reached by Tab.
        ASSERT_TRUE(settleUntil([&] { return updateSheet() && focusInside(updateSheet()); }));
        layer = updateSheet();
        ASSERT_NE(tabTo(QStringLiteral("installButton"), 4), nullptr);
        break;
    case Layer::about:
        ASSERT_NO_FATAL_FAILURE(openApplicationMenu());
        ASSERT_NO_FATAL_FAILURE(chooseEntry(QStringLiteral("About Reveziz")));
        ASSERT_TRUE(
            settleUntil([&] { return aboutOpen() && focused() && focused()->objectName() == "aboutClose"; }));
        layer = focused()->parentItem();
        ASSERT_NE(tabTo(QStringLiteral("aboutWebsite"), 4), nullptr);
        break;
    case Layer::signIn:
        click(QStringLiteral("signInButton"));
        ASSERT_TRUE(settleUntil([&] {
            return item(QStringLiteral("mobileField")) && focusInside(item(QStringLiteral("mobileField")));
        }));
        layer = item(QStringLiteral("loginView"));
        type(QStringLiteral("0912"));
        break;
    }
    ASSERT_NE(layer, nullptr);
    const QPointer<QQuickItem> before = focused();
    ASSERT_TRUE(before && focusInside(layer));

    FocusTold told;
    ASSERT_NO_FATAL_FAILURE(minimiseAndRestore());
    EXPECT_EQ(focused(), before.data()) << "the focus is on " << nameOf(focused()).toStdString();
    // A reader hears the control as the window comes back, not the bare window.
    EXPECT_TRUE(told.toldOf(before)) << told.list();
}

INSTANTIATE_TEST_SUITE_P(On, MinimisedUnderALayer,
                         ::testing::Values(Layer::updateSheet, Layer::about, Layer::signIn),
                         [](const ::testing::TestParamInfo<Layer> &info) {
                             switch (info.param) {
                             case Layer::updateSheet:
                                 return std::string("updateSheet");
                             case Layer::about:
                                 return std::string("about");
                             case Layer::signIn:
                                 return std::string("signIn");
                             }
                             return std::string();
                         });
