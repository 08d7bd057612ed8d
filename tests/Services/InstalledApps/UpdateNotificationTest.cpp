// Update notifications: texts, the summary that replaces the previous one, what is
// remembered across launches, permission, and the buttons.

#include "InstalledTestSupport.h"

#include "Platform/Desktop/Notifier.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AppState.h"
#include "Services/InstalledApps/UpdateNotificationService.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>

#include <functional>

using namespace installedtest;

namespace {

UpdateAvailable update(const QString &name, const QString &version,
                       std::optional<QString> icon = std::nullopt) {
    UpdateAvailable u;
    u.local.id = "com.example." + name.toLower();
    u.local.name = name;
    u.local.version = "1.0";
    u.local.iconPath = icon;
    u.remote.id = 0;
    u.remote.slug = name.toLower();
    u.remote.title = name;
    u.remoteVersion = version;
    return u;
}

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto c = std::make_unique<FakeCatalogue>();
        catalogue = c.get();
        installed = std::make_unique<InstalledAppsService>(std::move(c));
        installed->setFolders([this] { return QStringList{dir.path()}; });
    }

    // Starts the service and waits until it has looked at the list the installed apps hold.
    void start() {
        const int asked = notifier.authorizationRequests;
        service = std::make_unique<UpdateNotificationService>(installed.get(), &state, nullptr, &notifier);
        QSignalSpy looked(service.get(), &UpdateNotificationService::updatesHandled);
        ASSERT_TRUE(waitUntil([&] { return notifier.authorizationRequests == asked + 1; }));
        ASSERT_TRUE(waitUntil([&] { return looked.count() == 1; }, 10000));
    }

    // Runs the step, then waits until the service has looked at every list it published.
    void handled(const std::function<void()> &step) {
        QSignalSpy published(installed.get(), &InstalledAppsService::updatesChanged);
        QSignalSpy looked(service.get(), &UpdateNotificationService::updatesHandled);
        step();
        ASSERT_TRUE(waitUntil([&] { return looked.count() >= published.count(); }, 10000));
    }

    void scan() {
        handled([&] { runTask(installed->scan()); });
    }

    // Installs the apps and makes the catalogue offer the given versions; a scan publishes them.
    void offerUpdates(const QList<QPair<QString, QString>> &apps) {
        for (const auto &[name, version] : apps) {
            makeBundle(dir.path(), name + ".app", app(name, "com.example." + name.toLower(), "1.0"));
            catalogue->results[name.toLower()] = {result(name, name.toLower(), version)};
        }
    }

    void publish() {
        handled([&] { runTask(installed->checkUpdates(true)); });
    }

    QTemporaryDir dir;
    FakeCatalogue *catalogue = nullptr;
    std::unique_ptr<InstalledAppsService> installed;
    AppState state{quietState()};
    RecordingNotifier notifier;
    std::unique_ptr<UpdateNotificationService> service;
};

} // namespace

TEST(UpdateNotificationTexts, SingleAndSummary) {
    const NotificationRequest one = UpdateNotificationService::notificationFor({update("Alpha", "12.3")});
    EXPECT_EQ(one.identifier, "reveziz.updates.summary");
    EXPECT_EQ(one.categoryIdentifier, "reveziz.update");
    EXPECT_EQ(one.title, "✨ به‌روزرسانی جدید");
    EXPECT_EQ(one.body, "Alpha\nنسخه ۱۲.۳ آماده‌ی نصب است.");

    const NotificationRequest three =
        UpdateNotificationService::notificationFor({update("A", "2"), update("B", "2"), update("C", "2")});
    EXPECT_EQ(three.title, "✨ ۳ به‌روزرسانی جدید");
    EXPECT_EQ(three.body, "A، B، C آماده‌ی به‌روزرسانی هستند.");

    const NotificationRequest four = UpdateNotificationService::notificationFor(
        {update("A", "2"), update("B", "2"), update("C", "2"), update("D", "2")});
    EXPECT_EQ(four.title, "✨ ۴ به‌روزرسانی جدید");
    EXPECT_EQ(
        four.body,
        "A، B، C و ۱ برنامه‌ی دیگر آماده‌ی به‌روزرسانی هستند.");
    EXPECT_EQ(four.identifier, one.identifier); // the newest takes the place of the previous one
}

