// The property-list reader and the walk of the application folders.

#include "InstalledTestSupport.h"

#include "Platform/Storage/PropertyList.h"
#include "Platform/Storage/UserDefaults.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

using namespace installedtest;

namespace {

// A failed open is recorded without stopping the test, and reading the unopened file then yields
// empty bytes, so the caller's parse check fails as well and the trace carries the fixture's path.
QByteArray readFixture(const QString &name) {
    QFile f(fixturePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

} // namespace

TEST(PropertyList, XmlAndBinaryFormsReadAlike) {
    for (const char *name : {"xml.plist", "binary.plist"}) {
        SCOPED_TRACE(name);
        const auto root = PropertyList::parse(readFixture(QString::fromLatin1(name)));
        // Stops before the result is dereferenced. A fatal failure returns from the whole test, so
        // when the XML pass fails here the binary pass does not run.
        ASSERT_TRUE(root);
        ASSERT_EQ(root->userType(), QMetaType::QVariantMap);
        const QVariantMap map = root->toMap();
        EXPECT_EQ(PropertyList::text(map, "CFBundleDisplayName"), QStringLiteral("Photo Editor"));
        // A number-typed value is not text.
        EXPECT_EQ(PropertyList::text(map, "CFBundleVersion"), std::nullopt);
        // Both forms have to give the same integer type, not merely a value that converts to a
        // number; text() relies on that difference to answer with nothing.
        EXPECT_EQ(map.value("CFBundleVersion").userType(), QMetaType::LongLong);
        // The value is 2 to the power of 40, so a reader that kept integers in 32 bits would lose
        // it.
        EXPECT_EQ(map.value("Big").toLongLong(), 1099511627776LL);
        EXPECT_EQ(map.value("Negative").toLongLong(), -3);
        const QVariantList list = map.value("Nested").toMap().value("List").toList();
        // Fatal because the lines below index up to element 6.
        ASSERT_EQ(list.size(), 7);
        EXPECT_EQ(list[0].toLongLong(), 1);
        EXPECT_DOUBLE_EQ(list[1].toDouble(), 2.5);
        // The type is checked as well as the value, since an integer 1 would also convert to true.
        EXPECT_EQ(list[2].userType(), QMetaType::Bool);
        EXPECT_TRUE(list[2].toBool());
        EXPECT_FALSE(list[3].toBool());
        // The length is given explicitly because the data begins with a zero byte; taken as a C
        // string it would be empty.
        EXPECT_EQ(list[4].toByteArray(), QByteArray("\x00\x01", 2));
        EXPECT_EQ(list[5].toString(), QStringLiteral("نگار"));
        EXPECT_EQ(list[6].toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    }
}

TEST(PropertyList, MalformedInputIsRefused) {
    EXPECT_FALSE(PropertyList::parse(readFixture("broken.plist")));
    EXPECT_FALSE(PropertyList::parse(readFixture("truncated.plist")));
    EXPECT_FALSE(PropertyList::parse(QByteArray()));
    // The eight-byte header alone, with no room for the 32-byte trailer from which a binary list
    // is read.
    EXPECT_FALSE(PropertyList::parse("bplist00"));
    EXPECT_FALSE(PropertyList::parse("<plist><dict><key>a</key></dict></plist>"));       // key without value
    EXPECT_FALSE(PropertyList::parse("<plist><dict><string>a</string></dict></plist>")); // value without key
    EXPECT_FALSE(PropertyList::parse("<plist><integer>x</integer></plist>"));
    EXPECT_FALSE(PropertyList::parse("<plist><unknown/></plist>"));
    // A binary list whose single array refers to itself.
    QByteArray cyclic("bplist00");
    // The high half of the marker says array and the low half gives its length, here 1.
    cyclic += char(0xA1);
    cyclic += char(0x00); // array of one: object 0 (itself)
    // The table follows the eight header bytes and the two-byte array, so it starts at 10. The
    // single object starts at 8, directly after the header.
    const int tableOffset = cyclic.size();
    cyclic += char(8); // offset of object 0
    // The trailer is the last 32 bytes: byte 6 is the width of an offset, byte 7 the width of a
    // reference, then come three big-endian 64-bit numbers ending at bytes 15, 23 and 31. Setting
    // just their last bytes is enough because the values stay below 256.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1; // one object
    trailer[23] = 0; // top object 0
    trailer[31] = char(tableOffset);
    cyclic += trailer;
    // The header, table and trailer agree with each other, so the refusal has to come from the
    // cycle. A reader that followed references without tracking them would recurse until the stack
    // ran out.
    EXPECT_FALSE(PropertyList::parse(cyclic));
}

namespace {

// A binary property list of the given encoded objects (one-byte offsets and references),
// the first of them the root.
QByteArray binaryPlist(const QList<QByteArray> &objects) {
    // Each offset is noted before its object is appended, so it points at the object's marker
    // byte. Offsets and the table position are stored in one byte, so header and objects together
    // must stay below 256 bytes. Byte 23 of the trailer remains zero, which makes the first object
    // the root.
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray &object : objects) {
        offsets += char(out.size());
        out += object;
    }
    const int tableOffset = out.size();
    out += offsets;
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = char(objects.size());
    trailer[31] = char(tableOffset);
    return out + trailer;
}

// Taking int lets values such as 0xA2 stand in a braced list; a list of char would reject them as
// narrowing where char is signed. Just the low eight bits of each value are kept.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// Encodes a date object: the marker 0x33, then the eight bytes of the double with the highest
// first, whatever the byte order of the machine. For 1.0, whose bits are 0x3FF0000000000000, the
// result is 33 3F F0 followed by six zero bytes.
QByteArray date(double secondsSince2001) {
    QByteArray out(1, char(0x33));
    quint64 bits;
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8)
        out += char((bits >> shift) & 0xFF);
    return out;
}

} // namespace

TEST(PropertyList, SharedObjectsAreReadOnceAndBounded) {
    // 147 bytes: 26 arrays, each holding the next one twice, then an integer. Unfolded, that
    // is 2^26 integers; it is refused at once instead of being walked.
    QList<QByteArray> chain;
    // Object i is a two-element array whose references both name object i + 1. The last array,
    // object 25, points at object 26, the one-byte integer 7 added after the loop.
    for (int i = 0; i < 26; ++i)
        chain << bytes({0xA2, i + 1, i + 1});
    chain << bytes({0x10, 7});
    const QByteArray exponential = binaryPlist(chain);
    // Header 8, arrays 26 times 3, integer 2, offsets 27 and trailer 32 add up to 147. The table
    // starts at 88, well within the one-byte offsets.
    ASSERT_EQ(exponential.size(), 147);
    EXPECT_FALSE(PropertyList::parse(exponential));

    // Sharing within reason reads as usual: a dictionary whose two values are one object,
    // and an array holding it three times.
    const QByteArray shared = binaryPlist({
        bytes({0xD2, 1, 2, 3, 3}), // {a: object 3, b: object 3}
        bytes({0x51, 'a'}),
        bytes({0x51, 'b'}),
        bytes({0xA3, 4, 4, 4}), // [object 4, object 4, object 4]
        bytes({0x51, 'v'}),
    });
    // A binary dictionary lists its key references first and its value references after them, so
    // 1, 2, 3, 3 pairs both "a" and "b" with object 3. Object 3 is reached twice and object 4
    // three times in each array, so a reader that refused repeated references outright, and not
    // just cycles or excessive growth, would fail here.
    const auto root = PropertyList::parse(shared);
    ASSERT_TRUE(root);
    const QVariantMap map = root->toMap();
    ASSERT_EQ(map.size(), 2);
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b")})
        EXPECT_EQ(map.value(key).toList(), (QVariantList{"v", "v", "v"}));
}

TEST(PropertyList, DatesOutOfRangeAreRefused) {
    EXPECT_EQ(PropertyList::parse(binaryPlist({date(0)}))->toDateTime(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    // There are 978307200 seconds from 1970 to 2001, so this date lies half a second before 1970.
    // The expected -500 shows that fractions survive and that times before 1970 are accepted.
    EXPECT_EQ(PropertyList::parse(binaryPlist({date(-978307200.5)}))->toDateTime().toMSecsSinceEpoch(), -500);
    // The last value is the subtle one: 9e18 seconds still fits a signed 64-bit integer, but as
    // milliseconds it is 9e21 and does not. The range therefore has to be checked against the
    // millisecond value.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300, 9e18}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PropertyList::parse(binaryPlist({date(bad)})));
    }
}

class ScanTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test builds bundles under
    // an invalid path.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
    }
    QList<LocalApp> scan(const QStringList &folders) {
        return InstalledAppsService::discoverInstalled(folders);
    }
    // Keeps the order and the duplicates of the scan, which the tests for sorting and for repeated
    // names depend on.
    QStringList names(const QList<LocalApp> &apps) {
        QStringList out;
        for (const LocalApp &a : apps)
            out << a.name;
        return out;
    }

