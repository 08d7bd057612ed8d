/*
 * Checks how appearance choices travel between the shared UserDefaults store, AppearanceManager
 * and the fonts that AppFont hands out. A test plants a value in the store or calls a setter, then
 * reads the result back through the manager, the store or a font; AppFont is given no manager, so
 * the chosen family and offset reach it as shared state. Because that state outlives a single
 * manager, the expected starting values hold only while the appearance keys are absent when a test
 * begins. Changes on the desktop side go in through DesktopSettings and are observed with signal
 * spies. The last test exercises FontLoader directly on font files.
 */
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AppearanceManager.h"
#include "TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// The manager reads and writes this same store, so a test can plant a value before building a
// manager and see afterwards what a setter stored.
UserDefaults &defaults() {
    return UserDefaults::standard();
}
} // namespace

TEST(Appearance, FirstLaunchReadsDefaultsAndWritesNothing) {
    // Planted so that its absence further down proves the manager removed it; without this line
    // that check would pass trivially.
    defaults().setValue(AppearanceManager::retiredGlassIntensityKey, 0.4);
    DesktopSettings desktop;
    AppearanceManager manager(&desktop);
    EXPECT_EQ(manager.mode(), AppearanceManager::Mode::system);
    EXPECT_EQ(manager.fontFamily(), QStringLiteral("Vazirmatn")); // bundled and registered
    EXPECT_EQ(manager.fontSizeOffset(), 1);
    // The values read above are fallbacks. Storing them would make an untouched setting look like
    // a choice.
    EXPECT_FALSE(defaults().contains(AppearanceManager::appearanceKey));
    EXPECT_FALSE(defaults().contains(AppearanceManager::fontFamilyKey));
    EXPECT_FALSE(defaults().contains(AppearanceManager::fontSizeOffsetKey));
    EXPECT_FALSE(defaults().contains(AppearanceManager::retiredGlassIntensityKey));
    ASSERT_FALSE(manager.fontOptions().isEmpty());
    EXPECT_EQ(manager.fontOptions().first().familyName, QStringLiteral("Vazirmatn"));
    EXPECT_EQ(manager.fontOptions().size(), 1); // three files, one family
}

TEST(Appearance, FontOptionsAreReadWhenTheViewsFirstAskAndAnnouncedOnceIn) {
    DesktopSettings desktop;
    {
        // The inner scope ends this manager, so the second half starts with one that has not read
        // its list yet.
        AppearanceManager manager(&desktop);
        // Attached before the property is read, because that read is what starts the background
        // work.
        QSignalSpy changed(&manager, &AppearanceManager::fontOptionsChanged);
        EXPECT_TRUE(manager.property("fontOptions").toList().isEmpty()); // reading in the background
        ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
        const QVariantList options = manager.property("fontOptions").toList();
        ASSERT_EQ(options.size(), 1);
        EXPECT_EQ(options.first().toMap().value(QStringLiteral("familyName")).toString(),
                  QStringLiteral("Vazirmatn"));
        // The second property read returned the finished list without starting another reading or
        // announcement.
        EXPECT_EQ(changed.count(), 1);
    }
    // Asked from C++ while the views' reading is under way: that reading's list, announced once.
    AppearanceManager manager(&desktop);
    QSignalSpy changed(&manager, &AppearanceManager::fontOptionsChanged);
    // The result is dropped on purpose: the call only starts the background reading that the C++
    // getter then runs into.
    manager.property("fontOptions");
    ASSERT_EQ(manager.fontOptions().size(), 1);
    // Already announced when the getter returned, with no wait in the test.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager.property("fontOptions").toList().size(), 1);
}

TEST(Appearance, StoredModesReadExactly) {
    // Matching is case-sensitive, so "Dark" counts as unknown. Unknown words and values of another
    // type, such as 7, read as system.
    const QList<std::pair<QVariant, AppearanceManager::Mode>> cases = {
        {QStringLiteral("light"), AppearanceManager::Mode::light},
        {QStringLiteral("dark"), AppearanceManager::Mode::dark},
        {QStringLiteral("Dark"), AppearanceManager::Mode::system},
        {QStringLiteral("sepia"), AppearanceManager::Mode::system},
        {7, AppearanceManager::Mode::system},
    };
    DesktopSettings desktop;
    for (const auto &[stored, mode] : cases) {
        defaults().setValue(AppearanceManager::appearanceKey, stored);
        // A fresh manager for each row, so no mode carries over from the row before.
        AppearanceManager manager(&desktop);
        EXPECT_EQ(manager.mode(), mode) << stored.toString().toStdString();
    }
}

