#pragma once

// The downloads page's state for its view: the chosen filter, the sections with their rows as
// the view draws them, the filter tabs with their counts, the summary line, the downloads
// folder and the free space on its volume. Rebuilt from the download list once per change that
// moves an item between sections (or adds or removes one), at most once a frame for changes from
// elsewhere (a queue starting many downloads at once rebuilds the page once, not once per item).
// The rows of every section, one after the other, are one list model kept by id, which the view
// draws lazily (only the rows in view have delegates); each row names its section, whose heading
// the view finds in `headings`. A progress tick moves no
// item: the ticks that arrive within one frame are gathered and then only the rows of the items
// that changed are brought up to date, each reporting only the fields that moved, so the cost of
// a tick does not grow with the list and the row's controls stay under the pointer.

#include "Services/AppState.h"
#include "Services/Downloads/DownloadService.h"
#include "ViewModels/RecordListModel.h"
#include "Views/Downloads/DownloadsPageModel.h"
#include "Views/Keyboard/WindowFilter.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

class DownloadsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DownloadService *downloads READ downloads WRITE setDownloads NOTIFY downloadsChanged)
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)
    // Told only when a section's heading changed.
    Q_PROPERTY(QVariantMap headings READ headings NOTIFY headingsChanged)
    // Told only when a label or count changed (the view keeps the tabs' segments, and changes
    // their texts).
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // The row of the queued section's first item in `rows`, or -1. A queued row shows its turn
    // from its place below this row: the queue moving on changes this one number, not every row.
    Q_PROPERTY(int queueStart READ queueStart NOTIFY queueStartChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY filterChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY changed)
    Q_PROPERTY(QString freeSpaceText READ freeSpaceText NOTIFY freeSpaceChanged)
    Q_PROPERTY(QVariantList concurrencyChoices READ concurrencyChoices CONSTANT)
    // True while the user aims at something in the list: rows and sections keep their places
    // (a row's fields still follow its item) until it is false again, so that what the pointer
    // is over stays under it when a download ends, starts or goes elsewhere. What the user does
    // on the page itself takes effect at once. A change put off so waits `holdLimitMs` at most:
    // a pointer that stays over the list does not keep the page out of date.
    Q_PROPERTY(bool holdLayout READ holdLayout WRITE setHoldLayout NOTIFY holdLayoutChanged)

public:
    explicit DownloadsPage(QObject *parent = nullptr);

    DownloadService *downloads() const { return m_downloads; }
    void setDownloads(DownloadService *downloads);
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state);
    QString filter() const { return DownloadsPageModel::rawValue(m_filter); }
    void setFilter(const QString &filter);

    // Every shown row, section after section, with the fields of `rowKeys`; `sectionId` names the
    // row's section.
    RecordListModel *rows() const { return m_rowList; }
    static const QStringList rowKeys;
    // Each shown section by its id: id, title, kind, isFirstHistory, actionLabel and action.
    QVariantMap headings() const { return m_headings; }
    QVariantList tabs() const { return m_tabs; }
    QString summary() const { return m_summary; }
    int queueStart() const { return m_queueStart; }
    // "نوبت ۳" for the third item of the queue.
    Q_INVOKABLE static QString turnText(int queuePosition);
    bool isEmpty() const { return m_sectionRows.isEmpty(); }
    QString emptyTitle() const;
    QString folderPath() const;
    QString freeSpaceText() const;
    static QVariantList concurrencyChoices();
    // The gap between two updates of the rows while downloads tick: one frame.
    static constexpr int tickIntervalMs = 16;
    bool holdLayout() const { return m_holdLayout; }
    void setHoldLayout(bool hold);
    // The longest a change from elsewhere waits while the layout is held: time to aim and click.
    static constexpr int defaultHoldLimitMs = 3000;
    int holdLimitMs() const { return m_holdLimit.interval(); }
    void setHoldLimitMs(int ms);
    // Watches `list` (an item view) in its window: the pointer over it holds the layout, also
    // while it rests there, which is let go once the pointer leaves the list or after a click; and
    // the list's delegates are kept in the order of their places, top to bottom, whenever one is
    // made or moves (Tab and a screen reader follow the order of the items' children, and the list
    // makes a row's delegate when the row comes into view: a row scrolled back to or added above
    // would come after the others).
    // A row that Tab is about to enter is told first (its `tabArriving`), so that the controls it
    // shows only while it has the focus are made before its primary one and Tab takes the first
    // of them, as Backtab takes them in the same order back.
    Q_INVOKABLE void watchList(QQuickItem *list);

    // Free bytes on the volume of `folder`, measured on its nearest existing ancestor.
    static std::optional<qint64> availableSpace(const QUrl &folder);
    // "همه ۱۲", or the bare title for a count of 0.
    static QString tabLabel(DownloadsPageModel::Filter filter, int count);
    // A path with the home folder written as "~".
    static QString abbreviatingWithTilde(const QString &path);

    // The page came on screen: marks vanished files, then measures the free space.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void measureFreeSpace();
    // Creates the downloads folder if needed and opens it.
    Q_INVOKABLE void openDownloadsFolder();
    // A folder chosen in the folder dialog.
    Q_INVOKABLE void chooseDownloadsFolder(const QUrl &folder);
    // The section's list-wide action: "pauseAll", or a clear of the given states.
    Q_INVOKABLE void runSectionAction(const QString &sectionId);
    Q_INVOKABLE void clearStates(const QStringList &states);
    // A row control's action for the item `itemId` (the names of DownloadRowActions).
    // Moving to the Trash is the download manager's: the row goes only when the file went.
    // `focused`: the control had the keyboard's focus; when its row leaves the list with the
    // action, `rowFocusWanted` names the row now in its place (the next one, or the one before
    // where it was the last), whose same control takes the focus; where it was the only one,
    // `emptyFocusWanted` hands the focus to the empty page.
    Q_INVOKABLE void perform(const QString &itemId, const QString &action, bool focused = false);
    // The retry countdown line of a row, at the current time.
    Q_INVOKABLE QString retryCountdownText(const QDateTime &next, int attempt) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void downloadsChanged();
    void appStateChanged();
    void filterChanged();
    void changed();
    void tabsChanged();
    void headingsChanged();
    void summaryChanged();
    void queueStartChanged();
    void freeSpaceChanged();
    void holdLayoutChanged();
    // The control of `action` (or the first control) of the row at `row` in `rows` takes the focus.
    void rowFocusWanted(int row, const QString &action);
    // The only row went with the focus on its control: the empty page's title takes the focus, so
    // that the next Tab goes on within the page.
    void emptyFocusWanted();