    // The test framework builds a new fixture for each test, so each starts with an empty tree,
    // which is removed with the fixture.
    QTemporaryDir dir;
    QString root;
};

TEST_F(ScanTest, WalksThreeLevelsAndSkipsWhatIsNeverEntered) {
    const QString apps = root + "/Applications";
    // Depth is counted from the scanned folder: this bundle is at level one, Group/Second.app at
    // two and Group/Sub/Third.app at three. TooDeep.app would be the fourth and is left out.
    makeBundle(apps, "Top.app", app("Top"));
    makeBundle(apps, "Group/Second.app", app("Second"));
    makeBundle(apps, "Group/Sub/Third.app", app("Third"));
    makeBundle(apps, "Group/Sub/Deeper/TooDeep.app", app("TooDeep"));
    makeBundle(apps, "Library/InLibrary.app", app("InLibrary"));
    makeBundle(apps, "Group/Library/InNestedLibrary.app", app("InNestedLibrary"));
    // The name Library is matched with its case, so this folder is entered, unlike the two above.
    // The file system must tell the two spellings apart for the test to hold. The .app extension,
    // by contrast, is matched in either case, as Capital.APP shows.
    makeBundle(apps, "library/LowerLibrary.app", app("LowerLibrary"));
    makeBundle(apps, "Capital.APP", app("Capital"));
    makeBundle(apps, "Tools.bundle/InBundle.app", app("InBundle"));
    makeBundle(apps, "Setup.pkg/InPkg.app", app("InPkg"));
    makeBundle(apps, "Helpers/InHelpers.app", app("InHelpers"));
    // The leading dot excludes both an ordinary folder, with what it holds, and a bundle that
    // carries the dot itself.
    makeBundle(apps, ".hidden/InHidden.app", app("InHidden"));
    makeBundle(apps, ".Hidden.app", app("HiddenBundle"));
    // A package folder of another extension is not entered.
    makeBundle(apps, "Kit.suite", app("Kit"));
    makeBundle(apps, "Kit.suite/Inner.app", app("InPackage"));
    // An application inside another application's bundle is never listed.
    makeBundle(apps, "Outer.app/Contents/Helper.app", app("Nested"));
    // The outer bundle gets its information file after the nested one was made; the existing
    // folders are reused, so both are readable applications on disk and just the outer one may be
    // found.
    makeBundle(apps, "Outer.app", app("Outer"));
    // A bundle without a readable information file is left out.
    QDir().mkpath(apps + "/Empty.app/Contents");

    // Compared as sets, so the order in which the folders are walked does not matter here.
    const QStringList found = names(scan({apps}));
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()),
              (QSet<QString>{"Top", "Second", "Third", "LowerLibrary", "Capital", "Outer"}));
}

