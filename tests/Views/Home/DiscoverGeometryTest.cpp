// The store front's layout arithmetic: content width, whole-row grids, charts, posters and the
// paged carousel.

#include "Views/Home/DiscoverGeometry.h"
#include "Views/Home/CarouselPager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace DiscoverGeometry;

TEST(DiscoverGeometry, ContentAndBandWidthsNeverGoBelowZero) {
    EXPECT_EQ(contentWidth(1000), 936);
    EXPECT_EQ(gamesBandWidth(936), 880);
    EXPECT_EQ(contentWidth(50), 0);
    EXPECT_EQ(gamesBandWidth(contentWidth(50)), 0);
    EXPECT_EQ(gamesBandWidth(40), 0);
}

TEST(DiscoverGeometry, WholeRowGridFits) {
    struct Case {
        double width, minItemWidth, spacing;
        int available, maxRows;
        ExploreGridFit expected;
    };
    auto fit = [](int columns, int count) {
        ExploreGridFit f;
        f.columns = columns;
        f.count = count;
        return f;
    };
    const QList<Case> cases = {
        {1000, 300, 16, 7, 2, fit(3, 6)},
        {1000, 300, 16, 7, 1, fit(3, 3)},
        {1000, 300, 16, 5, 2, fit(3, 3)}, // five where three fit: one row, two left out
        {1000, 200, 16, 2, 1, fit(2, 2)}, // fewer than fit: fewer, wider columns
        {1000, 300, 16, 0, 2, fit(1, 0)}, // nothing: one column, nothing shown
        {1000, 300, 16, 7, 0, fit(3, 3)}, // no rows counts as one
        {1000, 300, 16, 7, -3, fit(3, 3)},
        {931, 300, 16, 9, 1, fit(2, 2)}, // one short of a third column
        {932, 300, 16, 9, 1, fit(3, 3)},
        {0, 300, 16, 4, 1, fit(1, 1)}, // a narrow window still has one column
        // The page's grids at a 1000-wide screen (content 936).
        {936, 300, 16, 6, 1, fit(3, 3)},   // picks
        {936, 150, 12, 12, 2, fit(5, 10)}, // newest applications
        {936, 230, 16, 4, 1, fit(3, 3)},   // videos
        {880, 320, 14, 3, 1, fit(2, 2)},   // game collections in the band
    };
    for (const Case &c : cases) {
        const ExploreGridFit got(c.width, c.minItemWidth, c.spacing, c.available, c.maxRows);
        EXPECT_EQ(got.columns, c.expected.columns) << c.width << " " << c.available << " " << c.maxRows;
        EXPECT_EQ(got.count, c.expected.count) << c.width << " " << c.available << " " << c.maxRows;
    }
}

TEST(DiscoverGeometry, AppCollectionsPageWhenTheyDoNotFitOneRow) {
    EXPECT_TRUE(appCollectionsFitOneRow(936, 4));
    EXPECT_FALSE(appCollectionsFitOneRow(936, 5));
    EXPECT_TRUE(appCollectionsFitOneRow(150, 1));
    EXPECT_FALSE(appCollectionsFitOneRow(150, 2));
}

TEST(DiscoverGeometry, ChartColumnsAndWholeRows) {
    struct Case {
        double width;
        int items, maxRows, columns, shown;
    };
    const QList<Case> cases = {
        {1000, 10, 4, 3, 9}, {600, 10, 4, 1, 4}, {1400, 2, 4, 2, 2}, {1000, 7, 4, 3, 6},
        {200, 5, 4, 1, 4},   {1000, 0, 4, 1, 0}, {1000, 2, 4, 2, 2}, // all in one row
        {880, 10, 3, 2, 6},                                          // the band's chart
        {631, 10, 4, 1, 4},  {632, 10, 4, 2, 8},
    };
    for (const Case &c : cases) {
        const ExploreGridFit fit = chartFit(c.width, c.items, c.maxRows);
        EXPECT_EQ(fit.columns, c.columns) << c.width << " " << c.items;
        EXPECT_EQ(fit.count, c.shown) << c.width << " " << c.items;
    }
}

