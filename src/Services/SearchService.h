#pragma once

// Catalogue search, page by page, with the pages already fetched kept in memory: the twenty
// keywords used last, each with every page fetched for it. One instance serves every search
// screen (DataStore::search()). Main thread only.

#include "Models/Slider.h"
#include "Networking/Endpoints/SoftwareAPI.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// One page of hits for a keyword.
struct SearchPage {
    QString keyword; // the normalised keyword
    int page = 1;
    QList<SearchResult> items;
    bool hasMore = false;

    friend bool operator==(const SearchPage &a, const SearchPage &b) {
        return a.keyword == b.keyword && a.page == b.page && a.hasMore == b.hasMore && a.items == b.items;
    }
};

// What search screen models need of a search service.
class SearchServicing {
public:
    virtual ~SearchServicing() = default;
    // Throws APIError as the request does (a cancelled request included).
    virtual QCoro::Task<SearchPage> search(QString keyword, int page) = 0;
    // Forgets every cached page.
    virtual void invalidate() = 0;
};

class SearchService final : public QObject, public SearchServicing {
    Q_OBJECT
public:
    static constexpr int maxCachedKeywords = 20;

    explicit SearchService(APIClientProtocol &client, QObject *parent = nullptr);

    QCoro::Task<SearchPage> search(QString keyword, int page) override;
    void invalidate() override;

    // The cache key of a keyword: trimmed of white space and line breaks, lower-cased.
    static QString normalise(const QString &keyword);
    // Whether a page follows, from the answer's paging block.
    static bool hasMore(const PaginatedCollection<SearchResult> &answer, int page);

    // Cached keywords, least recently used first.
    QStringList keywordOrder() const { return m_keywordOrder; }

private:
    void touch(const QString &key);
    void store(const SearchPage &page, const QString &key);
    void evictIfNeeded();

    SoftwareAPI m_api;
    QHash<QString, QMap<int, SearchPage>> m_cache;
    QStringList m_keywordOrder;
};
