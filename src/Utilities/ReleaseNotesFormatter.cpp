#include "Utilities/ReleaseNotesFormatter.h"

#include "Utilities/HorizontalSpace.h"

#include <QRegularExpression>

#include <vector>

namespace ReleaseNotesFormatter {

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QList<Item> plainParagraphs(const QString &text) {
    QList<Item> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            const QString line = trimHorizontalSpace(QStringView(text).mid(start, i - start)).toString();
            if (!line.isEmpty())
                out.append(Item::paragraph(line));
            start = i + 1;
        }
    }
    return out;
}

// The scanners below read the text once from left to right, so that notes of any size
// (a megabyte of unclosed headings included) take time in proportion to their length. They
// match what these patterns would match, leftmost first and without overlap:
//   style, script, head blocks   <T[^>]*>[\s\S]*?</T>             (case-insensitive)
//   elements                     <(h[1-6])[^>]*>([\s\S]*?)</\1>
//                                | <li[^>]*>([\s\S]*?)</li> | <p[^>]*>([\s\S]*?)</p>
//   line breaks                  <br\s*/?>                        (case-sensitive)
//   other tags                   <[^>]+>

char16_t foldAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
}

// Whether `word` (lower-case ASCII) stands at `pos`, in any letter case.
bool hasWordAt(QStringView text, qsizetype pos, QLatin1StringView word) {
    if (pos < 0 || pos + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (foldAscii(text[pos + i]) != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// Every place a word (lower-case ASCII) stands in a text, in any letter case, answered for
// positions that only grow, so a whole scan costs one pass over the places.
class Places {
public:
    Places(QStringView text, QLatin1StringView word) {
        const QChar first = word[0];
        for (qsizetype i = 0; i + word.size() <= text.size(); ++i) {
            if (foldAscii(text[i]) == first.unicode() && hasWordAt(text, i, word))
                m_places.push_back(i);
        }
    }

    // The first place at or after `from`; -1 when there is none.
    qsizetype from(qsizetype from) {
        if (m_next > 0 && m_places[m_next - 1] >= from)
            m_next = 0; // an earlier position than before: start over (never happens in a scan)
        while (m_next < m_places.size() && m_places[m_next] < from)
            ++m_next;
        return m_next < m_places.size() ? m_places[m_next] : -1;
    }

private:
    QList<qsizetype> m_places;
    qsizetype m_next = 0;
};

QString withoutBlocks(const QString &text, QLatin1StringView tag) {
    const QString closing = QStringLiteral("</") + tag + QLatin1Char('>');
    const QByteArray closingLatin1 = closing.toLatin1();
    Places ends(text, QLatin1StringView(closingLatin1));
    Places greaterThan(text, QLatin1StringView(">"));
    QString out;
    out.reserve(text.size());
    qsizetype kept = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text[pos] == u'<' && hasWordAt(text, pos + 1, tag)) {
            const qsizetype gt = greaterThan.from(pos + 1 + tag.size());
            const qsizetype end = gt < 0 ? -1 : ends.from(gt + 1);
            if (end >= 0) {
                out += QStringView(text).mid(kept, pos - kept);
                pos = end + closing.size();
                kept = pos;
                continue;
            }
        }
        ++pos;
    }
    out += QStringView(text).mid(kept);
    return out;
}

QString cleanupText(QStringView input) {
    // Line-break tags, then any other tag, each become one space.
    QString noBreaks;
    noBreaks.reserve(input.size());
    for (qsizetype pos = 0; pos < input.size();) {
        if (input[pos] == u'<' && input.mid(pos + 1).startsWith(u"br")) {
            qsizetype j = pos + 3;
            while (j < input.size() && input[j].isSpace())
                ++j;
            if (j < input.size() && input[j] == u'/')
                ++j;
            if (j < input.size() && input[j] == u'>') {
                noBreaks += u' ';
                pos = j + 1;
                continue;
            }
        }
        noBreaks += input[pos++];
    }

    QString text;
    text.reserve(noBreaks.size());
    qsizetype gt = -1; // the first '>' after the current position, once looked for
    for (qsizetype pos = 0; pos < noBreaks.size();) {
        if (noBreaks[pos] == u'<') {
            if (gt <= pos) {
                gt = noBreaks.indexOf(u'>', pos + 1);
                if (gt < 0) { // no tag can close any more
                    text += QStringView(noBreaks).mid(pos);
                    break;
                }
            }
            if (gt > pos + 1) {
                text += u' ';
                pos = gt + 1;
                continue;
            }
        }
        text += noBreaks[pos++];
    }

    static const std::pair<QString, QString> references[] = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")},    {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},      {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},   {QStringLiteral("&#39;"), QStringLiteral("'")},
        {QStringLiteral("&zwnj;"), QString(QChar(0x200C))}, {QStringLiteral("&rlm;"), QString(QChar(0x200F))},
        {QStringLiteral("&lrm;"), QString(QChar(0x200E))},
    };
    static const QRegularExpression spaceRun(QStringLiteral(R"(\s+)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    for (const auto &[reference, character] : references)
        text.replace(reference, character);
    text.replace(spaceRun, QStringLiteral(" "));
    return text.trimmed();
}

QList<Item> parseHTML(const QString &html) {
    QString text = html;
    for (const char *tag : {"style", "script", "head"})
        text = withoutBlocks(text, QLatin1StringView(tag));

    static const char *const headingEnds[] = {"</h1>", "</h2>", "</h3>", "</h4>", "</h5>", "</h6>"};
    std::vector<Places> headingCloses;
    for (const char *end : headingEnds)
        headingCloses.emplace_back(text, QLatin1StringView(end));
    Places itemCloses(text, QLatin1StringView("</li>"));
    Places paragraphCloses(text, QLatin1StringView("</p>"));
    Places greaterThan(text, QLatin1StringView(">"));

    QList<Item> out;
    const QStringView view(text);
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text[pos] != u'<') {
            ++pos;
            continue;
        }
        // The element opened here: its kind, where its opening tag's name ends and which
        // closing tag ends it.
        Item::Kind kind;
        qsizetype afterName;
        Places *closes;
        qsizetype closeLength;
        const char16_t next = pos + 1 < text.size() ? foldAscii(text[pos + 1]) : u'\0';
        const char16_t level = pos + 2 < text.size() ? text[pos + 2].unicode() : u'\0';
        if (next == u'h' && level >= u'1' && level <= u'6') {
            kind = Item::Kind::heading;
            afterName = pos + 3;
            closes = &headingCloses[level - u'1'];
            closeLength = 5;
        } else if (hasWordAt(view, pos + 1, QLatin1StringView("li"))) {
            kind = Item::Kind::bullet;
            afterName = pos + 3;
            closes = &itemCloses;
            closeLength = 5;
        } else if (next == u'p') {
            kind = Item::Kind::paragraph;
            afterName = pos + 2;
            closes = &paragraphCloses;
            closeLength = 4;
        } else {
            ++pos;
            continue;
        }
        const qsizetype gt = greaterThan.from(afterName);
        const qsizetype end = gt < 0 ? -1 : closes->from(gt + 1);
        if (end < 0) {
            ++pos;
            continue;
        }
        const QString content = cleanupText(view.mid(gt + 1, end - gt - 1));
        if (!content.isEmpty())
            out.append(Item{kind, content});
        pos = end + closeLength;
    }
    if (out.isEmpty()) {
        const QString whole = cleanupText(text);
        if (!whole.isEmpty())
            out.append(Item::paragraph(whole));
    }
    return out;
}

} // namespace

QString Item::id() const {
    switch (kind) {
    case Kind::heading:
        return QStringLiteral("h:") + text;
    case Kind::bullet:
        return QStringLiteral("b:") + text;
    case Kind::paragraph:
        break;
    }
    return QStringLiteral("p:") + text;
}

QList<Item> items(const QString &notes) {
    const QString trimmed = notes.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.contains(u'<'))
        return parseHTML(trimmed);
    return plainParagraphs(trimmed);
}

QString plainText(const QString &notes) {
    QStringList lines;
    for (const Item &item : items(notes))
        lines.append(item.kind == Item::Kind::bullet ? QStringLiteral("• ") + item.text : item.text);
    return lines.join(u'\n');
}

} // namespace ReleaseNotesFormatter
