/*
 * Checks that release notes, plain or HTML, become a flat list of headings, bullets and
 * paragraphs, and that the list can be turned back into plain text. Tables of examples fix the
 * rules first. The same HTML rules are then written a second time as regular expressions, and both
 * versions must agree on 3000 notes put together at random. Notes without a "<" go to the
 * formatter on both sides, so the plain-text rules rest on the examples alone.
 */
#include "Utilities/ReleaseNotesFormatter.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using ReleaseNotesFormatter::Item;
using ReleaseNotesFormatter::items;

inline void PrintTo(const Item &item, std::ostream *os) {
    *os << item.id().toStdString();
}

// Without a "<" the notes are split into lines, trimmed, and blank lines are dropped. List and
// title marks are not read as markup, so "- fixed" stays a paragraph with its dash.
TEST(ReleaseNotesFormatter, PlainTextBecomesParagraphs) {
    EXPECT_TRUE(items("").isEmpty());
    EXPECT_TRUE(items(" \n\t \r\n ").isEmpty());
    EXPECT_EQ(items("First line\n\n    Second line   "),
              (QList<Item>{Item::paragraph("First line"), Item::paragraph("Second line")}));
    EXPECT_EQ(
        items("- fixed\n• added\n# Title"),
        (QList<Item>{Item::paragraph("- fixed"), Item::paragraph("• added"), Item::paragraph("# Title")}));
    // The Unicode line separator, the next-line character and a lone carriage return end a line
    // just as "\n" does.
    EXPECT_EQ(items(QStringLiteral("a\u2028b\u0085c\rd")),
              (QList<Item>{Item::paragraph("a"), Item::paragraph("b"), Item::paragraph("c"),
                           Item::paragraph("d")}));
}

