/*
 * Feeds a paged, sortable list of software items for one content type, optionally narrowed to a
 * category. loadAsync fetches the next page into m_items, and displayed() derives the filtered and
 * sorted rows that go into the model the views read. Changing the category empties the list and
 * starts again at page 1, while changing the sort order only rearranges what is already held.
 * Loads share m_requests, so the answer of an overtaken load is dropped. m_page names the page to
 * request next and moves on only after a success.
 */
#include "ViewModels/AppListViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QCollator>
#include <QLocale>
#include <QPointer>

#include <algorithm>

using ViewModelSupport::Outcome;

namespace {

const QString loadFailedText = QStringLiteral("بارگذاری ممکن نشد.");

using Page = PaginatedCollection<SoftwareItem>;

// The page request for a category or for the whole content type.
QCoro::Task<Outcome<Page>> requestPage(const SoftwareAPI &api, ContentType type,
                                       const std::optional<Category> &category, qint64 page,
                                       const CancelToken &token) {
    if (category)
        return ViewModelSupport::call(api, &SoftwareAPI::categoryItems, category->slug, int(page), token);
    return ViewModelSupport::call(api, &SoftwareAPI::list, type, int(page), token);
}

// Two absent categories count as the same, meaning the whole content type; one absent and one
// present differ. Otherwise only the ids are compared, so a changed name or slug does not make a
// new selection.
bool sameCategory(const std::optional<Category> &a, const std::optional<Category> &b) {
    if (!a || !b)
        return !a && !b;
    return a->id == b->id;
}

// Turns the views' value into a category. Null, an empty map or a map without an id gives no
// category, which selects the whole content type.
std::optional<Category> categoryFromVariant(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QVariantMap map = value.toMap();
    if (map.isEmpty() || !map.contains(QStringLiteral("id")))
        return std::nullopt;
    Category category;
    category.id = map.value(QStringLiteral("id")).toLongLong();
    category.name = map.value(QStringLiteral("name")).toString();
    category.slug = map.value(QStringLiteral("slug")).toString();
    const QVariant type = map.value(QStringLiteral("type"));
    if (type.isValid() && !type.isNull())
        category.type = type.toString();
    return category;
}

} // namespace

// Sets the order in which sortOptions() offers the choices, and the set of values
// sortOrderFromRawValue can find.
QList<AppListViewModel::SortOrder> AppListViewModel::allSortOrders() {
    return {SortOrder::Newest, SortOrder::Featured, SortOrder::Alphabetical};
}

QString AppListViewModel::sortOrderRawValue(SortOrder order) {
    switch (order) {
    case SortOrder::Newest:
        return QStringLiteral("newest");
    case SortOrder::Featured:
        return QStringLiteral("featured");
    case SortOrder::Alphabetical:
        return QStringLiteral("alphabetical");
    }
    return {};
}

// The match is exact, case included: "featured" is found, "Featured" gives nothing.
std::optional<AppListViewModel::SortOrder> AppListViewModel::sortOrderFromRawValue(QStringView text) {
    for (SortOrder order : allSortOrders()) {
        if (text == sortOrderRawValue(order))
            return order;
    }
    return std::nullopt;
}

QString AppListViewModel::sortOrderLabel(SortOrder order) {
    switch (order) {
    case SortOrder::Newest:
        return QStringLiteral("جدید‌ترین");
    case SortOrder::Featured:
        return QStringLiteral("ویژه");
    case SortOrder::Alphabetical:
        return QStringLiteral("بر اساس نام");
    }
    return {};
}

