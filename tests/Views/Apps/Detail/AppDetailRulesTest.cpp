/*
 * Checks the plain functions behind an app's detail page: the hero's texts and install request,
 * the meta strip's cells, paths to related items, version texts and the screenshot viewer's keys.
 * Most tests start from the same sample item, then clear or change its fields step by step, so
 * later expectations in a test depend on the earlier edits. Expected texts are compared whole,
 * which fixes the separators and the choice between Persian and Latin digits as well as the words.
 */
#include "Views/Apps/Detail/AppDetailRules.h"

#include "TestSupport.h"

using namespace AppDetailRules;

namespace {

// Sample item with every part the hero and meta strip draw on. Each call builds a new one, so a
// test may alter its copy freely. The item's id (7) and the version's id (103) differ, so a mix-up
// of the two shows in the request test.
SoftwareDetail detail() {
    SoftwareDetail d;
    d.id = 7;
    d.slug = QStringLiteral("lumina");
    d.title = QStringLiteral("Lumina");
    d.postType = QStringLiteral("apps");
    Category category;
    category.id = 1;
    category.name = QStringLiteral("گرافیک");
    d.category = category;
    SoftwareDetail::CreatorRef creator;
    creator.slug = QStringLiteral("noorplex");
    creator.title = QStringLiteral("Noorplex");
    d.creators = {creator};
    SoftwareVersion v;
    v.id = 103;
    v.version = QStringLiteral("3.2.1");
    v.isLatest = true;
    v.fileSizeBytes = 245300000;
    v.createdAt = QStringLiteral("2025-11-20 14:30:00");
    d.version = v;
    return d;
}

} // namespace

TEST(HeroSection, SubtitleJoinsThePartsThatArePresent) {
    SoftwareDetail d = detail();
    EXPECT_EQ(heroSubtitle(d),
              QStringLiteral("گرافیک، Noorplex، نسخه ۳.۲.۱، جدید‌ترین"));
    // The version stays but its text is empty: the number's part goes, separator included, while
    // the "newest" part remains because it comes from isLatest.
    d.version->version.clear();
    d.creators.clear();
    EXPECT_EQ(heroSubtitle(d), QStringLiteral("گرافیک، جدید‌ترین"));
    d.category.reset();
    d.version.reset();
    EXPECT_EQ(heroSubtitle(d), QString());
}

TEST(HeroSection, RestingLabelFollowsTheInstallStatus) {
    // No status at all means not installed. The last field is true only for an up-to-date install;
    // an available update keeps it false, like a first download.
    EXPECT_EQ(restingLabel(std::nullopt),
              (RestingLabel{QStringLiteral("دریافت"), QStringLiteral("arrow.down.circle.fill"), false}));
    EXPECT_EQ(restingLabel(InstalledStatus::needsUpdate(QStringLiteral("1.0"), QStringLiteral("2.0"))),
              (RestingLabel{QStringLiteral("به‌روزرسانی"), QStringLiteral("arrow.up.circle.fill"),
                            false}));
    EXPECT_EQ(restingLabel(InstalledStatus::current(QStringLiteral("2.0"))),
              (RestingLabel{QStringLiteral("نصب‌شده"), QStringLiteral("checkmark.circle.fill"), true}));
}

TEST(HeroSection, RequestCarriesTheCurrentVersion) {
    SoftwareDetail d = detail();
    const SoftwareItem item = requestItem(d);
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.slug, QStringLiteral("lumina"));
    EXPECT_EQ(item.version, QStringLiteral("3.2.1"));
    EXPECT_EQ(item.category->name, QStringLiteral("گرافیک"));
    // The sample version has 245300000 bytes, yet the request leaves the size unset.
    EXPECT_FALSE(item.fileSizeBytes);
    EXPECT_EQ(requestVersionId(d), 103);
    d.version.reset();
    EXPECT_FALSE(requestItem(d).version);
    EXPECT_FALSE(requestVersionId(d));
}

TEST(MetaStrip, CellsAndWhereTheyLead) {
    SoftwareDetail d = detail();
    const QList<MetaCell> cells = metaCells(d);
    // Asserted, not expected, so the test stops here instead of indexing past the end of a shorter
    // list.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0],
              (MetaCell{QStringLiteral("حجم"), QStringLiteral("۲۴۵٫۳ مگابایت"), MetaCell::Action::none}));
    EXPECT_EQ(cells[1].action, MetaCell::Action::category);
    EXPECT_EQ(cells[2],
              (MetaCell{QStringLiteral("سازنده"), QStringLiteral("Noorplex"), MetaCell::Action::creator}));
    EXPECT_EQ(cells[3].title, QStringLiteral("به‌روزرسانی"));
    // The date is shown in the Persian calendar without its time: 2025-11-20 is 29 Aban 1404, so
    // 1404-08-29.
    EXPECT_EQ(cells[3].value, QStringLiteral("۱۴۰۴-۰۸-۲۹"));

    // A zero size, a creator without a slug and an unreadable date leave their cells out.
    d.version->fileSizeBytes = 0;
    // The size is zeroed both as bytes and as text, so neither source can fill the size cell.
    d.version->fileSize = QStringLiteral("0 MB");
    d.version->createdAt = QStringLiteral("دیروز");
    d.creators.first().slug.clear();
    // Only the category cell is left of the four; it goes too once the category is reset below.
    ASSERT_EQ(metaCells(d).size(), 1);
    d.category.reset();
    d.version.reset();
    EXPECT_TRUE(metaCells(d).isEmpty());
}

