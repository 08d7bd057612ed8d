#pragma once

// The search overlay's state and keyboard: the query's view model, the filter, the selected
// row of the flat result list, the recent searches, and what opening or downloading a result
// does. Keys are read from the window before the query field sees them: arrows move the
// selection, Return opens (with Ctrl: downloads), Tab and Shift-Tab cycle the filter, Escape
// clears the query and then closes. Each overlay on screen is one instance.

#include "Platform/Storage/Workspace.h"
#include "Services/AppState.h"
#include "ViewModels/RecordListModel.h"
#include "ViewModels/SearchViewModel.h"
#include "Views/Search/SpotlightLayout.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class KeyMonitor;
class QKeyEvent;
class QQuickItem;

class SearchOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchViewModel *vm READ vm CONSTANT)
    // "all", "apps", "games" or "content".
    Q_PROPERTY(QString filter READ filterName WRITE setFilterName NOTIFY filterChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool scrollOnSelect READ scrollOnSelect WRITE setScrollOnSelect NOTIFY scrollOnSelectChanged)
    Q_PROPERTY(QStringList recents READ recents NOTIFY recentsChanged)
    // The sections' entries in one list for a scrolling view, each carrying its section's
    // header on its first entry: [{index, id, isTopHit, title, logo, detail, isContent, header,
    // firstSection}] (header empty except on a section's first entry).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY layoutChanged)
    // The same rows for the results list, kept by result (field "key"), without "index" (a row's
    // place in the list is its index): a further page inserts its rows and leaves the others as
    // they are, so the list stays where the user scrolled it.
    Q_PROPERTY(RecordListModel *rowList READ rowList CONSTANT)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY layoutChanged)
    // [{id, title, icon}] in order.
    Q_PROPERTY(QVariantList filters READ filters CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY filterChanged)
    // What the panel shows: "none", "recents", "loading", "emptyFilter", "results", "empty", "error",
    // or "away": the connection placeholder, while a search waits on a service the network monitor
    // says cannot be answering (the capsule's spinner does not show then).
    Q_PROPERTY(QString panel READ panel NOTIFY panelChanged)
    Q_PROPERTY(bool spinnerVisible READ spinnerVisible NOTIFY panelChanged)
    Q_PROPERTY(QString emptyFilterTitle READ emptyFilterTitle NOTIFY filterChanged)
    Q_PROPERTY(QString emptyFilterIcon READ emptyFilterIcon NOTIFY filterChanged)
    // The first hint's label and whether the download hint shows, for the selected result.
    Q_PROPERTY(QString openHint READ openHint NOTIFY hintsChanged)
    Q_PROPERTY(bool downloadHint READ downloadHint NOTIFY hintsChanged)