AppListViewModel::AppListViewModel(ContentType type, APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_api(client)
    , m_displayedModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_categoriesModel(new RecordListModel(RecordVariants::keys<Category>(), this)) {}

// Nothing is fetched: the items held are put in the new order.
void AppListViewModel::setSortOrder(SortOrder order) {
    m_sortOrder = order;
    emit sortOrderChanged();
    refreshDisplayed();
}

// Builds the shown rows afresh from m_items, which itself keeps the order the pages arrived in.
// That is why going back to Newest needs no sort.
QList<SoftwareItem> AppListViewModel::displayed() const {
    QList<SoftwareItem> out;
    // Entries held for something else than the selected category are filtered by
    // their own category; entries of the category's own request are all shown.
    if (m_selectedCategory && m_loadedCategoryId != m_selectedCategory->id) {
        for (const SoftwareItem &item : m_items) {
            if (item.category && item.category->id == m_selectedCategory->id)
                out.append(item);
        }
    } else {
        out = m_items;
    }

    if (m_sortOrder == SortOrder::Newest)
        return out;
    // Titles are compared by the rules of the default locale rather than by character code.
    QCollator collator{QLocale()};
    const auto titleBefore = [&collator](const SoftwareItem &a, const SoftwareItem &b) {
        return collator.compare(a.title, b.title) < 0;
    };
    if (m_sortOrder == SortOrder::Alphabetical) {
        std::stable_sort(out.begin(), out.end(), titleBefore);
    } else {
        // Featured items come first and titles decide within each group; an item with no featured
        // flag counts as not featured. Plain A, featured C and featured B become B, C, A.
        std::stable_sort(out.begin(), out.end(),
                         [&titleBefore](const SoftwareItem &a, const SoftwareItem &b) {
                             const bool aFeatured = a.isFeatured.value_or(false);
                             const bool bFeatured = b.isFeatured.value_or(false);
                             if (aFeatured != bFeatured)
                                 return aFeatured;
                             return titleBefore(a, b);
                         });
    }
    return out;
}

// Without arguments a loaded list stays as it is and a running load is left alone. `force` passes
// both guards and fetches the page in m_page; `reset` empties the list first, but without `force`
// it still gives way to a running load.
QCoro::Task<void> AppListViewModel::loadAsync(bool reset, bool force) {
    if (m_hasLoadedSuccessfully && !force && !reset)
        co_return;
    if (m_isLoading && !force)
        co_return;
    if (reset) {
        setPage(1);
        setItems({});
        setHasMore(true);
        // The empty list is labelled with the selected category straight away, so displayed()
        // takes it whole.
        m_loadedCategoryId =
            m_selectedCategory ? std::optional<qint64>(m_selectedCategory->id) : std::nullopt;
        m_hasLoadedSuccessfully = false;
        refreshDisplayed();
    } else if (m_hasLoadedSuccessfully && !m_hasMore) {
        co_return;
    }
    setIsLoading(true);

    // A newer load supersedes this one: its request is aborted and its answer
    // dropped, so a late page never lands in a list that was reset meanwhile.
    const ViewModelSupport::RequestScope::Ticket ticket = m_requests.begin();
    // Both are copied before the first wait, so that the answer is later labelled with the
    // category it was requested for.
    const std::optional<Category> category = m_selectedCategory;
    const qint64 page = m_page;
    QPointer<AppListViewModel> self(this);

    // The page request starts here and is awaited only further down, so it runs alongside the
    // categories request.
    QCoro::Task<Outcome<Page>> pageTask = requestPage(m_api, m_type, category, page, ticket.token);
    if (m_categories.isEmpty()) {
        QCoro::Task<Outcome<PaginatedCollection<Category>>> categoriesTask =
            ViewModelSupport::call(m_api, &SoftwareAPI::categories, m_type, ticket.token);
        Outcome<PaginatedCollection<Category>> categories = co_await categoriesTask;
        // A failed categories request leaves the list empty, which makes the next load ask again;
        // it does not fail the page load.
        if (self && m_requests.isCurrent(ticket))
            setCategories(categories.ok() ? categories.value->data : QList<Category>{});
    }
    Outcome<Page> result = co_await pageTask;
    if (!self || !m_requests.isCurrent(ticket))
        co_return;

    if (result.ok()) {
        const Page &answer = *result.value;
        m_loadedCategoryId = category ? std::optional<qint64>(category->id) : std::nullopt;
        // A further page adds its items: the list before it is neither copied nor redrawn.
        const bool appended = !m_items.isEmpty() && !reset;
        // Whether this is a further page had to be settled before this line, since afterwards the
        // list may be non-empty on a first page too.
        m_items.append(answer.data);
        emit itemsChanged();
        if (answer.meta && answer.meta->lastPage) {
            // An answer that leaves out its page number is taken to be the page asked for. This
            // relies on m_page not having been advanced yet.
            const qint64 current = answer.meta->currentPage.value_or(m_page);
            if (current >= *answer.meta->lastPage)
                setHasMore(false);
        }
        // An empty page ends the list even when the answer carries no page count.
        if (answer.data.isEmpty())
            setHasMore(false);
        // After page 1 arrives m_page is 2. A failed load never gets here, so the next try asks
        // for the same page.
        setPage(m_page + 1);
        setError(QString());
        m_hasLoadedSuccessfully = true;
        setIsLoading(false);
        // Rows can simply be added at the end only if the model shows m_items unsorted and
        // unfiltered and still matches the list as it was before this page. With 20 rows shown and
        // 20 arriving, m_items holds 40, and 40 - 20 equals the 20 shown. Under another sort order
        // new items may belong in the middle, so all rows are rebuilt.
        const bool shownAsLoaded = m_sortOrder == SortOrder::Newest &&
                                   !(m_selectedCategory && m_loadedCategoryId != m_selectedCategory->id) &&
                                   m_displayedModel->count() == m_items.size() - answer.data.size();
        if (appended && shownAsLoaded)
            m_displayedModel->appendRows(RecordVariants::toMaps(answer.data));
        else
            refreshDisplayed();
    } else if (result.isCancelled()) {
        // A cancelled load is no failure: the error text and the page number stay as they were.
        setIsLoading(false);
    } else {
        setError(result.text(loadFailedText));
        setIsLoading(false);
    }
}

// Choosing the selected category again does nothing. Otherwise the old rows go at once and loading
// is announced before the request starts, so the views never show the former category's items
// under the new one.
void AppListViewModel::selectCategory(std::optional<Category> category) {
    if (sameCategory(category, m_selectedCategory))
        return;
    setSelected(category);
    setPage(1);
    setItems({});
    setHasMore(true);
    m_loadedCategoryId = category ? std::optional<qint64>(category->id) : std::nullopt;
    m_hasLoadedSuccessfully = false;
    setError(QString());
    setIsLoading(true);
    refreshDisplayed();
    // `force` is needed because m_isLoading was set just above and would otherwise stop the load.
    QCoro::Task<void> task = loadAsync(false, true);
    Q_UNUSED(task);
}

QCoro::Task<void> AppListViewModel::loadMoreIfNeededAsync(SoftwareItem current) {
    // Only the last six entries ask for more: looked for among them alone, so that a row coming
    // into view costs the same however long the list has grown.
    const auto tail = m_items.cend() - std::min<qsizetype>(6, m_items.size());
    if (std::find(tail, m_items.cend(), current) == m_items.cend())
        co_return;
    // Several of the last rows can come into view together; the first starts the load and the rest
    // stop here.
    if (m_isLoadingMore || !m_hasMore)
        co_return;
    setIsLoadingMore(true);
    QPointer<AppListViewModel> self(this);
    // `force` is needed since the list has already loaded successfully, which would otherwise end
    // the call at once.
    QCoro::Task<void> task = loadAsync(false, true);
    co_await task;
    if (self)
        setIsLoadingMore(false);
}

void AppListViewModel::load(bool reset, bool force) {
    QCoro::Task<void> task = loadAsync(reset, force);
    Q_UNUSED(task);
}

void AppListViewModel::chooseCategory(const QVariant &category) {
    selectCategory(categoryFromVariant(category));
}

// The views know a row only by id and slug, so the item built here carries just these, and finding
// it in the list rests on how SoftwareItem compares for equality.
void AppListViewModel::loadMoreIfNeeded(qint64 id, const QString &slug) {
    SoftwareItem item;
    item.id = id;
    item.slug = slug;
    QCoro::Task<void> task = loadMoreIfNeededAsync(std::move(item));
    Q_UNUSED(task);
}

void AppListViewModel::cancel() {
    m_requests.cancel();
}

QVariant AppListViewModel::selectedCategoryVariant() const {
    return m_selectedCategory ? QVariant(RecordVariants::toMap(*m_selectedCategory)) : QVariant();
}

QVariantList AppListViewModel::sortOptions() const {
    QVariantList out;
    for (SortOrder order : allSortOrders()) {
        // `value` is the enum to set as the sort order, `id` its fixed text and `label` the text
        // for the user.
        out.append(QVariantMap{{QStringLiteral("value"), QVariant::fromValue(order)},
                               {QStringLiteral("id"), sortOrderRawValue(order)},
                               {QStringLiteral("label"), sortOrderLabel(order)}});
    }
    return out;
}

// Replaces the items but leaves the displayed model alone; callers follow it with
// refreshDisplayed(), after the category fields are up to date.
void AppListViewModel::setItems(QList<SoftwareItem> items) {
    m_items = std::move(items);
    emit itemsChanged();
}

// Views see the new categories through the model's rows; no signal of this class is emitted here.
void AppListViewModel::setCategories(QList<Category> categories) {
    m_categories = std::move(categories);
    m_categoriesModel->setRows(RecordVariants::toMaps(m_categories));
}

void AppListViewModel::setSelected(std::optional<Category> category) {
    m_selectedCategory = std::move(category);
    emit selectedCategoryChanged();
}

void AppListViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void AppListViewModel::setIsLoadingMore(bool value) {
    m_isLoadingMore = value;
    emit isLoadingMoreChanged();
}

void AppListViewModel::setPage(qint64 value) {
    m_page = value;
    emit pageChanged();
}

void AppListViewModel::setHasMore(bool value) {
    m_hasMore = value;
    emit hasMoreChanged();
}

void AppListViewModel::setError(const QString &value) {
    m_error = value;
    emit errorChanged();
}

// Replaces all rows of the displayed model. It is called after a change to the items, the selected
// category or the sort order; only a further page that fits at the end goes around it.
void AppListViewModel::refreshDisplayed() {
    m_displayedModel->setRows(RecordVariants::toMaps(displayed()));
}
