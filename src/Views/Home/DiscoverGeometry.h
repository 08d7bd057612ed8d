#pragma once

// The layout arithmetic of the store front: the content width, the whole-row grids, the
// ranked charts, the games band's posters and the paged carousel. Pure functions; every
// division drops the fraction.

namespace DiscoverGeometry {

// The sections' side margins, 32 on each side.
constexpr double sideMargins = 64;
// The games band's own margins inside the content width.
constexpr double gamesBandInset = 56;

// The screen width less the side margins, never below 0.
double contentWidth(double screenWidth);
// The content width less the band's margins, never below 0.
double gamesBandWidth(double contentWidth);

} // namespace DiscoverGeometry

// How many columns a whole-row grid has and how many of the items it shows: never a partly
// filled row; with fewer items than fit in one row, fewer and wider columns.
struct ExploreGridFit {
    int columns = 1;
    int count = 0;

    ExploreGridFit() = default;
    // `minItemWidth` + `spacing` must be positive and `width` finite.
    ExploreGridFit(double width, double minItemWidth, double spacing, int available, int maxRows);

    friend bool operator==(const ExploreGridFit &, const ExploreGridFit &) = default;
};

namespace DiscoverGeometry {

// A ranked chart: columns at least 300 wide with 32 between them, never more columns than
// items, only whole rows unless all items fit in one.
ExploreGridFit chartFit(double width, int items, int maxRows);

// The games band's poster row: columns at least 170 wide with 14 between them (one column
// below two), never more than the posters; only the first row shows.
int posterColumns(double width, int posters);

// The application collections fit in one row of the content width (else they page).
bool appCollectionsFitOneRow(double contentWidth, int collections);

// --- The paged carousel ------------------------------------------------------------------
// The row is padded 32 on each side; a page moves by whole items.
constexpr double carouselPadding = 64;
constexpr int itemsPerPageBeforeLayout = 4;

// Items per page for a row laid out at `containerWidth` (4 before the first layout).
int carouselItemsPerPage(double containerWidth, double itemWidth, double spacing);
// Pages for `items` (at least 1).
int carouselTotalPages(int items, int itemsPerPage);
// The distance of one page in a row of width `width`.
double carouselPageOffset(double width, double itemWidth, double spacing);

// Where a drag released after `translation` (positive to the right, which goes forward), with
// the predicted end `predictedTranslation`, leaves the carousel: a quarter of a page's
// distance or a flick past half of it turns one page, within the pages there are.
int carouselPageAfterDrag(int currentPage, int totalPages, double translation, double predictedTranslation,
                          double pageOffset);

} // namespace DiscoverGeometry
