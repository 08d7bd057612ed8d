#include "Utilities/ReleaseNotesFormatter.h"

#include <gtest/gtest.h>

using ReleaseNotesFormatter::Item;
using ReleaseNotesFormatter::items;

inline void PrintTo(const Item &item, std::ostream *os) {
    *os << item.id().toStdString();
}

TEST(ReleaseNotesFormatter, PlainTextBecomesParagraphs) {
    EXPECT_TRUE(items("").isEmpty());
    EXPECT_TRUE(items(" \n\t \r\n ").isEmpty());
    EXPECT_EQ(items("First line\n\n    Second line   "),
              (QList<Item>{Item::paragraph("First line"), Item::paragraph("Second line")}));
    EXPECT_EQ(
        items("- fixed\n• added\n# Title"),
        (QList<Item>{Item::paragraph("- fixed"), Item::paragraph("• added"), Item::paragraph("# Title")}));
    EXPECT_EQ(items(QStringLiteral("a\u2028b\u0085c\rd")),
              (QList<Item>{Item::paragraph("a"), Item::paragraph("b"), Item::paragraph("c"),
                           Item::paragraph("d")}));
}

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
    EXPECT_NE(Item::bullet("x"), Item::paragraph("x"));
    EXPECT_EQ(ReleaseNotesFormatter::plainText("<h1>T</h1><li>b</li><p>p</p>"), QStringLiteral("T\n• b\np"));
    EXPECT_EQ(ReleaseNotesFormatter::plainText(""), QString());
}