TEST(MetaStrip, CategoryOpensTheListOfTheItemsKind) {
    SoftwareDetail d = detail();
    d.postType = QStringLiteral("games");
    EXPECT_EQ(categoryListKind(contentType(d)), ContentType::games);
    // Only games have a category list of their own; articles, news and videos lead to the apps
    // list.
    for (const char *type : {"apps", "articles", "news", "videos"}) {
        d.postType = QString::fromLatin1(type);
        EXPECT_EQ(categoryListKind(contentType(d)), ContentType::apps) << type;
    }
    // For the item itself a missing kind reads as apps; a related item's path leaves an unknown
    // kind unset instead.
    d.postType.reset();
    EXPECT_EQ(contentType(d), ContentType::apps);
}

TEST(RelatedItems, TileOpensASoftwarePageWithItsKindWhenKnown) {
    SoftwareDetail::RelatedItem item;
    item.slug = QStringLiteral("sky");
    item.title = QStringLiteral("Sky");
    item.postType = QStringLiteral("games");
    NavPath path = relatedPath(item);
    EXPECT_EQ(path.kind, NavPath::NavKind::software);
    EXPECT_EQ(path.contentType, ContentType::games);
    EXPECT_EQ(path.title, QStringLiteral("Sky"));
    // An unrecognised kind is treated like a missing one: the path carries no content type.
    item.postType = QStringLiteral("podcast");
    EXPECT_FALSE(relatedPath(item).contentType);
    item.postType.reset();
    EXPECT_FALSE(relatedPath(item).contentType);
}

TEST(VersionRows, VersionTextsAndTheRequirementToggle) {
    // Only the digits change script; the dots and the trailing letter stay. The failure text below
    // keeps the version in Latin digits.
    EXPECT_EQ(versionLine(QStringLiteral("2.10.1b")), QStringLiteral("نسخه ۲.۱۰.۱b"));
    EXPECT_EQ(versionFailureText(QStringLiteral("2.10.1")),
              QStringLiteral("خطا در دریافت اطلاعات نسخه 2.10.1."));
    // The limit is 200 characters: exactly 200 needs no toggle, 201 does.
    EXPECT_FALSE(requirementNeedsToggle(QString(200, u'a')));
    EXPECT_TRUE(requirementNeedsToggle(QString(201, u'a')));
    // Characters as a reader counts them: a letter with its combining mark is one.
    QString combined;
    // Builds 400 UTF-16 units that read as 200 characters. Counting with size() would give 400 and
    // wrongly ask for the toggle.
    for (int i = 0; i < 200; ++i)
        combined += QStringLiteral("e\u0301");
    EXPECT_FALSE(requirementNeedsToggle(combined));
}

TEST(ScreenshotViewer, KeyTable) {
    struct Case {
        int key;
        ViewerKey action;
    };
    const QList<Case> cases = {
        {Qt::Key_Escape, ViewerKey::close},  {Qt::Key_Return, ViewerKey::next},
        {Qt::Key_Enter, ViewerKey::next},    {Qt::Key_Space, ViewerKey::next},
        {Qt::Key_Right, ViewerKey::next},    {Qt::Key_Left, ViewerKey::previous},
        {Qt::Key_Home, ViewerKey::first},    {Qt::Key_End, ViewerKey::last},
        {Qt::Key_Up, ViewerKey::passOn},     {Qt::Key_Down, ViewerKey::passOn},
        {Qt::Key_PageUp, ViewerKey::passOn}, {Qt::Key_A, ViewerKey::passOn},
    };
    for (const Case &c : cases)
        EXPECT_EQ(viewerKey(c.key), c.action) << c.key;

    // Arguments are the action, the zero-based current index and the number of images. Moving past
    // either end gives no new selection rather than wrapping round.
    EXPECT_EQ(selectionAfter(ViewerKey::next, 0, 3), 1);
    EXPECT_EQ(selectionAfter(ViewerKey::next, 2, 3), std::nullopt);
    EXPECT_EQ(selectionAfter(ViewerKey::previous, 0, 3), std::nullopt);
    EXPECT_EQ(selectionAfter(ViewerKey::first, 2, 3), 0);
    EXPECT_EQ(selectionAfter(ViewerKey::last, 0, 3), 2);
    // Jumping to the last image returns an index even when it is already the selected one.
    EXPECT_EQ(selectionAfter(ViewerKey::last, 0, 1), 0);
}

TEST(ScreenshotViewer, CounterAndNeighbours) {
    // The index is zero-based and the counter starts at one: index 2 of 7 reads as 3 of 7.
    EXPECT_EQ(counterText(2, 7), QStringLiteral("۳ از ۷"));
    EXPECT_EQ(counterText(0, 1), QStringLiteral("۱ از ۱"));
    const QStringList images{"a", "b", "c"};
    // The images directly before and after, in list order and without the current one; at an end
    // only one remains, and a lone image has none.
    EXPECT_EQ(neighbours(0, images), QStringList{"b"});
    EXPECT_EQ(neighbours(1, images), (QStringList{"a", "c"}));
    EXPECT_EQ(neighbours(0, QStringList{"a"}), QStringList());
}
