/*
 * Groups search results into sections for display and supplies the labels, matching rules and
 * recent-search list that go with them. The constructor filters the results, puts the best one on
 * top and groups the rest by kind; append later adds a further page to that grouping without
 * rebuilding it. Both keep `flat` and the sections in step: an entry's index is its result's place
 * in `flat`. Scoring and the recent list share folded, so case and accents do not count in either.
 * append must be given the filter and query that the layout was built with.
 */
#include "Views/Search/SpotlightLayout.h"

#include "Utilities/PersianFormatter.h"
#include "ViewModels/SearchViewModel.h"

#include <QJsonArray>

namespace Spotlight {

// The order here is the order in which cycled steps, and its length sets the wrap-around.
QList<Filter> allFilters() {
    return {Filter::all, Filter::apps, Filter::games, Filter::content};
}

QString rawValue(Filter filter) {
    switch (filter) {
    case Filter::all:
        return QStringLiteral("all");
    case Filter::apps:
        return QStringLiteral("apps");
    case Filter::games:
        return QStringLiteral("games");
    case Filter::content:
        return QStringLiteral("content");
    }
    return {};
}

// The match is exact and case-sensitive; other text gives nothing.
std::optional<Filter> filterFromRaw(const QString &raw) {
    for (Filter f : allFilters())
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

QString title(Filter filter) {
    switch (filter) {
    case Filter::all:
        return QStringLiteral("همه");
    case Filter::apps:
        return QStringLiteral("برنامه‌ها");
    case Filter::games:
        return QStringLiteral("بازی‌ها");
    case Filter::content:
        return QStringLiteral("مقالات و اخبار");
    }
    return {};
}

QString icon(Filter filter) {
    switch (filter) {
    case Filter::all:
        return QStringLiteral("magnifyingglass");
    case Filter::apps:
        return QStringLiteral("square.grid.2x2");
    case Filter::games:
        return QStringLiteral("gamecontroller");
    case Filter::content:
        return QStringLiteral("doc.text");
    }
    return {};
}

// Articles and news share one kind. A missing or unknown post type counts as an app, so every
// result has a section to go to.
Filter kindOf(const SearchResult &result) {
    const QString type = result.postType.value_or(QStringLiteral("apps"));
    if (type == QStringLiteral("games"))
        return Filter::games;
    if (type == QStringLiteral("articles") || type == QStringLiteral("news"))
        return Filter::content;
    return Filter::apps;
}

bool matches(Filter filter, const SearchResult &result) {
    return filter == Filter::all || kindOf(result) == filter;
}

Filter cycled(Filter filter, int steps) {
    const QList<Filter> all = allFilters();
    const int n = int(all.size());
    const int at = int(all.indexOf(filter));
    // The second `+ n` and `% n` keep the index in range for negative steps: from 0 with -1, the
    // remainder is -1, and (-1 + 4) % 4 = 3.
    return all.at(((at + steps) % n + n) % n);
}

// Makes text comparable regardless of case, accents and vowel marks. Compatibility decomposition
// splits a letter from its marks, the marks are dropped and the rest is case-folded, so "É"
// becomes "e" and "آ" becomes "ا". Both sides of a comparison must be folded.
QString folded(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

// Finer than kindOf: articles and news get separate labels though they share a filter.
QString kindLabel(const SearchResult &result) {
    const QString type = result.postType.value_or(QStringLiteral("apps"));
    if (type == QStringLiteral("games"))
        return QStringLiteral("بازی");
    if (type == QStringLiteral("articles"))
        return QStringLiteral("مقاله");
    if (type == QStringLiteral("news"))
        return QStringLiteral("خبر");
    return QStringLiteral("برنامه");
}

// The kind comes first, then for content a note that it opens on the website, or for software the
// version and size, each left out when absent or empty.
QString detailLine(const SearchResult &result) {
    QStringList parts{kindLabel(result)};
    if (kindOf(result) == Filter::content) {
        parts.append(QStringLiteral("در وب‌سایت باز می‌شود"));
    } else {
        if (result.lastVersion && !result.lastVersion->isEmpty())
            parts.append(QStringLiteral("نسخه ") + PersianFormatter::toPersian(*result.lastVersion));
        if (result.fileSize && !result.fileSize->isEmpty())
            parts.append(PersianFormatter::serviceSize(*result.fileSize));
    }
    return parts.join(PersianFormatter::listSeparator());
}

QString spokenName(const SearchResult &result) {
    return result.title.trimmed() + PersianFormatter::listSeparator() + detailLine(result);
}

} // namespace Spotlight

using Spotlight::Filter;

namespace {

// How well a result answers the query (`needle`, folded): a title match counts 2, an app or game 1.
int topHitScore(const SearchResult &r, const QString &needle) {
    int score = 0;
    if (!needle.isEmpty() && Spotlight::folded(r.title).contains(needle))
        score += 2;
    if (Spotlight::kindOf(r) != Filter::content)
        score += 1;
    return score;
}

} // namespace

// Picks the position of the best-scoring result, or nothing for an empty list. A blank query
// matches no title, so the first app or game wins, or the first result if there is none.
std::optional<int> SpotlightLayout::topHitIndex(const QList<SearchResult> &results, const QString &query) {
    if (results.isEmpty())
        return std::nullopt;
    const QString needle = Spotlight::folded(query.trimmed());
    int best = 0;
    // Scores start at 0, so the first result is always taken over this.
    int bestScore = -1;
    for (int i = 0; i < int(results.size()); ++i) {
        const int score = topHitScore(results.at(i), needle);
        // Strictly greater, so the earliest of equal scores wins: scores 1, 3, 3, 2 give position
        // 1. append relies on the same rule.
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

SpotlightLayout::SpotlightLayout(const QList<SearchResult> &results, Filter filter, const QString &query) {
    QList<SearchResult> list;
    for (const SearchResult &r : results)
        if (Spotlight::matches(filter, r))
            list.append(r);

    // A single kind gets one section without a top hit, in the results' own order, and an empty
    // one gets no section at all.
    if (filter != Filter::all) {
        if (list.isEmpty())
            return;
        Section section{Spotlight::rawValue(filter), Spotlight::title(filter), {}};
        for (int i = 0; i < int(list.size()); ++i)
            section.entries.append(Entry{list.at(i), i, false});
        sections.append(section);
        flat = list;
        return;
    }

    // Moves the best hit to the front; the others keep their order.
    if (const std::optional<int> top = topHitIndex(list, query); top && *top > 0)
        list.prepend(list.takeAt(*top));
    if (list.isEmpty())
        return;

    flat.append(list.first());
    sections.append(
        Section{QStringLiteral("top"), QStringLiteral("برترین نتیجه"), {Entry{list.first(), 0, true}}});
    // Starts at 1 because the top hit is already placed, and fills `flat` in section order, not
    // result order. For article A, app B, game C and app D with B on top, `flat` becomes B, D, C,
    // A, and the entries get indexes 0 to 3.
    for (Filter kind : {Filter::apps, Filter::games, Filter::content}) {
        Section section{Spotlight::rawValue(kind), Spotlight::title(kind), {}};
        for (int i = 1; i < int(list.size()); ++i) {
            if (Spotlight::kindOf(list.at(i)) != kind)
                continue;
            section.entries.append(Entry{list.at(i), int(flat.size()), false});
            flat.append(list.at(i));
        }
        if (!section.entries.isEmpty())
            sections.append(section);
    }
}

// Adds a further page in place and returns where its blocks go, numbered as before the call. It
// returns nothing when a full regrouping is needed, and both such exits come before any change, so
// the layout is still whole then. An empty list means that no new result passed the filter.
std::optional<QList<SpotlightLayout::Insertion>>
SpotlightLayout::append(const QList<SearchResult> &more, Filter filter, const QString &query) {
    if (sections.isEmpty())
        return std::nullopt;
    const bool all = filter == Filter::all;
    if (all) {
        // The first of the best stays on top unless a later result is strictly better.
        const QString needle = Spotlight::folded(query.trimmed());
        const int top = topHitScore(sections.first().entries.first().result, needle);
        for (const SearchResult &r : more)
            if (topHitScore(r, needle) > top)
                return std::nullopt;
    }

    // The new results of each kind, in order.
    const QList<Filter> kinds =
        all ? QList<Filter>{Filter::apps, Filter::games, Filter::content} : QList<Filter>{filter};
    // Runs parallel to `kinds`: added[k] holds the new results for kinds[k].
    QList<QList<SearchResult>> added(kinds.size());
    bool any = false;
    for (const SearchResult &r : more) {
        if (!Spotlight::matches(filter, r))
            continue;
        added[kinds.indexOf(all ? Spotlight::kindOf(r) : filter)].append(r);
        any = true;
    }
    QList<Insertion> insertions;
    if (!any)
        return insertions;

    // Sections in order, the top first; a kind without one yet gets its own after those before it.
    qsizetype at = all ? 1 : 0;
    int before = 0; // entries in `flat` before the section, as it was
    int shift = 0;  // new entries placed before the section
    if (all) {
        before = int(sections.first().entries.size());
    }
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const QString id = Spotlight::rawValue(kinds.at(k));
        // Sections follow the order of `kinds`, so the one at `at` belongs either to this kind or
        // to a later one; one comparison tells whether this kind has a section.
        const bool held = at < sections.size() && sections.at(at).id == id;
        if (!held && added.at(k).isEmpty())
            continue;
        if (!held)
            sections.insert(at, Section{id, Spotlight::title(kinds.at(k)), {}});
        // Taken after the insert above, which may move the sections in memory.
        Section &section = sections[at];
        // Runs even for a kind with no new results, since blocks placed in earlier sections push
        // its entries down.
        for (Entry &e : section.entries)
            e.index += shift;
        const int end = before + int(section.entries.size());
        const QList<SearchResult> &mine = added.at(k);
        if (!mine.isEmpty()) {
            // `end` is in the old numbering, `place` in the new. With one top hit, two apps and
            // one article, two new apps have end 3 and place 3; a new article then has end 4 and
            // place 4 + 2 = 6.
            const int place = end + shift;
            for (qsizetype i = 0; i < mine.size(); ++i)
                section.entries.append(Entry{mine.at(i), place + int(i), false});
            // Opens a gap of blank results in one move, then copies the new ones over it.
            flat.insert(place, mine.size(), SearchResult());
            std::copy(mine.cbegin(), mine.cend(), flat.begin() + place);
            insertions.append(Insertion{end, int(mine.size())});
            shift += int(mine.size());
        }
        // Stays in the old numbering, as `end` does; `shift` carries the difference.
        before = end;
        ++at;
    }
    return insertions;
}

namespace RecentSearches {

// Reads the stored list all or nothing: a missing key, a value that is not an array or a single
// entry that is not a string gives an empty list.
QStringList load(UserDefaults &defaults) {
    if (!defaults.contains(key))
        return {};
    const QJsonValue stored = defaults.json(key);
    if (!stored.isArray())
        return {};
    QStringList out;
    for (const QJsonValue &v : stored.toArray()) {
        if (!v.isString())
            return {};
        out.append(v.toString());
    }
    return out;
}

void save(const QStringList &list, UserDefaults &defaults) {
    defaults.setStringList(key, list);
    defaults.sync();
}

// Puts the trimmed query first and drops earlier entries that fold to the same text, so the newest
// spelling stays: " chess " added to "Chess", "Maps" gives "chess", "Maps". Queries under two
// characters are not kept, and the oldest entries fall off beyond `limit`.
QStringList adding(const QString &query, const QStringList &list) {
    const QString trimmed = query.trimmed();
    if (SearchViewModel::characterCount(trimmed) < 2)
        return list;
    const QString needle = Spotlight::folded(trimmed);
    QStringList out{trimmed};
    for (const QString &entry : list)
        if (Spotlight::folded(entry) != needle)
            out.append(entry);
    while (out.size() > limit)
        out.removeLast();
    return out;
}

// Compares by canonical form, which is stricter than folded: composed and decomposed "é" are
// equal, but "Chess" stays when "chess" is removed.
QStringList removing(const QString &text, const QStringList &list) {
    QStringList out;
    const QString canonical = text.normalized(QString::NormalizationForm_C);
    for (const QString &entry : list)
        if (entry.normalized(QString::NormalizationForm_C) != canonical)
            out.append(entry);
    return out;
}

} // namespace RecentSearches
