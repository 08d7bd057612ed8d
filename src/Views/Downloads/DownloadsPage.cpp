/*
 * Feeds a QML page from the download service: one flat list of rows, section headings, filter
 * tabs, a summary line and the free space, and carries the user's actions back. Service signals
 * are sorted into ticks, which refresh single rows, and moves, which need a rebuild; both are
 * gathered in one short timer, except that the user's own actions rebuild at once. While the
 * pointer is over the list, rebuilds are put off so that rows do not slide away under it, until
 * release or a time limit. The last scan's indexes tie ids to items, the last rebuild's placements
 * tie them to rows. Key presses are watched as well, to keep the Tab order equal to the visible
 * order.
 */
#include "Views/Downloads/DownloadsPage.h"

#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Components/Downloads/DownloadControls.h"
#include "Views/Downloads/DownloadRowActions.h"
#include "Views/Downloads/DownloadRowStatus.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStorageInfo>

#include <algorithm>
#include <utility>

namespace {

QString stateName(const DownloadState &state) {
    return DownloadService::stateKey(state);
}

} // namespace

// The roles of the row model. rowVariant() fills every one of these keys, so the two have to be
// changed together.
const QStringList DownloadsPage::rowKeys{
    QStringLiteral("id"),           QStringLiteral("title"),       QStringLiteral("slug"),
    QStringLiteral("postType"),     QStringLiteral("version"),     QStringLiteral("logo"),
    QStringLiteral("state"),        QStringLiteral("attempts"),    QStringLiteral("attemptsText"),
    QStringLiteral("retryCount"),   QStringLiteral("nextRetryAt"), QStringLiteral("fileMissing"),
    QStringLiteral("localURL"),     QStringLiteral("status"),      QStringLiteral("ringPhase"),
    QStringLiteral("ringProgress"), QStringLiteral("primary"),     QStringLiteral("secondary"),
    QStringLiteral("menu"),         QStringLiteral("spokenName"),  QStringLiteral("sectionId"),
    QStringLiteral("sectionStart"), QStringLiteral("sectionEnd")};

DownloadsPage::DownloadsPage(QObject *parent)
    : QObject(parent)
    , m_rowList(new RecordListModel(rowKeys, this)) {
    // Single shot, and started only when idle: the first change opens the interval, later ones
    // join it without pushing it back, so steady progress cannot delay the flush for ever.
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setInterval(tickIntervalMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &DownloadsPage::flushTicks);
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(defaultHoldLimitMs);
    // When the limit runs out the rows are rebuilt even though the pointer still holds them. The
    // hold itself stays on, so the next change starts a new wait.
    connect(&m_holdLimit, &QTimer::timeout, this, [this] {
        if (m_heldRebuild)
            rebuild();
    });
}

void DownloadsPage::setHoldLimitMs(int ms) {
    m_holdLimit.setInterval(ms);
}

void DownloadsPage::setDownloads(DownloadService *downloads) {
    if (m_downloads == downloads)
        return;
    // The old service must be cut off first, or its signals would go on driving a page that reads
    // from the new one.
    if (m_downloads)
        disconnect(m_downloads, nullptr, this, nullptr);
    m_downloads = downloads;
    if (m_downloads) {
        connect(m_downloads, &DownloadService::itemChanged, this, &DownloadsPage::itemChanged);
        connect(m_downloads, &DownloadService::tasksChanged, this, &DownloadsPage::tasksChanged);
        connect(m_downloads, &DownloadService::downloadsFolderChanged, this, &DownloadsPage::changed);
    }
    emit downloadsChanged();
    rebuild();
}

void DownloadsPage::setAppState(AppState *state) {
    if (m_appState == state)
        return;
    m_appState = state;
    emit appStateChanged();
}

void DownloadsPage::setFilter(const QString &filter) {
    // An unknown name is ignored and leaves the filter as it was; the current one again causes no
    // rebuild.
    const auto parsed = DownloadsPageModel::filterFromRawValue(filter);
    if (!parsed || *parsed == m_filter)
        return;
    m_filter = *parsed;
    emit filterChanged();
    rebuild();
}

QString DownloadsPage::tabLabel(DownloadsPageModel::Filter filter, int count) {
    const QString title = DownloadsPageModel::title(filter);
    if (count <= 0)
        return title;
    return title + u' ' + PersianFormatter::toPersian(QString::number(count));
}

