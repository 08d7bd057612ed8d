// The installed-apps page as a user drives it: bundles on disk matched against the stand-in's
// catalogue, the page in a window offscreen, and mouse clicks on its controls.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "StandInSignIn.h"

#include <QDir>
#include <QFile>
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
    // For "CodeSmith" this gives CodeSmith.app/Contents under the root. A failed ASSERT in this
    // function returns from it alone, and the calling test carries on, marked as failed.
    const QString contents = root + u'/' + name + QStringLiteral(".app/Contents");
    ASSERT_TRUE(QDir().mkpath(contents));
    QFile plist(contents + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    // The values go into the XML as they are, so they must not contain characters such as & or <.
    // The three-argument arg() fills all places in one pass, so a % in a name is not replaced
    // again.
    plist.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleName</key><string>%1</string>"
                               "<key>CFBundleIdentifier</key><string>%2</string>"
                               "<key>CFBundleShortVersionString</key><string>%3</string>"
                               "</dict></plist>\n")
                    .arg(name, id, version)
                    .toUtf8());
}

class InstalledDriven : public ::testing::Test {
protected:
    // The service starts first because the objects need its address. Waiting for the session
    // restore to end settles whether anyone is signed in before a test asks.
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        objects = std::make_unique<ViewHarness>(svc.baseUrl());
        ASSERT_TRUE(waitUntil([&] { return !objects->state->auth()->isRestoring(); }));
        RevezizApp::configureApplication(*qGuiApp);
    }

    // Goes from user to used: the window, then the engine that runs its QML, then the objects the
    // page works on. The short spin afterwards lets events still queued be handled.
    void TearDown() override {
        window.reset();
        engine.reset();
        objects.reset();
        spinFor(20);
    }

    void load() {
        engine = std::make_unique<QQmlEngine>();
        registerRevezizQmlModule(*engine);
        QQmlComponent component(engine.get());
        // The QML is given as text, so it can be created at once, without waiting for a load; the
        // URL only gives its errors a name. Mirroring is inherited, so the page is laid out right
        // to left.
        component.setData("import QtQuick\nimport Reveziz\n"
                          "Window {\n width: 1100; height: 720; visible: true\n"
                          " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                          " InstalledAppsView { anchors.fill: parent }\n}",
                          QUrl(QStringLiteral("qrc:/installedDriven.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Clicks and lookups of shown items need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *shown(const QString &name) { return findShown(window->contentItem(), name); }

    // A null item, as from a lookup that found nothing, fails here instead of being dereferenced.
    // The centre is converted to scene coordinates because the click is sent to the window, not to
    // the item.
    void click(QQuickItem *item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        spinFor(30);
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
    // Bundles left by an earlier run would change the number of updates.
    QDir(root).removeRecursively();
    writeBundle(root, QStringLiteral("Lumina Photo"), QStringLiteral("com.example.lumina"),
                QStringLiteral("3.1.4"));
    writeBundle(root, QStringLiteral("CodeSmith"), QStringLiteral("com.example.codesmith"),
                QStringLiteral("1.14.0"));
    // The third bundle gets no update: the wait below expects two from three installed apps.
    writeBundle(root, QStringLiteral("Local Tool"), QStringLiteral("com.example.localtool"),
                QStringLiteral("1.0"));
    InstalledAppsService &installed = *objects->state->installed();
    // The path is captured by value, so the function can still be called after this test's local
    // is gone.
    installed.setFolders([root] { return QStringList{root}; });
    load();
    installed.startScanAndCheck();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both flags can also be false before the work begins, so the count is what shows that
            // the check has finished.
            return !installed.isScanning() && !installed.isCheckingUpdates() &&
                   installed.updates().size() == 2;
        },
        20000));

    // The sheet opens for the first update; closing it leaves the page to the user.
    QQuickItem *close = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (close = shown(QStringLiteral("sheetClose"))) != nullptr; }, 5000));
    click(close);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("updateSheet")); }, 3000));

    // Noted before signing in, to compare with what is requested afterwards. Sets are used because
    // the order does not matter.
    QSet<QString> wanted;
    for (const UpdateAvailable &update : installed.updates())
        wanted.insert(update.remote.slug);

    AuthService &auth = *objects->state->auth();
    ASSERT_FALSE(auth.isAuthenticated());
    click(shown(QStringLiteral("updateAll")));
    EXPECT_TRUE(auth.isLoginPresented());
    // Both updates wait as one batch and no download has begun.
    EXPECT_EQ(objects->state->pendingBatchAfterAuth().size(), 2);
    EXPECT_EQ(objects->state->downloads()->count(), 0);

    signInAgainst(svc, auth);
    ASSERT_TRUE(waitUntil([&] { return objects->state->downloads()->count() == 2; }, 20000));
    QSet<QString> requested;
    for (const DownloadItem &item : objects->state->downloads()->tasks())
        requested.insert(item.slug);
    // The count of two alone would also accept one app requested twice; the sets would then
    // differ.
    EXPECT_EQ(requested, wanted);
    EXPECT_FALSE(objects->state->hasPendingDownload());
}
