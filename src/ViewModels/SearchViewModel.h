#pragma once

// The search overlay: searches when the typed query settles (220 ms without a
// change, at least two characters after trimming), pages through the results,
// drops answers that no longer match what is typed, and turns failures into the
// error's Persian text.

#include "Models/Slider.h"
#include "Services/NetworkMonitor.h"
#include "Services/SearchService.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"
#include "ViewModels/ServiceWatch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class SearchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The search field's raw text; every change runs the query pipeline.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(RecordListModel *results READ resultsModel CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // With phase Loaded: whether a further page may be fetched.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY phaseChanged)
    // With phase Error: the text shown above the retry action.
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
    // For QML: the search service (a SearchServicing object), set once.
    Q_PROPERTY(QObject *service READ serviceObject WRITE setServiceObject NOTIFY serviceChanged)
    // The network monitor followed (ServiceWatch); none: the service is taken to be there.
    Q_PROPERTY(NetworkMonitor *network READ network WRITE setNetwork NOTIFY networkChanged)
    // With phase Loading: the monitor says the service cannot be answering, so the search shows
    // the connection placeholder instead of its spinner; it searches anew once the monitor says
    // online.
    Q_PROPERTY(bool serviceAway READ serviceAway NOTIFY serviceAwayChanged)

public:
    enum class Phase { Loaded, Error, Idle, Loading, Empty };
    Q_ENUM(Phase)

    static constexpr int minQueryLength = 2;
    static constexpr int debounceMillis = 220;

    // User-perceived characters (grapheme clusters) of a text.
    static int characterCount(const QString &text);

    explicit SearchViewModel(QObject *parent = nullptr);
    explicit SearchViewModel(SearchServicing &service, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    const QList<SearchResult> &results() const { return m_results; }
    Phase phase() const { return m_phase; }
    bool hasMore() const { return m_phase == Phase::Loaded && m_hasMore; }
    QString errorText() const { return m_phase == Phase::Error ? m_errorText : QString(); }
    bool isLoadingMore() const { return m_isLoadingMore; }
    QString loadedKeyword() const { return m_loadedKeyword; }
    NetworkMonitor *network() const { return m_serviceWatch.network(); }
    void setNetwork(NetworkMonitor *network);
    bool serviceAway() const { return m_phase == Phase::Loading && m_serviceWatch.away(); }

    // Whether a typed value waits for the pause in typing before it is passed on (or dropped
    // as too short).
    bool isTypingPending() const { return m_debounce.isActive(); }
    // The pause in typing that passes a value on (debounceMillis unless changed). A value
    // already waiting waits the new pause from now.
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); }

    QCoro::Task<void> loadMoreIfNeededAsync(SearchResult current);

    // With the id of a result row that has just appeared.
    Q_INVOKABLE void loadMoreIfNeeded(const QString &resultId);
    // Searches the current query again (from the error state).
    Q_INVOKABLE void retry();

    RecordListModel *resultsModel() const { return m_resultsModel; }
    QObject *serviceObject() const { return m_serviceObject; }
    void setServiceObject(QObject *service);

signals:
    void queryChanged();
    void phaseChanged();
    void isLoadingMoreChanged();
    void serviceChanged();
    void networkChanged();
    void serviceAwayChanged();

private:
    void passOn(const QString &trimmed);
    void startSearch(const QString &keyword);
    QCoro::Task<void> fetchPage(QString keyword, int page, bool append,
                                std::optional<ViewModelSupport::RequestScope::Ticket> ticket);
    void setResults(QList<SearchResult> results);
    void setPhase(Phase phase, bool hasMore = false, const QString &errorText = QString());
    void setIsLoadingMore(bool value);

    QString m_query;
    QList<SearchResult> m_results;
    Phase m_phase = Phase::Idle;
    bool m_hasMore = false;
    QString m_errorText;
    bool m_isLoadingMore = false;

    SearchServicing *m_service = nullptr;
    QPointer<QObject> m_serviceObject;
    int m_currentPage = 1;
    QString m_loadedKeyword;
    QString m_lastTrimmed;    // the last value the pipeline passed on
    QString m_pendingKeyword; // delivered when the debounce timer fires
    QTimer m_debounce;
    ViewModelSupport::RequestScope m_inflight; // the running first-page search
    RecordListModel *m_resultsModel;
    ServiceWatch m_serviceWatch;
};