public:
    // Over the published state and the store's search service (ViewEnvironment).
    explicit SearchOverlay(QObject *parent = nullptr);
    SearchOverlay(AppState &state, SearchServicing &service, UserDefaults &defaults, Workspace &workspace,
                  QObject *parent = nullptr);
    ~SearchOverlay() override;

    SearchViewModel *vm() const { return m_vm; }
    Spotlight::Filter filter() const { return m_filter; }
    void setFilter(Spotlight::Filter filter);
    QString filterName() const { return Spotlight::rawValue(m_filter); }
    void setFilterName(const QString &name);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    bool scrollOnSelect() const { return m_scrollOnSelect; }
    void setScrollOnSelect(bool value);
    QStringList recents() const { return m_recents; }
    // The grouping of the current results, kept up to date as results, filter and query change.
    const SpotlightLayout &layout() const { return m_layout; }
    QVariantList rows() const;
    RecordListModel *rowList() const { return m_rowList; }
    int resultCount() const;
    QVariantList filters() const;
    QString placeholder() const;
    QString panel() const;
    bool spinnerVisible() const;
    QString emptyFilterTitle() const;
    QString emptyFilterIcon() const { return Spotlight::icon(m_filter); }
    QString openHint() const;
    bool downloadHint() const;
    // What the panel says to a reader now: the count of hits ("۳ نتیجه"), that none came, that
    // the filter has none, or that the search failed; empty while nothing has come.
    QString statusText() const;
    std::optional<SearchResult> selectedResult() const;

    // The overlay's `view` came on screen: selection to the top, a text handed over in the
    // app-wide state's search field becomes the query, and the keys of the view's window are
    // watched, while nothing lies over the view (a sheet, a menu: their keys are their own).
    Q_INVOKABLE void appear(QQuickItem *view);
    // The overlay went away: keys are no longer watched.
    Q_INVOKABLE void disappear();
    // One key press; true when the overlay handled (and so swallows) it.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    Q_INVOKABLE bool handleKey(int key, int modifiers) {
        return handleKey(key, Qt::KeyboardModifiers(modifiers));
    }

    // The query field's Return: opens the selected result, if any.
    Q_INVOKABLE void openSelected();
    // A row's click, the top hit's card.
    Q_INVOKABLE void open(int index);
    // Ctrl+Return, the top hit's download button.
    Q_INVOKABLE void download(int index);
    // The pointer is over row `index`, at `scenePos` in the window: selects it without scrolling,
    // unless the pointer has not moved since it was last seen (rows that came or moved under a
    // resting pointer choose nothing: the arrows and Return keep the hit the keyboard chose).
    Q_INVOKABLE void hover(int index, QPointF scenePos);
    // Where the pointer rests as the overlay is first pointed at (before any row is under it).
    Q_INVOKABLE void pointerSeen(QPointF scenePos);
    // A click on the dimmed area.
    Q_INVOKABLE void close();
    Q_INVOKABLE void pickRecent(const QString &text);
    Q_INVOKABLE void removeRecent(const QString &text);
    void rememberQuery();

    // The website page of an article or news result.
    static QUrl websitePage(const SearchResult &result);

signals:
    void filterChanged();
    void selectedIndexChanged();
    void scrollOnSelectChanged();
    void recentsChanged();
    void layoutChanged();
    void panelChanged();
    void hintsChanged();
    // The overlay wants to go (the window turns its flag off).
    void closed();
    // Words a screen reader is told while the focus stays in the query field: how many hits came
    // for the query (or that none did) with the hit chosen among them, and the filter's name when
    // Tab changed it (`statusText`). Nothing for a query emptied (by Escape, say): nothing was
    // searched.
    void announcement(const QString &text);
    // The arrows chose the hit at `index`: a reader is pointed at it.
    void chosenByKeys(int index);

private:
    void open(const SearchResult &result);
    void download(const SearchResult &result);
    void resultsChanged();
    // Results `first` to the end were added after those laid out: a further page.
    void resultsAppended(int first);
    // Groups the results again, after a change of the results, the filter or the query.
    void relayout();
    void setRecents(const QStringList &list);
    // Tells a reader the panel's news, once for each query, filter and panel, once the change
    // has settled: a query emptied passes through a state that shows no hit for a moment.
    void tellStatus();

    QPointer<AppState> m_state;
    UserDefaults &m_defaults;
    Workspace &m_workspace;
    SearchViewModel *m_vm = nullptr;
    KeyMonitor *m_keys = nullptr;
    Spotlight::Filter m_filter = Spotlight::Filter::all;
    int m_selectedIndex = 0;
    // Where the pointer was last seen over the overlay.
    std::optional<QPointF> m_pointer;
    bool m_scrollOnSelect = false;
    QStringList m_recents;
    QString m_firstResultId;
    SpotlightLayout m_layout{{}, Spotlight::Filter::all, {}};
    // How many of the view model's results the layout holds.
    qsizetype m_laidOut = 0;
    RecordListModel *m_rowList = nullptr;
    // What was last told: the query, the filter and the panel it was told for.
    struct Told {
        QString query;
        Spotlight::Filter filter = Spotlight::Filter::all;
        QString panel;
        bool operator==(const Told &) const = default;
    };
    Told m_told;
    QTimer *m_tellLater = nullptr;
};
