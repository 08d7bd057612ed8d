// The store front's texts and website addresses.

#include "Views/Home/DiscoverFormat.h"
#include "Views/Home/DiscoverLayout.h"

#include "AppStateHarness.h"
#include "HomeTestSupport.h"
#include "Networking/APIConfig.h"
#include "ViewModels/RecordVariants.h"

#include <gtest/gtest.h>

using namespace DiscoverFormat;

TEST(DiscoverFormat, ViewsBadge) {
    struct Case {
        std::optional<qint64> views;
        QString expected;
    };
    // The unit stays thousands however large the count, so 2500000 reads 2500 thousand, and a
    // whole result drops its decimal. The expected values fit rounding the binary quotient to one
    // place: the double nearest 1.95 lies just below it, so 1950 gives 1.9, while the one nearest
    // 999.95 lies just above and gives 1000.
    const QList<Case> cases = {
        {std::nullopt, ""},
        {0, "۰ بازدید"},
        {999, "۹۹۹ بازدید"},
        {1000, "۱ هزار بازدید"},
        {1500, "۱٫۵ هزار بازدید"},
        {12345, "۱۲٫۳ هزار بازدید"},
        {20000, "۲۰ هزار بازدید"},
        {1950, "۱٫۹ هزار بازدید"},
        {1999, "۲ هزار بازدید"},
        {999950, "۱۰۰۰ هزار بازدید"},
        {2500000, "۲۵۰۰ هزار بازدید"},
        {-5, "-۵ بازدید"},
    };
    // A failing case without views is labelled -1, which no case uses as a count.
    for (const Case &c : cases)
        EXPECT_EQ(viewsBadge(c.views), c.expected) << (c.views ? *c.views : -1);
}

TEST(DiscoverFormat, MetaLineJoinsCategoryOrFallbackAndSize) {
    // The fallback word counts only when the category is absent, and an absent size leaves no
    // separator behind.
    EXPECT_EQ(meta(QString("گرافیک"), QString("۱۲ مگابایت"), "برنامه"), "گرافیک، ۱۲ مگابایت");
    EXPECT_EQ(meta(QString("گرافیک"), std::nullopt, "برنامه"), "گرافیک");
    EXPECT_EQ(meta(std::nullopt, QString("۱ گیگابایت"), "بازی"), "بازی، ۱ گیگابایت");
    EXPECT_EQ(meta(std::nullopt, std::nullopt, ""), "");
    // An empty part is present: it is joined like any other.
    EXPECT_EQ(meta(QString(""), QString("۵"), "برنامه"), "، ۵");

    // The same through the records the lists publish.
    SoftwareItem item = hometest::app("x");
    // The category has to hold a value before its name can be written through the arrow.
    item.category = Category{};
    item.category->name = QStringLiteral("ابزار");
    item.fileSizeBytes = 2048;
    DiscoverLayout layout;
    const QString metaText = layout.meta(RecordVariants::toMap(item), "برنامه");
    // Only the category and the separator are pinned here; how 2048 bytes are worded is left open.
    EXPECT_TRUE(metaText.startsWith("ابزار، ")) << metaText.toStdString();
    EXPECT_EQ(layout.meta(RecordVariants::toMap(hometest::app("y")), "بازی"), "بازی");
}

TEST(DiscoverFormat, LabelsInPersianDigits) {
    EXPECT_EQ(titleAndSize("فتوشاپ", QString("۲ گیگابایت")), "فتوشاپ، ۲ گیگابایت");
    // Unlike the meta line, this label keeps its separator when the size is absent.
    EXPECT_EQ(titleAndSize("فتوشاپ", std::nullopt), "فتوشاپ، ");
    // A rank is shown as given, whereas the banner and slide labels below take an index from zero
    // and show one more: index 1 reads 2.
    EXPECT_EQ(rankedLabel(12, "عنوان", "بازی"), "۱۲. عنوان، بازی");
    EXPECT_EQ(gameCount(12), "۱۲ بازی");
    EXPECT_EQ(gameCount(0), "۰ بازی");
    EXPECT_EQ(bannerLabel(std::nullopt, 1), "بنر ۲");
    EXPECT_EQ(bannerLabel(QString("جشنواره"), 1), "جشنواره");
    EXPECT_EQ(slideLabel(0), "اسلاید ۱");
}

TEST(DiscoverFormat, DayLineIsWeekdayDayAndMonthOfThePersianCalendar) {
    // 21 March 2025 is Friday, 1 Farvardin 1404.
    EXPECT_EQ(dayLine(QDate(2025, 3, 21)), "جمعه ۱ فروردین");
    // This is 21 Azar 1405; the year is left out of the line.
    EXPECT_EQ(dayLine(QDate(2026, 12, 12)), "شنبه ۲۱ آذر");
}

TEST(DiscoverFormat, NewsOnlyForTheExactKind) {
    EXPECT_TRUE(isNews(QString("news")));
    EXPECT_FALSE(isNews(QString("News")));
    EXPECT_FALSE(isNews(QString("articles")));
    EXPECT_FALSE(isNews(std::nullopt));
}

TEST(DiscoverFormat, WebsiteAddressesOfVideosAndReadings) {
    const QUrl root("https://reveziz.example/");
    EXPECT_EQ(videoAddress(root, "intro").toString(), "https://reveziz.example/videos/intro");
    EXPECT_EQ(videoAddress(root, "").toString(), "https://reveziz.example/videos/");
    // A root with or without its final slash gives the same address.
    EXPECT_EQ(videoAddress(QUrl("https://reveziz.example"), "a").toString(),
              "https://reveziz.example/videos/a");
    EXPECT_EQ(articleAddress(root, QString("news"), "n1").toString(), "https://reveziz.example/news/n1");
    EXPECT_EQ(articleAddress(root, std::nullopt, "a1").toString(), "https://reveziz.example/articles/a1");
    // A kind that differs by case is used unchanged.
    EXPECT_EQ(articleAddress(root, QString("News"), "n1").toString(), "https://reveziz.example/News/n1");
    // Whatever the slug, the address stays on the website.
    EXPECT_EQ(videoAddress(root, "//evil.example/x").host(), "reveziz.example");
    // Joined to the host without a slash, this kind would turn the website's name into user info
    // and the text after the @ into the host.
    EXPECT_EQ(articleAddress(root, QString("@evil.example"), "x").host(), "reveziz.example");
    // Without a web root there is nothing to open.
    EXPECT_FALSE(videoAddress(QUrl("file:///tmp/"), "x").isValid());
    EXPECT_FALSE(articleAddress(QUrl(), std::nullopt, "x").isValid());
}

TEST(DiscoverFormat, ReadingsOpenInTheBrowserOnTheWebsite) {
    APIConfig::setBaseURL(QUrl("https://reveziz.example/api/v1"));
    RecordingWorkspace desktop;
    DiscoverLayout::setWorkspace(&desktop);
    DiscoverLayout layout;
    // An invalid variant stands for a reading without a kind, which opens under articles.
    layout.openArticle(QVariant(), "a1");
    layout.openArticle(QString("news"), "n1");
    // Both settings outlive the test, and the workspace points at a local object. They are reset
    // before the assertion, since a failing ASSERT returns at once and would skip the reset.
    DiscoverLayout::setWorkspace(nullptr);
    APIConfig::setBaseURL(QUrl());
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0].toString(), "https://reveziz.example/articles/a1");
    EXPECT_EQ(desktop.opened[1].toString(), "https://reveziz.example/news/n1");
}
