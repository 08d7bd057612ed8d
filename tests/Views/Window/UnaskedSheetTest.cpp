// A sheet that comes by itself over what the person is typing starts nothing: the installed
// application's update sheet, come with the update check's answer while the Manage Apps search has
// the keyboard, takes a Return or a Space meant for the search as «بستن». Nothing is fetched, no
// sign-in card opens, and the search is as it was. Once answered, the sheet is hidden: it takes no
// focus and no reader meets it as the page comes again.

#include "DrivenApp.h"
#include "FocusTold.h"
#include "StandInSignIn.h"

#include <QAccessible>

#include <utility>

namespace {

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
}

// Signed in or not, and the key pressed as the sheet comes.
class UnaskedUpdateSheet : public DrivenApp, public ::testing::WithParamInterface<std::tuple<bool, Qt::Key>> {
protected:
    // The installed application's update sheet's card while it is shown.
    QQuickItem *sheetCard() const { return item(QStringLiteral("sheetCard")); }
    QString searchText() const {
        QQuickItem *field = item(QStringLiteral("installedSearch"));
        return field ? field->property("text").toString() : QStringLiteral("<no field>");
    }
    // Whether a request of the service's files, or of a download's link, reached the stand-in.
    bool fetched() const {
        for (const RecordedRequest &request : svc.requests())
            if (request.path.startsWith(QStringLiteral("/files/")) ||
                request.path.startsWith(QStringLiteral("/download/")))
                return true;
        return false;
    }
    // Whether the window's accessible tree holds a node of `scope` or inside it that a reader
    // reads: anything but an invisible node with no name and nothing inside.
    static bool inTree(QAccessibleInterface *node, const QQuickItem *scope, int depth = 0) {
        if (!node || !node->isValid() || depth > 200)
            return false;
        if (auto *at = qobject_cast<QQuickItem *>(node->object());
            at && (at == scope || scope->isAncestorOf(at)) &&
            (!node->state().invisible || !node->text(QAccessible::Name).isEmpty() || node->childCount() > 0))
            return true;
        for (int i = 0; i < node->childCount(); ++i)
            if (inTree(node->child(i), scope, depth + 1))
                return true;
        return false;
    }
};

} // namespace

// Manage Apps with «Lum» typed in its search; the check's answer held, then let go: the sheet
// comes on «بستن». One Return or one Space closes it and starts nothing; the keyboard is back in
// the search with its text. Ctrl+5 then Ctrl+6: the hidden sheet takes no focus and is not read.
TEST_P(UnaskedUpdateSheet, AReturnOrASpaceMeantForTheSearchStartsNothing) {
    const auto [signedIn, pressed] = GetParam();
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    if (signedIn)
        ASSERT_NO_FATAL_FAILURE(signInAgainst(svc, *app->appState().auth()));
    ASSERT_NO_FATAL_FAILURE(typingInManageAppsWithTheCheckHeld());

    ASSERT_TRUE(svc.release(QStringLiteral("check")));
    ASSERT_TRUE(settleUntil([&] { return sheetCard() && focusInside(sheetCard()); }))
        << "the sheet did not come";
    ASSERT_TRUE(settleUntil([&] {
        return focused() && focused()->objectName() == QLatin1String("sheetClose");
    })) << "the sheet is on "
        << nameOf(focused()).toStdString();

    key(pressed);
    // What an update asked for does at once: a sign-in card, or a request in the downloads list.
    EXPECT_FALSE(app->appState().auth()->isLoginPresented()) << "the sign-in card opened";
    EXPECT_TRUE(app->appState().downloads()->requests().isEmpty()) << "the update was asked for";
    EXPECT_EQ(app->appState().downloads()->count(), 0);
    ASSERT_TRUE(settleUntil([&] { return sheetCard() == nullptr; })) << "the key did not close the sheet";
    ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("installedSearch"))); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_EQ(searchText(), QStringLiteral("Lum"));
    EXPECT_FALSE(fetched()) << "a file was fetched";
    EXPECT_FALSE(app->appState().auth()->isLoginPresented());

    // The page comes again: nothing of the hidden sheet takes the focus or stands in the tree.
    const FocusTold reader;
    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem(QStringLiteral("downloadsView")));
    key(Qt::Key_6, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem(QStringLiteral("installedSearch")));
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *page = item(QStringLiteral("installedAppsView"));
        return page && focusInside(page) && focused() != page;
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    // The page's own hidden sheet (the page may have been made anew).
    QPointer<QQuickItem> hidden =
        findAny(item(QStringLiteral("installedAppsView")), QStringLiteral("sheetCard"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(reader.toldOf(hidden, hidden)) << reader.list();
    EXPECT_FALSE(hidden->hasActiveFocus());
    EXPECT_FALSE(inTree(QAccessible::queryAccessibleInterface(window), hidden))
        << "the hidden sheet is in the reader's tree";
}

INSTANTIATE_TEST_SUITE_P(Keys, UnaskedUpdateSheet,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(Qt::Key_Return, Qt::Key_Space)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "signedIn" : "signedOut") +
                                    (std::get<1>(info.param) == Qt::Key_Return ? "Return" : "Space");
                         });
