// The sidebar: the selected row, the installed row's badge, the downloads ring, count, hop and
// unseen-completion dot over real downloads from the stand-in, and the account bar.

#include "AppStateHarness.h"
#include "ComponentScene.h"
#include "Networking/APIConfig.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "Views/Sidebar/SidebarModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <httplib.h>

namespace {

DownloadItem item(DownloadState state, qint64 total, qint64 received) {
    DownloadItem i;
    i.state = state;
    i.totalBytes = total;
    i.receivedBytes = received;
    return i;
}

SoftwareItem software(const QString &slug) {
    SoftwareItem s;
    s.id = 1;
    s.slug = slug;
    s.title = slug;
    s.version = QStringLiteral("1.0");
    s.postType = QStringLiteral("apps");
    return s;
}

} // namespace

TEST(SidebarRing, ProgressOverItemsWithKnownCounts) {
    // Only queued items without bytes: indeterminate.
    EXPECT_EQ(SidebarModel::aggregateProgress({item(DownloadState::queued(), 0, 0)}), std::nullopt);
    // One downloading at a quarter, two queued without bytes: the queued ones do not weigh in.
    const auto progress = SidebarModel::aggregateProgress({item(DownloadState::downloading(), 400, 100),
                                                           item(DownloadState::queued(), 0, 0),
                                                           item(DownloadState::queued(), 1000, 0)});
    ASSERT_TRUE(progress);
    EXPECT_DOUBLE_EQ(*progress, 0.25);
    EXPECT_DOUBLE_EQ(*SidebarModel::aggregateProgress({item(DownloadState::downloading(), 100, 50),
                                                       item(DownloadState::downloading(), 300, 250)}),
                     0.75);
}

TEST(Sidebar, RowsAndTheSelectionFollowTheActiveSection) {
    StateHarness harness;
    AppState &state = *harness.state;
    SidebarModel sidebar(state);
    const QVariantList groups = sidebar.groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toMap()["sections"].toList().size(), 4);
    EXPECT_EQ(groups[1].toMap()["title"].toString(), QStringLiteral("کتابخانه"));
    EXPECT_EQ(sidebar.activeSection(), "discover");
    state.push(NavPath("racer", NavPath::NavKind::software, ContentType::games));
    EXPECT_EQ(sidebar.activeSection(), "games");
    state.navigateToCollection("best");
    EXPECT_EQ(sidebar.activeSection(), "discover");
    sidebar.select("discover"); // also the selected row: the pages close
    EXPECT_TRUE(state.history().stack.isEmpty());
    EXPECT_EQ(sidebar.installedAccessory(), "none");
    EXPECT_TRUE(sidebar.downloadsCountText().isEmpty());
    EXPECT_FALSE(sidebar.ringVisible());
}

TEST(Sidebar, TheAccountBarOpensTheCardAndShowsTheSignedInUser) {
    StateHarness harness;
    SidebarModel sidebar(*harness.state);
    EXPECT_FALSE(sidebar.signedIn());
    sidebar.signIn();
    EXPECT_TRUE(harness.state->auth()->isLoginPresented());
    EXPECT_EQ(sidebar.activeSection(), "discover");
}

namespace {

// How far `inner` stands in from the left and the right edge of `outer`.
std::pair<double, double> insets(QQuickItem *inner, QQuickItem *outer) {
    const QRectF r = inner->mapRectToItem(outer, QRectF(0, 0, inner->width(), inner->height()));
    return {r.left(), outer->width() - r.right()};
}

// Signs the stand-in's known account in (a mobile number and an e-mail address) and waits until
// the sidebar's account button shows it.
QQuickItem *signInKnownAccount(ComponentScene &scene) {
    AuthService &auth = *scene.objects.state->auth();
    runTask(auth.requestOTP(QStringLiteral("09120000000")));
    runTask(auth.verifyOTP(QStringLiteral("12345")), 20000);
    EXPECT_TRUE(auth.isAuthenticated());
    QQuickItem *account = scene.item("accountButton");
    if (!account || !waitUntil([&] { return account->isVisible() && account->width() > 0; }) ||
        !nextFrame(scene.window))
        return nullptr;
    return account;
}

// Opens the account popover and waits until it is open.
QObject *openAccountPopover(ComponentScene &scene) {
    auto *menu = scene.window->findChild<QObject *>(QStringLiteral("userMenu"));
    if (!menu)
        return nullptr;
    QMetaObject::invokeMethod(menu, "open");
    return waitUntil([&] { return menu->property("opened").toBool(); }) ? menu : nullptr;
}

// The sidebar in a right-to-left window, over the stand-in service.
struct SidebarView : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        ASSERT_TRUE(scene.window);
        APIConfig::setBaseURL(svc.baseUrl());
    }
    StandInService svc;
    ComponentScene scene{"SidebarView { width: 220; height: 700 }", 220, 700};
};

} // namespace

