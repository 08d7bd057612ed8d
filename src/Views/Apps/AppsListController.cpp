/*
 * Ties a list view model and the app-wide state to one selection and one body state for the
 * screen. Changes in the displayed rows arrive at displayedChanged(), which repairs the selection
 * when the slugs differ; category changes and navigation requests arrive at
 * applyPendingCategoryNavigation(), which hands a matching category to the view model. The
 * decisions themselves are made by the AppsListRules functions, while this object keeps the
 * selected slug, the last seen slugs and the connections. Both the view model and the app state
 * may be unset, and they may be set in either order.
 */
#include "Views/Apps/AppsListController.h"

#include "Views/Apps/CatalogueRules.h"
#include "Views/Apps/Detail/AppDetailRules.h"
#include "Views/Components/Motion/PageLoad.h"

AppsListController::AppsListController(QObject *parent)
    : QObject(parent) {}

void AppsListController::setViewModel(AppListViewModel *vm) {
    if (vm == m_vm)
        return;
    // The two list models are senders of their own, so disconnecting the view model alone would
    // leave their signals from the old list arriving here.
    if (m_vm) {
        disconnect(m_vm, nullptr, this, nullptr);
        disconnect(m_vm->displayedModel(), nullptr, this, nullptr);
        disconnect(m_vm->categoriesModel(), nullptr, this, nullptr);
    }
    m_vm = vm;
    if (m_vm) {
        RecordListModel *displayed = m_vm->displayedModel();
        connect(displayed, &QAbstractItemModel::modelReset, this, &AppsListController::displayedChanged);
        connect(displayed, &QAbstractItemModel::layoutChanged, this, &AppsListController::displayedChanged);
        connect(displayed, &QAbstractItemModel::rowsInserted, this, &AppsListController::displayedChanged);
        connect(displayed, &QAbstractItemModel::rowsRemoved, this, &AppsListController::displayedChanged);
        connect(displayed, &QAbstractItemModel::dataChanged, this, &AppsListController::displayedChanged);
        connect(m_vm, &AppListViewModel::isLoadingChanged, this, &AppsListController::bodyStateChanged);
        connect(m_vm, &AppListViewModel::errorChanged, this, &AppsListController::bodyStateChanged);
        connect(m_vm, &AppListViewModel::selectedCategoryChanged, this,
                &AppsListController::categoriesChanged);
        RecordListModel *categories = m_vm->categoriesModel();
        // A request may come before the categories are loaded or while the list is changing, so it
        // is tried again whenever they change.
        connect(categories, &RecordListModel::countChanged, this, [this] {
            emit categoriesChanged();
            applyPendingCategoryNavigation();
        });
        connect(categories, &QAbstractItemModel::modelReset, this, [this] {
            emit categoriesChanged();
            applyPendingCategoryNavigation();
        });
        // Read after m_vm is set, since displayedSlugs() goes through it. The next change is then
        // compared with this view model's rows and not with those of the one before.
        m_lastSlugs = displayedSlugs();
    }
    emit viewModelChanged();
    emit bodyStateChanged();
    emit categoriesChanged();
}

void AppsListController::setAppState(AppState *state) {
    if (state == m_appState)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    // The monitor is reached through the app state but is a separate sender, so it needs its own
    // disconnect before m_network is overwritten.
    if (m_network)
        disconnect(m_network, nullptr, this, nullptr);
    m_appState = state;
    m_network = state ? state->network() : nullptr;
    if (m_appState)
        connect(m_appState, &AppState::categoryNavigationChanged, this,
                &AppsListController::applyPendingCategoryNavigation);
    if (m_network)
        connect(m_network, &NetworkMonitor::stateChanged, this, &AppsListController::bodyStateChanged);
    emit appStateChanged();
    emit bodyStateChanged();
}

void AppsListController::setKind(const QString &kind) {
    const ContentType type = kind == u"games" ? ContentType::games : ContentType::apps;
    if (type == m_kind)
        return;
    m_kind = type;
    emit kindChanged();
}

void AppsListController::select(const QString &slug) {
    if (slug == m_selectedSlug)
        return;
    m_selectedSlug = slug;
    emit selectedSlugChanged();
}

