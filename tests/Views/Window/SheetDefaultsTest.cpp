// What a key presses once a sheet is there. A kept sheet (About, the question before an application
// goes to the Trash, the question before a download is stopped) opens on its default each time,
// whatever control the person left it on, so that Return keeps things as they are. The client
// update sheet that comes by itself over the search or the sign-in card takes a Return or a Space
// meant for them as «بعداً»: nothing is fetched, and what lay beneath is as it was.

#include "FocusTold.h"
#include "SearchScene.h"

#include <QFileInfo>

#include <utility>

namespace {

class Sheets : public DrivenApp {};

// A kept sheet and how it is opened for one of two items.
enum class Kept { about, removal, cancel };

const char *nameOf(Kept kept) {
    switch (kept) {
    case Kept::about:
        return "about";
    case Kept::removal:
        return "removal";
    case Kept::cancel:
        return "cancel";
    }
    return "?";
}

class KeptSheets : public Sheets, public ::testing::WithParamInterface<Kept> {
protected:
    // The sheet's default and its other controls.
    QString defaultControl() const {
        switch (GetParam()) {
        case Kept::about:
            return QStringLiteral("aboutClose");
        case Kept::removal:
            return QStringLiteral("confirmCancel");
        case Kept::cancel:
            return QStringLiteral("keepDownloading");
        }
        return {};
    }
    QStringList otherControls() const {
        switch (GetParam()) {
        case Kept::about:
            return {QStringLiteral("aboutWebsite")};
        case Kept::removal:
            return {QStringLiteral("confirmAccept")};
        case Kept::cancel:
            return {QStringLiteral("pauseDownload"), QStringLiteral("cancelDownload")};
        }
        return {};
    }
    bool sheetOpen() const {
        switch (GetParam()) {
        case Kept::about:
            return aboutOpen();
        case Kept::removal:
            return shown(QStringLiteral("confirmTitle")) != nullptr;
        case Kept::cancel:
            return shown(QStringLiteral("cancelDownload")) != nullptr;
        }
        return false;
    }

    // The two items a question is asked about: two applications on disk, or two downloads under
    // way.
    void prepare() {
        ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
        if (GetParam() == Kept::removal) {
            ASSERT_TRUE(scanInstalledApps(
                {installedtest::app(QStringLiteral("TermiKit"), QStringLiteral("com.example.termikit"),
                                    QStringLiteral("1.0")),
                 installedtest::app(QStringLiteral("Word Maze"), QStringLiteral("com.example.wordmaze"),
                                    QStringLiteral("1.0"))},
                false));
            for (const LocalApp &installed : app->appState().installed()->installed())
                items << installed.id;
            key(Qt::Key_6, Qt::ControlModifier);
            ASSERT_TRUE(waitForItem(QStringLiteral("installedTab_installed")));
            click(QStringLiteral("installedTab_installed"));
        } else if (GetParam() == Kept::cancel) {
            Answer slow;
            slow.options = QJsonObject{{"bytesPerSecond", 20000}};
            ASSERT_TRUE(svc.script("GET /files/code-smith/*", slow));
            ASSERT_TRUE(svc.script("GET /files/frame-cut/*", slow));
            downloadIds << startDirect("code-smith", "CodeSmith") << startDirect("frame-cut", "FrameCut");
            for (const QUuid &id : std::as_const(downloadIds))
                items << id.toString(QUuid::WithoutBraces);
            key(Qt::Key_5, Qt::ControlModifier);
            ASSERT_TRUE(waitForItem(QStringLiteral("downloadRow_") + items.first()));
        } else {
            items << QString() << QString();
        }
        ASSERT_EQ(items.size(), 2);
    }
    // Opens the sheet for the `which`th item, as a person does with the pointer.
    void open(int which) {
        switch (GetParam()) {
        case Kept::about:
            ASSERT_NO_FATAL_FAILURE(openApplicationMenu());
            ASSERT_NO_FATAL_FAILURE(chooseEntry(QStringLiteral("About Reveziz")));
            break;
        case Kept::removal:
            ASSERT_NO_FATAL_FAILURE(askToRemove(items[which]));
            break;
        case Kept::cancel:
            ASSERT_NO_FATAL_FAILURE(askToCancel(items[which]));
            break;
        }
        ASSERT_TRUE(settleUntil([&] { return sheetOpen(); })) << "the sheet did not open";
    }
    // Nothing changed: both applications on disk, both downloads under way.
    void expectKept() {
        if (GetParam() == Kept::removal) {
            EXPECT_EQ(app->appState().installed()->installed().size(), 2) << "an application was removed";
            EXPECT_TRUE(QFileInfo::exists(testHome() + QStringLiteral("/Apps/Word Maze.app")));
            EXPECT_TRUE(QFileInfo::exists(testHome() + QStringLiteral("/Apps/TermiKit.app")));
        }
        if (GetParam() == Kept::cancel)
            for (const QUuid &id : std::as_const(downloadIds)) {
                const std::optional<DownloadItem> download = app->appState().downloads()->item(id);
                ASSERT_TRUE(download.has_value()) << "a download was removed";
                EXPECT_EQ(download->state.kind(), DownloadState::Kind::Downloading) << "a download stopped";
            }
    }

    QStringList items;
    QList<QUuid> downloadIds;
};

} // namespace