// In the right-to-left window, a row's label is inset by 8 at both ends (the icon 8 from the right,
// the trailing hint 8 from the left), so is the account bar's, and the popover's sign-out label by
// 14; its avatar and details stand at the trailing edge, 14 from the left.
TEST_F(SidebarView, LabelsKeepTheirInsetsAtBothEnds) {
    QQuickItem *row = scene.item("row_settings");
    ASSERT_TRUE(row && scene.item("icon_settings") && scene.item("shortcutHint"));
    EXPECT_EQ(insets(scene.item("icon_settings"), row).second, 8);
    EXPECT_EQ(insets(scene.item("shortcutHint"), row).first, 8);

    QQuickItem *account = signInKnownAccount(scene);
    ASSERT_TRUE(account);
    EXPECT_EQ(insets(scene.item("accountAvatar"), account).second, 8);

    QObject *menu = openAccountPopover(scene);
    ASSERT_TRUE(menu);
    auto *sheet = menu->property("contentItem").value<QQuickItem *>();
    QQuickItem *signOut = findShown(sheet, QStringLiteral("signOutButton"));
    ASSERT_TRUE(sheet && signOut);
    EXPECT_EQ(insets(findShown(sheet, QStringLiteral("signOutIcon")), signOut).second, 14);
    for (const char *detail : {"popoverName", "popoverMobile", "popoverEmail"}) {
        QQuickItem *text = findShown(sheet, QString::fromLatin1(detail));
        ASSERT_TRUE(text) << detail;
        EXPECT_EQ(insets(text, sheet).first, 14) << detail;
        EXPECT_EQ(text->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft)) << detail;
    }
}

// The account popover, above its button, has an arrow in its own colour whose tip touches the
// middle of the button's top edge.
TEST_F(SidebarView, TheAccountPopoversArrowPointsAtItsButton) {
    QQuickItem *account = signInKnownAccount(scene);
    ASSERT_TRUE(account);
    QObject *menu = openAccountPopover(scene);
    ASSERT_TRUE(menu);
    auto *box = menu->property("background").value<QQuickItem *>();
    ASSERT_TRUE(box);
    ASSERT_TRUE(nextFrame(scene.window));

    const double tipX = box->property("tipX").toReal();
    const double arrow = box->property("arrowHeight").toReal();
    const QPointF tip = box->mapToScene(QPointF(tipX, box->height() + arrow));
    const QPointF middle = account->mapToScene(QPointF(account->width() / 2, 0));
    EXPECT_NEAR(tip.x(), middle.x(), 1);
    EXPECT_NEAR(tip.y(), middle.y(), 1);

    // Inside the arrow, just under the box, the popover's colour; beside it, the sidebar's.
    const QImage shot = scene.window->grabWindow();
    const qreal scale = shot.width() / scene.window->width();
    const auto colourAt = [&](QPointF local) {
        const QPointF p = box->mapToScene(local) * scale;
        return shot.pixelColor(p.toPoint());
    };
    const QColor inside = colourAt(QPointF(tipX, box->height() - 12));
    EXPECT_EQ(colourAt(QPointF(tipX, box->height() + arrow / 3)), inside);
    EXPECT_NE(colourAt(QPointF(tipX + 12, box->height() + arrow / 3)), inside);
}