TEST_F(ScanTest, FirstCopyOfAnIdWinsAcrossFoldersAndWithinOne) {
    makeBundle(root + "/System", "A.app", app("System copy", "com.example.same"));
    makeBundle(root + "/User", "A.app", app("User copy", "com.example.same"));
    makeBundle(root + "/User", "B/Dup.app", app("First in tree", "com.example.tree"));
    makeBundle(root + "/User", "C/Dup.app", app("Later in tree", "com.example.tree"));
    makeBundle(root + "/User", "X/NoId.app", app("No id"));
    makeBundle(root + "/User", "Y/NoId.app", app("No id"));

    // The order of the folders decides which copy wins, so System comes before User. The missing
    // folder between them adds nothing and must not end the scan. Within User, folder B is taken
    // before C.
    const QList<LocalApp> apps = scan({root + "/System", root + "/Missing", root + "/User"});
    const QStringList found = names(apps);
    EXPECT_TRUE(found.contains("System copy"));
    EXPECT_FALSE(found.contains("User copy"));
    EXPECT_TRUE(found.contains("First in tree"));
    EXPECT_FALSE(found.contains("Later in tree"));
    EXPECT_EQ(found.count("No id"), 2);
    for (const LocalApp &a : apps) {
        if (a.name == "No id") {
            // An application without an identifier takes its path as id. The two "No id" bundles
            // therefore differ and both stay, although their names are equal.
            EXPECT_EQ(a.id, a.appURL.toLocalFile());
        }
    }
}

