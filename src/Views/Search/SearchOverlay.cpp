/*
 * Turns a typed query into a keyboard-driven result list and acts on the chosen hit. Results flow
 * from the view model's results model into resultsChanged or resultsAppended, which bring m_layout
 * and then m_rowList up to date. The selection is a bare index into m_layout.flat, so the layout
 * is refreshed before the signals that make readers ask for the panel, the hints or the count.
 * Keys, clicks and hover lead to setSelectedIndex, open or download; the last two save the query
 * and then close. Each panel change also starts a timer that leads to at most one announcement.
 */
#include "Views/Search/SearchOverlay.h"

#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Keyboard/KeyMonitor.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

using Spotlight::Filter;

// Dereferences the environment's appState and dataStore, so both must be set before an overlay is
// created this way.
SearchOverlay::SearchOverlay(QObject *parent)
    : SearchOverlay(*ViewEnvironment::current().appState, ViewEnvironment::current().dataStore->search(),
                    UserDefaults::standard(), Workspace::system(), parent) {}

// The state is held through a QPointer and may go away first, so its uses are guarded. The
// defaults and the workspace are plain references and must outlive the overlay.
SearchOverlay::SearchOverlay(AppState &state, SearchServicing &service, UserDefaults &defaults,
                             Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_defaults(defaults)
    , m_workspace(workspace)
    , m_vm(new SearchViewModel(service, this))
    , m_recents(RecentSearches::load(defaults)) {
    // These field names must match the keys that rowOf writes, "key" above all, since relayout
    // matches old rows to new ones by it.
    m_rowList = new RecordListModel(
        {QStringLiteral("key"), QStringLiteral("id"), QStringLiteral("isTopHit"), QStringLiteral("title"),
         QStringLiteral("logo"), QStringLiteral("detail"), QStringLiteral("spoken"),
         QStringLiteral("isContent"), QStringLiteral("header"), QStringLiteral("firstSection")},
        this);
    m_keys = new KeyMonitor(
        [this](const QKeyEvent &event) { return handleKey(event.key(), event.modifiers()); }, this);
    RecordListModel *rows = m_vm->resultsModel();
    connect(rows, &QAbstractItemModel::modelReset, this, &SearchOverlay::resultsChanged);
    // A further page arrives as an insertion and takes the incremental path; resets and removals
    // regroup everything.
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int) { resultsAppended(first); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &SearchOverlay::resultsChanged);
    // The top hit is scored against the query, so a new query can regroup the same results. It
    // also keeps m_layout in step with the query that a later append is given.
    connect(m_vm, &SearchViewModel::queryChanged, this, [this] {
        relayout();
        emit layoutChanged();
        emit hintsChanged();
        emit panelChanged();
    });
    connect(m_vm, &SearchViewModel::phaseChanged, this, &SearchOverlay::panelChanged);
    connect(m_vm, &SearchViewModel::serviceAwayChanged, this, &SearchOverlay::panelChanged);
    m_vm->setNetwork(state.network());
    connect(m_vm, &SearchViewModel::isLoadingMoreChanged, this, &SearchOverlay::layoutChanged);
    m_tellLater = new QTimer(this);
    m_tellLater->setSingleShot(true);
    // With a zero interval the timer fires once the queued events are handled. Starting it again
    // while it waits only restarts it, so several panel changes in a row end in one tellStatus.
    m_tellLater->setInterval(0);
    connect(m_tellLater, &QTimer::timeout, this, &SearchOverlay::tellStatus);
    connect(this, &SearchOverlay::panelChanged, m_tellLater, qOverload<>(&QTimer::start));
    relayout();
    // Taken after relayout, because panel() reads the layout. Starting from the present state
    // means that opening the overlay is not itself announced.
    m_told = {m_vm->query(), m_filter, panel()};
}

SearchOverlay::~SearchOverlay() = default;

// --- State --------------------------------------------------------------------------------------

void SearchOverlay::setFilter(Filter filter) {
    // Choosing the current filter again keeps the selection where it is.
    if (m_filter == filter)
        return;
    m_filter = filter;
    relayout();
    emit filterChanged();
    emit layoutChanged();
    emit panelChanged();
    // Row numbers mean other results under another filter, so the selection returns to the top. If
    // it was there already, this call emits nothing, hence the separate hintsChanged below: the
    // result at index 0 may still have changed.
    setSelectedIndex(0);
    emit hintsChanged();
}