// Once one element yields an item, text outside the elements is dropped: "<h7>no</h7>" vanishes
// beside a paragraph. If none does, all the text becomes one paragraph, as in "if a < b". An
// element that is empty after cleaning does not count, so the blank bullet before "rest" leaves
// "rest" to that fallback. Unknown references such as "&copy;" stay as written.
TEST(ReleaseNotesFormatter, HtmlElementsBecomeHeadingsBulletsAndParagraphs) {
    const struct {
        const char *html;
        QList<Item> expected;
    } cases[] = {
        {"<h2>New</h2><ul><li>A &amp; B</li></ul><p>Thanks</p>",
         {Item::heading("New"), Item::bullet("A & B"), Item::paragraph("Thanks")}},
        {"<H3 class=x>Big</H3><LI>one</LI><P>two</P>",
         {Item::heading("Big"), Item::bullet("one"), Item::paragraph("two")}},
        {"<h7>no</h7><p>yes</p>", {Item::paragraph("yes")}},
        {"<h2>bad</h3><p>ok</p>", {Item::paragraph("ok")}},
        {"<STYLE>p{}</STYLE><script><p>hidden</p></script><head><title>t</title></head><p>shown</p>",
         {Item::paragraph("shown")}},
        {"<div>Hello<br/>world</div>", {Item::paragraph("Hello world")}},
        {"<li> <b></b> </li><div>rest</div>", {Item::paragraph("rest")}},
        {"<li> </li><p>kept</p>", {Item::paragraph("kept")}},
        {"if a < b   then\n c", {Item::paragraph("if a < b then c")}},
        {"<p>a  \t b\n\nc</p>", {Item::paragraph("a b c")}},
        {"<p>می&zwnj;شود&nbsp;&lt;ok&gt; &quot;q&quot; &#39;s&#39; &copy;</p>",
         {Item::paragraph(QStringLiteral("می\u200Cشود <ok> \"q\" 's' &copy;"))}},
        {"<p>x<BR>y</p>", {Item::paragraph("x y")}},
        {"<pre>code</p>", {Item::paragraph("code")}},
        {"<p></p>", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(items(QString::fromUtf8(c.html)), c.expected) << c.html;
}

TEST(ReleaseNotesFormatter, ItemIdentityAndPlainText) {
    EXPECT_EQ(Item::heading("What's new").id(), "h:What's new");
    EXPECT_EQ(Item::bullet("x").id(), "b:x");
    EXPECT_EQ(Item::paragraph("x").id(), "p:x");
    // The same text in another kind of item is another item; the prefix keeps the ids apart too.
    EXPECT_NE(Item::bullet("x"), Item::paragraph("x"));
    // Only bullets get a mark, and lines are joined by a newline with none at the end.
    EXPECT_EQ(ReleaseNotesFormatter::plainText("<h1>T</h1><li>b</li><p>p</p>"), QStringLiteral("T\n• b\np"));
    EXPECT_EQ(ReleaseNotesFormatter::plainText(""), QString());
}

namespace {

// The rules written as the regular expressions they are defined by: slow on large notes, but
// the reference the formatter's own scanners must agree with.
namespace reference {

// The Unicode option makes \s match spaces beyond ASCII, such as U+00A0.
constexpr auto htmlOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

QString cleanupText(const QString &input) {
    static const QRegularExpression lineBreakTag(QStringLiteral(R"(<br\s*/?>)"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    // Needs at least one character between the brackets, so "<>" stays in the text, as does a "<"
    // that is never closed.
    static const QRegularExpression anyTag(QStringLiteral(R"(<[^>]+>)"));
    static const QRegularExpression spaceRun(QStringLiteral(R"(\s+)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const std::pair<QString, QString> references[] = {
        {"&nbsp;", " "},
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&#39;", "'"},
        {"&zwnj;", QString(QChar(0x200C))},
        {"&rlm;", QString(QChar(0x200F))},
        {"&lrm;", QString(QChar(0x200E))},
    };
    QString text = input;
    // This pattern minds letter case and misses "<BR>", but the next replacement turns that into a
    // space as well.
    text.replace(lineBreakTag, " ");
    text.replace(anyTag, " ");
    // References are decoded only after the tags are gone, so "&lt;p&gt;" ends up as the visible
    // text "<p>" instead of being removed as a tag.
    for (const auto &[ref, character] : references)
        text.replace(ref, character);
    // Runs last, so that spaces left by tags and by "&nbsp;" merge with their neighbours.
    text.replace(spaceRun, " ");
    return text.trimmed();
}

// Cuts hidden blocks, matches elements from left to right, cleans each body, and falls back to the
// whole text if nothing came out.
QList<Item> items(const QString &notes) {
    const QString trimmed = notes.trimmed();
    // The call below needs its qualifier: a bare items() in this namespace is this very function
    // and would recurse.
    if (trimmed.isEmpty() || !trimmed.contains(u'<'))
        return ReleaseNotesFormatter::items(notes); // plain text is not at stake here
    QString text = trimmed;
    // Each block ends at the first closing tag of its own name. An opening tag that is never
    // closed cuts nothing.
    for (const QString t : {"style", "script", "head"})
        text.replace(QRegularExpression("<" + t + R"([^>]*>[\s\S]*?</)" + t + ">", htmlOptions), QString());
    // Group 2 holds a heading's body, 3 a bullet's and 4 a paragraph's. \1 makes a heading close
    // at its own level, so "<h2>bad</h3>" does not match. The search goes on after each match, so
    // an element inside another gives no item of its own: "<li><p>x</p></li>" is the single bullet
    // "x".
    static const QRegularExpression element(
        R"(<(h[1-6])[^>]*>([\s\S]*?)</\1>|<li[^>]*>([\s\S]*?)</li>|<p[^>]*>([\s\S]*?)</p>)", htmlOptions);
    QList<Item> out;
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A group from an alternative that did not match starts at -1 and gives an empty string,
        // so at most one branch below adds an item.
        auto group = [&m](int n) { return m.capturedStart(n) < 0 ? QString() : cleanupText(m.captured(n)); };
        if (const QString h = group(2); !h.isEmpty())
            out.append(Item::heading(h));
        else if (const QString b = group(3); !b.isEmpty())
            out.append(Item::bullet(b));
        else if (const QString p = group(4); !p.isEmpty())
            out.append(Item::paragraph(p));
    }
    // Works on the text after the cuts, so the contents of a script or style block do not come
    // back as a paragraph.
    if (out.isEmpty()) {
        if (const QString whole = cleanupText(text); !whole.isEmpty())
            out.append(Item::paragraph(whole));
    }
    return out;
}

} // namespace reference

} // namespace

TEST(ReleaseNotesFormatter, AgreesWithTheRulesOnMixedMarkup) {
    // Notes assembled from pieces that meet each rule's edges: unclosed and mismatched tags,
    // blocks inside elements, letter case, breaks with spaces, references, stray brackets.
    const QStringList pieces = {"<h1>",      "</h1>",    "<H2 class=\"a\">",
                                "</h2>",     "</H2>",    "<h7>",
                                "<h10>",     "<li>",     "<LI x>",
                                "</li>",     "</Li>",    "<p>",
                                "<P>",       "</p>",     "<pre>",
                                "<style>",   "</style>", "<SCRIPT>",
                                "</script>", "<head>",   "<header>",
                                "</head>",   "<br>",     "<br />",
                                "<br/ >",    "<BR>",     "<b>",
                                "</b>",      "<>",       "<",
                                ">",         "a",        "Tom",
                                " ",         "\n",       "\t",
                                "&amp;",     "&nbsp;",   "&zwnj;",
                                "&lt;p&gt;", "تازه",     "\u00A0"};
    // A fixed seed gives the same notes on each run, so a disagreement can be repeated.
    QRandomGenerator random(13);
    for (int round = 0; round < 3000; ++round) {
        QString notes;
        // bounded(24) gives 0 to 23, so a note has 1 to 24 pieces and is never empty.
        const int length = 1 + int(random.bounded(24));
        for (int i = 0; i < length; ++i)
            notes += pieces[random.bounded(int(pieces.size()))];
        // Stops at the first disagreement and prints the notes that caused it.
        ASSERT_EQ(items(notes), reference::items(notes)) << notes.toStdString();
    }
}