TEST(Appearance, OffsetIsClampedWhenSetAndWhenRead) {
    DesktopSettings desktop;
    AppearanceManager manager(&desktop);
    QSignalSpy identity(&manager, &AppearanceManager::fontIdentityChanged);
    manager.setFontSizeOffset(7);
    EXPECT_EQ(manager.fontSizeOffset(), 3);
    EXPECT_EQ(defaults().integer(AppearanceManager::fontSizeOffsetKey), 3);
    manager.setFontSizeOffset(-2);
    EXPECT_EQ(manager.fontSizeOffset(), 0);
    EXPECT_EQ(defaults().integer(AppearanceManager::fontSizeOffsetKey), 0);
    // One signal for each effective change: 1 to 3, then 3 to 0.
    EXPECT_EQ(identity.count(), 2);
    // The identity joins family and offset, so a change to either gives a different string.
    EXPECT_EQ(manager.fontIdentity(), QStringLiteral("Vazirmatn#0"));

    // Written by anything else: read clamped.
    defaults().setValue(AppearanceManager::fontSizeOffsetKey, 9);
    EXPECT_EQ(AppearanceManager::selectedFontSizeOffset(), 3);
    defaults().setValue(AppearanceManager::fontSizeOffsetKey, -4);
    EXPECT_EQ(AppearanceManager::selectedFontSizeOffset(), 0);
    defaults().remove(AppearanceManager::fontSizeOffsetKey);
    // A missing key means 1, which differs from a stored 0.
    EXPECT_EQ(AppearanceManager::selectedFontSizeOffset(), 1);
}

TEST(Appearance, ModeIsStoredAndAppliedEvenWhenUnchanged) {
    DesktopSettings desktop;
    AppearanceManager manager(&desktop);
    manager.start();
    EXPECT_FALSE(manager.isDark());
    QSignalSpy applied(&manager, &AppearanceManager::appearanceChanged);
    manager.setModeName(QStringLiteral("dark"));
    EXPECT_EQ(defaults().string(AppearanceManager::appearanceKey), QStringLiteral("dark"));
    EXPECT_TRUE(manager.isDark());
    EXPECT_EQ(manager.colorScheme(), QStringLiteral("dark"));
    manager.setMode(AppearanceManager::Mode::dark);
    // Two signals for two calls, although the second set the mode already in force.
    EXPECT_EQ(applied.count(), 2);
    manager.setModeName(QStringLiteral("purple")); // not a mode: ignored
    EXPECT_EQ(manager.mode(), AppearanceManager::Mode::dark);

    // In dark mode the desktop's preference changes nothing.
    desktop.setColorScheme(DesktopSettings::ColorScheme::preferLight);
    // Without this turn the next check would pass merely because the desktop's change had not been
    // delivered yet.
    QCoreApplication::sendPostedEvents(); // the desktop's changes are taken on a later turn
    EXPECT_TRUE(manager.isDark());
    manager.setMode(AppearanceManager::Mode::light);
    EXPECT_EQ(defaults().string(AppearanceManager::appearanceKey), QStringLiteral("light"));
    EXPECT_FALSE(manager.isDark());
}

TEST(Appearance, SystemModeFollowsTheDesktopOnceStarted) {
    DesktopSettings desktop;
    desktop.setColorScheme(DesktopSettings::ColorScheme::preferDark);
    AppearanceManager manager(&desktop);
    EXPECT_EQ(manager.colorScheme(), QStringLiteral("dark"));
    EXPECT_FALSE(manager.isDark()); // nothing applied before start()
    manager.start();
    manager.start(); // a second start only applies again
    EXPECT_TRUE(manager.isDark());
    // Created after both starts, so it counts only what the desktop's change causes.
    QSignalSpy applied(&manager, &AppearanceManager::appearanceChanged);
    desktop.setColorScheme(DesktopSettings::ColorScheme::noPreference);
    ASSERT_TRUE(waitUntil([&] { return !manager.isDark(); }));
    // Still one after two calls to start(): the second did not add a second reaction to the
    // desktop.
    EXPECT_EQ(applied.count(), 1);

    QSignalSpy motion(&manager, &AppearanceManager::reduceMotionChanged);
    desktop.setReduceMotion(true);
    // Checked without a wait: unlike the colour scheme, this is expected to be passed on
    // immediately.
    EXPECT_TRUE(manager.reduceMotion());
    EXPECT_EQ(motion.count(), 1);
}