// A name that matches no filter is ignored and the current filter stays.
void SearchOverlay::setFilterName(const QString &name) {
    if (const std::optional<Filter> f = Spotlight::filterFromRaw(name))
        setFilter(*f);
}

// The index is stored without a range check; selectedResult and handleKey compare it with the
// list's size before they use it.
void SearchOverlay::setSelectedIndex(int index) {
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
    emit hintsChanged();
}

void SearchOverlay::setScrollOnSelect(bool value) {
    if (m_scrollOnSelect == value)
        return;
    m_scrollOnSelect = value;
    emit scrollOnSelectChanged();
}

void SearchOverlay::setRecents(const QStringList &list) {
    m_recents = list;
    RecentSearches::save(m_recents, m_defaults);
    emit recentsChanged();
    // While the search is idle, the panel is "recents" or "none" depending on whether this list is
    // empty.
    emit panelChanged();
}

// The full path: regroups everything, then decides whether the selection still makes sense. The
// view model's first result stands for the identity of the whole list: when its id changes, this
// is taken as a new answer and the selection goes to the top; when it is the same, the index is
// kept.
void SearchOverlay::resultsChanged() {
    relayout();
    const QList<SearchResult> &results = m_vm->results();
    const QString first = results.isEmpty() ? QString() : results.first().id();
    emit layoutChanged();
    emit panelChanged();
    if (first != m_firstResultId) {
        m_firstResultId = first;
        setSelectedIndex(0);
    }
    emit hintsChanged();
}

namespace {

// The row of the results list for an entry (with its section's title on the section's first).
QVariantMap rowOf(const SpotlightLayout::Entry &e, const QString &header, bool firstSection) {
    // The "#top" suffix gives a result another key as top hit than in its section, so when a
    // result gains or loses the top place, syncByKey sees a different row.
    return QVariantMap{
        {QStringLiteral("key"), e.id() + (e.isTopHit ? QStringLiteral("#top") : QString())},
        {QStringLiteral("id"), e.id()},
        {QStringLiteral("isTopHit"), e.isTopHit},
        {QStringLiteral("title"), e.result.title},
        {QStringLiteral("logo"), e.result.logo.value_or(QString())},
        {QStringLiteral("detail"), Spotlight::detailLine(e.result)},
        {QStringLiteral("spoken"), Spotlight::spokenName(e.result)},
        {QStringLiteral("isContent"), Spotlight::kindOf(e.result) == Filter::content},
        {QStringLiteral("header"), header},
        {QStringLiteral("firstSection"), firstSection},
    };
}

} // namespace

// The incremental path for a further page: the layout takes the new results in and only their rows
// are inserted. It falls back to resultsChanged when the page does not start exactly where the
// layout ended, when it is the first page, or when the layout declines because a new result should
// be the top hit.
void SearchOverlay::resultsAppended(int first) {
    const QList<SearchResult> &results = m_vm->results();
    if (first != m_laidOut || first == 0 || first >= results.size()) {
        resultsChanged();
        return;
    }
    const std::optional<QList<SpotlightLayout::Insertion>> insertions =
        m_layout.append(results.mid(first), m_filter, m_vm->query());
    if (!insertions) {
        resultsChanged();
        return;
    }
    // Counts the results taken in, including those the filter hides, because the next page's
    // `first` is a position in the view model's list and not a row.
    m_laidOut = results.size();
    // Each block of new entries ends its section: its rows go in before the next section's.
    int shift = 0;
    // Each block.at and m_selectedIndex both use the numbering from before the append, so they can
    // be compared directly; the sum is built up aside until all blocks are in. With one top hit,
    // two apps and one article, new blocks of two apps at 3 and one article at 4 move a selected
    // article from 3 to 5.
    int selected = m_selectedIndex;
    for (const SpotlightLayout::Insertion &block : *insertions) {
        // Earlier blocks have already pushed the later rows down. In the same example the article
        // block, at 4 in the old numbering, goes in at 4 + 2 = 6.
        const int at = block.at + shift;
        const SpotlightLayout::Section *section = nullptr;
        // The layout already has its final indexes, so the first section whose last entry reaches
        // `at` is the one that holds the block.
        for (const SpotlightLayout::Section &s : m_layout.sections)
            if (!s.entries.isEmpty() && s.entries.last().index >= at) {
                section = &s;
                break;
            }
        if (!section)
            break;
        // New entries sit at the section's tail. If the section is itself new, this is 0 and its
        // first row gets the header.
        const qsizetype firstNew = section->entries.size() - block.count;
        QList<QVariantMap> rows;
        rows.reserve(block.count);
        for (qsizetype i = firstNew; i < section->entries.size(); ++i)
            rows.append(rowOf(section->entries.at(i), i == 0 ? section->title : QString(),
                              section == &m_layout.sections.first()));
        m_rowList->insertRowsAt(at, std::move(rows));
        // The selection stays on its result.
        if (block.at <= m_selectedIndex)
            selected += block.count;
        shift += block.count;
    }
    emit layoutChanged();
    emit panelChanged();
    // setSelectedIndex emits hintsChanged itself when the index moves, so the other branch has to
    // do it.
    if (selected != m_selectedIndex)
        setSelectedIndex(selected);
    else
        emit hintsChanged();
}

