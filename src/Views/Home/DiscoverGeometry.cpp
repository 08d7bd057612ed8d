/*
 * Turns widths and item counts into columns, rows, pages and distances, mostly by dividing the
 * room by an item plus its gap and dropping the fraction in wholePart. The results are then
 * clamped, so a width too small for one item still gives one column. The carousel's functions
 * belong together: items per page set the page count, and the page offset sets the drag
 * thresholds.
 */
#include "Views/Home/DiscoverGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The whole part of a non-negative quotient; a negative one counts as 0.
int wholePart(double value) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(value > 0))
        return 0;
    // Capped before the cast, since converting a double outside int's range is undefined.
    return value >= 1e9 ? 1000000000 : int(std::floor(value));
}

} // namespace

ExploreGridFit::ExploreGridFit(double width, double minItemWidth, double spacing, int available,
                               int maxRows) {
    // The last column needs no gap, hence the extra spacing: 1000 wide with items of 200 and gaps
    // of 16 gives 1016 / 216, so 4 columns. Ten items in at most 2 rows then show 8.
    const int fit = wholePart((width + spacing) / (minItemWidth + spacing));
    columns = available <= 0 ? 1 : std::min(std::max(fit, 1), available);
    const int fullRows = std::max(available, 0) / columns;
    const int rows = std::max(std::min(fullRows, maxRows), 1);
    count = std::min(rows * columns, std::max(available, 0));
}

namespace DiscoverGeometry {

double contentWidth(double screenWidth) {
    return std::max(screenWidth - sideMargins, 0.0);
}

double gamesBandWidth(double contentWidth) {
    return std::max(contentWidth - gamesBandInset, 0.0);
}

ExploreGridFit chartFit(double width, int items, int maxRows) {
    ExploreGridFit fit;
    if (items <= 0)
        return fit;
    // 332 is a column of 300 and its gap of 32.
    fit.columns = std::min(items, std::max(1, wholePart((width + 32) / 332)));
    const int rows = std::max(1, std::min(maxRows, items / fit.columns));
    fit.count = std::min(rows * fit.columns, items);
    return fit;
}

int posterColumns(double width, int posters) {
    int columns = wholePart((width + 14) / 184);
    if (columns < 2)
        columns = 1;
    return std::max(1, std::min(columns, posters));
}

bool appCollectionsFitOneRow(double contentWidth, int collections) {
    return ExploreGridFit(contentWidth, 200, 16, collections, 1).count == collections;
}

int carouselItemsPerPage(double containerWidth, double itemWidth, double spacing) {
    if (!(containerWidth > 0))
        return itemsPerPageBeforeLayout;
    return std::max(1, wholePart((containerWidth - carouselPadding) / (itemWidth + spacing)));
}

int carouselTotalPages(int items, int itemsPerPage) {
    const int perPage = std::max(itemsPerPage, 1);
    // Rounds up: 9 items at 4 a page make (9 + 3) / 4 = 3 pages.
    return std::max(1, (std::max(items, 0) + perPage - 1) / perPage);
}

double carouselPageOffset(double width, double itemWidth, double spacing) {
    const double stride = itemWidth + spacing;
    return stride * std::max(1, wholePart((width - carouselPadding) / stride));
}

int carouselPageAfterDrag(int currentPage, int totalPages, double translation, double predictedTranslation,
                          double pageOffset) {
    // Forward is tested first, so it wins when the drag and its predicted end disagree. With an
    // offset of 864, a drag must pass 216 or its prediction 432.
    if (translation > pageOffset / 4 || predictedTranslation > pageOffset / 2)
        return currentPage < totalPages - 1 ? currentPage + 1 : currentPage;
    if (translation < -pageOffset / 4 || predictedTranslation < -pageOffset / 2)
        return currentPage > 0 ? currentPage - 1 : currentPage;
    return currentPage;
}

} // namespace DiscoverGeometry