namespace {

struct Downloads : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        harness = std::make_unique<StateHarness>(svc.baseUrl());
        sidebar = std::make_unique<SidebarModel>(*harness->state);
    }
    QUrl fileUrl(const QString &slug) const {
        return QUrl(svc.baseUrlString() + QStringLiteral("/files/%1/1/%1.dmg").arg(slug));
    }
    void downloadAndWait(const QString &slug) {
        DownloadService &downloads = *harness->state->downloads();
        downloads.startDirect(software(slug), fileUrl(slug), 1);
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(
                downloads.tasks().begin(), downloads.tasks().end(),
                [&](const DownloadItem &i) { return i.slug == slug && i.state.isCompleted(); });
        }));
    }
    StandInService svc;
    std::unique_ptr<StateHarness> harness;
    std::unique_ptr<SidebarModel> sidebar;
};

} // namespace

TEST_F(Downloads, ACompletionElsewhereHopsAndLeavesADotUntilDownloadsIsOpened) {
    QSignalSpy hops(sidebar.get(), &SidebarModel::hop);
    bool sawRing = false;
    QObject::connect(sidebar.get(), &SidebarModel::downloadsChanged,
                     [&] { sawRing |= sidebar->ringVisible(); });
    downloadAndWait("editor");
    EXPECT_TRUE(sawRing);
    ASSERT_TRUE(waitUntil([&] { return hops.count() == 1; }));
    EXPECT_TRUE(sidebar->dotVisible());
    EXPECT_FALSE(sidebar->ringVisible());
    harness->state->select(Sidebar::downloads);
    EXPECT_FALSE(sidebar->dotVisible());
    downloadAndWait("player"); // on the downloads page: a hop, no dot
    ASSERT_TRUE(waitUntil([&] { return hops.count() == 2; }));
    EXPECT_FALSE(sidebar->dotVisible());
    // Removing a finished item lowers the count: nothing happens.
    harness->state->downloads()->remove(harness->state->downloads()->tasks().first().id);
    EXPECT_EQ(hops.count(), 2);
}

TEST_F(Downloads, TheRingFollowsProgressOncePerFrameAndAListChangeAtOnce) {
    // A file far larger than the test lasts at this pace: the download only ticks.
    Answer slow;
    slow.options = {{"bytesPerSecond", 20000}};
    const QJsonObject file{{"slug", "slow"}, {"versionId", 1}, {"size", 64 * 1024 * 1024}};
    httplib::Client control("127.0.0.1", svc.port());
    const auto described =
        control.Post("/__control/files", QJsonDocument(file).toJson().toStdString(), "application/json");
    ASSERT_TRUE(described && described->status == 200);
    ASSERT_TRUE(svc.script(QStringLiteral("GET /files/slow/*"), slow));
    DownloadService &downloads = *harness->state->downloads();
    downloads.startDirect(software("slow"), fileUrl("slow"), 1);
    // Added to the list: the ring shows at once.
    EXPECT_TRUE(sidebar->ringVisible());
    ASSERT_TRUE(waitUntil([&] { return sidebar->ringProgress() > 0; }, 10000));
    const double before = sidebar->ringProgress();
    ASSERT_TRUE(waitUntil([&] { return sidebar->ringProgress() > before; }, 10000));
    EXPECT_FALSE(sidebar->ringIndeterminate());
    EXPECT_EQ(sidebar->downloadsCountText(), QStringLiteral("۱"));

    // Reports of the item's changes are gathered: a burst of them does nothing at once.
    QSignalSpy changes(sidebar.get(), &SidebarModel::downloadsChanged);
    const QUuid id = downloads.tasks().first().id;
    for (int i = 0; i < 50; ++i) {
        emit downloads.itemChanged(id);
        emit downloads.tasksChanged();
    }
    EXPECT_EQ(changes.count(), 0);

    // Leaving the list is seen at once.
    downloads.remove(id);
    EXPECT_FALSE(sidebar->ringVisible());
    EXPECT_TRUE(sidebar->downloadsCountText().isEmpty());
}
