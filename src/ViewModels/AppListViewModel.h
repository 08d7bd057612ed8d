#pragma once

// The list screen of one content type (applications or games): pages of the
// catalogue list or of the selected category, the type's categories, the
// category filter and the sort order of what the screen shows.

#include "Models/Common.h"
#include "Models/Software.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppListViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen-model store makes the list models.")
    // The entries as the screen lists them: filtered by category and sorted.
    Q_PROPERTY(RecordListModel *displayed READ displayedModel CONSTANT)
    Q_PROPERTY(RecordListModel *categories READ categoriesModel CONSTANT)
    // The selected category's map, or null for the whole content type.
    Q_PROPERTY(QVariant selectedCategory READ selectedCategoryVariant NOTIFY selectedCategoryChanged)
    Q_PROPERTY(SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    // [{value, id, label}] in the order of the sort control.
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
    Q_PROPERTY(qint64 page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    // The Persian text of the last failed page request; empty when none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    // "apps" or "games".
    Q_PROPERTY(QString type READ typeRawValue CONSTANT)

public:
    enum class SortOrder { Newest, Featured, Alphabetical };
    Q_ENUM(SortOrder)

    static QList<SortOrder> allSortOrders();
    // "newest", "featured", "alphabetical".
    static QString sortOrderRawValue(SortOrder order);
    static std::optional<SortOrder> sortOrderFromRawValue(QStringView text);
    static QString sortOrderLabel(SortOrder order);

    AppListViewModel(ContentType type, APIClientProtocol &client, QObject *parent = nullptr);

    ContentType type() const { return m_type; }
    QString typeRawValue() const { return contentTypeRawValue(m_type); }
    const QList<SoftwareItem> &items() const { return m_items; }
    const QList<Category> &categoryList() const { return m_categories; }
    const std::optional<Category> &selectedCategory() const { return m_selectedCategory; }
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    qint64 page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    QString error() const { return m_error; }
    int itemCount() const { return int(m_items.size()); }

    // The entries as shown, worked out afresh on every call.
    QList<SoftwareItem> displayed() const;

    // Loads the next page (or page 1 after a reset); returns when it has ended.
    QCoro::Task<void> loadAsync(bool reset, bool force);
    // Selects a category (none = the whole content type) and reloads from page 1.
    void selectCategory(std::optional<Category> category);
    // Asks for the next page when `current` is among the last six entries.
    QCoro::Task<void> loadMoreIfNeededAsync(SoftwareItem current);

    // For the screen. load(false, false) when shown; load(true, true) to reload.
    Q_INVOKABLE void load(bool reset = false, bool force = false);
    // Takes a row of `categories` (its map), or null for all categories.
    Q_INVOKABLE void chooseCategory(const QVariant &category);
    // With the id and slug of a row that has just come into view.
    Q_INVOKABLE void loadMoreIfNeeded(qint64 id, const QString &slug);
    // The screen went away: aborts the running page request.
    Q_INVOKABLE void cancel();

    RecordListModel *displayedModel() const { return m_displayedModel; }
    RecordListModel *categoriesModel() const { return m_categoriesModel; }
    QVariant selectedCategoryVariant() const;
    QVariantList sortOptions() const;

signals:
    void itemsChanged();
    void selectedCategoryChanged();
    void sortOrderChanged();
    void isLoadingChanged();
    void isLoadingMoreChanged();
    void pageChanged();
    void hasMoreChanged();
    void errorChanged();

private:
    void setItems(QList<SoftwareItem> items);
    void setCategories(QList<Category> categories);
    void setSelected(std::optional<Category> category);
    void setIsLoading(bool value);
    void setIsLoadingMore(bool value);
    void setPage(qint64 value);
    void setHasMore(bool value);
    void setError(const QString &value);
    void refreshDisplayed();

    QList<SoftwareItem> m_items;
    QList<Category> m_categories;
    std::optional<Category> m_selectedCategory;
    SortOrder m_sortOrder = SortOrder::Newest;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    qint64 m_page = 1;
    bool m_hasMore = true;
    QString m_error;
    std::optional<qint64> m_loadedCategoryId;
    bool m_hasLoadedSuccessfully = false;
    const ContentType m_type;
    const SoftwareAPI m_api;

    ViewModelSupport::RequestScope m_requests;
    RecordListModel *m_displayedModel;
    RecordListModel *m_categoriesModel;
};
