// A lint over the view sources: every Text or Label whose text is bound to anything but literal
// text states its format. Qt's default (AutoText) renders text that looks like markup as rich
// text, so a value from the service such as "<b><font color=red>" would show as red bold, and an
// <img src="file:..."> would make the label load a local file. And no view draws a bare Text: a
// Text that says nothing of itself is left out of a screen reader's tree, so every text is an
// AppText, which is read (or says that it is decoration).

#include "QmlSource.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Skips a string literal starting at `i`; returns the index of its closing quote.
qsizetype skipString(const QString &s, qsizetype i) {
    const QChar quote = s[i];
    for (++i; i < s.size() && s[i] != quote; ++i)
        if (s[i] == u'\\')
            ++i;
    return i;
}

// The body of the object whose "{" is at `open`, with nested blocks replaced by "{}", so
// only the object's own bindings remain; `end` receives the index of the closing "}".
QString ownBindings(const QString &s, qsizetype open, qsizetype *end) {
    QString out;
    int depth = 0;
    qsizetype i = open;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'' || c == u'`') {
            const qsizetype close = skipString(s, i);
            if (depth == 1)
                out += s.mid(i, close - i + 1);
            i = close;
            continue;
        }
        if (c == u'{' || c == u'[' || c == u'(') {
            if (depth == 1)
                out += c;
            ++depth;
            continue;
        }
        if (c == u'}' || c == u']' || c == u')') {
            --depth;
            if (depth == 0)
                break;
            if (depth == 1)
                out += c;
            continue;
        }
        if (depth == 1)
            out += c;
    }
    *end = i;
    return out;
}

// Whether an expression is literal text: nothing but string literals, numbers and operators.
bool isLiteral(const QString &expression) {
    QString rest;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        if (expression[i] == u'"' || expression[i] == u'\'') {
            i = skipString(expression, i);
            continue;
        }
        rest += expression[i];
    }
    static const QRegularExpression data(QStringLiteral("[A-Za-z_$\\[\\]{}()]"));
    return !rest.contains(data);
}

struct Finding {
    QString file;
    int line = 0;
    QString binding;
};

std::vector<Finding> unformattedDataTexts(const QString &file, const QString &source) {
    std::vector<Finding> out;
    const QString s = QmlSource::withoutComments(source);
    static const QRegularExpression element(QStringLiteral("(?<![\\w.])(Text|Label)\\s*\\{"));
    static const QRegularExpression textBinding(QStringLiteral("(?:^|[\\s;])text\\s*:\\s*([^;\\n]*)"));
    static const QRegularExpression format(QStringLiteral("(?:^|[\\s;])textFormat\\s*:"));
    for (auto it = element.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Inside a string literal? Count the quotes before it on its line.
        const qsizetype lineStart = s.lastIndexOf(u'\n', m.capturedStart()) + 1;
        if (s.mid(lineStart, m.capturedStart() - lineStart).count(u'"') % 2 == 1)
            continue;
        qsizetype end = 0;
        const QString body = ownBindings(s, m.capturedEnd() - 1, &end);
        const QRegularExpressionMatch text = textBinding.match(body);
        if (!text.hasMatch() || isLiteral(text.captured(1)) || body.contains(format))
            continue;
        out.push_back({file, int(s.left(m.capturedStart()).count(u'\n')) + 1, text.captured(1).trimmed()});
    }
    return out;
}

// The lines where a bare Text element is made (not an AppText, nor a name inside a string or a
// comment).
QList<int> bareTexts(const QString &source) {
    QList<int> out;
    const QString s = QmlSource::withoutComments(source);
    static const QRegularExpression element(QStringLiteral("(?<![\\w.])Text\\s*\\{"));
    for (auto it = element.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype lineStart = s.lastIndexOf(u'\n', m.capturedStart()) + 1;
        if (s.mid(lineStart, m.capturedStart() - lineStart).count(u'"') % 2 == 1)
            continue;
        out.append(int(s.left(m.capturedStart()).count(u'\n')) + 1);
    }
    return out;
}

} // namespace

TEST(QmlLint, EveryViewTextIsTheReadText) {
    QStringList problems;
    QDirIterator it(QStringLiteral(REVEZIZ_SOURCE_DIR "/src/Views"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/Components/Text/AppText.qml")))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        for (int line : bareTexts(QString::fromUtf8(f.readAll())))
            problems << QStringLiteral("%1:%2").arg(path).arg(line);
    }
    EXPECT_TRUE(problems.isEmpty()) << "a bare Text, which a screen reader does not read; use AppText:\n"
                                    << problems.join(u'\n').toStdString();

    struct Case {
        const char *qml;
        QList<int> lines;
    };
    const Case cases[] = {
        {"Item {\n  Text { text: \"x\" }\n}", {2}},
        {"Repeater { delegate: Text {} }", {1}},
        {"component Caption: Text {\n}", {1}},
        {"AppText { text: \"x\"; textFormat: Text.PlainText }", {}},
        {"Item { property string s: \"Text { }\" } // Text {", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bareTexts(QString::fromUtf8(c.qml)), c.lines) << c.qml;
}

TEST(QmlLint, TextBoundToDataStatesItsFormat) {
    QStringList problems;
    int files = 0;
    QDirIterator it(QStringLiteral(REVEZIZ_SOURCE_DIR "/src/Views"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (const Finding &finding : unformattedDataTexts(path, QString::fromUtf8(f.readAll())))
            problems
                << QStringLiteral("%1:%2: text: %3").arg(finding.file).arg(finding.line).arg(finding.binding);
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(problems.isEmpty()) << "Text or Label bound to data without a textFormat:\n"
                                    << problems.join(u'\n').toStdString();
}

// The lint itself: what it flags and what it lets pass.
TEST(QmlLint, FlagsOnlyDataBoundTextWithoutAFormat) {
    struct Case {
        const char *qml;
        bool flagged;
    };
    const Case cases[] = {
        {"Label { text: sheet.versionText; color: \"red\" }", true},
        {"Text {\n  id: t\n  text: a ? \"x\" : \"y\"\n}", true},
        {"Label { text: \"نسخه \" + model.version }", true},
        {"Label { text: { return x } }", true},
        {"Label { text: sheet.versionText; textFormat: Text.PlainText }", false},
        {"Label {\n  textFormat: Text.PlainText\n  text: value\n}", false},
        {"Label { text: \"دانلود و نصب\" }", false},
        {"Text { text: \"•\"; font.pixelSize: 12 }", false},
        {"Label { text: \"a\" + \"b\" }", false},
        // A nested object's text binding belongs to that object, not to the outer one.
        {"Label { text: \"x\"; Rectangle { property string text: y } }", false},
        // The element name inside a string or a comment is not an element.
        {"Item { property string s: \"Label { text: x }\" }", false},
        {"Item { // Label { text: x }\n}", false},
        {"Rectangle { Text.elide: x; text: y }", false},
        {"Column { Label { text: a.b } Label { text: \"c\" } }", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!unformattedDataTexts(QStringLiteral("case.qml"), QString::fromUtf8(c.qml)).empty(),
                  c.flagged)
            << c.qml;
}