TEST_F(ScanTest, ReadsNamesVersionsAndIcons) {
    // One information file and what readApp makes of it. An unset version or build means that the
    // key is absent or does not hold text.
    struct Case {
        const char *what;
        QMap<QString, QVariant> keys;
        QString expectedName;
        std::optional<QString> version;
        std::optional<QString> build;
    };
    // What counts is whether a key holds text, not whether that text is empty: an empty display
    // name still wins over CFBundleName. Integers are written as such by xmlPlist, so a display
    // name of 5 is passed over and a build of 12 comes out unset.
    const QList<Case> cases{
        {"display name first",
         {{"CFBundleDisplayName", "Shown"}, {"CFBundleName", "Plain"}},
         "Shown",
         {},
         {}},
        {"empty display name kept", {{"CFBundleDisplayName", ""}, {"CFBundleName", "Plain"}}, "", {}, {}},
        {"number-typed name falls back",
         {{"CFBundleDisplayName", 5}, {"CFBundleName", "Plain"}},
         "Plain",
         {},
         {}},
        {"file name without extension", {{"CFBundleIdentifier", "x.y"}}, "Bundle Name", {}, {}},
        {"versions verbatim, numbers absent",
         {{"CFBundleName", "V"}, {"CFBundleShortVersionString", " 1.0 "}, {"CFBundleVersion", 12}},
         "V",
         QStringLiteral(" 1.0 "),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        // The bundle's file name is the same in each case, and the case without name keys expects
        // it back as "Bundle Name".
        const QString bundle = makeBundle(d.path(), "Bundle Name.app", c.keys);
        const auto app = InstalledAppsService::readApp(bundle);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->name, c.expectedName);
        EXPECT_EQ(app->version, c.version);
        EXPECT_EQ(app->buildNumber, c.build);
    }

    const QString withIcon =
        makeBundle(root, "Icon.app", {{"CFBundleName", "I"}, {"CFBundleIconFile", "Logo"}});
    // Opening for writing creates an empty file, and the temporary object closes it at once. An
    // empty file will do because the path is chosen by the file's presence. The name in the list
    // has no extension, so .icns is added to it.
    QFile(withIcon + "/Contents/Resources/Logo.icns").open(QIODevice::WriteOnly);
    EXPECT_EQ(InstalledAppsService::readApp(withIcon)->iconPath, withIcon + "/Contents/Resources/Logo.icns");

    const QString png =
        makeBundle(root, "Png.app", {{"CFBundleName", "P"}, {"CFBundleIconFile", "Logo.png"}});
    QFile(png + "/Contents/Resources/Logo.png").open(QIODevice::WriteOnly);
    // With both files present, the name exactly as given must win over the one with .icns
    // appended.
    QFile(png + "/Contents/Resources/Logo.png.icns").open(QIODevice::WriteOnly);
    EXPECT_EQ(InstalledAppsService::readApp(png)->iconPath, png + "/Contents/Resources/Logo.png");

    const QString missing =
        makeBundle(root, "Missing.app", {{"CFBundleName", "M"}, {"CFBundleIconFile", "Gone"}});
    // An icon that is named but not on disk leaves the path unset; the application itself is still
    // read.
    EXPECT_EQ(InstalledAppsService::readApp(missing)->iconPath, std::nullopt);

    // A binary information file reads too.
    QDir().mkpath(root + "/Bin.app/Contents");
    // Copying does not create folders, so Contents has to exist first.
    QFile::copy(fixturePath("binary.plist"), root + "/Bin.app/Contents/Info.plist");
    const auto bin = InstalledAppsService::readApp(root + "/Bin.app");
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->id, "com.example.photo");
    EXPECT_EQ(bin->version, "2.1");
}

TEST_F(ScanTest, ScanPublishesSortedListFromConfiguredFolders) {
    const QString folder = root + "/Configured";
    // The file made first sorts last, so the order checked below does not simply follow creation.
    makeBundle(folder, "b.app", app("Beta", "com.example.beta"));
    makeBundle(folder, "a.app", app("Alpha", "com.example.alpha"));
    // The setting holds one folder: a one-element list must read back as a list.
    UserDefaults::standard().setStringList("reveziz.installed.folders", {folder});
    // Written out first, so that the second object opened on the same file name reads the stored
    // form of the list and not a value held in memory.
    UserDefaults::standard().sync();
    UserDefaults reread(UserDefaults::standard().fileName());
    EXPECT_EQ(reread.stringList("reveziz.installed.folders"), QStringList{folder});

    auto catalogue = std::make_unique<FakeCatalogue>();
    // No folder callback is set on this service, so its folders come from the setting above. The
    // catalogue has no results and answers each search with an empty page.
    InstalledAppsService service(std::move(catalogue));
    int installedSignals = 0;
    QObject::connect(&service, &InstalledAppsService::installedChanged, [&] { ++installedSignals; });
    runTask(service.scan());
    EXPECT_EQ(names(service.installed()), (QStringList{"Alpha", "Beta"}));
    // The list is published once for the whole scan, not once for each application found.
    EXPECT_EQ(installedSignals, 1);
    EXPECT_FALSE(service.isScanning());
}