// Rebuilds the layout from all results and brings the row list in line with it by key. It emits no
// signal and leaves the selection alone; callers do both after it, once m_layout can be read.
void SearchOverlay::relayout() {
    m_layout = SpotlightLayout(m_vm->results(), m_filter, m_vm->query());
    m_laidOut = m_vm->results().size();
    QList<QVariantMap> rows;
    rows.reserve(m_layout.flat.size());
    bool firstSection = true;
    for (const SpotlightLayout::Section &section : std::as_const(m_layout.sections)) {
        for (qsizetype i = 0; i < section.entries.size(); ++i)
            rows.append(rowOf(section.entries.at(i), i == 0 ? section.title : QString(), firstSection));
        firstSection = false;
    }
    m_rowList->syncByKey(rows, QStringLiteral("key"));
}

// Built afresh from the layout on each read. It carries "index" in place of "key", since a plain
// list has no model row to take the number from.
QVariantList SearchOverlay::rows() const {
    QVariantList out;
    bool firstSection = true;
    for (const SpotlightLayout::Section &section : m_layout.sections) {
        for (qsizetype i = 0; i < section.entries.size(); ++i) {
            const SpotlightLayout::Entry &e = section.entries.at(i);
            QVariantMap row = rowOf(e, i == 0 ? section.title : QString(), firstSection);
            row.remove(QStringLiteral("key"));
            row.insert(QStringLiteral("index"), e.index);
            out.append(row);
        }
        firstSection = false;
    }
    return out;
}

// Counts the hits that pass the filter among the pages loaded so far. The top hit counts once, as
// it is not repeated in its kind's section.
int SearchOverlay::resultCount() const {
    return int(layout().flat.size());
}

QVariantList SearchOverlay::filters() const {
    QVariantList out;
    for (Filter f : Spotlight::allFilters())
        out.append(QVariantMap{{QStringLiteral("id"), Spotlight::rawValue(f)},
                               {QStringLiteral("title"), Spotlight::title(f)},
                               {QStringLiteral("icon"), Spotlight::icon(f)}});
    return out;
}

QString SearchOverlay::placeholder() const {
    if (m_filter == Filter::all)
        return QStringLiteral("جستجو در ریوزیز");
    return QStringLiteral("جستجو در ") + Spotlight::title(m_filter);
}

// Derives the panel from the search phase, the recents and the layout; nothing is stored, so
// whatever changes one of these must emit panelChanged.
QString SearchOverlay::panel() const {
    switch (m_vm->phase()) {
    case SearchViewModel::Phase::Idle:
        return m_recents.isEmpty() ? QStringLiteral("none") : QStringLiteral("recents");
    case SearchViewModel::Phase::Loading:
        if (m_vm->serviceAway())
            return QStringLiteral("away");
        // While older results are still held during a load, no loading panel is shown.
        return m_vm->results().isEmpty() ? QStringLiteral("loading") : QStringLiteral("none");
    case SearchViewModel::Phase::Loaded:
        // A loaded search with an empty layout means that the filter hid the hits, which is told
        // apart from a search that found none.
        return layout().flat.isEmpty() ? QStringLiteral("emptyFilter") : QStringLiteral("results");
    case SearchViewModel::Phase::Empty:
        return QStringLiteral("empty");
    case SearchViewModel::Phase::Error:
        break;
    }
    return QStringLiteral("error");
}