// Builds the full record of one row. It reaches the file system through DownloadRowActions::of(),
// which is one reason why knownRow() keeps the results.
QVariantMap DownloadsPage::rowVariant(const DownloadItem &item, int attempts, const RowPlace &place) {
    // The 0 is a placeholder: the queue position matters only for a queued item's text, and that
    // is cleared right after.
    DownloadRowStatus status = DownloadRowStatus::of(item, 0);
    if (item.state.isQueued())
        status.text.clear(); // the view shows the turn from the row's place (queueStart)
    QVariantMap r{
        {QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("slug"), item.slug},
        {QStringLiteral("postType"), item.postType.value_or(QString())},
        {QStringLiteral("version"), PersianFormatter::toPersian(item.version.value_or(QString()))},
        {QStringLiteral("logo"), item.logo.value_or(QString())},
        {QStringLiteral("state"), stateName(item.state)},
        {QStringLiteral("attempts"), attempts},
        {QStringLiteral("attemptsText"), DownloadRowStatus::attemptsText(attempts)},
        {QStringLiteral("retryCount"), item.retryCount},
        {QStringLiteral("nextRetryAt"), item.nextRetryAt.value_or(QDateTime())},
        {QStringLiteral("fileMissing"), item.fileMissing},
        {QStringLiteral("localURL"), item.localURL.value_or(QUrl())},
        {QStringLiteral("status"), status.toVariant()},
        {QStringLiteral("spokenName"), DownloadRowStatus::spokenName(item)},
        {QStringLiteral("sectionId"), place.section},
        {QStringLiteral("sectionStart"), place.position == 1},
        {QStringLiteral("sectionEnd"), place.last},
    };
    // The cancel ring of a running download shows the item's own phase.
    const DownloadControlPhase phase = DownloadControlPhase::resolve(item, false);
    r.insert(QStringLiteral("ringPhase"), phase.name());
    r.insert(QStringLiteral("ringProgress"), phase.progress);
    const DownloadRowActions actions = DownloadRowActions::of(item);
    // Hover and primary controls look alike from row to row, so they get spoken names with the
    // item's title; menu entries keep their own text.
    r.insert(QStringLiteral("primary"), DownloadRowActions::toVariant(actions.primary, item.title));
    r.insert(QStringLiteral("secondary"), DownloadRowActions::toVariant(actions.secondary, item.title));
    r.insert(QStringLiteral("menu"), DownloadRowActions::toVariant(actions.menu));
    return r;
}

QVariantMap DownloadsPage::requestRow(const DownloadService::Request &request, const RowPlace &place) {
    // Starts from an ordinary row so that all keys are present, then overwrites whatever would
    // describe a real download: status, ring, controls and spoken name.
    QVariantMap r = rowVariant(request.item, 1, place);
    // A download that waits to begin, saying on what; its one control cancels it.
    DownloadRowStatus status;
    status.text = request.waitingFor;
    status.bar = DownloadRowStatus::Bar::Indeterminate;
    r.insert(QStringLiteral("status"), status.toVariant());
    r.insert(QStringLiteral("ringPhase"), DownloadControlPhase::resolve(request.item, false).name());
    r.insert(QStringLiteral("ringProgress"), 0.0);
    DownloadRowControl cancel;
    cancel.type = DownloadRowControl::Type::Icon;
    cancel.title = QStringLiteral("لغو درخواست دانلود");
    cancel.symbol = QStringLiteral("xmark");
    cancel.action = QStringLiteral("cancelRequest");
    r.insert(QStringLiteral("primary"), DownloadRowActions::toVariant({cancel}, request.item.title));
    r.insert(QStringLiteral("secondary"), QVariantList());
    r.insert(QStringLiteral("menu"), QVariantList());
    r.insert(QStringLiteral("spokenName"),
             request.item.title + PersianFormatter::listSeparator() + request.waitingFor);
    return r;
}

// Returns the stored row when item, attempts and place are all unchanged, and builds a new one
// otherwise. Each row returned is also in m_madeRows afterwards, ready for the next call.
QVariantMap DownloadsPage::knownRow(const DownloadItem &item, int attempts, const RowPlace &at) {
    // A row shows only whether it comes first in its section (a queued row's turn is the view's).
    // So rows stay the same when one is added or removed above them, and a new row costs one row
    // of the view, not every row below it.
    RowPlace place = at;
    // Places 2 and 17 both become 2 and compare equal, while 1 stays apart because rowVariant()
    // tests for exactly that value.
    place.position = std::min(place.position, 2);
    // During a rebuild the rows of the one before; between rebuilds the rows made since.
    const QHash<QUuid, MadeRow> &known = m_previousRows.isEmpty() ? m_madeRows : m_previousRows;
    const auto made = known.constFind(item.id);
    // A row found among the previous ones is carried over into m_madeRows. One already there is
    // returned as it stands, which avoids inserting into the hash that the iterator points into.
    if (made != known.constEnd() && made->attempts == attempts && made->place == place && made->item == item)
        return &known == &m_madeRows ? made->row : m_madeRows.insert(item.id, *made)->row;
    return m_madeRows.insert(item.id, {item, attempts, place, rowVariant(item, attempts, place)})->row;
}

