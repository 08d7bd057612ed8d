// The downloads page's state for its view: tabs, empty state, footer and free space.

#include "Views/Apps/DownloadsPage.h"

#include "AppStateHarness.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

using Filter = DownloadsPageModel::Filter;

// Checks the texts and values the downloads page offers its view, without loading any view.
// Labels, path shortening and free space come from static functions called directly, while the
// other checks need a page that has been given the harness's downloads. The list stays empty in
// these tests.
TEST(DownloadsPage, TabLabelsCarryCountsAboveZero) {
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::All, 0), "همه");
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::Active, 1), "فعال ۱");
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::Completed, 12), "تکمیل‌شده ۱۲");
    // A negative count is treated like zero: the label stands alone.
    EXPECT_EQ(DownloadsPage::tabLabel(Filter::Failed, -1), "ناموفق");
}

TEST(DownloadsPage, AnEmptyListAndItsFilters) {
    // Declared before the page so that it is destroyed after it; the page works on objects the
    // harness owns.
    StateHarness h;
    DownloadsPage page;
    page.setDownloads(h.state->downloads());
    page.setAppState(h.state.get());
    EXPECT_TRUE(page.isEmpty());
    EXPECT_EQ(page.summary(), "دانلود فعالی ندارید");
    EXPECT_EQ(page.emptyTitle(), "هنوز دانلودی ندارید");
    QStringList labels;
    for (const QVariant &tab : page.tabs())
        labels << tab.toMap().value("label").toString();
    EXPECT_EQ(labels, (QStringList{"همه", "فعال", "تکمیل‌شده", "ناموفق"}));

    page.setFilter("completed");
    EXPECT_EQ(page.filter(), "completed");
    EXPECT_EQ(page.emptyTitle(), "موردی در این بخش نیست");
    // An unknown name is ignored and the filter chosen before it stays.
    page.setFilter("bogus");
    EXPECT_EQ(page.filter(), "completed");

    QStringList choices;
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
    // The home path is a prefix of this text but not a folder above it: for a home of /home/u,
    // /home/ux/files must stay whole.
    EXPECT_EQ(DownloadsPage::abbreviatingWithTilde(QDir::homePath() + "x/files"),
              QDir::homePath() + "x/files");

    // A folder not made yet is measured on its nearest existing ancestor's volume.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto free = DownloadsPage::availableSpace(QUrl::fromLocalFile(dir.path() + "/not/yet/here"));
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
    // No folder gives no value, which differs from a full disk's zero.
    EXPECT_FALSE(DownloadsPage::availableSpace(QUrl()).has_value());

    StateHarness h;
    DownloadsPage page;
    page.setDownloads(h.state->downloads());
    // Free space is measured in appeared(), so the text is empty until then. The figure depends on
    // the machine, so only its ending is compared.
    EXPECT_EQ(page.freeSpaceText(), "");
    page.appeared();
    EXPECT_TRUE(page.freeSpaceText().endsWith(" فضای آزاد"));
}
