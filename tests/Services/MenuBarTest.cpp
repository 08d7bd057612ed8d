#include "AppStateHarness.h"
#include "Platform/Desktop/AppShell.h"
#include "Platform/Desktop/StatusItem.h"
#include "Services/AppDelegate.h"
#include "Services/AppState.h"
#include "Services/MenuBarController.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QWindow>

#include <algorithm>

namespace {

struct Harness {
    Harness() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        MenuBarController::Options options;
        options.showInStatusArea = false;
        controller = std::make_unique<MenuBarController>(*states.state, &delegate, &engine, nullptr, options);
    }
    RecordingShell shell;
    AppDelegate delegate{shell};
    StateHarness states;
    QQmlEngine engine;
    std::unique_ptr<MenuBarController> controller;
};

} // namespace

TEST(MenuBar, BadgeShowsTheUpdateCountInPersianDigits) {
    Harness h;
    StatusItem &item = h.controller->statusItem();
    EXPECT_EQ(item.title(), QString());
    EXPECT_EQ(item.toolTip(), QStringLiteral("ریوزیز"));

    h.controller->setUpdateCount(12);
    EXPECT_EQ(item.title(), QStringLiteral(" ۱۲"));
    EXPECT_EQ(item.toolTip(), QString::fromUtf8("12 به\u200cروزرسانی در دسترس است"));

    // The same count again leaves the item alone.
    QSignalSpy icon(&item, &StatusItem::iconChanged);
    h.controller->setUpdateCount(12);
    EXPECT_EQ(icon.count(), 0);

    h.controller->setUpdateCount(0);
    EXPECT_EQ(item.title(), QString());
    EXPECT_EQ(item.toolTip(), QStringLiteral("ریوزیز"));
}

TEST(MenuBar, TheBadgeIsPaintedOntoTheIcon) {
    const QImage plain = StatusItem::symbolImage(22);
    const QImage badged = StatusItem::badgedImage(22, QStringLiteral("۱۲"));
    EXPECT_NE(plain, badged);
    EXPECT_EQ(StatusItem::badgedImage(22, QString()), plain);
    // The symbol itself is drawn.
    EXPECT_NE(plain, QImage(22, 22, plain.format()).convertToFormat(plain.format()));
}

TEST(MenuBar, PanelTogglesAndItsActionsReachTheDelegate) {
    const auto panels = [] {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        return std::count_if(windows.begin(), windows.end(),
                             [](QWindow *w) { return w->property("revezizPanel").toBool(); });
    };
    const auto panelsBefore = panels();
    Harness h;
    StatusPopover *popover = h.controller->popover();
    ASSERT_NE(popover, nullptr);
    // The panel's QML is made when it is first shown, not on the way to the first screen.
    EXPECT_EQ(panels(), panelsBefore);

    h.controller->toggle();
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(panels(), panelsBefore + 1);
    ASSERT_NE(popover->window(), nullptr);
    EXPECT_TRUE(popover->window()->property("revezizPanel").toBool());
    h.controller->toggle();
    EXPECT_FALSE(popover->isShown());

    // Open from the menu-bar-only state: the main window and the regular policy come back.
    QWindow main;
    main.show();
    h.delegate.requestQuit();
    ASSERT_FALSE(main.isVisible());
    h.controller->toggle();
    h.controller->openMainWindow();
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(h.shell.activationPolicy(), AppShell::ActivationPolicy::regular);

    // Quit all ends the process although an ordinary quit only hides.
    h.controller->quitForReal();
    EXPECT_EQ(h.shell.terminations, 1);
}

TEST(MenuBar, PanelIsPlacedBelowTheIconInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(340, 500);
    // Below a top-bar icon, centred on it.
    EXPECT_EQ(StatusPopover::placement(QRect(1000, 0, 24, 24), {}, size, screen), QPoint(841, 24));
    // At the right edge: kept on screen.
    EXPECT_EQ(StatusPopover::placement(QRect(1900, 0, 20, 24), {}, size, screen), QPoint(1580, 24));
    // A bottom panel: above the icon.
    EXPECT_EQ(StatusPopover::placement(QRect(1000, 1056, 24, 24), {}, size, screen), QPoint(841, 556));
    // No geometry: at the pointer.
    EXPECT_EQ(StatusPopover::placement(QRect(), QPoint(500, 300), size, screen), QPoint(330, 301));
}