// Appends the section's rows to the shared flat list and returns only the heading. Along the way
// it records where each item landed, so sections must be handled in the order they are shown.
QVariantMap DownloadsPage::sectionVariant(const DownloadsPageModel::Section &section, bool isFirstHistory,
                                          QList<QVariantMap> &rows) {
    using Kind = DownloadsPageModel::Kind;
    QString actionLabel;
    QString action;
    bool anyDownloading = false;
    // The index of the first queued row in the flat list, taken before any is appended: with three
    // rows above the section it is 3.
    if (section.kind == Kind::Queued && !section.rows.isEmpty())
        m_rebuiltQueueStart = int(rows.size());
    for (qsizetype i = 0; i < section.rows.size(); ++i) {
        const DownloadsPageModel::Row &row = section.rows.at(i);
        const DownloadItem &item = row.item;
        const RowPlace place{section.id, int(i) + 1, i == section.rows.size() - 1};
        // Noted before the append, so the current size is the row's index. The true position is
        // kept here; knownRow() shortens its own copy.
        m_rows.insert(item.id, Placement{place, int(rows.size()), row.attempts});
        // A request's row is made afresh each time and skips the running check below, so requests
        // alone do not bring up the action to pause all.
        if (const std::optional<DownloadService::Request> request =
                m_downloads ? m_downloads->request(item.id) : std::nullopt) {
            rows.append(requestRow(*request, place));
            continue;
        }
        anyDownloading = anyDownloading || item.state.isDownloading();
        rows.append(knownRow(item, row.attempts, place));
    }
    switch (section.kind) {
    case Kind::Active:
        // A section of paused items alone offers no action, since there is nothing left to pause.
        if (anyDownloading) {
            actionLabel = QStringLiteral("مکث همه");
            action = QStringLiteral("pauseAll");
        }
        break;
    case Kind::Queued:
        break;
    case Kind::Attention:
        actionLabel = QStringLiteral("حذف همه");
        action = QStringLiteral("clearFailed");
        break;
    case Kind::History:
        // Clearing the history covers all its sections, so the action appears once, on the first
        // of them.
        if (isFirstHistory) {
            actionLabel = QStringLiteral("پاک کردن فهرست");
            action = QStringLiteral("clearHistory");
        }
        break;
    }
    return {{QStringLiteral("id"), section.id},
            {QStringLiteral("title"), section.title},
            {QStringLiteral("kind"), DownloadsPageModel::kindName(section.kind)},
            {QStringLiteral("isFirstHistory"), isFirstHistory},
            {QStringLiteral("actionLabel"), actionLabel},
            {QStringLiteral("action"), action}};
}

// A fingerprint of the fields whose change calls for a rebuild. Progress and speed are left out on
// purpose: with them in, every tick would rebuild the page. An unfinished item counts by its
// creation time.
QString DownloadsPage::placementOf(const DownloadItem &item) {
    return stateName(item.state) + u'|' + item.slug + u'|' + item.version.value_or(QString()) + u'|' +
           QString::number(item.finishedAt.value_or(item.createdAt).toMSecsSinceEpoch());
}

const DownloadItem *DownloadsPage::itemAt(const QUuid &id) const {
    if (!m_downloads)
        return nullptr;
    const QList<DownloadItem> &tasks = m_downloads->tasks();
    // The index dates from the last scan and the service's list may have shifted since, so the id
    // is compared before the entry is trusted. The result points into that list and must not be
    // kept beyond the current call.
    const qsizetype at = m_index.value(id, -1);
    return at >= 0 && at < tasks.size() && tasks.at(at).id == id ? &tasks.at(at) : nullptr;
}

void DownloadsPage::itemChanged(const QUuid &id) {
    // The list's own change signal follows at once; it rebuilds when this change moved the item.
    m_itemReported = true;
    // Null here means that the item is gone or that the index is out of date; both end in a
    // rebuild.
    const DownloadItem *item = itemAt(id);
    if (item && m_holdLayout && !m_acting && placementOf(*item) != m_placement.value(id)) {
        // Held in place, the row still shows what its item is now; it moves on release, and the
        // header counts it at once.
        m_rebuildOwed = true;
    } else if (!item || placementOf(*item) != m_placement.value(id)) {
        // No tick is needed, as the rebuild that is now owed draws the row anew.
        m_rebuildOwed = true;
        return;
    }
    // The item is known to exist here, since the branch above has returned for null. An item
    // hidden by the filter still counts when it is running or was at the last scan, because the
    // summary covers all downloads.
    if (!m_rows.contains(id) && !item->state.isDownloading() && !m_downloading.contains(id))
        return; // no row of its own, and not counted in the summary
    m_ticked.insert(id);
    if (!m_tickTimer.isActive())
        m_tickTimer.start();
}