TEST(DiscoverGeometry, PosterColumns) {
    struct Case {
        double width;
        int posters, columns;
    };
    const QList<Case> cases = {
        {353, 10, 1}, {354, 10, 2}, {538, 10, 3}, {722, 10, 4},
        {722, 2, 2},  {722, 0, 1},  {0, 5, 1},    {169, 5, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(posterColumns(c.width, c.posters), c.columns) << c.width << " " << c.posters;
}

TEST(DiscoverGeometry, CarouselPages) {
    EXPECT_EQ(carouselItemsPerPage(0, 216, 16), 4); // before the first layout
    EXPECT_EQ(carouselItemsPerPage(1000, 216, 16), 4);
    EXPECT_EQ(carouselItemsPerPage(100, 216, 16), 1); // narrower than one item
    EXPECT_EQ(carouselPageOffset(1000, 216, 16), 928);
    EXPECT_EQ(carouselPageOffset(100, 216, 16), 232);
    EXPECT_EQ(carouselTotalPages(10, 4), 3);
    EXPECT_EQ(carouselTotalPages(4, 4), 1);
    EXPECT_EQ(carouselTotalPages(0, 4), 1);
}

TEST(DiscoverGeometry, CarouselDragThresholds) {
    struct Case {
        int page, pages;
        double translation, predicted;
        int expected;
    };
    const double p = 928;
    const QList<Case> cases = {
        {0, 3, 200, 200, 0}, // slow and short: springs back
        {0, 3, 240, 240, 1}, // past a quarter page: forward
        {0, 3, 50, 470, 1},  // a flick past half a page: forward
        {0, 3, 232, 464, 0}, // exactly on both thresholds: stays
        {2, 3, 400, 900, 2}, // the last page: springs back
        {1, 3, -240, -240, 0}, {1, 3, -10, -470, 0}, {0, 3, -400, -900, 0}, // the first page: springs back
        {0, 1, 900, 900, 0},                                                // one page only
        {1, 3, 240, -900, 2},                                               // forward is tested first
    };
    for (const Case &c : cases)
        EXPECT_EQ(carouselPageAfterDrag(c.page, c.pages, c.translation, c.predicted, p), c.expected)
            << c.page << " " << c.translation << " " << c.predicted;
}

TEST(CarouselPager, ArrowsStayWithinThePages) {
    CarouselPager pager;
    pager.setItemCount(10);
    // Before the first layout four items make a page: the arrows show from the start.
    EXPECT_EQ(pager.totalPages(), 3);
    pager.setContainerWidth(1000);
    EXPECT_EQ(pager.itemsPerPage(), 4);
    EXPECT_FALSE(pager.canGoBack());
    pager.goForward();
    pager.goForward();
    EXPECT_EQ(pager.currentPage(), 2);
    EXPECT_FALSE(pager.canGoForward());
    pager.goForward();
    EXPECT_EQ(pager.currentPage(), 2);
    pager.goBack();
    EXPECT_EQ(pager.currentPage(), 1);
    pager.endDrag(240, 240, 1000);
    EXPECT_EQ(pager.currentPage(), 2);
    pager.endDrag(-10, -470, 1000);
    EXPECT_EQ(pager.currentPage(), 1);
    // The keyboard's focus on an item shows its page.
    pager.showItem(9);
    EXPECT_EQ(pager.currentPage(), 2);
    pager.showItem(3);
    EXPECT_EQ(pager.currentPage(), 0);
    pager.showItem(10); // no such item
    EXPECT_EQ(pager.currentPage(), 0);
}

// Three pages (10 items, 4 a page). Each step: the turn (x, y) and whether the row took it, then
// the page it shows.
TEST(CarouselPager, TheWheelTurnsAPageANotchAndLeavesTheEndsToThePage) {
    struct Step {
        double x, y;
        bool taken;
        int page;
    };
    const struct {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"a notch down turns on", {{0, -120, true, 1}, {0, -120, true, 2}}},
        {"down at the last page is the page's",
         {{0, -120, true, 1}, {0, -120, true, 2}, {0, -120, false, 2}}},
        {"up at the first page is the page's", {{0, 120, false, 0}}},
        {"a notch up turns back", {{0, -120, true, 1}, {0, 120, true, 0}}},
        {"half notches add up", {{0, -60, true, 0}, {0, -60, true, 1}}},
        {"a reversed turn starts again", {{0, -60, true, 0}, {0, 60, false, 0}, {0, -60, true, 0}}},
        {"sideways to the left turns on", {{120, 0, true, 1}, {-120, 0, true, 0}}},
        {"the larger of the two decides", {{-30, -120, true, 1}, {120, 40, true, 2}}},
        {"no turn", {{0, 0, false, 0}}},
    };
    for (const auto &c : cases) {
        CarouselPager pager;
        pager.setContainerWidth(1000);
        pager.setItemCount(10);
        for (const Step &s : c.steps) {
            EXPECT_EQ(pager.wheel(s.x, s.y), s.taken) << c.name;
            EXPECT_EQ(pager.currentPage(), s.page) << c.name;
        }
    }
}

TEST(CarouselPager, PageComesBackInRangeWhenItemsOrWidthShrink) {
    CarouselPager pager;
    pager.setContainerWidth(1000);
    pager.setItemCount(10);
    pager.goForward();
    pager.goForward();
    ASSERT_EQ(pager.currentPage(), 2);

    QSignalSpy pageChanges(&pager, &CarouselPager::currentPageChanged);
    pager.setItemCount(6); // two pages now
    EXPECT_EQ(pager.currentPage(), 1);
    EXPECT_EQ(pageChanges.count(), 1);
    pager.setItemCount(0);
    EXPECT_EQ(pager.currentPage(), 0);
    EXPECT_EQ(pager.totalPages(), 1);

    pager.setItemCount(10);
    pager.setContainerWidth(2000); // eight a page: two pages
    pager.goForward();
    ASSERT_EQ(pager.currentPage(), 1);
    pager.setContainerWidth(5000); // all on one page
    EXPECT_EQ(pager.currentPage(), 0);
    EXPECT_FALSE(pager.canGoForward());
}

// A long row makes the items of the pages up to the one after the furthest shown, whatever
// brought it there (an arrow, a drag, the wheel, the focus on an item), and keeps what it made;
// never more than the items.
TEST(CarouselPager, MakesThePagesUpToTheOneAfterTheFurthestShown) {
    CarouselPager pager;
    QSignalSpy made(&pager, &CarouselPager::madeCountChanged);
    pager.setItemCount(30);
    EXPECT_EQ(pager.madeCount(), 8); // four a page before the first layout: two pages
    pager.setContainerWidth(1500);   // six a page
    EXPECT_EQ(pager.itemsPerPage(), 6);
    EXPECT_EQ(pager.madeCount(), 12);
    pager.goForward();
    EXPECT_EQ(pager.madeCount(), 18);
    pager.wheel(0, -120);
    EXPECT_EQ(pager.madeCount(), 24);
    pager.goBack();
    pager.goBack();
    EXPECT_EQ(pager.madeCount(), 24) << "what was made stays made";
    pager.showItem(25);
    EXPECT_EQ(pager.currentPage(), 4);
    EXPECT_EQ(pager.madeCount(), 30);
    EXPECT_EQ(made.count(), 5);

    // Fewer items: no more than there are; more again: as far as the row has reached (the page
    // after the fifth).
    pager.setItemCount(10);
    EXPECT_EQ(pager.madeCount(), 10);
    pager.setItemCount(40);
    EXPECT_EQ(pager.madeCount(), 36);
    // A wider row holds more a page: the page after the one shown is made at the new width.
    CarouselPager wide;
    wide.setItemCount(40);
    wide.setContainerWidth(1000);
    EXPECT_EQ(wide.madeCount(), 8);
    wide.setContainerWidth(2000);
    EXPECT_EQ(wide.madeCount(), 16);
    wide.endDrag(600, 600, 2000);
    EXPECT_EQ(wide.currentPage(), 1);
    EXPECT_EQ(wide.madeCount(), 24);
}
