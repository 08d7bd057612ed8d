// A listener is told each sheet once, whole: the focus enters a sheet in one step, on the control
// it opens on, so a reader meets the dialog, its title and its message with that control every
// time (never the bare popup first and the control a moment later, no longer a new dialog); the
// mandatory client update, which opens on its message, says the message once. Closing the
// screenshot viewer tells the focus once the viewer's layer has gone, and another picture in it
// is told by which of how many.

#include "DrivenApp.h"
#include "FocusTold.h"
#include "Views/Keyboard/KeyboardFocus.h"

#include <QAccessible>
#include <QSignalSpy>

#include <functional>

namespace {

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
}

// The popup's own item (the dialog a reader reads) around `item`, or null.
QQuickItem *popupAround(QQuickItem *item) {
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (at->inherits("QQuickPopupItem"))
            return at;
    return nullptr;
}

// How a sheet comes: About from the menu; the launch's update over the sign-in card as the feed
// answers; a mandatory release.
enum class Coming { about, launchOverSignIn, mandatory };

class SheetTold : public DrivenApp, public ::testing::WithParamInterface<Coming> {
protected:
    bool offersClientUpdate() const override { return GetParam() == Coming::launchOverSignIn; }
    void scriptService() override {
        if (GetParam() == Coming::launchOverSignIn)
            ASSERT_TRUE(svc.script(QStringLiteral("GET /appcast.xml"),
                                   QList<Answer>{Answer::held(QStringLiteral("feed")), Answer{}}));
    }
    QString opensOn() const {
        switch (GetParam()) {
        case Coming::about:
            return QStringLiteral("aboutClose");
        case Coming::launchOverSignIn:
            return QStringLiteral("laterButton");
        case Coming::mandatory:
            return QStringLiteral("updateMessage");
        }
        return {};
    }
};

} // namespace

// The first focus event inside the sheet names the control it opens on, and the popup itself is
// never told alone; the dialog is named by its title and described by its message, unless the
// control says the message (then it is said there, once).
TEST_P(SheetTold, TheFocusEntersTheSheetOnItsControlInOneStep) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    if (GetParam() == Coming::launchOverSignIn) {
        app->appState().auth()->setLoginPresented(true);
        ASSERT_TRUE(settleUntil([&] {
            return item(QStringLiteral("mobileField")) && focusInside(item(QStringLiteral("mobileField")));
        }));
    }
    FocusTold reader;
    switch (GetParam()) {
    case Coming::about:
        ASSERT_NO_FATAL_FAILURE(openApplicationMenu());
        reader.clear();
        ASSERT_NO_FATAL_FAILURE(chooseEntry(QStringLiteral("About Reveziz")));
        break;
    case Coming::launchOverSignIn:
        ASSERT_TRUE(svc.release(QStringLiteral("feed")));
        break;
    case Coming::mandatory: {
        ApplicationInfo release;
        release.latestVersion = QStringLiteral("2.1.0");
        release.build = QStringLiteral("210");
        release.mandatory = true;
        app->appState().setAppUpdate(release);
        app->appState().setShowAppUpdateSheet(true);
        break;
    }
    }
    ASSERT_TRUE(settleUntil([&] { return focused() && focused()->objectName() == opensOn(); }))
        << "the sheet is on " << nameOf(focused()).toStdString();
    QQuickItem *control = focused();
    QQuickItem *popup = popupAround(control);
    ASSERT_NE(popup, nullptr);

    QList<FocusTold::Told> inside;
    for (const FocusTold::Told &t : reader.told())
        if (auto *at = qobject_cast<QQuickItem *>(t.object.data());
            at && (at == popup || popup->isAncestorOf(at)))
            inside << t;
    ASSERT_FALSE(inside.isEmpty()) << reader.list();
    EXPECT_EQ(inside.first().object, control) << reader.list();
    for (const FocusTold::Told &t : std::as_const(inside))
        EXPECT_NE(t.object, popup) << "the bare sheet was told: " << reader.list();

    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(popup);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_FALSE(dialog->text(QAccessible::Name).isEmpty());
    const QString controlName = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    const QString description = dialog->text(QAccessible::Description);
    // A reader presents a dialog with the labels inside it (static texts of three words or more),
    // then the focused control: the control is none of them, and none says what it says; the
    // client update sheet's message is among them.
    QStringList labels;
    const std::function<void(QAccessibleInterface *)> noLabelRepeats = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || child->state().invisible)
                continue;
            const QString text = child->text(QAccessible::Name).trimmed();
            if (child->role() == QAccessible::StaticText &&
                text.split(u' ', Qt::SkipEmptyParts).size() >= 3) {
                EXPECT_NE(child->object(), control) << "the focused control is read among the labels";
                EXPECT_FALSE(controlName.contains(text))
                    << "the focused control says a label again: " << text.toStdString();
                labels << text;
            }
            noLabelRepeats(child);
        }
    };
    noLabelRepeats(dialog);
    if (GetParam() == Coming::launchOverSignIn)
        EXPECT_TRUE(labels.contains(dialog->text(QAccessible::Description).trimmed()))
            << "the release is not said: " << labels.join(QStringLiteral(" | ")).toStdString();
    if (GetParam() == Coming::mandatory) {
        EXPECT_TRUE(controlName.startsWith(QStringLiteral("نسخه ۲.۱.۰"))) << controlName.toStdString();
        EXPECT_TRUE(description.isEmpty()) << "the message is said twice: " << description.toStdString();
    } else {
        EXPECT_FALSE(description.isEmpty()) << "the sheet's message is not said";
        EXPECT_NE(controlName, description);
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetTold,
                         ::testing::Values(Coming::about, Coming::launchOverSignIn, Coming::mandatory),
                         [](const ::testing::TestParamInfo<Coming> &info) {
                             switch (info.param) {
                             case Coming::about:
                                 return std::string("about");
                             case Coming::launchOverSignIn:
                                 return std::string("launchOverSignIn");
                             case Coming::mandatory:
                                 return std::string("mandatory");
                             }
                             return std::string("?");
                         });

