// A listener's place kept across a minimise: the window minimised (another window taking the
// keyboard meanwhile, as the desktop does) and restored keeps the focus on the control it was on,
// deep in the apps list or on a part notice's «تلاش مجدد», rather than on the page's first control.

#include "DrivenApp.h"

#include <QWindow>

namespace {

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
}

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