TEST(AppFont, SizeCarriesTheOffsetInTheChosenFamily) {
    DesktopSettings desktop;
    AppearanceManager manager(&desktop);
    // Default offset 1: a text declared at 13 is drawn at 14.
    QFont font = AppFont::bold(13);
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.family(), QStringLiteral("Vazirmatn"));
    EXPECT_EQ(font.weight(), QFont::Bold);

    manager.setFontSizeOffset(2);
    manager.setFontFamily(AppearanceManager::systemFontFamily);
    font = AppFont::medium(12);
    // 12 plus the offset of 2.
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Medium);
    EXPECT_NE(font.family(), QStringLiteral("Vazirmatn"));

    // A family that cannot be found falls back to the system font, and the miss is not kept.
    manager.setFontFamily(QStringLiteral("No Such Family"));
    const int before = AppFont::lookups();
    font = AppFont::regular(12);
    EXPECT_NE(font.family(), QStringLiteral("No Such Family"));
    AppFont::regular(12);
    // Both calls searched again. Keeping the miss would pin the fallback even if the family became
    // available later.
    EXPECT_EQ(AppFont::lookups(), before + 2);
    // The fallback affects only the drawn font; the stored choice stays as it was set.
    EXPECT_EQ(defaults().string(AppearanceManager::fontFamilyKey), QStringLiteral("No Such Family"));

    // Found fonts are kept per family, weight and size.
    manager.setFontFamily(QStringLiteral("Vazirmatn"));
    const int found = AppFont::lookups();
    // The offset is still 2, so this asks for size 15. The count below relies on that regular size
    // not being cached already; the repeat is then served from the cache.
    AppFont::regular(13);
    AppFont::regular(13);
    EXPECT_EQ(AppFont::lookups(), found + 1);
    // The middle part is a weight number, here 5 for Normal, 6 for DemiBold and 9 for Black. The
    // size carries one decimal, so 13 and 13.5 get separate entries.
    EXPECT_EQ(AppFont::cacheKey(QStringLiteral("Vazirmatn"), QFont::Normal, 14),
              QStringLiteral("Vazirmatn|5|14.0"));
    EXPECT_EQ(AppFont::cacheKey(QStringLiteral("Vazirmatn"), QFont::DemiBold, 13.5),
              QStringLiteral("Vazirmatn|6|13.5"));
    EXPECT_EQ(AppFont::cacheKey(QStringLiteral("Vazirmatn"), QFont::Black, 13),
              QStringLiteral("Vazirmatn|9|13.0"));
}

TEST(FontLoader, OptionsOnePerFamilySortedWithoutBrokenFiles) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.ttf"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a font");
    // Closing flushes the buffered bytes, so the loader meets a file with unusable content and not
    // an empty one.
    f.close();
    const QStringList bundled = FontLoader::bundledFontFiles();
    ASSERT_EQ(bundled.size(), 3);
    // Seven paths go in: the broken file first, then the three bundled ones twice. One option
    // comes out, so an unreadable file does not stop the rest and repeats collapse into their
    // family.
    const QList<FontLoader::FontOption> options =
        FontLoader::options(QStringList{broken} + bundled + bundled);
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options.first().id, QStringLiteral("Vazirmatn"));
    // The trailing space matters: the display name must carry more text after the family name,
    // while the id is the bare family.
    EXPECT_TRUE(options.first().displayName.startsWith(QStringLiteral("Vazirmatn ")));

    // Registering twice adds nothing new.
    EXPECT_EQ(FontLoader::registerBundledFonts(), FontLoader::registerBundledFonts());
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Vazirmatn")));
}
