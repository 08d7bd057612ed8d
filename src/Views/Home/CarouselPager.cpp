/*
 * Keeps the page number of a carousel in step with its items, widths and input. The setters store
 * a changed value and go through relayout, which announces the new layout and pulls the page back
 * if it lies past the end. Arrows, wheel, drags and focus all end in setCurrentPage, and both
 * paths call reachOn to extend the number of items made.
 */
#include "Views/Home/CarouselPager.h"

#include "Views/Home/DiscoverGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The page arithmetic needs a positive, finite stride; anything else keeps the last good value.
bool usable(double value) {
    return std::isfinite(value) && value >= 0;
}

} // namespace

CarouselPager::CarouselPager(QObject *parent)
    : QObject(parent) {
    reachOn();
}

void CarouselPager::setItemCount(int count) {
    count = std::max(count, 0);
    if (count == m_itemCount)
        return;
    m_itemCount = count;
    relayout();
}

// Width or spacing may be zero, but not both, since their sum is the stride. Width 0 passes with
// spacing 16 and is refused with spacing 0.
void CarouselPager::setItemWidth(double width) {
    if (!usable(width) || width + m_spacing <= 0 || width == m_itemWidth)
        return;
    m_itemWidth = width;
    relayout();
}

void CarouselPager::setSpacing(double spacing) {
    if (!usable(spacing) || m_itemWidth + spacing <= 0 || spacing == m_spacing)
        return;
    m_spacing = spacing;
    relayout();
}

void CarouselPager::setContainerWidth(double width) {
    if (!std::isfinite(width) || width == m_containerWidth)
        return;
    m_containerWidth = width;
    relayout();
}

int CarouselPager::itemsPerPage() const {
    return DiscoverGeometry::carouselItemsPerPage(m_containerWidth, m_itemWidth, m_spacing);
}

int CarouselPager::totalPages() const {
    return DiscoverGeometry::carouselTotalPages(m_itemCount, itemsPerPage());
}

void CarouselPager::goForward() {
    if (canGoForward())
        setCurrentPage(m_currentPage + 1);
}

void CarouselPager::goBack() {
    if (canGoBack())
        setCurrentPage(m_currentPage - 1);
}

// With 3 items to a page, item 7 is on page 7 / 3 = 2, counted from 0.
void CarouselPager::showItem(int index) {
    if (index >= 0 && index < m_itemCount)
        setCurrentPage(std::min(index / itemsPerPage(), totalPages() - 1));
}

bool CarouselPager::wheel(double angleDeltaX, double angleDeltaY) {
    // The larger of the two says the direction; forward is a turn to the left or downwards.
    const double turn = std::abs(angleDeltaX) > std::abs(angleDeltaY) ? angleDeltaX : -angleDeltaY;
    if (turn == 0)
        return false;
    const bool forward = turn > 0;
    if (forward ? !canGoForward() : !canGoBack()) {
        m_wheelTurn = 0;
        return false;
    }
    if ((m_wheelTurn > 0) != forward)
        m_wheelTurn = 0; // the turn changed direction
    // Small touchpad steps add up: four of 30 turn one page. Anything beyond the notch is dropped,
    // so a single step of 240 also turns one page.
    m_wheelTurn += turn;
    if (std::abs(m_wheelTurn) >= notch) {
        m_wheelTurn = 0;
        setCurrentPage(m_currentPage + (forward ? 1 : -1));
    }
    return true;
}

double CarouselPager::pageOffset(double width) const {
    return DiscoverGeometry::carouselPageOffset(width, m_itemWidth, m_spacing);
}

void CarouselPager::endDrag(double translation, double predictedTranslation, double width) {
    setCurrentPage(DiscoverGeometry::carouselPageAfterDrag(m_currentPage, totalPages(), translation,
                                                           predictedTranslation, pageOffset(width)));
}

void CarouselPager::setCurrentPage(int page) {
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    // Runs before the page signals, so the next page's items are already counted when listeners
    // react.
    reachOn();
    emit currentPageChanged();
    emit stateChanged();
}

void CarouselPager::relayout() {
    emit layoutChanged();
    // Fewer pages than before: the row comes back to the last page instead of showing
    // nothing past its end.
    const int last = totalPages() - 1;
    if (m_currentPage > last) {
        // setCurrentPage extends the reach and emits stateChanged itself, hence the return.
        setCurrentPage(last);
        return;
    }
    reachOn();
    emit stateChanged();
}

void CarouselPager::reachOn() {
    // Page 0 with 4 items to a page reaches (0 + 2) * 4 = 8. The product is taken in 64 bits and
    // capped, as it could overflow an int.
    const qint64 pageEnd = (qint64(m_currentPage) + 2) * itemsPerPage();
    m_reach = std::max(m_reach, int(std::min<qint64>(pageEnd, std::numeric_limits<int>::max())));
    // The reach doesn't shrink with the list: at reach 8, 5 items make 5, and growth to 20 makes 8
    // at once.
    const int made = std::min(m_itemCount, m_reach);
    if (made != m_madeCount) {
        m_madeCount = made;
        emit madeCountChanged();
    }
}
