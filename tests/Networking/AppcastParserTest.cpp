/*
 * Fixes how an appcast, the RSS feed used by the Sparkle updater, is reduced to a single
 * ApplicationInfo. Item markup goes through feed(), which wraps it in a channel, except where a
 * test needs control of the whole document; parseFailure() catches the error from feeds that must
 * be refused. Together the tests settle which source of a version wins, which item wins among
 * several, how delta patches are kept apart from the full download, and which input fails as a
 * decoding error.
 */
#include "Networking/AppcastParser.h"
#include "Networking/APIError.h"
#include "Utilities/PersianFormatter.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// The channel has a title with version 9.9.9 and a description of its own. They are decoys: a
// parser that read text outside an item would report them and fail the comparisons.
QByteArray feed(const QByteArray &items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Reveziz 9.9.9</title><description>channel text</description>)" +
           items + "</channel></rss>";
}

APIError parseFailure(const QByteArray &data) {
    try {
        AppcastParser::parse(data);
    } catch (const APIError &e) {
        return e;
    }
    // Reached only if parse() did not throw. The failure is recorded here, and the placeholder
    // error merely gives the caller something to compare.
    ADD_FAILURE() << "parsed";
    return APIError::unknown(QString());
}

} // namespace

// The version is the first run of numbers joined by dots, so "build 77" is passed over. At most
// four parts are kept, as 1.2.3.4.5 gives 1.2.3.4. A title with no dotted number comes back whole,
// and Persian digits are matched but not converted.
TEST(AppcastParser, TitleVersion) {
    EXPECT_EQ(AppcastParser::titleVersion(QStringLiteral("Release 2.4.1 (build 77)")),
              QStringLiteral("2.4.1"));
    EXPECT_EQ(AppcastParser::titleVersion(QStringLiteral("2.0")), QStringLiteral("2.0"));
    EXPECT_EQ(AppcastParser::titleVersion(QStringLiteral("1.2.3.4.5")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(AppcastParser::titleVersion(QStringLiteral("Version 7")), QStringLiteral("Version 7"));
    EXPECT_EQ(AppcastParser::titleVersion(QStringLiteral("نسخه ۲.۳")), QStringLiteral("۲.۳"));
}

// One item that fills nearly every field. The padding around the description, date and length is
// deliberate, as the results must come back trimmed.
TEST(AppcastParser, ReadsAFullItem) {
    const ApplicationInfo info = AppcastParser::parse(feed(R"(
<item>
  <title>Reveziz 2.4.1</title>
  <description><![CDATA[
    <h2>تازه‌ها</h2><ul><li>دانلود سریع‌تر</li></ul>
  ]]></description>
  <pubDate> Mon, 01 Dec 2025 10:00:00 +0330 </pubDate>
  <sparkle:releaseNotesLink>https://reveziz.ir/notes/2.4.1</sparkle:releaseNotesLink>
  <sparkle:minimumSystemVersion>12.0</sparkle:minimumSystemVersion>
  <sparkle:version>999</sparkle:version>
  <enclosure url="https://dl.reveziz.ir/Reveziz-2.4.1.dmg" length=" 15728640 " type="application/octet-stream"
             sparkle:version="241" sparkle:shortVersionString="2.4.1" sparkle:edSignature="c2lnbmF0dXJl"/>
</item>)"));
    EXPECT_EQ(info.latestVersion, QStringLiteral("2.4.1"));
    EXPECT_EQ(info.build, QStringLiteral("241")); // the attribute wins over the element
    EXPECT_EQ(info.downloadURL, QStringLiteral("https://dl.reveziz.ir/Reveziz-2.4.1.dmg"));
    // The release notes link has its own field and does not stand in for the page address.
    EXPECT_FALSE(info.pageURL.has_value());
    EXPECT_EQ(info.releaseNotes,
              QStringLiteral("<h2>تازه‌ها</h2><ul><li>دانلود سریع‌تر</li></ul>"));
    EXPECT_EQ(info.releaseNotesLink, QStringLiteral("https://reveziz.ir/notes/2.4.1"));
    EXPECT_EQ(info.minimumSystemVersion, QStringLiteral("12.0"));
    // The date stays as the feed's text; it is not parsed or converted.
    EXPECT_EQ(info.publishedAt, QStringLiteral("Mon, 01 Dec 2025 10:00:00 +0330"));
    // The expected text comes from the same formatter, so this checks that the length was read as
    // a number, not how sizes are worded.
    EXPECT_EQ(info.fileSize, PersianFormatter::bytes(15728640));
    EXPECT_EQ(info.edSignature, QStringLiteral("c2lnbmF0dXJl"));
    EXPECT_FALSE(info.mandatory);
}

TEST(AppcastParser, VersionSources) {
    struct Case {
        QByteArray item;
        QString version;
        std::optional<QString> build;
    };
    // The order of preference is short version, then title, then build. In the first row 3.1 beats
    // the title's 3.0; in the second there is neither, so build 120 also serves as the version; in
    // the last the title is blank and counts as missing, which leaves 77. It does not work the
    // other way round: a short version never fills in the build.
    const Case cases[] = {
        {R"(<item><title>3.0</title><enclosure url="u" sparkle:shortVersionString="3.1"/></item>)", "3.1",
         std::nullopt},
        {R"(<item><enclosure url="u" sparkle:version="120"/></item>)", "120", QStringLiteral("120")},
        // Attribute before or after the element: the attribute wins.
        {R"(<item><title>1.0</title><sparkle:version>5</sparkle:version><enclosure sparkle:version="6"/></item>)",
         "1.0", QStringLiteral("6")},
        {R"(<item><title>1.0</title><enclosure sparkle:version="6"/><sparkle:version>5</sparkle:version></item>)",
         "1.0", QStringLiteral("6")},
        // Of two elements the first wins.
        {R"(<item><sparkle:shortVersionString>2.0</sparkle:shortVersionString><sparkle:shortVersionString>3.0</sparkle:shortVersionString></item>)",
         "2.0", std::nullopt},
        // Text after an inner tag is all an element keeps.
        {R"(<item><title>  </title><sparkle:version> 77 </sparkle:version></item>)", "77",
         QStringLiteral("77")},
    };
    for (const Case &c : cases) {
        const ApplicationInfo info = AppcastParser::parse(feed(c.item));
        // The item's markup is printed on failure, because the loop alone would not tell which row
        // broke.
        EXPECT_EQ(info.latestVersion, c.version) << c.item.toStdString();
        EXPECT_EQ(info.build, c.build) << c.item.toStdString();
    }
}

// The attribute counts when it is not empty, whatever it says, so "false" still makes the update
// mandatory. The element counts by its presence alone, even with no content. In the last case the
// prefix is bound to the address "x", so the element belongs to a different namespace; it is the
// address that decides, not the choice of prefix.
TEST(AppcastParser, MandatoryFlag) {
    auto mandatory = [](const QByteArray &item) { return AppcastParser::parse(feed(item)).mandatory; };
    EXPECT_TRUE(
        mandatory(R"(<item><title>1.0</title><enclosure url="u" sparkle:criticalUpdate="false"/></item>)"));
    EXPECT_FALSE(
        mandatory(R"(<item><title>1.0</title><enclosure url="u" sparkle:criticalUpdate=""/></item>)"));
    EXPECT_TRUE(mandatory(R"(<item><title>1.0</title><sparkle:criticalUpdate/></item>)"));
    // A feed with the Sparkle namespace bound to another prefix is not recognised.
    EXPECT_FALSE(mandatory(R"(<item><title>1.0</title><sp:criticalUpdate xmlns:sp="x"/></item>)"));
}

TEST(AppcastParser, SizeText) {
    EXPECT_EQ(AppcastParser::formattedFileSize(QStringLiteral(" 15728640 ")),
              PersianFormatter::bytes(15728640));
    // A leading plus sign is accepted as part of the number.
    EXPECT_EQ(AppcastParser::formattedFileSize(QStringLiteral("+2000")), PersianFormatter::bytes(2000));
    // Zero, negative, non-numeric and blank lengths give no size instead of a misleading one. The
    // last value has twenty digits and exceeds even an unsigned 64-bit integer, so overflow counts
    // as unreadable too.
    for (const char *none : {"0", "-5", "12kb", "", "  ", "+", "99999999999999999999"})
        EXPECT_FALSE(AppcastParser::formattedFileSize(QString::fromLatin1(none)).has_value()) << none;
    EXPECT_FALSE(AppcastParser::formattedFileSize(std::nullopt).has_value());
}

TEST(AppcastParser, PicksTheNewestRelease) {
    // Builds an item whose download address spells out its version and build, such as u-2.0-45, so
    // that a test can tell from the result which item was chosen. A null build leaves the
    // attribute out and puts "none" in the address.
    auto item = [](const char *version, const char *build) {
        QByteArray b = build ? QByteArray(" sparkle:version=\"") + build + "\"" : QByteArray();
        return QByteArray("<item><title>") + version + "</title><enclosure url=\"u-" + version + "-" +
               (build ? build : "none") + "\"" + b + "/></item>";
    };
    // Parts are compared as numbers: 10 is above 9, whereas plain text order would put 1.9.0 last.
    EXPECT_EQ(AppcastParser::parse(feed(item("1.9.0", nullptr) + item("1.10.0", nullptr))).latestVersion,
              QStringLiteral("1.10.0"));
    // With equal versions the higher build decides. The next check swaps the items to show that
    // position in the feed plays no part.
    EXPECT_EQ(AppcastParser::parse(feed(item("2.0", "41") + item("2.0", "45"))).build, QStringLiteral("45"));
    EXPECT_EQ(AppcastParser::parse(feed(item("2.0", "45") + item("2.0", "41"))).build, QStringLiteral("45"));
    // When only one of two equal versions has a build, the build does not decide and the earlier
    // item stays.
    EXPECT_EQ(AppcastParser::parse(feed(item("2.0", nullptr) + item("2.0", "45"))).downloadURL,
              QStringLiteral("u-2.0-none"));
    EXPECT_EQ(AppcastParser::parse(feed(item("2.0", "7") + item("2.0", "7"))).downloadURL,
              QStringLiteral("u-2.0-7"));
}

TEST(AppcastParser, DeltaPatchesNeverStandForTheRelease) {
    // The patch differs from the full download in address, length, short version, signature and
    // critical flag, so a value leaking from it would break one of the checks below.
    const QByteArray deltas = R"(<sparkle:deltas>
    <enclosure url="https://dl.reveziz.ir/2.4.0-2.4.1.delta" sparkle:version="241" sparkle:deltaFrom="240"
               length="1024" sparkle:shortVersionString="2.4.1-delta" sparkle:edSignature="ZGVsdGE="
               sparkle:criticalUpdate="true"/>
  </sparkle:deltas>)";
    const QByteArray enclosure =
        R"(<enclosure url="https://dl.reveziz.ir/Reveziz-2.4.1.dmg" length="15728640" sparkle:version="241"
             sparkle:shortVersionString="2.4.1" sparkle:edSignature="ZnVsbA=="/>)";
    // The patches before or after the item's own enclosure.
    for (const QByteArray &body : {deltas + enclosure, enclosure + deltas}) {
        const ApplicationInfo info =
            AppcastParser::parse(feed("<item><title>Reveziz 2.4.1</title>" + body + "</item>"));
        EXPECT_EQ(info.downloadURL, QStringLiteral("https://dl.reveziz.ir/Reveziz-2.4.1.dmg"));
        EXPECT_EQ(info.latestVersion, QStringLiteral("2.4.1"));
        EXPECT_EQ(info.fileSize, PersianFormatter::bytes(15728640));
        EXPECT_EQ(info.edSignature, QStringLiteral("ZnVsbA=="));
        // The critical flag on a patch says nothing about the release itself.
        EXPECT_FALSE(info.mandatory);
    }
    // An item with patches only has no download address of its own.
    const ApplicationInfo patchesOnly =
        AppcastParser::parse(feed("<item><title>2.4.1</title>" + deltas + "</item>"));
    // The title still supplies a version, so the item is usable and parse() succeeds; only the
    // download fields stay empty.
    EXPECT_FALSE(patchesOnly.hasDownloadURL());
    EXPECT_FALSE(patchesOnly.edSignature.has_value());
}

// A version is enough to make an item usable. The address is then an empty string, not an absent
// optional, so callers should ask hasDownloadURL() before using it.
TEST(AppcastParser, ItemWithoutEnclosureHasNoDownloadAddress) {
    const ApplicationInfo info = AppcastParser::parse(feed("<item><title>3.0</title></item>"));
    EXPECT_EQ(info.downloadURL, QString());
    EXPECT_FALSE(info.hasDownloadURL());
    EXPECT_FALSE(info.fileSize.has_value());
}

TEST(AppcastParser, UnusableFeedsFailAsDecoding) {
    EXPECT_EQ(parseFailure(feed("")).kind(), APIError::Kind::Decoding);
    // The item is well formed but offers no title, short version or build, so it is skipped and
    // nothing remains.
    EXPECT_EQ(parseFailure(feed("<item><description>no version</description></item>")).detail(),
              QStringLiteral("Appcast feed contained no usable items."));
    // The first 120 bytes end inside the rss start tag, so the XML itself is broken. The kind is
    // the same as for an empty feed, but the detail must differ so that the two causes can be told
    // apart.
    const APIError truncated = parseFailure(feed("<item><title>1.0</title></item>").left(120));
    EXPECT_EQ(truncated.kind(), APIError::Kind::Decoding);
    EXPECT_NE(truncated.detail(), QStringLiteral("Appcast feed contained no usable items."));
    // This is well-formed XML without a feed in it, such as a server's maintenance page, and it is
    // refused in the same way.
    EXPECT_EQ(parseFailure("<html>maintenance</html>").kind(), APIError::Kind::Decoding);
}

TEST(AppcastParser, TheFeedNamespaceIsKnownByItsAddressWhateverItsPrefix) {
    // The prefix here is sp, bound to the same address that feed() uses. The patch block carries
    // it as well, so it has to be recognised before its enclosure can be kept out.
    const QByteArray feedWithPrefix = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sp="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>
  <title>Reveziz 2.4.1</title>
  <sp:minimumSystemVersion>13.0</sp:minimumSystemVersion>
  <enclosure url="https://dl.reveziz.ir/Reveziz-2.4.1.dmg" length="15728640" sp:version="241"
             sp:shortVersionString="2.4.1" sp:edSignature="ZnVsbA=="/>
  <sp:deltas>
    <enclosure url="https://dl.reveziz.ir/2.4.0-2.4.1.delta" sp:version="241" sp:deltaFrom="240"
               length="1024" sp:shortVersionString="2.4.1-delta" sp:edSignature="ZGVsdGE="/>
  </sp:deltas>
</item></channel></rss>)";
    const ApplicationInfo info = AppcastParser::parse(feedWithPrefix);
    EXPECT_EQ(info.downloadURL, QStringLiteral("https://dl.reveziz.ir/Reveziz-2.4.1.dmg"));
    EXPECT_EQ(info.latestVersion, QStringLiteral("2.4.1"));
    EXPECT_EQ(info.build, QStringLiteral("241"));
    EXPECT_EQ(info.edSignature, QStringLiteral("ZnVsbA=="));
    EXPECT_EQ(info.minimumSystemVersion, QStringLiteral("13.0"));

    // The usual prefix used without being declared still reads as before.
    const ApplicationInfo undeclared = AppcastParser::parse(
        R"(<rss version="2.0"><channel><item><title>x</title><enclosure url="https://dl.reveziz.ir/a.dmg" sparkle:shortVersionString="3.1"/></item></channel></rss>)");
    // The title "x" holds no number, so 3.1 can only have come from the attribute with the
    // undeclared prefix.
    EXPECT_EQ(undeclared.latestVersion, QStringLiteral("3.1"));
}