QString SearchOverlay::statusText() const {
    const QString shown = panel();
    if (shown == QLatin1String("results"))
        return PersianFormatter::toPersian(QString::number(resultCount())) + QStringLiteral(" نتیجه");
    if (shown == QLatin1String("empty"))
        return QStringLiteral("نتیجه‌ای پیدا نشد");
    if (shown == QLatin1String("emptyFilter"))
        return emptyFilterTitle();
    if (shown == QLatin1String("error"))
        return QStringLiteral("ارتباط با سرور برقرار نشد");
    return {};
}

// Compares the present query, filter and panel with those last recorded and speaks only on a
// difference. A further page changes none of the three, so a growing count is not announced again.
void SearchOverlay::tellStatus() {
    const Told now{m_vm->query(), m_filter, panel()};
    if (now == m_told)
        return;
    const bool filterMoved = now.filter != m_told.filter;
    // Recorded even when nothing is said below. An emptied query thus counts as a change, and
    // typing the same query again is announced again.
    m_told = now;
    // A query emptied: nothing was searched, nothing is told.
    if (now.query.trimmed().isEmpty() && !filterMoved)
        return;
    QStringList parts;
    if (filterMoved)
        parts.append(Spotlight::title(m_filter));
    if (const QString status = statusText(); !status.isEmpty())
        parts.append(status);
    // The hit Return opens: the arrows tell the next ones.
    if (const std::optional<SearchResult> chosen = selectedResult();
        chosen && now.panel == QLatin1String("results"))
        parts.append(Spotlight::spokenName(*chosen));
    if (!parts.isEmpty())
        emit announcement(parts.join(PersianFormatter::listSeparator()));
}

bool SearchOverlay::spinnerVisible() const {
    return m_vm->phase() == SearchViewModel::Phase::Loading && !m_vm->serviceAway();
}

QString SearchOverlay::emptyFilterTitle() const {
    return QStringLiteral("در ") + Spotlight::title(m_filter) + QStringLiteral(" نتیجه‌ای نیست");
}

// Returns a copy, or nothing when the index lies outside the list, as with an empty one.
std::optional<SearchResult> SearchOverlay::selectedResult() const {
    const SpotlightLayout &current = layout();
    if (m_selectedIndex < 0 || m_selectedIndex >= int(current.flat.size()))
        return std::nullopt;
    return current.flat.at(m_selectedIndex);
}

QString SearchOverlay::openHint() const {
    const std::optional<SearchResult> selected = selectedResult();
    if (!selected)
        return QStringLiteral("باز کردن");
    if (Spotlight::kindOf(*selected) == Filter::content)
        return QStringLiteral("باز کردن در وب");
    return QStringLiteral("مشاهده");
}

bool SearchOverlay::downloadHint() const {
    const std::optional<SearchResult> selected = selectedResult();
    return selected && Spotlight::kindOf(*selected) != Filter::content;
}

// --- Presentation and keys ----------------------------------------------------------------------

void SearchOverlay::appear(QQuickItem *view) {
    setSelectedIndex(0);
    // Forgets the pointer of an earlier showing, so that pointerSeen can record where it rests
    // now.
    m_pointer.reset();
    if (m_state) {
        const QString handed = m_state->globalSearch().trimmed();
        if (!handed.isEmpty()) {
            m_vm->setQuery(handed);
            // Cleared once taken, so the same text is not put in again the next time the overlay
            // appears.
            m_state->setGlobalSearch(QString());
        }
    }
    m_keys->watch(view ? view->window() : nullptr, view);
}

void SearchOverlay::disappear() {
    m_keys->stop();
}

bool SearchOverlay::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const SpotlightLayout &current = layout();
    const int n = int(current.flat.size());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // With nothing to open, the key is left unhandled and passes on to the window.
        if (m_selectedIndex < 0 || m_selectedIndex >= n)
            return false;
        // Copied because opening saves the query and emits closed, whose handlers could change the
        // layout this refers to.
        const SearchResult result = current.flat.at(m_selectedIndex);
        if (modifiers & Qt::ControlModifier)
            download(result);
        else
            open(result);
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift with Tab can arrive as Key_Backtab or as Key_Tab with the modifier, so both are
        // accepted.
        const bool backwards = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        // Three steps forward around four filters equal one step back: from apps at 1, (1 + 3) % 4
        // = 0, which is all.
        setFilter(Spotlight::cycled(m_filter, backwards ? 3 : 1));
        return true;
    }
    case Qt::Key_Escape:
        if (!m_vm->query().isEmpty())
            m_vm->setQuery(QString());
        else
            close();
        return true;
    case Qt::Key_Down:
        if (n > 0) {
            // Set before the index, so a view that reacts to the new selection already reads that
            // it should scroll. At the last row the index stays put, without wrapping, yet
            // chosenByKeys is still emitted. The key is swallowed even when the list is empty.
            setScrollOnSelect(true);
            setSelectedIndex(std::min(n - 1, m_selectedIndex + 1));
            emit chosenByKeys(m_selectedIndex);
        }
        return true;
    case Qt::Key_Up:
        if (n > 0) {
            setScrollOnSelect(true);
            setSelectedIndex(std::max(0, m_selectedIndex - 1));
            emit chosenByKeys(m_selectedIndex);
        }
        return true;
    default:
        return false;
    }
}

