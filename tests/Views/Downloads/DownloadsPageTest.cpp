// The downloads page's state for its view: tabs, empty state, footer and free space.

#include "Views/Downloads/DownloadsPage.h"

#include "AppStateHarness.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadPersistence.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

using Filter = DownloadsPageModel::Filter;

// The count follows the title after a space, in Persian digits, so 12 becomes ۱۲. Zero and
// negative counts leave the title alone.
TEST(DownloadsPage, TabLabelsCarryCountsAboveZero) {
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::All, 0), "همه");
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::Active, 1), "فعال ۱");
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::Completed, 12), "تکمیل‌شده ۱۲");
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::Failed, -1), "ناموفق");
}

TEST(DownloadsPage, AnEmptyListAndItsFilters) {
    // The harness is declared before the page, so the page is destroyed first, while the state and
    // downloads it was given still exist.
    StateHarness h;
    DownloadsPage page;
    page.setDownloads(h.state->downloads());
    page.setAppState(h.state.get());
    EXPECT_TRUE(page.isEmpty());
    EXPECT_EQ(page.summary(), "دانلود فعالی ندارید");
    EXPECT_EQ(page.emptyTitle(), "هنوز دانلودی ندارید");
    QStringList labels;
    // The view receives each tab as a map. With nothing in the list every count is zero, so the
    // labels are the bare titles.
    for (const QVariant &tab : page.tabs())
        labels << tab.toMap().value("label").toString();
    EXPECT_EQ(labels, (QStringList{"همه", "فعال", "تکمیل‌شده", "ناموفق"}));

    // The empty text depends on the filter: All says there are no downloads yet, a narrower tab
    // only that this section has none.
    page.setFilter("completed");
    EXPECT_EQ(page.filter(), "completed");
    EXPECT_EQ(page.emptyTitle(), "موردی در این بخش نیست");
    // An unknown raw value is ignored and the previous filter stays, rather than being reset to
    // All.
    page.setFilter("bogus");
    EXPECT_EQ(page.filter(), "completed");

    QStringList choices;
    // The choices go 1, 2, 3, 5, with no 4.
    for (const QVariant &c : DownloadsPage::concurrencyChoices())
        choices << c.toMap().value("label").toString();
    EXPECT_EQ(choices, (QStringList{"۱ دانلود هم‌زمان", "۲ دانلود هم‌زمان",
                                    "۳ دانلود هم‌زمان", "۵ دانلود هم‌زمان"}));
}

TEST(DownloadsPage, FooterPathAndFreeSpace) {
    EXPECT_EQ(DownloadsPage::abbreviatingWithTilde(QDir::homePath() + "/Downloads/Reveziz"),
              "~/Downloads/Reveziz");
    EXPECT_EQ(DownloadsPage::abbreviatingWithTilde(QDir::homePath()), "~");
    EXPECT_EQ(DownloadsPage::abbreviatingWithTilde("/opt/files"), "/opt/files");
    // The home path must end at a separator or at the end of the text. A sibling folder whose name
    // merely starts with the home folder's name is not inside it and keeps its full path.
    EXPECT_EQ(DownloadsPage::abbreviatingWithTilde(QDir::homePath() + "x/files"),
              QDir::homePath() + "x/files");

    // A folder not made yet is measured on its nearest existing ancestor's volume.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto free = DownloadsPage::availableSpace(QUrl::fromLocalFile(dir.path() + "/not/yet/here"));
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
    // An empty URL names no folder to measure, so the result is absent, not zero.
    EXPECT_FALSE(DownloadsPage::availableSpace(QUrl()).has_value());

    StateHarness h;
    DownloadsPage page;
    page.setDownloads(h.state->downloads());
    // The text stays empty until appeared() is called; setting the downloads does not fill it in.
    // The amount depends on the machine's disk, so only the ending is checked.
    EXPECT_EQ(page.freeSpaceText(), "");
    page.appeared();
    EXPECT_TRUE(page.freeSpaceText().endsWith(" فضای آزاد"));
}

// "رفتن به صفحه‌ی برنامه" opens the item's page above the downloads page; the sidebar marks the
// section of its type only when its post type names one.
TEST(DownloadsPage, OpeningAnItemsPageKeepsItsTypeOnlyWhenKnown) {
    const struct {
        const char *name;
        std::optional<QString> postType;
        std::optional<ContentType> type;
        SidebarSection marked;
    } cases[] = {
        {"a game", QStringLiteral("games"), ContentType::games, Sidebar::games},
        {"an app", QStringLiteral("apps"), ContentType::apps, Sidebar::apps},
        {"no post type", std::nullopt, std::nullopt, Sidebar::downloads},
        {"a post type that names no content type", QStringLiteral("podcasts"), std::nullopt,
         Sidebar::downloads},
    };
    for (const auto &c : cases) {
        DownloadItem item;
        item.id = QUuid::createUuid();
        item.slug = QStringLiteral("tool");
        item.title = QStringLiteral("Tool");
        item.version = QStringLiteral("1.0");
        item.postType = c.postType;
        item.state = DownloadState::completed();
        item.createdAt = QDateTime::currentDateTimeUtc();
        item.finishedAt = item.createdAt;
        item.localURL = QUrl::fromLocalFile(testHome() + QStringLiteral("/Downloads/tool.dmg"));
        // The list is stored before the harness builds its state, so the item is already in the
        // downloads when perform() looks for it by id.
        UserDefaults::standard().setValue(QStringLiteral("reveziz.downloads.v2"),
                                          QString::fromUtf8(DownloadPersistence::encode({item})));
        StateHarness h;
        h.state->select(Sidebar::downloads);
        DownloadsPage page;
        page.setDownloads(h.state->downloads());
        page.setAppState(h.state.get());
        // Rows are addressed by the id as text without braces, so the same form has to be passed
        // here.
        page.perform(item.id.toString(QUuid::WithoutBraces), QStringLiteral("openPage"));
        // This must stop the test on failure, because last() on an empty list is not allowed.
        ASSERT_EQ(h.state->detailNavigationStack().size(), 1) << c.name;
        const NavPath top = h.state->detailNavigationStack().last();
        EXPECT_EQ(top.slug, QStringLiteral("tool")) << c.name;
        EXPECT_EQ(top.title, QStringLiteral("Tool")) << c.name;
        EXPECT_EQ(top.contentType, c.type) << c.name;
        // The chosen section stays on downloads, so the page opens above it; only the sidebar mark
        // follows the type. For "games" the mark moves to games, while a missing type or
        // "podcasts" leaves it on downloads.
        EXPECT_EQ(h.state->section(), Sidebar::downloads) << c.name;
        EXPECT_EQ(h.state->activeSidebarSection(), c.marked) << c.name;
    }
}
