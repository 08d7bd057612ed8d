// The real main window, offscreen, driven by key and mouse events against the stand-in
// service: signing in from the sidebar, searching with Ctrl+K and the arrow keys, and going
// back and forward through the opened pages.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "Networking/APIConfig.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "Views/Search/SpotlightLayout.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

struct Driven : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        APIConfig::setBaseURL(svc.baseUrl());
        UserDefaults::standard().remove(RecentSearches::key);
        RevezizApp::configureApplication(*qGuiApp);
        RevezizApp::Options options;
        DownloadService::Dependencies downloads;
        downloads.partialsRoot = testHome() + QStringLiteral("/partials");
        downloads.downloadsFolder = testHome() + QStringLiteral("/Downloads");
        downloads.sweepOrphanPartials = false;
        downloads.workspace = &workspace;
        options.state.downloads = std::move(downloads);
        auto path = std::make_unique<ManualPathMonitor>();
        options.state.network.pathMonitor = std::move(path);
        options.state.network.baseURL = svc.baseUrl();
        options.state.notifier = &notifier;
        options.state.startInstalledChecks = false;
        options.showStatusItem = false;
        options.shell = std::make_unique<RecordingShell>();
        app = std::make_unique<RevezizApp>(std::move(options));
        ASSERT_TRUE(app->start());
        window = app->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return !app->appState().auth()->isRestoring(); }));
    }
    void TearDown() override {
        if (window)
            window->close();
        app.reset();
    }

    QQuickItem *item(const QString &name) { return findItem(window->contentItem(), name); }
    bool waitForItem(const QString &name) {
        return waitUntil([&] { return item(name) != nullptr; });
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, k, modifiers);
        spinFor(10);
    }
    // Types any text, Persian letters and digits included, one key press per character.
    void type(const QString &text) {
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        spinFor(10);
    }

    StandInService svc;
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    std::unique_ptr<RevezizApp> app;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST_F(Driven, SignInFromTheSidebarShowsTheAccount) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    type(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("codeStep"));
    type(QStringLiteral("۱۲۳۴۵"));
    click("verifyButton");
    ASSERT_TRUE(waitUntil([&] { return item("loginView") == nullptr; }));
    ASSERT_TRUE(waitForItem("accountName"));
    EXPECT_TRUE(app->appState().auth()->isAuthenticated());
    EXPECT_FALSE(item("accountName")->property("text").toString().isEmpty());
    EXPECT_EQ(item("signInButton"), nullptr);
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);
}

TEST_F(Driven, EscapeClosesTheSignInCard) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("loginView"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return item("loginView") == nullptr; }));
    EXPECT_FALSE(app->appState().auth()->isLoginPresented());
}

TEST_F(Driven, SearchWithTheKeyboardLandsOnTheItemThenBackAndForward) {
    AppState &state = app->appState();
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرایشگر"));
    ASSERT_TRUE(waitForItem("result_1"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return item("searchView") == nullptr; }));
    ASSERT_EQ(state.history().stack.size(), 1);
    const QString slug = state.history().stack.first().slug;
    ASSERT_TRUE(waitForItem("appDetailView"));
    EXPECT_EQ(item("appDetailView")->property("slug").toString(), slug);
    EXPECT_EQ(item("sectionRoot")->opacity() < 1, true);
    EXPECT_EQ(RecentSearches::load(UserDefaults::standard()), QStringList{QStringLiteral("ویرایشگر")});

    key(Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return item("appDetailView") == nullptr; }));
    EXPECT_TRUE(state.canNavigateForward());
    click("forwardButton");
    ASSERT_TRUE(waitForItem("appDetailView"));
    EXPECT_EQ(item("appDetailView")->property("slug").toString(), slug);
    click("backButton");
    ASSERT_TRUE(waitUntil([&] { return item("appDetailView") == nullptr; }));
    key(Qt::Key_BracketRight, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("appDetailView"));
}