// --- Actions ------------------------------------------------------------------------------------

void SearchOverlay::openSelected() {
    if (const std::optional<SearchResult> selected = selectedResult())
        open(*selected);
}

void SearchOverlay::open(int index) {
    const SpotlightLayout &current = layout();
    // A copy: what follows may group the results again.
    if (index >= 0 && index < int(current.flat.size()))
        open(SearchResult(current.flat.at(index)));
}

void SearchOverlay::download(int index) {
    const SpotlightLayout &current = layout();
    // A copy: what follows may group the results again.
    if (index >= 0 && index < int(current.flat.size()))
        download(SearchResult(current.flat.at(index)));
}

void SearchOverlay::hover(int index, QPointF scenePos) {
    // An unset m_pointer differs from any position, so without an earlier pointerSeen the first
    // hover counts as a move. The position is stored before the early return so that the next call
    // compares with the latest one.
    const bool moved = m_pointer != scenePos;
    m_pointer = scenePos;
    if (!moved || m_selectedIndex == index)
        return;
    setScrollOnSelect(false);
    setSelectedIndex(index);
}

// Records only the first position; overwriting a known one would make hover miss a real move.
void SearchOverlay::pointerSeen(QPointF scenePos) {
    if (!m_pointer)
        m_pointer = scenePos;
}

// Stops the keys at once, then asks to be removed; hiding the overlay is up to whoever receives
// closed.
void SearchOverlay::close() {
    m_keys->stop();
    emit closed();
}

// Joins the site's root, the post type and the slug, adding a slash to the root if it lacks one.
// Strict parsing rejects malformed text, and an address without a scheme or host gives an empty
// QUrl, which open takes as nothing to show.
QUrl SearchOverlay::websitePage(const SearchResult &result) {
    const QString root = AppInfo::websiteAddress();
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    const QUrl url(base + result.postType.value_or(QString()) + u'/' + result.slug, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    return url;
}

// The query is saved first and close comes last, since a handler of closed may delete the overlay.
// The overlay closes even when there is no valid page or the state is gone.
void SearchOverlay::open(const SearchResult &result) {
    rememberQuery();
    const Filter kind = Spotlight::kindOf(result);
    if (kind == Filter::content) {
        const QUrl page = websitePage(result);
        if (page.isValid())
            m_workspace.openUrl(page);
    } else if (m_state) {
        // Over the page in front, in its section: Back returns to that page as it was.
        const ContentType type = kind == Filter::games ? ContentType::games : ContentType::apps;
        m_state->push(NavPath(result.slug, NavPath::NavKind::software, type, result.title));
    }
    close();
}

void SearchOverlay::download(const SearchResult &result) {
    // Articles and news have no download, so they open on the website instead.
    if (Spotlight::kindOf(result) == Filter::content) {
        open(result);
        return;
    }
    rememberQuery();
    SoftwareItem item;
    item.id = 0;
    item.postType = result.postType;
    item.title = result.title;
    item.slug = result.slug;
    item.logo = result.logo;
    item.content = result.content;
    item.version = result.lastVersion;
    // Held in a local because close may lead to this overlay's deletion, after which m_state could
    // not be read. The item is filled in before that for the same reason.
    QPointer<AppState> state = m_state;
    close();
    if (state) {
        QCoro::Task<void> request = state->requestDownload(item, std::nullopt);
        Q_UNUSED(request);
    }
}

// A query too short to remember leaves the list unchanged, though it is still saved and signalled.
void SearchOverlay::rememberQuery() {
    setRecents(RecentSearches::adding(m_vm->query(), m_recents));
}

void SearchOverlay::pickRecent(const QString &text) {
    m_vm->setQuery(text);
}

void SearchOverlay::removeRecent(const QString &text) {
    setRecents(RecentSearches::removing(text, m_recents));
}