void DownloadsPage::tasksChanged() {
    // True only when an item's own signal came first and asked for no rebuild; its tick is already
    // on the way. A list change with no such report, such as an added item, goes on to the
    // rebuild.
    const bool itemOnly = m_itemReported && !m_rebuildOwed;
    m_itemReported = false;
    if (itemOnly)
        return;
    // The debt is settled here, either by the rebuild below or by the pending flag that the timer
    // picks up.
    m_rebuildOwed = false;
    if (m_acting) {
        rebuild(); // what the user did on the page shows at once
        return;
    }
    // Changes from elsewhere come in bursts (a queue starting, every download losing the
    // network): they are gathered like ticks, and the page is rebuilt once in the next frame.
    m_rebuildPending = true;
    if (!m_tickTimer.isActive())
        m_tickTimer.start();
}

void DownloadsPage::rebuildUnlessHeld() {
    // An action of the user overrides the hold, because its effect is expected at once.
    if (m_holdLayout && !m_acting) {
        // The rows held in place still find their items, and the header counts what there is.
        m_heldRebuild = true;
        m_rebuildOwed = false;
        // Held at most so long from the first change put off.
        if (!m_holdLimit.isActive())
            m_holdLimit.start();
        const QList<DownloadItem> tasks = m_downloads ? m_downloads->tasks() : QList<DownloadItem>();
        // Renews the indexes and fingerprints but leaves m_rows alone: the rows on screen are
        // still those of the last rebuild. Without it, itemAt() would miss moved items and each
        // later change would count as a move again.
        scan(tasks);
        refreshHeader(tasks, DownloadsPageModel(shownTasks(tasks), m_filter, QDateTime::currentDateTime()));
        // A change that came before the hold (it was to move its row) reaches the held rows here:
        // each shows what its item is now.
        for (auto placed = m_rows.cbegin(); placed != m_rows.cend(); ++placed)
            m_ticked.insert(placed.key());
        return;
    }
    rebuild();
}

// Called again with another list, or with none, it moves the watching over; followRowPlaces() lets
// go of the old content item.
void DownloadsPage::watchList(QQuickItem *list) {
    m_list = list;
    m_window.follow(list);
    followRowPlaces();
}

void DownloadsPage::followRowPlaces() {
    auto *content = m_list ? m_list->property("contentItem").value<QQuickItem *>() : nullptr;
    // The content item is followed for new children so that delegates made while scrolling are
    // picked up too. It is reconnected only when it is a different one.
    if (content != m_listContent) {
        if (m_listContent)
            disconnect(m_listContent, nullptr, this, nullptr);
        m_listContent = content;
        if (content)
            connect(content, &QQuickItem::childrenChanged, this, &DownloadsPage::followRowPlaces);
    }
    if (!content)
        return;
    const QList<QQuickItem *> rows = content->childItems();
    // This runs over all children again whenever one is added; the unique connection keeps a row
    // from calling the slot several times for one move.
    for (QQuickItem *row : rows)
        connect(row, &QQuickItem::yChanged, this, &DownloadsPage::orderRowsSoon, Qt::UniqueConnection);
    orderRowsSoon();
}

void DownloadsPage::orderRowsSoon() {
    // Many rows move in one layout pass. The first sets the flag and queues the sorting, and the
    // others return until it has run.
    if (std::exchange(m_orderPending, true))
        return;
    // Once the list has placed every delegate of this change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_orderPending = false;
            orderRowsForTab();
        },
        Qt::QueuedConnection);
}

