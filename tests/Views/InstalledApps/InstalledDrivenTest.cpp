// The installed-apps page as a user drives it: bundles on disk matched against the stand-in's
// catalogue, the page in a window offscreen, and mouse clicks on its controls.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "StandInSignIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An application bundle with the name, identifier and version its Info.plist gives.
void writeBundle(const QString &root, const QString &name, const QString &id, const QString &version) {
    // The name goes into the path as it is, so a slash in it splits the path: "<b>Hesab</b> Pro"
    // becomes a folder "<b>Hesab<" holding "b> Pro.app". mkpath makes every level.
    const QString contents = root + u'/' + name + QStringLiteral(".app/Contents");
    ASSERT_TRUE(QDir().mkpath(contents));
    QFile plist(contents + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    // Only the name is escaped, so that markup in it reads back as text; id and version must
    // already be fit for XML. The three values go in with one arg() call, so a percent sign
    // followed by a digit in the name is not taken for a later placeholder.
    plist.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleName</key><string>%1</string>"
                               "<key>CFBundleIdentifier</key><string>%2</string>"
                               "<key>CFBundleShortVersionString</key><string>%3</string>"
                               "</dict></plist>\n")
                    .arg(name.toHtmlEscaped(), id, version)
                    .toUtf8());
}

class InstalledDriven : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        objects = std::make_unique<ViewHarness>(svc.baseUrl());
        // A session restore still under way could change the sign-in state in the middle of a
        // test.
        ASSERT_TRUE(waitUntil([&] { return !objects->state->auth()->isRestoring(); }));
        RevezizApp::configureApplication(*qGuiApp);
    }

    // Goes from user to used: the window's items need the engine, and the page works on the state
    // held by the harness. Deletions put off by any of them run last.
    void TearDown() override {
        window.reset();
        engine.reset();
        objects.reset();
        deletePostponed();
    }

    void load() {
        engine = std::make_unique<QQmlEngine>();
        registerRevezizQmlModule(*engine);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Reveziz\n"
                          "Window {\n width: 1100; height: 720; visible: true\n"
                          " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                          " InstalledAppsView { anchors.fill: parent }\n}",
                          QUrl(QStringLiteral("qrc:/installedDriven.qml")));
        // The cast gives null when the QML fails to load or its root is no window; the check below
        // then prints the component's errors.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *shown(const QString &name) { return findShown(window->contentItem(), name); }

    // Clicks the middle of the item through the window, as a pointer would, so an item covered by
    // another does not get the click. The wait for a frame lets the page show the result before
    // the test looks again.
    void click(QQuickItem *item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        ASSERT_TRUE(nextFrame(window.get()));
    }

    StandInService svc;
    std::unique_ptr<ViewHarness> objects;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

// Signed out, "update all" stops at the sign-in card with the whole list waiting; once signed
// in, every update is asked for, none dropped.
TEST_F(InstalledDriven, UpdateAllWaitsForSignInThenRequestsEveryUpdate) {
    const QString root = testHome() + QStringLiteral("/Apps");
    // The tests here use the same folder, so bundles left by an earlier one would be found and
    // counted.
    QDir(root).removeRecursively();
    writeBundle(root, QStringLiteral("Lumina Photo"), QStringLiteral("com.example.lumina"),
                QStringLiteral("3.1.4"));
    writeBundle(root, QStringLiteral("CodeSmith"), QStringLiteral("com.example.codesmith"),
                QStringLiteral("1.14.0"));
    // The third bundle is one for which no update is expected: three are installed, yet the wait
    // below asks for two updates.
    writeBundle(root, QStringLiteral("Local Tool"), QStringLiteral("com.example.localtool"),
                QStringLiteral("1.0"));
    InstalledAppsService &installed = *objects->state->installed();
    installed.setFolders([root] { return QStringList{root}; });
    load();
    installed.startScanAndCheck();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both flags can be down before any result is in, so the number of updates is required
            // as well.
            return !installed.isScanning() && !installed.isCheckingUpdates() &&
                   installed.updates().size() == 2;
        },
        20000));

    // The sheet opens for the first update; closing it leaves the page to the user.
    QQuickItem *close = nullptr;
    // The lambda keeps the item it finds, so the click uses the very one that ended the wait.
    ASSERT_TRUE(waitUntil([&] { return (close = shown(QStringLiteral("sheetClose"))) != nullptr; }, 5000));
    click(close);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("updateSheet")); }, 3000));

    // Sets, because the order in which the downloads are requested does not matter.
    QSet<QString> wanted;
    for (const UpdateAvailable &update : installed.updates())
        wanted.insert(update.remote.slug);

    AuthService &auth = *objects->state->auth();
    ASSERT_FALSE(auth.isAuthenticated());
    click(shown(QStringLiteral("updateAll")));
    // Signed out, the click opens the sign-in card and keeps both updates as the pending batch; no
    // download may exist yet.
    EXPECT_TRUE(auth.isLoginPresented());
    EXPECT_EQ(objects->state->pendingBatchAfterAuth().size(), 2);
    EXPECT_EQ(objects->state->downloads()->count(), 0);

    signInAgainst(svc, auth);
    ASSERT_TRUE(waitUntil([&] { return objects->state->downloads()->count() == 2; }, 20000));
    QSet<QString> requested;
    for (const DownloadItem &item : objects->state->downloads()->tasks())
        requested.insert(item.slug);
    EXPECT_EQ(requested, wanted);
    // The waiting batch must be used up, or a later sign-in could ask for it again.
    EXPECT_FALSE(objects->state->hasPendingDownload());
}

