/*
 * Reduces application names and catalogue titles to comparable forms, picks the search result that
 * fits an installed application, and compares version texts by their numbers. The shared patterns
 * feed three separate reductions: searchableName for the search keyword, normalizeForMatch for
 * matching, and NameNormalizer::normalize for title keys. bestMatch runs the keyword through
 * normalizeForMatch again, so both sides are compared in the same form. The patterns and word
 * tables are built on first use and then shared.
 */
#include "Services/InstalledApps/InstalledAppsMatching.h"

#include "Utilities/PersianFormatter.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &parenthesisPattern() {
    // The lazy quantifier ends at the nearest closing parenthesis, so "A (b) C (d)" keeps its "C".
    static const QRegularExpression re(QStringLiteral("\\(.*?\\)"), unicode);
    return re;
}

// The match is case-sensitive and covers whole words: "Pro" goes, while "pro" and "Prologue" stay.
// Callers therefore apply it before lower-casing.
const QRegularExpression &editionPattern() {
    static const QRegularExpression re(
        QStringLiteral("\\b(20\\d{2}|CC|Pro|Plus|Lite|HD|Beta|Preview|Dev|Edition|Free|Premium)\\b"),
        unicode);
    return re;
}

// Matches a free-standing number with its dotted parts, such as "3.2.1", but not the digit in
// "7zip", where no word boundary follows it.
const QRegularExpression &numberPattern() {
    static const QRegularExpression re(QStringLiteral("\\b\\d+(\\.\\d+)*\\b"), unicode);
    return re;
}

const QRegularExpression &appSuffixPattern() {
    static const QRegularExpression re(QStringLiteral("\\.app$"),
                                       unicode | QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QSet<QString> &stopWords() {
    static const QSet<QString> words{QStringLiteral("app"), QStringLiteral("apple"), QStringLiteral("pro"),
                                     QStringLiteral("for"), QStringLiteral("mac"),   QStringLiteral("macos"),
                                     QStringLiteral("the"), QStringLiteral("free"),  QStringLiteral("lite")};
    return words;
}

// Expects lower-case input, since the stop words are lower-case. Single characters and stop words
// are dropped and repeats collapse: "photo editor for mac" gives photo and editor.
QSet<QString> tokens(const QString &s) {
    QSet<QString> out;
    for (const QString &piece : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (piece.size() >= 2 && !stopWords().contains(piece))
            out.insert(piece);
    }
    return out;
}

struct Scored {
    SearchResult candidate;
    double score = 0;
};

// The decimal value of a run of ASCII digits; absent when it does not fit 64 bits.
std::optional<qint64> readDecimal(const QString &digits) {
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int d = c.unicode() - '0';
        // Tests for overflow before multiplying, because signed overflow is undefined: value * 10
        // + d fits exactly when value is at most (max - d) / 10.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// Collects runs of number characters in order; anything else separates them, so "1.2b3" gives 1,
// 2, 3. isNumber accepts more than ASCII digits, and a run that readDecimal rejects is left out as
// a whole.
QList<qint64> versionNumbers(const QString &text) {
    QList<qint64> numbers;
    const QList<uint> codePoints = PersianFormatter::toEnglish(text).toUcs4();
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) {
            if (auto n = readDecimal(piece))
                numbers << *n;
            piece.clear();
        }
    };
    for (const uint cp : codePoints) {
        if (QChar::isNumber(char32_t(cp)))
            piece += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        else
            flush();
    }
    // A run that reaches the end of the text has no separator after it to trigger the flush.
    flush();
    return numbers;
}

} // namespace