private:
    // Where a row stands in its section: what its fields depend on besides its item.
    struct RowPlace {
        QString section;
        int position = 1;  // in the section, from 1: the first has the heading above it
        bool last = false; // the section's card ends with it
        bool operator==(const RowPlace &) const = default;
    };
    // Where a shown item's row stands since the last rebuild, and its place in `rows`.
    struct Placement {
        RowPlace place;
        int row = 0;
        int attempts = 1;
    };

    void rebuild();
    // The list's delegates in the order of their places, top to bottom.
    void enterListAtItsNearEnd(bool backward);
    void orderRowsForTab();
    // The delegates are put in order once the list has placed them (after a delegate was made or
    // moved); each new delegate is followed.
    void followRowPlaces();
    void orderRowsSoon();
    void announceTabArrival();
    // A rebuild for a change that did not come from this page: put off while the layout is held.
    void rebuildUnlessHeld();
    // The items' places in the list, what placed them, and the summary's counts.
    void scan(const QList<DownloadItem> &tasks);
    // The tabs, the summary and the free space after a change of the list.
    void refreshHeader(const QList<DownloadItem> &tasks, const DownloadsPageModel &model);
    void itemChanged(const QUuid &id);
    void tasksChanged();
    void flushTicks();
    const DownloadItem *itemAt(const QUuid &id) const;
    void setSummary(const QString &summary);
    QString liveSummary() const;
    // What decides an item's section and row: a change of it needs a rebuild.
    static QString placementOf(const DownloadItem &item);
    static QVariantMap rowVariant(const DownloadItem &item, int attempts, const RowPlace &place);
    // rowVariant(), or the row made for the same item, attempts and place before, as it was (so
    // that the list sees at a glance that it has not changed).
    QVariantMap knownRow(const DownloadItem &item, int attempts, const RowPlace &place);
    // The row of a download asked for and still looked up.
    static QVariantMap requestRow(const DownloadService::Request &request, const RowPlace &place);
    // The list's items with the downloads asked for and still looked up before them.
    QList<DownloadItem> shownTasks(const QList<DownloadItem> &tasks) const;
    // The section's heading; appends its rows to `rows`.
    QVariantMap sectionVariant(const DownloadsPageModel::Section &section, bool isFirstHistory,
                               QList<QVariantMap> &rows);

    QPointer<DownloadService> m_downloads;
    QPointer<AppState> m_appState;
    DownloadsPageModel::Filter m_filter = DownloadsPageModel::Filter::All;
    RecordListModel *m_rowList;
    QList<QVariantMap> m_sectionRows;
    QVariantMap m_headings;
    QVariantList m_tabs;
    QString m_summary;
    int m_queueStart = -1;
    int m_rebuiltQueueStart = -1; // during a rebuild
    std::optional<qint64> m_freeSpace;
    int m_completedCount = -1;

    // Since the last rebuild: each item's place in the download list, what placed it, and the
    // row of each shown item; the downloading items and the queued count for the summary.
    QHash<QUuid, qsizetype> m_index;
    QHash<QUuid, QString> m_placement;
    QHash<QUuid, Placement> m_rows;
    // The items downloading or paused at the last rebuild, whose state the summary reads live.
    QList<QUuid> m_downloading;
    int m_queued = 0;
    // The row of each shown item as last made, with what it was made from: a rebuild makes anew
    // only the rows whose items changed.
    struct MadeRow {
        DownloadItem item;
        int attempts = 1;
        RowPlace place;
        QVariantMap row;
    };
    QHash<QUuid, MadeRow> m_madeRows;
    QHash<QUuid, MadeRow> m_previousRows; // during a rebuild: the rows of the one before
    // Items whose rows wait for the next frame; a rebuild owed by the change being reported.
    QSet<QUuid> m_ticked;
    bool m_itemReported = false;
    bool m_rebuildOwed = false;
    // A change of the list (or of an item's place) from elsewhere, to be rebuilt in the next frame.
    bool m_rebuildPending = false;
    bool m_holdLayout = false;
    // A rebuild put off while the layout is held; actions of the page itself run with
    // `m_acting` set and rebuild at once.
    bool m_heldRebuild = false;
    bool m_acting = false;
    QPointer<QQuickItem> m_list;
    QPointer<QQuickItem> m_listContent;
    WindowFilter m_window{this};
    bool m_orderPending = false;
    QTimer m_tickTimer;
    // Runs a rebuild put off by the hold once it has waited its longest.
    QTimer m_holdLimit;
};
