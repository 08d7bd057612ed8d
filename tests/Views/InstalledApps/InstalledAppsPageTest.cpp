// The installed-apps page's rules: the main area, the up-to-date list, which update the sheet
// opens for, and the file already downloaded for it.

#include "Views/InstalledApps/InstalledAppsPage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One id serves as the name and the bundle's file name: "a" lives at /Applications/a.app.
LocalApp app(const QString &id) {
    LocalApp a;
    a.id = id;
    a.name = id;
    a.appURL = QUrl::fromLocalFile("/Applications/" + id + ".app");
    return a;
}

// The slug differs from the id ("a" against "a-slug"), so a rule that compares the wrong one of
// the two fails its test.
UpdateAvailable update(const QString &id, const QString &version = QStringLiteral("2.0")) {
    UpdateAvailable u;
    u.local = app(id);
    u.remote.slug = id + "-slug";
    u.remote.title = id;
    u.remoteVersion = version;
    return u;
}

// A finished download. The version is optional because a task may carry none, and the path is only
// text here: whether the file exists is answered by the predicate a test passes in.
DownloadItem done(const QString &slug, std::optional<QString> version, const QString &path) {
    DownloadItem i;
    i.id = QUuid::createUuid();
    i.slug = slug;
    i.version = std::move(version);
    i.state = DownloadState::completed();
    i.localURL = QUrl::fromLocalFile(path);
    return i;
}

} // namespace

TEST(InstalledAppsPage, MainArea) {
    const struct {
        bool scanning, installedEmpty, visibleEmpty;
        const char *tab, *area;
    } cases[] = {
        {true, true, true, "updates", "placeholder"},
        {true, false, false, "installed", "installed"}, // a rescan keeps the tabs
        {false, true, true, "updates", "empty"},
        {false, false, true, "installed", "empty"}, // a search that matches nothing
        {false, false, false, "updates", "updates"},
        {false, false, false, "installed", "installed"},
    };
    // The expected area is also the failure message, to tell which row of the table failed.
    for (const auto &c : cases)
        EXPECT_EQ(InstalledAppsPage::mainArea(c.scanning, c.installedEmpty, c.visibleEmpty, c.tab), c.area)
            << c.area;
}

// Apps are matched to updates by id and keep their order. With an update for every app the list is
// empty.
TEST(InstalledAppsPage, UpToDateLeavesOutEveryAppWithAnUpdate) {
    const QList<LocalApp> visible{app("a"), app("b"), app("c")};
    const auto list = InstalledAppsPage::upToDate(visible, {update("b")});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, "a");
    EXPECT_EQ(list[1].id, "c");
    EXPECT_TRUE(InstalledAppsPage::upToDate(visible, {update("a"), update("b"), update("c")}).isEmpty());
}

// A dismissal is keyed by app id and offered version, joined by a bar: "a|2.0" passes over the
// first update, so the second is shown. With all three dismissed, or no updates at all, the result
// is empty.
TEST(InstalledAppsPage, TheSheetOpensForTheFirstUndismissedUpdate) {
    const QList<UpdateAvailable> list{update("a"), update("b"), update("c")};
    EXPECT_EQ(InstalledAppsPage::updateToShow(list, {}, false)->local.id, "a");
    EXPECT_EQ(InstalledAppsPage::updateToShow(list, {"a|2.0"}, false)->local.id, "b");
    EXPECT_FALSE(InstalledAppsPage::updateToShow(list, {"a|2.0", "b|2.0", "c|2.0"}, false));
    EXPECT_FALSE(InstalledAppsPage::updateToShow(list, {}, true)); // an open sheet stays
    EXPECT_FALSE(InstalledAppsPage::updateToShow({}, {}, false));
}

TEST(InstalledAppsPage, AFileAlreadyDownloadedForTheUpdate) {
    const UpdateAvailable shown = update("a");
    // Stands in for the disk: every path exists except those containing "gone".
    const auto exists = [](const QString &path) { return !path.contains("gone"); };
    DownloadItem running = done("a-slug", "2.0", "/d/run.dmg");
    running.state = DownloadState::downloading();
    // Each task ahead of new.dmg fails for one reason: still running, another version, no version,
    // file missing. later.dmg fits as well, so the expected answer also proves that the first
    // match wins.
    const QList<DownloadItem> tasks{running,
                                    done("a-slug", "1.0", "/d/old.dmg"),
                                    done("a-slug", std::nullopt, "/d/nov.dmg"),
                                    done("a-slug", "2.0", "/d/gone.dmg"),
                                    done("a-slug", "2.0", "/d/new.dmg"),
                                    done("a-slug", "2.0", "/d/later.dmg")};
    EXPECT_EQ(InstalledAppsPage::alreadyDownloaded(shown, {shown}, tasks, exists),
              QUrl::fromLocalFile("/d/new.dmg"));
    // The update has gone since: nothing.
    EXPECT_FALSE(InstalledAppsPage::alreadyDownloaded(shown, {update("b")}, tasks, exists));
    // The running task has the right slug and version, and is still no match until it completes.
    EXPECT_FALSE(InstalledAppsPage::alreadyDownloaded(shown, {shown}, {running}, exists));
}

TEST(InstalledAppsPage, SummaryLine) {
    // The counts are written in Persian digits, and zero is spelled out as a digit too.
    EXPECT_EQ(InstalledAppsPage::summary(12, 3),
              "۱۲ برنامه نصب‌شده • ۳ به‌روزرسانی");
    EXPECT_EQ(InstalledAppsPage::summary(0, 0),
              "۰ برنامه نصب‌شده • ۰ به‌روزرسانی");
}