// Removing an application asks with the theme's sheet: the name is shown as written and set
// apart from the Persian question; a refused move is told, an agreed one takes the card away.
TEST_F(InstalledDriven, RemovalAsksWithTheThemesSheet) {
    const QString root = testHome() + QStringLiteral("/Apps");
    QDir(root).removeRecursively();
    // Markup in the name shows whether the page treats it as text or renders it.
    writeBundle(root, QStringLiteral("<b>Hesab</b> Pro"), QStringLiteral("com.example.hesab"),
                QStringLiteral("1.0"));
    InstalledAppsService &installed = *objects->state->installed();
    installed.setFolders([root] { return QStringList{root}; });
    load();
    installed.startScan();
    ASSERT_TRUE(
        waitUntil([&] { return !installed.isScanning() && installed.installed().size() == 1; }, 20000));
    // The page builds each card's object name from this id, so the id is read from the service.
    const QString id = installed.installed().first().id;
    click(shown(QStringLiteral("installedTab_installed")));
    QQuickItem *card = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (card = shown(QStringLiteral("installedCard_") + id)) != nullptr; }, 5000));

    // The Latin name sits at the reading edge, beside the icon.
    QQuickItem *name = findShown(card, QStringLiteral("cardName"));
    ASSERT_NE(name, nullptr);
    // The effective alignment is the one after mirroring, which is what the user sees in a
    // right-to-left window.
    EXPECT_EQ(name->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));

    // Goes from the card's menu to the open question. The card is looked up anew on each call, so
    // the helper does not depend on an item from before an earlier attempt.
    auto askToRemove = [&] {
        click(findShown(shown(QStringLiteral("installedCard_") + id), QStringLiteral("cardMore")));
        QQuickItem *remove = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (remove = shown(QStringLiteral("cardUninstall"))) != nullptr; }, 3000));
        click(remove);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("confirmTitle")) != nullptr; }, 3000));
    };

    askToRemove();
    QQuickItem *title = shown(QStringLiteral("confirmTitle"));
    ASSERT_NE(title, nullptr);
    // The marks around the name are Unicode's first strong isolate and its end. They keep a Latin
    // name from disturbing the order of the right-to-left sentence. Plain text format, checked
    // next, keeps the tags visible.
    EXPECT_EQ(title->property("text").toString(),
              QStringLiteral("\u2068<b>Hesab</b> Pro\u2069 را حذف می‌کنید؟"));
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    // Escape keeps the application.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("confirmTitle")); }, 3000));
    EXPECT_EQ(installed.installed().size(), 1);

    // Replaces the move to the trash with one that fails and gives a reason, so the refusal does
    // not depend on the disk's permissions.
    installed.setTrasher([](const QString &, QString *error) {
        *error = QStringLiteral("Permission denied");
        return false;
    });
    askToRemove();
    click(shown(QStringLiteral("confirmAccept")));
    // The sheet closes on a refusal too; the reason reaches the user through the notice, isolated
    // like the name, and the application stays listed.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("confirmTitle")); }, 3000));
    ASSERT_TRUE(objects->state->notice());
    EXPECT_EQ(objects->state->notice()->text,
              QStringLiteral("حذف ناموفق بود: \u2068Permission denied\u2069"));
    EXPECT_EQ(installed.installed().size(), 1);

    installed.setTrasher({});
    askToRemove();
    click(shown(QStringLiteral("confirmAccept")));
    ASSERT_TRUE(waitUntil([&] { return installed.installed().isEmpty(); }, 3000));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/<b>Hesab</b> Pro.app")));
}

// The sheet's update is dismissed once its request returns, even when the page has gone by then.
TEST_F(InstalledDriven, TheSheetsUpdateIsDismissedWhenThePageHasGone) {
    const QString root = testHome() + QStringLiteral("/Apps");
    QDir(root).removeRecursively();
    writeBundle(root, QStringLiteral("Lumina Photo"), QStringLiteral("com.example.lumina"),
                QStringLiteral("3.1.4"));
    InstalledAppsService &installed = *objects->state->installed();
    installed.setFolders([root] { return QStringList{root}; });
    // Signed in beforehand, so the sheet's button leads to the request and not to the sign-in
    // card.
    signInAgainst(svc, *objects->state->auth());
    load();
    installed.startScanAndCheck();
    ASSERT_TRUE(
        waitUntil([&] { return !installed.isCheckingUpdates() && installed.updates().size() == 1; }, 20000));
    // A copy, since it is still needed after the page and its items are gone.
    const UpdateAvailable update = installed.updates().first();
    QQuickItem *primary = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (primary = shown(QStringLiteral("sheetPrimary"))) != nullptr; }, 5000));

    // The version look-up answers late; the page is closed before it does.
    Answer late;
    // Long enough to destroy the page between the request's arrival and its answer.
    late.delayMs = 1500;
    ASSERT_TRUE(svc.script(QStringLiteral("GET /software/") + update.remote.slug, late));
    // The update check may have asked for the same path already, so the wait looks for one request
    // more than before the click.
    const qsizetype before = svc.requests("GET", QStringLiteral("/software/") + update.remote.slug).size();
    click(primary);
    ASSERT_TRUE(waitUntil(
        [&] {
            return svc.requests("GET", QStringLiteral("/software/") + update.remote.slug).size() > before;
        },
        5000));
    // Destroys the page while the answer is pending, window before engine as in TearDown. The
    // service and the state live on in the fixture.
    window.reset();
    engine.reset();
    // Not dismissed yet: closing the page must not do it by itself. The wait that follows shows
    // that the late answer does, with no page left to receive it.
    EXPECT_FALSE(installed.dismissedNotificationIds().contains(update.id()));
    ASSERT_TRUE(waitUntil([&] { return installed.dismissedNotificationIds().contains(update.id()); }, 10000));
}
