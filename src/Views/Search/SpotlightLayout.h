#pragma once

// The search overlay's grouping of results: under the filter "all" the best result on top,
// then one section per kind (apps, games, articles and news), each in the service's order;
// under any other filter one section of that kind. `flat` is the order the keyboard selection
// walks. Also the recent search texts kept in the settings, and the Persian texts of a row.

#include "Models/Slider.h"
#include "Platform/Storage/UserDefaults.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Spotlight {

enum class Filter { all, apps, games, content };

// In order: all, apps, games, content.
QList<Filter> allFilters();
QString rawValue(Filter filter);
// Exactly the four raw values; nothing for any other text.
std::optional<Filter> filterFromRaw(const QString &raw);
QString title(Filter filter);
QString icon(Filter filter);
// The kind of a result (never all): "games", "articles"/"news" (content), anything else apps.
Filter kindOf(const SearchResult &result);
bool matches(Filter filter, const SearchResult &result);
// The filter `steps` places further in allFilters(), wrapping around.
Filter cycled(Filter filter, int steps);

// Case- and diacritic-insensitive: the text folded for comparison.
QString folded(const QString &text);

// "برنامه", "بازی", "مقاله" or "خبر".
QString kindLabel(const SearchResult &result);
// A hit as a reader hears it: its title, then its detail line (its kind first).
QString spokenName(const SearchResult &result);
// The kind word, then version and size for apps and games, or "opens on the website".
QString detailLine(const SearchResult &result);

} // namespace Spotlight

struct SpotlightLayout {
    struct Entry {
        SearchResult result;
        int index = 0;
        bool isTopHit = false;
        QString id() const { return result.id(); }
    };
    struct Section {
        QString id;
        QString title;
        QList<Entry> entries;
    };

    // New entries in `flat`: `count` of them at `at`, a place counted in `flat` as it was before.
    struct Insertion {
        int at = 0;
        int count = 0;
    };

    SpotlightLayout(const QList<SearchResult> &results, Spotlight::Filter filter, const QString &query);

    // Lays out `more`, the results that follow those laid out, as the whole list would be laid
    // out, in the time `more` takes: each goes to the end of its section. Returns the blocks of
    // new entries in order, or nothing (and changes nothing) when `more` would change what is
    // laid out already: a better result for the top, or no section yet.
    std::optional<QList<Insertion>> append(const QList<SearchResult> &more, Spotlight::Filter filter,
                                           const QString &query);

    // The position of the best result for the query: a title match counts 2, an app or game 1;
    // the first of the highest score wins. None for an empty list.
    static std::optional<int> topHitIndex(const QList<SearchResult> &results, const QString &query);

    QList<Section> sections;
    QList<SearchResult> flat;
};

namespace RecentSearches {

inline const QString key = QStringLiteral("reveziz.search.recent");
inline constexpr int limit = 6;

// The stored texts, newest first; an absent or unreadable value reads as none.
QStringList load(UserDefaults &defaults);
void save(const QStringList &list, UserDefaults &defaults);
// The list after remembering a query: trimmed; under two characters nothing changes; an equal
// entry (ignoring case and diacritics) gives way to the new form at the top; at most six.
QStringList adding(const QString &query, const QStringList &list);
// The list without every entry exactly equal to `text`.
QStringList removing(const QString &text, const QStringList &list);

} // namespace RecentSearches