namespace {

class ViewerTold : public DrivenApp {
protected:
    // Lumina Photo's page, its viewer opened by Return on the first thumbnail and shown whole,
    // with the keyboard inside it.
    void openViewerByKeys() {
        ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
        app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
        ASSERT_TRUE(waitForItem(QStringLiteral("otherVersionsButton")));
        ASSERT_NE(tabTo(QStringLiteral("screenshotThumb_0")), nullptr);
        key(Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] {
            QQuickItem *layer = item(QStringLiteral("screenshotViewerLayer"));
            return layer && layer->opacity() == 1 && focusInside(item(QStringLiteral("screenshotViewer")));
        }));
    }
};

} // namespace

// The viewer opened by keys from the first thumbnail: the next picture is told «پیش‌نمایش ۲ از
// …»; Escape gives the focus back to the page, told once, after the viewer's layer has gone.
TEST_F(ViewerTold, AnotherPictureAndTheFocusBackAreToldOnce) {
    ASSERT_NO_FATAL_FAILURE(openViewerByKeys());

    QQuickItem *announcer = findAny(window->contentItem(), QStringLiteral("viewerPictureAnnouncer"));
    ASSERT_NE(announcer, nullptr);
    QSignalSpy said(announcer, SIGNAL(said(QString)));
    key(Qt::Key_Right);
    ASSERT_TRUE(settleUntil([&] { return !said.isEmpty(); })) << "the next picture was not told";
    const QString counter = item(QStringLiteral("viewerCounter"))->property("text").toString();
    EXPECT_TRUE(counter.startsWith(QStringLiteral("۲ از "))) << counter.toStdString();
    EXPECT_EQ(said.takeFirst().first().toString(), QStringLiteral("پیش‌نمایش ") + counter);

    // Each telling of the focus, with whether the viewer's layer still stood then.
    QList<std::pair<QPointer<QQuickItem>, bool>> told;
    QObject context;
    for (KeyboardFocus *focus : window->findChildren<KeyboardFocus *>())
        if (focus->window() == window)
            QObject::connect(focus, &KeyboardFocus::focusTold, &context, [&](QQuickItem *at) {
                told.append({at, item(QStringLiteral("screenshotViewerLayer")) != nullptr});
            });
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("screenshotViewerLayer")) == nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return !told.isEmpty(); })) << "the focus back was not told";
    ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().first, focused()) << nameOf(focused()).toStdString();
    EXPECT_FALSE(told.first().second) << "told while the viewer's layer covered the page";
    EXPECT_TRUE(focused()->objectName().startsWith(QStringLiteral("screenshotThumb_")))
        << nameOf(focused()).toStdString();
}

// The viewer's keys come before its focused control: Return on «بستن» and Space on «تصویر قبلی»
// show the next picture, as they do anywhere in the viewer; Escape alone closes it.
TEST_F(ViewerTold, ReturnAndSpaceOnAFocusedViewerButtonShowTheNextPicture) {
    ASSERT_NO_FATAL_FAILURE(openViewerByKeys());
    const auto counter = [&] { return item(QStringLiteral("viewerCounter"))->property("text").toString(); };
    ASSERT_TRUE(counter().startsWith(QStringLiteral("۱ از "))) << counter().toStdString();

    const struct {
        const char *button;
        Qt::Key key;
        const char *after;
    } cases[] = {
        {"viewerCloseButton", Qt::Key_Return, "۲ از "},
        {"viewerPreviousButton", Qt::Key_Space, "۳ از "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(tabTo(QString::fromLatin1(c.button)), nullptr);
        key(c.key);
        EXPECT_TRUE(settleUntil([&] { return counter().startsWith(QString::fromUtf8(c.after)); }))
            << counter().toStdString();
        EXPECT_TRUE(item(QStringLiteral("screenshotViewer")) != nullptr) << "the viewer closed";
        EXPECT_EQ(focused()->objectName(), QString::fromLatin1(c.button)) << "the focus moved";
    }
    key(Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return item(QStringLiteral("screenshotViewerLayer")) == nullptr; }));
}