namespace InstalledAppsMatching {

QString searchableName(const QString &name) {
    QString s = name;
    s.replace(parenthesisPattern(), QString());
    s.replace(editionPattern(), QString());
    s.replace(numberPattern(), QString());
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    s = s.trimmed();
    // A name made up of removable parts alone, such as "Pro", would leave an empty keyword, so the
    // full name is used instead.
    if (s.isEmpty())
        s = name;
    return s.toLower();
}

// Lower-casing comes first because the character filter would blank out capitals. The suffix must
// go before that filter turns its dot into a space: "Foo-Player.app" becomes "foo-player", then
// "foo player". A name without Latin letters or digits ends up empty, which bestMatch checks for.
QString normalizeForMatch(const QString &name) {
    static const QRegularExpression notLatin(QStringLiteral("[^a-z0-9 ]"), unicode);
    static const QRegularExpression spaces(QStringLiteral(" +"), unicode);
    QString s = name.toLower();
    s.replace(parenthesisPattern(), QString());
    s.replace(appSuffixPattern(), QString());
    s.replace(notLatin, QStringLiteral(" "));
    s.replace(spaces, QStringLiteral(" "));
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && (s[start] == QLatin1Char(' ') || s[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (s[end - 1] == QLatin1Char(' ') || s[end - 1] == QLatin1Char('\t')))
        --end;
    return s.mid(start, end - start);
}

double similarity(const QString &a, const QString &b) {
    if (a == b)
        return 1.0;
    const QSet<QString> ta = tokens(a);
    const QSet<QString> tb = tokens(b);
    // Without this, two empty sets would divide zero by zero. It also denies the prefix bonus when
    // one side has nothing but stop words, as with "app" and "app store".
    if (ta.isEmpty() || tb.isEmpty())
        return 0.0;
    const double common = double(QSet<QString>(ta).intersect(tb).size());
    const double either = double(QSet<QString>(ta).unite(tb).size());
    const double jaccard = common / either;
    // For "photo editor" and "photo editor xl" the token share is 2/3 and the bonus 12/15 * 0.15 =
    // 0.12, about 0.787 in total. The cap matters when the token sets agree but the texts differ,
    // as with a trailing "app".
    if (a.startsWith(b) || b.startsWith(a)) {
        const double shorter = double(std::min(a.size(), b.size()));
        const double longer = double(std::max(a.size(), b.size()));
        const double score = jaccard + shorter / longer * 0.15;
        return score < 1.0 ? score : 1.0;
    }
    return jaccard;
}

// Tries three rules in falling strictness: equal match forms, a similarity of at least 0.78, then
// a whole-word prefix. Within each rule the earlier candidate wins a tie, so the order of the
// search results matters.
std::optional<SearchResult> bestMatch(const LocalApp &local, const QList<SearchResult> &candidates) {
    if (candidates.isEmpty())
        return std::nullopt;
    const QString l = normalizeForMatch(local.searchableName());
    if (l.isEmpty())
        return std::nullopt;
    for (const SearchResult &candidate : candidates) {
        if (normalizeForMatch(candidate.title) == l)
            return candidate;
    }
    QList<Scored> scored;
    for (const SearchResult &candidate : candidates) {
        const QString t = normalizeForMatch(candidate.title);
        if (t.isEmpty())
            continue;
        scored.append(Scored{candidate, similarity(l, t)});
    }
    if (scored.isEmpty())
        return std::nullopt;
    // A stable sort keeps equal scores in search order; a plain sort could pick either.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored &x, const Scored &y) { return x.score > y.score; });
    if (scored.first().score >= 0.78)
        return scored.first().candidate;
    // Short names do not reach the prefix rule: "note" scores about 0.55 against "note keeper" and
    // gets no match.
    if (l.size() < 5)
        return std::nullopt;
    for (const SearchResult &candidate : candidates) {
        const QString t = normalizeForMatch(candidate.title);
        if (t.isEmpty())
            continue;
        // The added space demands a word boundary, so "photo" fits "photo editor" but not
        // "photos". "photo editor" against "photo editor max" scores about 0.779, just under the
        // threshold, and is accepted here.
        if (t.startsWith(l + QLatin1Char(' ')) || l.startsWith(t + QLatin1Char(' ')))
            return candidate;
    }
    return std::nullopt;
}

Comparison compareVersions(const QString &local, const QString &remote) {
    const QList<qint64> a = versionNumbers(local);
    const QList<qint64> b = versionNumbers(remote);
    if (a.isEmpty() || b.isEmpty())
        return Comparison::equal;
    // Missing trailing parts count as 0, so "2.1" equals "2.1.0" and is older than "2.1.3". Parts
    // compare as numbers, which puts 1.10 above 1.9.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x < y)
            return Comparison::older;
        if (x > y)
            return Comparison::newer;
    }
    return Comparison::equal;
}

} // namespace InstalledAppsMatching

namespace NameNormalizer {

namespace {
struct Pair {
    QRegularExpression pattern;
    QString replacement;
};

const QList<Pair> &replacements() {
    static const QList<Pair> table{
        Pair{parenthesisPattern(), QString()},
        Pair{editionPattern(), QString()},
        Pair{numberPattern(), QString()},
        Pair{appSuffixPattern(), QString()},
    };
    return table;
}
} // namespace

// Applies the table in order and lower-cases last, since the edition words are case-sensitive:
// "Foo Pro.app" becomes "Foo .app", then "Foo ", then "foo". Unlike searchableName it also strips
// the suffix and has no fallback, so the result can be empty.
QString normalize(const QString &text) {
    QString s = text;
    for (const Pair &pair : replacements())
        s.replace(pair.pattern, pair.replacement);
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s.trimmed().toLower();
}

} // namespace NameNormalizer

QString LocalApp::searchableName() const {
    return InstalledAppsMatching::searchableName(name);
}

// Absent and empty optionals hash alike; that is a mere collision, as operator== still tells them
// apart.
size_t qHash(const LocalApp &app, size_t seed) {
    return qHashMulti(seed, app.id, app.bundleIdentifier.value_or(QString()), app.name,
                      app.version.value_or(QString()), app.buildNumber.value_or(QString()),
                      app.iconPath.value_or(QString()), app.appURL);
}

// Uses just the two values that operator== compares. Adding another field would give equal updates
// different hashes and break lookups in hashed containers.
size_t qHash(const UpdateAvailable &update, size_t seed) {
    return qHashMulti(seed, update.local.id, update.remoteVersion);
}

// The fresh id takes part in operator==, so two records built from the same arguments are not
// equal.
KnownApp::KnownApp(LocalApp local_, SoftwareItem remote_, std::optional<QString> remoteVersion_,
                   std::optional<QString> remoteFileSize_)
    : id(QUuid::createUuid())
    , local(std::move(local_))
    , remote(std::move(remote_))
    , remoteVersion(std::move(remoteVersion_))
    , remoteFileSize(std::move(remoteFileSize_)) {}