TEST_F(NotificationTest, AnnouncesOnlyNewUpdatesAndRemembersThem) {
    offerUpdates({{"Alpha", "2.0"}, {"Beta", "3.0"}});
    start();
    EXPECT_EQ(notifier.categories.value("reveziz.update"),
              (QList<NotificationAction>{{"reveziz.update.all", "به‌روزرسانی همه"},
                                         {"reveziz.update.later", "بعداً"}}));
    scan();
    ASSERT_EQ(notifier.posted.size(), 1);
    EXPECT_EQ(notifier.posted[0].title, "✨ ۲ به‌روزرسانی جدید");

    // The same list again: nothing posted.
    publish();
    EXPECT_EQ(notifier.posted.size(), 1);

    // One more update in a list of three: a single notification for it.
    offerUpdates({{"Gamma", "5.0"}});
    handled([&] {
        runTask(installed->scan());
        runTask(installed->checkUpdates(true));
    });
    ASSERT_EQ(notifier.posted.size(), 2);
    EXPECT_EQ(notifier.posted[1].body, "Gamma\nنسخه ۵.۰ آماده‌ی نصب است.");
    const QStringList stored = UserDefaults::standard().stringList(UpdateNotificationService::notifiedIdsKey);
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()),
              (QSet<QString>{"com.example.alpha|2.0", "com.example.beta|3.0", "com.example.gamma|5.0"}));

    // A restart remembers them.
    service.reset();
    notifier.posted.clear();
    start();
    EXPECT_TRUE(notifier.posted.isEmpty());
    EXPECT_EQ(service->notifiedIds().size(), 3);
}

TEST_F(NotificationTest, EmptyListWithdrawsTheNotification) {
    offerUpdates({{"Alpha", "2.0"}});
    start();
    scan();
    ASSERT_EQ(notifier.posted.size(), 1);
    notifier.removed.clear();
    catalogue->results["alpha"] = {result("Alpha", "alpha", "1.0")};
    publish();
    EXPECT_EQ(notifier.removed, QStringList{"reveziz.updates.summary"});
    // The ids stay until the next announcement.
    EXPECT_EQ(service->notifiedIds(), QSet<QString>{"com.example.alpha|2.0"});
    // Back again before any other announcement: not announced again.
    catalogue->results["alpha"] = {result("Alpha", "alpha", "2.0")};
    publish();
    EXPECT_EQ(notifier.posted.size(), 1);
}

TEST_F(NotificationTest, WithoutPermissionNothingIsPostedOrStored) {
    notifier.authorized = false;
    offerUpdates({{"Alpha", "2.0"}});
    start();
    scan();
    EXPECT_TRUE(notifier.posted.isEmpty());
    EXPECT_FALSE(UserDefaults::standard().contains(UpdateNotificationService::notifiedIdsKey));
}