bool DownloadsPage::eventFilter(QObject *watched, QEvent *event) {
    // Only looks: every event goes on to the window as it came.
    if (watched != m_window.window() || !m_list)
        return false;
    if (event->type() == QEvent::MouseMove) {
        const QPointF at = static_cast<QMouseEvent *>(event)->scenePosition();
        // The hold follows the pointer: on inside the visible list, off as soon as a move lands
        // outside it. Repeated moves cost little, as an unchanged value returns at once.
        setHoldLayout(m_list->isVisible() && m_list->contains(m_list->mapFromScene(at)));
    } else if (event->type() == QEvent::MouseButtonRelease && m_holdLayout) {
        // A click ends the aim: once the control under the pointer has taken it, the rows go
        // where they belong (the pointer's next move holds them again).
        QMetaObject::invokeMethod(
            this, [this] { setHoldLayout(false); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        // No further move event tells that the pointer has left the window or that the window was
        // hidden, so the hold is ended here.
        setHoldLayout(false);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The order counts: bringing the near end into view can create rows, these must then
            // be stacked in visible order, and only after that does the focus chain name the row
            // that Tab will reach. All of it happens before the window handles the key.
            enterListAtItsNearEnd(key == Qt::Key_Backtab);
            orderRowsForTab();
            // Only forward movement is announced; a Tab key that carries Shift is excluded by its
            // modifier.
            if (key == Qt::Key_Tab && !(static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier))
                announceTabArrival();
        }
    }
    return false;
}

void DownloadsPage::enterListAtItsNearEnd(bool backward) {
    QQuickItem *focus = m_list->window() ? m_list->window()->activeFocusItem() : nullptr;
    // With the focus already inside the list, jumping to one end would take the user away from the
    // current row.
    if (!focus || m_list->isAncestorOf(focus))
        return;
    // Asks where the key would lead without moving the focus; a target outside the list leaves the
    // scroll position alone.
    QQuickItem *next = focus->nextItemInFocusChain(!backward);
    if (!next || !m_list->isAncestorOf(next))
        return;
    // The focus comes into the list from above or below it: the rows at that end are made (the
    // list only has those in view), so it takes the first row from the header and the last from
    // the footer, as the page shows them.
    QMetaObject::invokeMethod(m_list, backward ? "positionViewAtEnd" : "positionViewAtBeginning");
    // Makes the delegates at that end now rather than in the next frame, so they exist when this
    // same key press moves the focus.
    QMetaObject::invokeMethod(m_list, "forceLayout");
}

void DownloadsPage::announceTabArrival() {
    QQuickItem *focus = m_list->window() ? m_list->window()->activeFocusItem() : nullptr;
    QQuickItem *next = focus ? focus->nextItemInFocusChain(true) : nullptr;
    if (!next || !m_list->isAncestorOf(next))
        return;
    // Climbs from the control about to get the focus to the nearest ancestor that has a
    // tabArriving property, which marks the row's delegate.
    for (QQuickItem *row = next; row && row != m_list; row = row->parentItem()) {
        if (row->metaObject()->indexOfProperty("tabArriving") < 0)
            continue;
        // A Tab between two controls of the same row is no arrival, so the property is set only
        // when the focus comes from outside that row.
        if (!row->isAncestorOf(focus))
            row->setProperty("tabArriving", true);
        return;
    }
}

// Qt Quick walks the focus chain in the order of the child items, and a list view creates its
// delegates in the order it needs them, so after scrolling that order can differ from the one on
// screen.
void DownloadsPage::orderRowsForTab() {
    auto *content = m_list ? m_list->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return;
    QList<QQuickItem *> rows = content->childItems();
    const auto above = [](const QQuickItem *a, const QQuickItem *b) { return a->y() < b->y(); };
    // The usual case: nothing is restacked when the order is already right.
    if (std::is_sorted(rows.cbegin(), rows.cend(), above))
        return;
    std::stable_sort(rows.begin(), rows.end(), above);
    // Each row is placed directly behind its predecessor, from the top down. Children at y 80, 0
    // and 40 end up as 0, 40, 80.
    for (qsizetype i = 1; i < rows.size(); ++i)
        rows.at(i)->stackAfter(rows.at(i - 1));
}

void DownloadsPage::setHoldLayout(bool hold) {
    if (hold == m_holdLayout)
        return;
    m_holdLayout = hold;
    emit holdLayoutChanged();
    // Letting go carries out a put-off rebuild once; without one waiting, the release changes
    // nothing in the rows.
    if (!hold && std::exchange(m_heldRebuild, false))
        rebuild();
}

void DownloadsPage::flushTicks() {
    // A full rebuild empties m_ticked, so the function ends here; a held one fills it with every
    // placed row, and the loop below then refreshes them where they stand.
    if (std::exchange(m_rebuildPending, false)) {
        rebuildUnlessHeld(); // a rebuild brings every row up to date; a held layout only its header
        if (m_ticked.isEmpty())
            return;
    }
    // The set is taken out first, so a change reported while rows are being updated lands in a new
    // set and is not lost or walked over.
    const QSet<QUuid> ticked = std::exchange(m_ticked, {});
    for (const QUuid &id : ticked) {
        const DownloadItem *item = itemAt(id);
        const auto placed = m_rows.constFind(id);
        // Items without a row are skipped here; they were ticked for the sake of the summary
        // below.
        if (!item || placed == m_rows.constEnd())
            continue;
        // Uses the index and place of the last rebuild, which match the rows of the model even
        // while the layout is held.
        m_rowList->updateRow(placed->row, knownRow(*item, placed->attempts, placed->place));
    }
    setSummary(liveSummary());
}

// Reads the current state of each item noted by the last scan, so one paused since then is counted
// as paused without a new scan. The queued count is the scan's own.
QString DownloadsPage::liveSummary() const {
    QList<const DownloadItem *> downloading;
    downloading.reserve(m_downloading.size());
    DownloadsPageModel::Waiting waiting{m_queued, m_downloads ? int(m_downloads->requests().size()) : 0, 0};
    for (const QUuid &id : m_downloading)
        if (const DownloadItem *item = itemAt(id); item && item->state.isDownloading())
            downloading.append(item);
        else if (item && item->state.isPaused())
            ++waiting.paused;
    return DownloadsPageModel::summary(downloading, waiting);
}

void DownloadsPage::setSummary(const QString &summary) {
    if (summary == m_summary)
        return;
    m_summary = summary;
    emit summaryChanged();
}

void DownloadsPage::rebuild() {
    // A full rebuild covers whatever was waiting, so timers and flags are reset first; left set,
    // they would cause a second, needless one.
    m_tickTimer.stop();
    m_ticked.clear();
    m_rebuildOwed = false;
    m_rebuildPending = false;
    m_heldRebuild = false;
    m_holdLimit.stop();
    const QList<DownloadItem> tasks = m_downloads ? m_downloads->tasks() : QList<DownloadItem>();
    scan(tasks);
    m_rows.clear();
    // The rows made so far become the source for this pass and m_madeRows starts empty. Unchanged
    // rows are carried over by knownRow(), and those of removed items are dropped with the old
    // hash.
    m_previousRows = std::exchange(m_madeRows, {});
    const DownloadsPageModel model(shownTasks(tasks), m_filter, QDateTime::currentDateTime());
    const std::optional<QString> firstHistory = model.firstHistoryID();
    m_sectionRows.clear();
    // Stays at -1 when no queued section with rows turns up, which means that there is no queue to
    // number.
    m_rebuiltQueueStart = -1;
    QList<QVariantMap> rows;
    QVariantMap headings;
    for (const auto &section : model.sections()) {
        m_sectionRows.append(sectionVariant(section, firstHistory && *firstHistory == section.id, rows));
        headings.insert(section.id, m_sectionRows.constLast());
    }
    // From here on knownRow() looks in m_madeRows again, as ticks between rebuilds need it to.
    m_previousRows.clear();
    // Matching by id lets the model keep the rows of items that stay. The queue start and headings
    // are announced afterwards, when the rows they refer to are in place.
    m_rowList->syncByKey(rows, QStringLiteral("id"));
    if (m_rebuiltQueueStart != m_queueStart) {
        m_queueStart = m_rebuiltQueueStart;
        emit queueStartChanged();
    }
    if (headings != m_headings) {
        m_headings = headings;
        emit headingsChanged();
    }
    refreshHeader(tasks, model);
}

// Only what is shown includes the requests. scan() gets the service's own list, so its indexes
// stay valid for itemAt().
QList<DownloadItem> DownloadsPage::shownTasks(const QList<DownloadItem> &tasks) const {
    if (!m_downloads || m_downloads->requests().isEmpty())
        return tasks;
    // The downloads asked for and still looked up come first, as the newest.
    QList<DownloadItem> shown;
    shown.reserve(tasks.size() + m_downloads->requests().size());
    for (const DownloadService::Request &request : m_downloads->requests())
        shown.append(request.item);
    shown.append(tasks);
    return shown;
}

void DownloadsPage::scan(const QList<DownloadItem> &tasks) {
    m_index.clear();
    m_placement.clear();
    m_downloading.clear();
    m_queued = 0;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const DownloadItem &item = tasks.at(i);
        m_index.insert(item.id, i);
        m_placement.insert(item.id, placementOf(item));
        // Paused items are included because the summary counts them too; liveSummary() tells the
        // two apart by their current state.
        if (item.state.isDownloading() || item.state.isPaused())
            m_downloading.append(item.id);
        m_queued += item.state.isQueued();
    }
}

