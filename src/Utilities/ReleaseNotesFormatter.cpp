#include "Utilities/ReleaseNotesFormatter.h"

#include "Utilities/HorizontalSpace.h"

#include <QRegularExpression>

namespace ReleaseNotesFormatter {

namespace {

constexpr auto kHtmlOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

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

QString cleanupText(const QString &input) {
    static const QRegularExpression lineBreakTag(QStringLiteral(R"(<br\s*/?>)"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression anyTag(QStringLiteral(R"(<[^>]+>)"));
    static const QRegularExpression spaceRun(QStringLiteral(R"(\s+)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const std::pair<QString, QString> references[] = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")},    {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},      {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},   {QStringLiteral("&#39;"), QStringLiteral("'")},
        {QStringLiteral("&zwnj;"), QString(QChar(0x200C))}, {QStringLiteral("&rlm;"), QString(QChar(0x200F))},
        {QStringLiteral("&lrm;"), QString(QChar(0x200E))},
    };
    QString text = input;
    text.replace(lineBreakTag, QStringLiteral(" "));
    text.replace(anyTag, QStringLiteral(" "));
    for (const auto &[reference, character] : references)
        text.replace(reference, character);
    text.replace(spaceRun, QStringLiteral(" "));
    return text.trimmed();
}

QList<Item> parseHTML(const QString &html) {
    QString text = html;
    for (const char *tag : {"style", "script", "head"}) {
        const QString t = QLatin1StringView(tag);
        const QRegularExpression block(u'<' + t + QStringLiteral(R"([^>]*>[\s\S]*?</)") + t + u'>',
                                       kHtmlOptions);
        text.replace(block, QString());
    }

    static const QRegularExpression element(
        QStringLiteral(R"(<(h[1-6])[^>]*>([\s\S]*?)</\1>|<li[^>]*>([\s\S]*?)</li>|<p[^>]*>([\s\S]*?)</p>)"),
        kHtmlOptions);
    QList<Item> out;
    QRegularExpressionMatchIterator it = element.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        auto group = [&m](int n) { return m.capturedStart(n) < 0 ? QString() : cleanupText(m.captured(n)); };
        const QString heading = group(2);
        const QString bullet = group(3);
        const QString paragraph = group(4);
        if (!heading.isEmpty())
            out.append(Item::heading(heading));
        else if (!bullet.isEmpty())
            out.append(Item::bullet(bullet));
        else if (!paragraph.isEmpty())
            out.append(Item::paragraph(paragraph));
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