// A single update's notification carries the application's icon, written into a folder of the
// user's runtime folder that only the user may enter, readable by the user alone. The file goes
// once the notification no longer shows it: closed on the desktop, replaced by the next one,
// withdrawn, or at the service's end.
TEST_F(NotificationTest, SingleUpdateCarriesItsIconWhileItShows) {
    const auto installWithIcon = [&](const QString &name, const QString &version) {
        const QString bundle = makeBundle(dir.path(), name + ".app",
                                          {{"CFBundleName", name},
                                           {"CFBundleIdentifier", "com.example." + name.toLower()},
                                           {"CFBundleShortVersionString", "1.0"},
                                           {"CFBundleIconFile", name + ".png"}});
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        ASSERT_TRUE(icon.save(bundle + "/Contents/Resources/" + name + ".png"));
        catalogue->results[name.toLower()] = {result(name, name.toLower(), version)};
    };
    installWithIcon("Alpha", "2.0");
    start();
    scan();
    ASSERT_EQ(notifier.posted.size(), 1);
    const QString first = notifier.posted[0].iconPath;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_TRUE(first.startsWith(runtime + "/")) << first.toStdString();
    EXPECT_FALSE(QImage(first).isNull());
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFileInfo folder(QFileInfo(first).path());
    EXPECT_EQ(folder.permissions() & (ownerOnly | others), ownerOnly);
    EXPECT_EQ(QFileInfo(first).permissions() & others, QFile::Permissions());

    // Closed on the desktop: its icon goes.
    notifier.close("reveziz.updates.summary");
    EXPECT_FALSE(QFileInfo::exists(first));

    // Replaced by the next single update's: the one before goes, the new one stays until the
    // summary of two takes its place.
    installWithIcon("Beta", "2.0");
    handled([&] {
        runTask(installed->scan());
        runTask(installed->checkUpdates(true));
    });
    ASSERT_EQ(notifier.posted.size(), 2);
    const QString second = notifier.posted[1].iconPath;
    EXPECT_TRUE(QFileInfo::exists(second));
    installWithIcon("Gamma", "2.0");
    installWithIcon("Delta", "2.0");
    handled([&] {
        runTask(installed->scan());
        runTask(installed->checkUpdates(true));
    });
    ASSERT_EQ(notifier.posted.size(), 3);
    EXPECT_TRUE(notifier.posted[2].iconPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(second));

    // A single update again, withdrawn (no update left): its icon goes.
    const auto announceAlone = [&](const QString &name) {
        catalogue->results.clear();
        installWithIcon(name, "2.0");
        handled([&] {
            runTask(installed->scan());
            runTask(installed->checkUpdates(true));
        });
        return notifier.posted.last().iconPath;
    };
    const QString withdrawn = announceAlone("Epsilon");
    ASSERT_EQ(notifier.posted.size(), 4);
    EXPECT_TRUE(QFileInfo::exists(withdrawn));
    notifier.removed.clear();
    catalogue->results.clear();
    publish();
    ASSERT_EQ(notifier.removed, QStringList{"reveziz.updates.summary"});
    EXPECT_FALSE(QFileInfo::exists(withdrawn));

    // Shown when the service ends: its icon goes with it.
    const QString last = announceAlone("Zeta");
    ASSERT_EQ(notifier.posted.size(), 5);
    EXPECT_TRUE(QFileInfo::exists(last));
    service.reset();
    EXPECT_FALSE(QFileInfo::exists(last));
    EXPECT_TRUE(QDir(folder.filePath()).entryList(QDir::Files).isEmpty());
}

TEST_F(NotificationTest, ButtonsAndClicks) {
    offerUpdates({{"Alpha", "2.0"}});
    start();
    scan();
    state.select(Sidebar::discover);

    notifier.invoke("reveziz.updates.summary", "reveziz.update.later");
    EXPECT_EQ(state.section(), Sidebar::discover);

    // A click on any notification of the application opens the installed-apps section.
    notifier.invoke("download-finished", Notifier::defaultActionIdentifier);
    EXPECT_EQ(state.section(), Sidebar::installed);

    // Update all: the section, then a download request for every listed update (signed
    // out, the whole list is remembered for after sign-in).
    state.select(Sidebar::discover);
    notifier.invoke("reveziz.updates.summary", "reveziz.update.all");
    ASSERT_TRUE(waitUntil([&] { return state.hasPendingDownload(); }));
    EXPECT_EQ(state.section(), Sidebar::installed);
    EXPECT_FALSE(state.pendingDownloadAfterAuth().has_value());
    ASSERT_FALSE(state.pendingBatchAfterAuth().isEmpty());
    EXPECT_EQ(state.pendingBatchAfterAuth().first().slug, "alpha");
}