// Renews everything around the rows. It also runs while the layout is held, so the numbers stay
// current although the rows do not move.
void DownloadsPage::refreshHeader(const QList<DownloadItem> &tasks, const DownloadsPageModel &model) {
    QVariantList tabs;
    for (auto f : DownloadsPageModel::allFilters)
        tabs.append(QVariantMap{{QStringLiteral("value"), DownloadsPageModel::rawValue(f)},
                                {QStringLiteral("label"), tabLabel(f, model.count(f))},
                                {QStringLiteral("count"), model.count(f)}});
    if (tabs != m_tabs) {
        m_tabs = tabs;
        emit tabsChanged();
    }
    setSummary(liveSummary());

    int completed = 0;
    for (const DownloadItem &item : tasks)
        completed += item.state.isCompleted();
    // A changed number of completed items suggests that files came or went, so the free space is
    // measured again: going from 3 to 4 measures, staying at 3 does not. A count below zero means
    // there is no earlier one to compare with.
    const bool measure = m_completedCount >= 0 && completed != m_completedCount;
    m_completedCount = completed;
    emit changed();
    if (measure)
        measureFreeSpace();
}

QString DownloadsPage::emptyTitle() const {
    return m_filter == DownloadsPageModel::Filter::All ? QStringLiteral("هنوز دانلودی ندارید")
                                                       : QStringLiteral("موردی در این بخش نیست");
}