// At either end of the list the rule gives back the slug already selected, and select() then emits
// nothing.
void AppsListController::selectNeighbour(int offset) {
    select(AppsListRules::neighbour(m_selectedSlug, displayedSlugs(), offset));
}

QStringList AppsListController::displayedSlugs() const {
    QStringList slugs;
    if (!m_vm)
        return slugs;
    for (const QVariantMap &row : m_vm->displayedModel()->rows())
        slugs.append(row.value(QStringLiteral("slug")).toString());
    return slugs;
}

// The body state is announced for every model change, but the selection is touched only when the
// slugs or their order differ, so new data in a row leaves it alone. With b selected in a, b, c, a
// filter that leaves a, c moves the selection to a; an empty list clears it.
void AppsListController::displayedChanged() {
    emit bodyStateChanged();
    const QStringList slugs = displayedSlugs();
    if (slugs == m_lastSlugs)
        return;
    m_lastSlugs = slugs;
    select(AppsListRules::keepListed(m_selectedSlug, slugs));
}

void AppsListController::appeared() {
    // A QCoro task starts at once and runs on after its handle is gone, so dropping it here does
    // not cancel the load.
    QCoro::Task<void> task = appearedAsync();
    Q_UNUSED(task);
}

QCoro::Task<void> AppsListController::appearedAsync() {
    applyPendingCategoryNavigation();
    if (!m_vm)
        co_return;
    // The controller can be destroyed, or its view model cleared, while the load is awaited. Both
    // are checked again before any member is used.
    QPointer<AppsListController> self(this);
    QCoro::Task<void> load = m_vm->loadAsync(false, false);
    co_await std::move(load);
    if (!self || !m_vm)
        co_return;
    select(AppsListRules::selectFirstIfNeeded(m_selectedSlug, displayedSlugs()));
}

// A request for the other kind of list stays pending, so that the controller of that kind can
// still take it.
void AppsListController::applyPendingCategoryNavigation() {
    if (!m_appState || !m_vm)
        return;
    const std::optional<CategoryNavigation> pending = m_appState->categoryNavigation();
    if (!pending)
        return;
    // Articles and news have no list of their own: their categories open in the apps list.
    if (AppDetailRules::categoryListKind(pending->type) != m_kind)
        return;
    // The entry from the loaded list with the same id is preferred; the request's own category
    // serves when the list does not hold it, for instance while it is still empty.
    Category category = pending->category;
    for (const Category &known : m_vm->categoryList())
        if (known.id == category.id) {
            category = known;
            break;
        }
    m_vm->selectCategory(category);
    // Clearing the request makes it work once. A nested call caused by this change finds nothing
    // pending and returns.
    m_appState->setCategoryNavigation(std::nullopt);
}

QString AppsListController::bodyState() const {
    if (!m_vm)
        return QStringLiteral("empty");
    // Without a monitor the service counts as there, so a load under way is not shown as a failed
    // one.
    return AppsListRules::bodyState(!m_vm->error().isEmpty(), m_vm->isLoading(),
                                    m_vm->displayedModel()->count(),
                                    m_network && PageLoad::serviceAway(m_network->stateName()));
}

QString AppsListController::emptyTitle() const {
    return QStringLiteral("موردی یافت نشد");
}

QString AppsListController::emptyMessage() const {
    return AppsListRules::emptyMessage(m_kind);
}

QString AppsListController::placeholderText() const {
    return m_kind == ContentType::games ? QStringLiteral("یک بازی را انتخاب کنید")
                                        : QStringLiteral("یک برنامه را انتخاب کنید");
}

QString AppsListController::placeholderIcon() const {
    return m_kind == ContentType::games ? QStringLiteral("gamecontroller")
                                        : QStringLiteral("square.grid.2x2");
}

QString AppsListController::categoryLabel() const {
    if (m_vm && m_vm->selectedCategory())
        return m_vm->selectedCategory()->name;
    return QStringLiteral("همه دسته‌ها");
}

bool AppsListController::hasCategories() const {
    return m_vm && !m_vm->categoryList().isEmpty();
}

int AppsListController::popoverHeight() const {
    // No view model counts as zero categories, which gives (0 + 1) × 28 + 24 = 52.
    return AppsListRules::popoverHeight(m_vm ? int(m_vm->categoryList().size()) : 0);
}
