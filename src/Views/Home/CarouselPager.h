#pragma once

// The page state of a paged carousel (the view HCarousel): which page shows, how many items a
// page holds at the row's width, and where a drag, an arrow or the wheel leaves it. The page stays within
// the pages there are: when the items or the width shrink, it comes back to the last page.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class CarouselPager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY layoutChanged)
    Q_PROPERTY(double itemWidth READ itemWidth WRITE setItemWidth NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    // The row's width as last laid out; 0 before the first layout.
    Q_PROPERTY(double containerWidth READ containerWidth WRITE setContainerWidth NOTIFY layoutChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int itemsPerPage READ itemsPerPage NOTIFY layoutChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY layoutChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY stateChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stateChanged)
    // How many items the row makes: those of every page up to the one after the furthest shown so
    // far (the first two before any turn), so that a turn, a drag or Tab finds the next page made;
    // items made stay made (a card keeps the focus when its page turns away). Never more than the
    // items.
    Q_PROPERTY(int madeCount READ madeCount NOTIFY madeCountChanged)

public:
    explicit CarouselPager(QObject *parent = nullptr);

    int itemCount() const { return m_itemCount; }
    void setItemCount(int count);
    double itemWidth() const { return m_itemWidth; }
    void setItemWidth(double width);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    double containerWidth() const { return m_containerWidth; }
    void setContainerWidth(double width);

    int currentPage() const { return m_currentPage; }
    int itemsPerPage() const;
    int totalPages() const;
    bool canGoForward() const { return m_currentPage < totalPages() - 1; }
    bool canGoBack() const { return m_currentPage > 0; }
    int madeCount() const { return m_madeCount; }

    // One page on (the items further left), or back; nothing past either end.
    Q_INVOKABLE void goForward();
    Q_INVOKABLE void goBack();
    // The distance of one page for a row of width `width`.
    Q_INVOKABLE double pageOffset(double width) const;
    // A drag ended after `translation` points (positive to the right) with the predicted end
    // `predictedTranslation`, in a row of width `width`.
    Q_INVOKABLE void endDrag(double translation, double predictedTranslation, double width);

    // The page that holds item `index` (a control in it took the keyboard's focus).
    Q_INVOKABLE void showItem(int index);
    // A wheel or touchpad turn over the row (angles in eighths of a degree, as the event gives
    // them): a notch's worth (120) turns one page, sideways (to the left: on) or upright (down:
    // on). True when the row took it; a turn past either end is left to the page around the row,
    // so an upright wheel goes on scrolling the page once the row is at its end.
    Q_INVOKABLE bool wheel(double angleDeltaX, double angleDeltaY);
    static constexpr double notch = 120;

signals:
    void layoutChanged();
    void currentPageChanged();
    void stateChanged();
    void madeCountChanged();

private:
    void setCurrentPage(int page);
    void relayout();
    // The items up to the end of the page after the current one are made.
    void reachOn();

    int m_itemCount = 0;
    double m_itemWidth = 216;
    double m_spacing = 16;
    double m_containerWidth = 0;
    int m_currentPage = 0;
    // The items made so far, counted past the last item when the pages reach beyond it.
    int m_reach = 0;
    int m_madeCount = 0;
    // The turn gathered towards the next page, signed as the page it goes to.
    double m_wheelTurn = 0;
};