QString DownloadsPage::abbreviatingWithTilde(const QString &path) {
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash is part of the test so that only whole folder names match: with the home /home/a,
    // /home/a/x becomes ~/x, while /home/ab/x stays as it is.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

QString DownloadsPage::folderPath() const {
    if (!m_downloads)
        return QString();
    return abbreviatingWithTilde(m_downloads->downloadsFolder().toLocalFile());
}

// Empty while the space is unknown, be it not yet measured or not measurable, rather than claiming
// zero bytes.
QString DownloadsPage::freeSpaceText() const {
    if (!m_freeSpace)
        return QString();
    return PersianFormatter::bytes(*m_freeSpace) + QStringLiteral(" فضای آزاد");
}

QVariantList DownloadsPage::concurrencyChoices() {
    QVariantList out;
    for (int n : {1, 2, 3, 5})
        out.append(
            QVariantMap{{QStringLiteral("value"), n},
                        {QStringLiteral("label"), PersianFormatter::toPersian(QString::number(n)) +
                                                      QStringLiteral(" دانلود هم‌زمان")}});
    return out;
}

std::optional<qint64> DownloadsPage::availableSpace(const QUrl &folder) {
    QString path = QDir::cleanPath(folder.toLocalFile());
    // A URL that is not a local file gives an empty path and hence no answer.
    if (path.isEmpty())
        return std::nullopt;
    // The folder may not have been created yet, and storage can only be looked up for an existing
    // path. So the nearest existing ancestor is used: for /data/x/y with only /data present, that
    // is /data.
    while (!QFileInfo::exists(path) && path != QStringLiteral("/")) {
        const QString parent = QFileInfo(path).path();
        // Stops where a path is its own parent, which would otherwise loop for ever.
        if (parent == path)
            break;
        path = parent;
    }
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    // What the current user may write, which can be less than the total free space of the volume.
    return storage.bytesAvailable();
}

void DownloadsPage::appeared() {
    // While m_acting is set, list changes rebuild at once, even under the pointer. The rollback
    // restores the earlier value rather than false, so nested calls such as clearStates() from
    // runSectionAction() keep it set.
    const QScopedValueRollback<bool> acting(m_acting, true);
    if (m_downloads)
        m_downloads->refreshFileExistence();
    measureFreeSpace();
}

void DownloadsPage::measureFreeSpace() {
    m_freeSpace = m_downloads ? availableSpace(m_downloads->downloadsFolder()) : std::nullopt;
    emit freeSpaceChanged();
}

void DownloadsPage::openDownloadsFolder() {
    if (!m_downloads)
        return;
    const QUrl folder = m_downloads->downloadsFolder();
    QDir().mkpath(folder.toLocalFile()); // a failure still tries to open it
    m_downloads->openFile(folder);
}

void DownloadsPage::chooseDownloadsFolder(const QUrl &folder) {
    const QScopedValueRollback<bool> acting(m_acting, true);
    // Anything but a local folder is ignored, and the current folder stays.
    if (!m_downloads || !folder.isLocalFile())
        return;
    m_downloads->setDownloadsFolder(folder);
    // Measured for the folder just chosen, so the figure shown belongs to the new place at once.
    m_freeSpace = availableSpace(folder);
    emit freeSpaceChanged();
}

void DownloadsPage::clearStates(const QStringList &states) {
    const QScopedValueRollback<bool> acting(m_acting, true);
    if (m_downloads)
        m_downloads->clear(QSet<QString>(states.begin(), states.end()));
}

void DownloadsPage::runSectionAction(const QString &sectionId) {
    const QScopedValueRollback<bool> acting(m_acting, true);
    if (!m_downloads)
        return;
    // The action is looked up from the last rebuild rather than taken from the caller, so a
    // section without one does nothing, and neither does an unknown id.
    for (const QVariantMap &s : std::as_const(m_sectionRows)) {
        if (s.value(QStringLiteral("id")).toString() != sectionId)
            continue;
        const QString action = s.value(QStringLiteral("action")).toString();
        if (action == QLatin1String("pauseAll"))
            m_downloads->pauseAll();
        else if (action == QLatin1String("clearFailed"))
            clearStates({QStringLiteral("failed")});
        else if (action == QLatin1String("clearHistory"))
            clearStates({QStringLiteral("completed"), QStringLiteral("canceled")});
        // The action may already have rebuilt the page and so replaced m_sectionRows; the loop has
        // to end here without touching the entry or the list again.
        return;
    }
}

QString DownloadsPage::turnText(int queuePosition) {
    return DownloadRowStatus::turnText(queuePosition);
}

// Worked out from the clock at each call, so the view has to ask again for the seconds to count
// down.
QString DownloadsPage::retryCountdownText(const QDateTime &next, int attempt) const {
    return DownloadRowStatus::retryCountdownText(next, attempt, QDateTime::currentDateTime());
}

// Carries out the action named by a row's control. An unknown name, or one whose requirement is
// missing, such as a file URL or the app state, falls through without effect.
void DownloadsPage::perform(const QString &itemId, const QString &action, bool focused) {
    const QScopedValueRollback<bool> acting(m_acting, true);
    if (!m_downloads)
        return;
    const QUuid id(itemId);
    // Noted before the action, because a rebuild it causes replaces m_rows and the old index would
    // be gone.
    const int rowBefore = m_rows.contains(id) ? m_rows.value(id).row : -1;
    // The row went with the focus on its control: the row now in its place takes it, or the
    // empty page where it was the only one.
    const auto followFocus = qScopeGuard([&] {
        // Runs at every return below, after the action and any rebuild it caused, and while
        // m_acting is still set since that guard was made earlier. A row that is still there keeps
        // its focus.
        if (!focused || rowBefore < 0 || m_rows.contains(id))
            return;
        // The index is limited to the new last row: removing row 4 of rows 0 to 4 leaves four, and
        // the focus goes to row 3.
        if (m_rowList->count() > 0)
            emit rowFocusWanted(std::min(rowBefore, int(m_rowList->count()) - 1), action);
        else
            emit emptyFocusWanted();
    });
    // Handled before the lookup below, because a request is kept apart from the downloads and need
    // not be found as an item.
    if (action == QLatin1String("cancelRequest")) {
        m_downloads->cancelRequest(id);
        return;
    }
    // A copy, so the title, slug and URL used further down stay valid even when the action removes
    // the item from the list.
    const std::optional<DownloadItem> item = m_downloads->item(id);
    if (!item)
        return;
    const auto fileGone = [this] {
        if (m_appState)
            m_appState->setNotice(
                Notice::message(QStringLiteral("فایل دیگر روی دیسک نیست."), Notice::Kind::warning));
    };
    if (action == QLatin1String("pause"))
        m_downloads->pause(id);
    else if (action == QLatin1String("resume"))
        m_downloads->resume(id);
    else if (action == QLatin1String("retryNow"))
        m_downloads->retryNow(id);
    else if (action == QLatin1String("retryOrResume"))
        m_downloads->retryOrResume(id);
    else if (action == QLatin1String("retry"))
        m_downloads->retry(id);
    else if (action == QLatin1String("remove"))
        m_downloads->remove(id);
    else if (action == QLatin1String("moveToTrash"))
        m_downloads->moveToTrash(id); // a refused move keeps the row and raises a warning
    else if (action == QLatin1String("open") || action == QLatin1String("reveal")) {
        if (!item->localURL)
            return;
        // Both calls report whether they succeeded, and a failure raises the notice. The quiet
        // variants below make the same calls and ignore the result.
        const bool shown = action == QLatin1String("open") ? m_downloads->openFile(*item->localURL)
                                                           : m_downloads->revealInFinder(*item->localURL);
        if (!shown)
            fileGone();
    } else if (action == QLatin1String("openQuiet") && item->localURL)
        m_downloads->openFile(*item->localURL);
    else if (action == QLatin1String("revealQuiet") && item->localURL)
        m_downloads->revealInFinder(*item->localURL);
    else if (action == QLatin1String("resumeAfterLogin") && m_appState)
        m_appState->resumeAfterLogin(id);
    else if ((action == QLatin1String("confirmCancel") || action == QLatin1String("confirmCancelRemove")) &&
             m_appState)
        m_appState->setCancelConfirmation(
            CancelRequest{*item, action == QLatin1String("confirmCancelRemove")});
    else if (action == QLatin1String("openPage") && m_appState) {
        // A post type that names no content type leaves the page's type unknown: the sidebar
        // keeps the section it shows rather than marking the apps.
        const std::optional<ContentType> type =
            item->postType ? contentTypeFromRawValue(*item->postType) : std::nullopt;
        // The item's title goes along, so the page has a heading before its own data arrives.
        m_appState->push(NavPath(item->slug, NavPath::NavKind::software, type, item->title));
    } else if (action == QLatin1String("copyLink")) {
        // The link is built from the item's slug and post type, so it can be copied even when the
        // file is gone.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(
                DownloadRowActions::pageLink(AppInfo::websiteURL().toString(), item->slug, item->postType));
    }
}