// For each other control of the sheet: opened, Tab to that control, Escape; opened again for the
// other item, the keyboard is on the default. Return then keeps things as they are.
TEST_P(KeptSheets, OpenOnTheirDefaultEveryTime) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    int which = 0;
    for (const QString &other : otherControls()) {
        SCOPED_TRACE(other.toStdString());
        ASSERT_NO_FATAL_FAILURE(open(which));
        ASSERT_TRUE(settleUntil([&] { return focused() && focused()->objectName() == defaultControl(); }))
            << "the sheet opened on " << nameOf(focused()).toStdString();
        ASSERT_NE(tabTo(other, 6), nullptr) << "Tab never reached it";
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !sheetOpen(); })) << "Escape did not close it";
        expectKept();
        which = 1 - which;
        ASSERT_NO_FATAL_FAILURE(open(which));
        ASSERT_TRUE(settleUntil([&] { return focused() && focused()->objectName() == defaultControl(); }))
            << "opened again, the sheet is on " << nameOf(focused()).toStdString();
        key(Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !sheetOpen(); })) << "Return did not close it";
        expectKept();
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, KeptSheets, ::testing::Values(Kept::about, Kept::removal, Kept::cancel),
                         [](const ::testing::TestParamInfo<Kept> &info) {
                             return std::string(nameOf(info.param));
                         });

namespace {

// What the launch's update sheet comes over, and the key pressed as it comes.
enum class Beneath { search, signIn };

// The search's scene or the sign-in card, the launch's update feed held until the test lets it
// answer, with a newer client.
class LaunchSheet : public SearchScene, public ::testing::WithParamInterface<std::tuple<Beneath, Qt::Key>> {
protected:
    int clientFetches() const {
        int count = 0;
        for (const RecordedRequest &request : svc.requests())
            if (request.path.startsWith(QStringLiteral("/files/reveziz")))
                ++count;
        return count;
    }
};

} // namespace

// The search open with a hit chosen, or the sign-in card with «0912» typed; the feed answers and
// the sheet comes. One Return or one Space: «بعداً», which closes the sheet; nothing is fetched,
// and the search or the card is as it was, with the keyboard back in its field.
TEST_P(LaunchSheet, TakesAReturnOrASpaceAsLater) {
    const auto [beneath, pressed] = GetParam();
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    QString field;
    QString before;
    if (beneath == Beneath::search) {
        ASSERT_NO_FATAL_FAILURE(openSearch());
        field = QStringLiteral("queryField");
    } else {
        app->appState().auth()->setLoginPresented(true);
        ASSERT_TRUE(settleUntil([&] {
            return item(QStringLiteral("mobileField")) && focusInside(item(QStringLiteral("mobileField")));
        }));
        type(QStringLiteral("0912"));
        field = QStringLiteral("mobileField");
        ASSERT_TRUE(settleUntil([&] { return !textOf(field).isEmpty(); }));
    }
    before = textOf(field);

    ASSERT_TRUE(svc.release(QStringLiteral("feed")));
    ASSERT_TRUE(settleUntil([&] { return updateSheet() && focusInside(updateSheet()); }))
        << "the sheet did not come";
    ASSERT_TRUE(settleUntil([&] {
        return focused() && focused()->objectName() == QLatin1String("laterButton");
    })) << "the sheet is on "
        << nameOf(focused()).toStdString();

    key(pressed);
    ASSERT_TRUE(settleUntil([&] { return !app->appState().showAppUpdateSheet() && !updateSheet(); }))
        << "the key did not press «بعداً»";
    ASSERT_TRUE(settleUntil([&] { return focusInside(item(field)); }))
        << "the focus is on " << nameOf(focused()).toStdString();
    EXPECT_EQ(clientFetches(), 0) << "the new client was fetched";
    EXPECT_EQ(textOf(field), before);
    if (beneath == Beneath::search) {
        expectSearchAsItWas();
    } else {
        EXPECT_TRUE(app->appState().auth()->isLoginPresented()) << "the card closed";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, LaunchSheet,
                         ::testing::Combine(::testing::Values(Beneath::search, Beneath::signIn),
                                            ::testing::Values(Qt::Key_Return, Qt::Key_Space)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == Beneath::search ? "search"
                                                                                           : "signIn") +
                                    (std::get<1>(info.param) == Qt::Key_Return ? "Return" : "Space");
                         });

namespace {

class MandatorySheet : public Sheets {};

} // namespace

// A mandatory release offers no «بعداً»: the sheet opens on its message, told to a reader at once,
// and a Return or a Space there starts nothing; «دانلود و نصب» is reached by Tab.
TEST_F(MandatorySheet, OpensOnItsMessage) {
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    const FocusTold reader;
    ApplicationInfo release;
    release.latestVersion = QStringLiteral("2.1.0");
    release.build = QStringLiteral("210");
    release.mandatory = true;
    app->appState().setAppUpdate(release);
    app->appState().setShowAppUpdateSheet(true);
    ASSERT_TRUE(settleUntil([&] {
        return focused() && focused()->objectName() == QLatin1String("updateMessage");
    })) << "the sheet is on "
        << nameOf(focused()).toStdString();
    ASSERT_TRUE(settleUntil([&] {
        for (const FocusTold::Told &t : reader.told())
            if (t.object == focused() && t.name.startsWith(QStringLiteral("نسخه ۲.۱.۰")))
                return true;
        return false;
    })) << reader.list();
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    EXPECT_FALSE(app->appState().isDownloadingAppUpdate()) << "a key started the download";
    EXPECT_NE(updateSheet(), nullptr) << "the sheet went";
    EXPECT_EQ(focused()->objectName(), QStringLiteral("updateMessage"));
    ASSERT_NE(tabTo(QStringLiteral("installButton"), 4), nullptr) << "Tab never reached «دانلود و نصب»";
}
