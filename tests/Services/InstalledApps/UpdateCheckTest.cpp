// The update check against a catalogue in memory: lookups, the match cache, sizes,
// dismissals, the search filter and the installed status of titles.

#include "InstalledTestSupport.h"

#include "Platform/Desktop/SessionEvents.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/InstalledApps/InstalledAppsCache.h"

#include "TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QThreadPool>

using namespace installedtest;

namespace {

// Runs the installed-apps service against a catalogue held in memory, a temporary folder of app
// bundles and a fixed clock. A test installs bundles, sets what the catalogue answers, may store
// cache entries, and then drives a scan or a check to its end with runTask. Results are read from
// the service's lists, from the searches the catalogue recorded and from UserDefaults, which
// carries the match cache and the dismissals from one service instance to the next. Setup
// therefore has to come before the scan that should see it. The fixed time makes entry ages exact,
// down to half a second.
const QDateTime baseNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Holds one service with its surroundings. The service is declared last and so destroyed first,
// while the folder and the clock value its callbacks read still exist.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        create();
    }

    // Builds a fresh service with an empty catalogue; calling it again stands for a restart, and
    // earlier offers have to be made anew. The service owns the catalogue, so the raw pointer is
    // good just as long as that service lives.
    void create() {
        auto c = std::make_unique<FakeCatalogue>();
        catalogue = c.get();
        service = std::make_unique<InstalledAppsService>(std::move(c));
        service->setFolders([this] { return QStringList{dir.path()}; });
        // Reads the member at call time, so a change to now would take effect without setting the
        // clock again.
        service->setClock([this] { return now; });
    }

    void install(const QString &name, const QString &id, const QString &version = {}) {
        makeBundle(dir.path(), name + ".app", app(name, id, version));
    }

    // Catalogue entry found by the app's search name.
    void offer(const QString &keyword, const QString &title, const QString &lastVersion,
               const QString &fileSize = {}) {
        // The key must be the search name ("photo editor"), not the display name, because that is
        // what the service asks for first. No slug is passed; the tests then expect one made from
        // the title, such as "photo-editor".
        catalogue->results[keyword] = {result(title, {}, lastVersion, fileSize)};
    }

    // Reads the stored form and not the service's memory, so the tests see what was really saved.
    MatchCache storedCache() { return InstalledAppsCache::load(UserDefaults::standard()); }

    void storeCache(const QList<CachedMatch> &entries) {
        MatchCache cache;
        for (const CachedMatch &e : entries)
            cache.insert(e.appId, e);
        // Without the current schema number, load would throw the entries away, as
        // CacheSchemaAndStoredForm shows for 5.
        UserDefaults::standard().setValue(InstalledAppsCache::schemaKey, 6);
        InstalledAppsCache::save(UserDefaults::standard(), cache);
    }

    // Ids have the form "app id|offered version", so one comparison checks both the app and the
    // version.
    QStringList updateIds() {
        QStringList ids;
        for (const UpdateAvailable &u : service->updates())
            ids << u.id();
        return ids;
    }

    QTemporaryDir dir;
    QDateTime now = baseNow;
    FakeCatalogue *catalogue = nullptr;
    std::unique_ptr<InstalledAppsService> service;
};

// Builds a cache entry for a found match, with the slug doubling as title. The version given is
// that of the installed app when the answer was written; an entry for another version does not
// apply.
CachedMatch matchEntry(const QString &id, const std::optional<QString> &version, const QString &slug,
                       const QString &remoteVersion, const QDateTime &at,
                       std::optional<QString> size = std::nullopt) {
    CachedMatch m;
    m.appId = id;
    m.appVersion = version;
    m.slug = slug;
    m.title = slug;
    m.postType = QStringLiteral("apps");
    m.remoteVersion = remoteVersion;
    m.remoteFileSize = size;
    m.cachedAt = at;
    return m;
}

} // namespace

TEST_F(ServiceTest, FirstScanMatchesAppsAndPublishesUpdatesWithSizes) {
    install("Photo Editor", "com.example.photo", "1.0");
    install("Music Box", "com.example.music", "3.0");
    install("Unknown Thing", "com.example.unknown", "1.0");
    offer("photo editor", "Photo Editor", "1.1", "9 MB");
    offer("music box", "Music Box", "3.0");
    catalogue->details["photo-editor"] = detailWithSize(2500000);

    runTask(service->scan());

    ASSERT_EQ(service->knownApps().size(), 2);
    // The list is ordered by name: Music Box comes first although it was installed second.
    EXPECT_EQ(service->knownApps()[0].local.name, "Music Box");
    EXPECT_EQ(service->knownApps()[1].local.name, "Photo Editor");
    EXPECT_EQ(updateIds(), QStringList{"com.example.photo|1.1"});
    // The search result said 9 MB, but the byte count from the details takes its place.
    EXPECT_EQ(service->updates()[0].remoteFileSize, formatByteCountDecimal(2500000));
    // Only the update's size was asked for.
    EXPECT_EQ(catalogue->detailRequests, QStringList{"photo-editor"});
    // The unknown app was searched by its search name and then by its name, and is
    // remembered as having no match.
    EXPECT_EQ(catalogue->searches.count("unknown thing"), 1);
    EXPECT_EQ(catalogue->searches.count("Unknown Thing"), 1);
    const MatchCache cache = storedCache();
    ASSERT_TRUE(cache.contains("com.example.unknown"));
    // An empty slug is how "no match" is stored; the title then holds the app's own name.
    EXPECT_EQ(cache["com.example.unknown"].slug, "");
    EXPECT_EQ(cache["com.example.unknown"].title, "Unknown Thing");
    // The date comes from the service's clock, which is what lets the age tests below be exact.
    EXPECT_EQ(cache["com.example.photo"].cachedAt, baseNow);
    EXPECT_FALSE(service->isCheckingUpdates());
    EXPECT_FALSE(service->isScanning());
}

TEST_F(ServiceTest, AtMostFourLookupsInFlight) {
    // Gives Tool A to Tool J, ten apps that each find a match at the first search, so a full check
    // costs exactly ten searches.
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("Tool %1").arg(QChar('A' + i));
        install(name, "com.example." + QString::number(i), "1.0");
        offer(name.toLower(), name, "1.0");
    }
    runTask(service->scan()); // forced first check, answered at once
    // Forgets the ten searches of the first scan, so the counts below belong to the held check.
    catalogue->searches.clear();
    catalogue->hold = true;

    // A lookup counts as in flight from the moment it is asked for, so a fifth one started at
    // any time while four wait shows in maxInFlight at the end.
    auto check = service->checkUpdates(true);
    // The check has already run up to its first wait when the call returns, so four lookups are
    // recorded before anything is awaited.
    EXPECT_EQ(catalogue->searches.size(), 4);
    EXPECT_TRUE(service->isCheckingUpdates());
    // A second check while one runs returns at once.
    runTask(service->checkUpdates(true));
    EXPECT_EQ(catalogue->searches.size(), 4);
    catalogue->releaseOne();
    // One answer frees one place: four searches become five, and no more while the others are
    // still held.
    ASSERT_TRUE(waitUntil([&] { return catalogue->searches.size() == 5; }));
    catalogue->releaseAll();
    ASSERT_TRUE(waitUntil([&] {
        // Lookups started after a release are held in their turn, so releasing has to be repeated
        // until the check ends.
        catalogue->releaseAll();
        return !service->isCheckingUpdates();
    }));
    runTask(std::move(check));
    EXPECT_EQ(catalogue->searches.size(), 10);
    // The highest number seen over the whole check, which also catches a fifth lookup that came
    // and went between the steps above.
    EXPECT_EQ(catalogue->maxInFlight, 4);
    EXPECT_EQ(service->knownApps().size(), 10);
    EXPECT_FALSE(service->isCheckingUpdates());
}

TEST_F(ServiceTest, UnforcedCheckReusesFreshEntriesByAge) {
    install("Fresh Match", "fresh", "1.0");
    install("Stale Match", "stale", "1.0");
    install("Old Nothing", "nothing", "1.0");
    install("Changed", "changed", "2.0");
    storeCache({
        matchEntry("fresh", "1.0", "fresh-match", "1.0", baseNow.addSecs(-21600)),
        matchEntry("stale", "1.0", "stale-match", "1.0", baseNow.addMSecs(-21600500)),
        [] {
            // Has no slug and is six days old. It is built by hand because matchEntry would copy
            // the empty slug into the title.
            CachedMatch none;
            none.appId = "nothing";
            none.appVersion = "1.0";
            none.title = "Old Nothing";
            none.cachedAt = baseNow.addDays(-6);
            return none;
        }(),
        matchEntry("changed", "1.0", "changed", "3.0", baseNow),
    });
    service->setClock([this] { return now; });
    runTask(service->scan()); // first scan: forced, looks everything up
    // The entry was fresh, so this search shows that the first scan ignores age.
    EXPECT_EQ(catalogue->searches.count("fresh match"), 1);

    // Put the entries back and check again, unforced.
    storeCache({
        matchEntry("fresh", "1.0", "fresh-match", "1.0", baseNow.addSecs(-21600)),
        matchEntry("stale", "1.0", "stale-match", "1.0", baseNow.addMSecs(-21600500)),
        [] {
            CachedMatch none;
            none.appId = "nothing";
            none.appVersion = "1.0";
            none.title = "Old Nothing";
            none.cachedAt = baseNow.addDays(-6);
            return none;
        }(),
        matchEntry("changed", "1.0", "changed", "3.0", baseNow),
    });
    // Leaves just the searches of the unforced check to be counted.
    catalogue->searches.clear();
    runTask(service->checkUpdates(false));
    // A match is reused up to and including 21600 seconds, six hours. The stale entry is half a
    // second past that and is looked up again.
    EXPECT_FALSE(catalogue->searches.contains("fresh match"));
    EXPECT_TRUE(catalogue->searches.contains("stale match"));
    // A "no match" answer lasts longer than a match: six days old, it is still reused.
    EXPECT_FALSE(catalogue->searches.contains("old nothing"));
    // Written at this very moment, but for version 1.0 while 2.0 is installed, so age does not
    // save it.
    EXPECT_TRUE(catalogue->searches.contains("changed"));
}

TEST_F(ServiceTest, EntryOfAnotherVersionDoesNotApply) {
    install("Changed", "changed", "2.0");
    storeCache({matchEntry("changed", "1.0", "changed", "3.0", baseNow)});
    service->setFolders([this] { return QStringList{dir.path()}; });
    // Holding the answers keeps the scan from finishing, so the lists can be looked at before a
    // new result replaces them.
    catalogue->hold = true;
    auto scan = service->scan();
    // The stored answer was written for 1.0: nothing is shown while the lookup runs.
    EXPECT_TRUE(service->knownApps().isEmpty());
    EXPECT_TRUE(service->updates().isEmpty());
    // Has to come before the scan is awaited, which would otherwise wait on held lookups.
    catalogue->releaseAll();
    runTask(std::move(scan));
}

TEST_F(ServiceTest, FailedSearchKeepsTheOldEntry) {
    install("Photo Editor", "com.example.photo", "1.0");
    install("Newcomer", "com.example.new", "1.0");
    storeCache({matchEntry("com.example.photo", "1.0", "photo-editor", "1.1", baseNow.addDays(-1), "9 MB")});
    // Both the search name and the full name are listed because a lookup tries one and then the
    // other; if either were answered, the search would not have failed entirely.
    catalogue->failing = {"photo editor", "Photo Editor", "newcomer", "Newcomer"};

    runTask(service->scan()); // forced: both are looked up, every search fails
    const MatchCache cache = storedCache();
    ASSERT_TRUE(cache.contains("com.example.photo"));
    EXPECT_EQ(cache["com.example.photo"].slug, "photo-editor");
    // The old date stays too. At one day it is past the six-hour limit, so a later unforced check
    // will try again.
    EXPECT_EQ(cache["com.example.photo"].cachedAt, baseNow.addDays(-1));
    // A failure is not an answer: recording "no match" here would keep the app from being looked
    // up for days.
    EXPECT_FALSE(cache.contains("com.example.new"));
    EXPECT_EQ(updateIds(), QStringList{"com.example.photo|1.1"});

    // Once the catalogue answers with nothing, "no match" is recorded.
    catalogue->failing.clear();
    runTask(service->checkUpdates(true));
    EXPECT_EQ(storedCache()["com.example.new"].slug, "");
    // An empty answer, unlike a failed search, does replace the old match, and the update it
    // offered goes with it.
    EXPECT_TRUE(service->updates().isEmpty());
    EXPECT_TRUE(service->knownApps().isEmpty());
}

TEST_F(ServiceTest, FirstSearchWithResultsIsNotRetriedByName) {
    install("Photo Editor", "com.example.photo", "1.0");
    // "Photo Editors" is a result but not a match for "Photo Editor". The second search by full
    // name depends on the first being empty, not on its lacking a match.
    catalogue->results["photo editor"] = {result("Photo Editors")};
    runTask(service->scan());
    EXPECT_EQ(catalogue->searches, QStringList{"photo editor"});
    EXPECT_TRUE(service->knownApps().isEmpty());
}

TEST_F(ServiceTest, SizeCompletionKeepsEntryDate) {
    install("Photo Editor", "com.example.photo", "1.0");
    const QDateTime written = baseNow.addSecs(-60);
    storeCache({matchEntry("com.example.photo", "1.0", "photo-editor", "1.1", written)});
    // The details give no byte count, just a label, and the label is then used as it stands.
    catalogue->details["photo-editor"] = detailWithSize(std::nullopt, QStringLiteral("12 MB"));
    service->setFolders([this] { return QStringList{dir.path()}; });
    runTask(service->scan()); // forced lookup finds nothing new; the size completes the old entry
    const MatchCache cache = storedCache();
    EXPECT_EQ(cache["com.example.photo"].remoteFileSize, "12 MB");
    // Filling in a size must not renew the entry, or an old match would count as fresh for longer
    // than six hours.
    EXPECT_EQ(cache["com.example.photo"].cachedAt, written);
    // value(0) gives a default record for an empty list, so a missing update fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(service->updates().value(0).remoteFileSize, "12 MB");

    // A zero size label gives no size.
    EXPECT_EQ(catalogue->detailRequests, QStringList{"photo-editor"});
}

TEST_F(ServiceTest, CacheSchemaAndStoredForm) {
    auto &defaults = UserDefaults::standard();
    // Stored text without a schema number counts as outdated: load removes it and writes the
    // current number, 6.
    defaults.setValue(InstalledAppsCache::storageKey, "[]");
    EXPECT_TRUE(InstalledAppsCache::load(defaults).isEmpty());
    EXPECT_EQ(defaults.integer(InstalledAppsCache::schemaKey), 6);
    EXPECT_FALSE(defaults.contains(InstalledAppsCache::storageKey));

    const CachedMatch entry = matchEntry("a", std::nullopt, "a", "1.0", baseNow);
    InstalledAppsCache::save(defaults, {{"a", entry}});
    const QJsonObject stored = defaults.json(InstalledAppsCache::storageKey).toArray().at(0).toObject();
    // Unset optionals are left out of the object and not written as null, and the date is stored
    // as a number of seconds.
    EXPECT_FALSE(stored.contains("appVersion"));
    EXPECT_FALSE(stored.contains("logo"));
    EXPECT_DOUBLE_EQ(stored.value("cachedAt").toDouble(), InstalledAppsCache::toReferenceSeconds(baseNow));
    EXPECT_EQ(InstalledAppsCache::load(defaults).value("a"), entry);

    // One bad element empties the whole cache but leaves the stored text alone.
    for (const char *bad : {R"([{"appId":"a","slug":"","title":"A"}])",
                            R"([{"appId":"a","slug":"","title":"A","cachedAt":"yesterday"}])"}) {
        // The schema number is 6 by now, so the elements themselves are what load rejects: the
        // first has no cachedAt, the second has text where a number belongs.
        defaults.setValue(InstalledAppsCache::storageKey, QString::fromLatin1(bad));
        EXPECT_TRUE(InstalledAppsCache::load(defaults).isEmpty());
        EXPECT_EQ(defaults.string(InstalledAppsCache::storageKey), QString::fromLatin1(bad));
    }

    InstalledAppsCache::save(defaults, {{"a", entry}});
    // An older schema, unlike a bad element, makes load delete the stored text.
    defaults.setValue(InstalledAppsCache::schemaKey, 5);
    EXPECT_TRUE(InstalledAppsCache::load(defaults).isEmpty());
    EXPECT_FALSE(defaults.contains(InstalledAppsCache::storageKey));
}

TEST_F(ServiceTest, EntriesOfRemovedAppsGoAtTheEndOfAFullCheck) {
    install("Photo Editor", "com.example.photo", "1.0");
    // "gone" has no bundle in the folder, so the check never looks it up; it disappears because
    // the cache is trimmed to the installed apps.
    storeCache({matchEntry("com.example.photo", "1.0", "photo-editor", "1.0", baseNow),
                matchEntry("gone", "1.0", "gone", "2.0", baseNow)});
    offer("photo editor", "Photo Editor", "1.0");
    runTask(service->scan());
    EXPECT_FALSE(storedCache().contains("gone"));
    EXPECT_TRUE(storedCache().contains("com.example.photo"));
}

TEST_F(ServiceTest, DismissalsSurviveARestartAndFollowTheList) {
    install("Photo Editor", "com.example.photo", "1.0");
    offer("photo editor", "Photo Editor", "2.0");
    runTask(service->scan());
    ASSERT_EQ(updateIds(), QStringList{"com.example.photo|2.0"});

    int published = 0;
    QObject::connect(service.get(), &InstalledAppsService::dismissedNotificationIdsChanged,
                     [&] { ++published; });
    service->dismissNotification(service->updates()[0]);
    service->dismissNotification(service->updates()[0]);
    // The signal comes for a repeated dismissal too, although the set of ids does not change.
    EXPECT_EQ(published, 2);

    // A one-element set reads back as a set after a restart.
    UserDefaults::standard().sync();
    // The old service is destroyed before the new one is built, as in a real restart, so what it
    // knows can come from storage alone.
    service.reset();
    create();
    EXPECT_EQ(service->dismissedNotificationIds(), QSet<QString>{"com.example.photo|2.0"});

    // A newer offered version is a new notice; the old dismissal goes with the old update.
    offer("photo editor", "Photo Editor", "2.1");
    runTask(service->scan());
    EXPECT_EQ(updateIds(), QStringList{"com.example.photo|2.1"});
    // The dismissed id ended in 2.0 and the offer is now 2.1, so the id no longer belongs to a
    // listed update and is dropped.
    EXPECT_TRUE(service->dismissedNotificationIds().isEmpty());
    // An emptied set is stored as an empty array; the key is not removed.
    EXPECT_EQ(UserDefaults::standard().json(InstalledAppsService::dismissedIdsKey), QJsonArray());
}

TEST_F(ServiceTest, UnreadableDismissalsReadAsEmptyAndAreNotRewritten) {
    // The second element is a number, which makes the whole list unreadable; "a|1" is not rescued
    // from it.
    const QString stored = R"(["a|1",2])";
    UserDefaults::standard().setValue(InstalledAppsService::dismissedIdsKey, stored);
    // The service from SetUp was built before the value was stored, so a new one is needed to read
    // it.
    create();
    EXPECT_TRUE(service->dismissedNotificationIds().isEmpty());
    EXPECT_EQ(UserDefaults::standard().string(InstalledAppsService::dismissedIdsKey), stored);
}

TEST_F(ServiceTest, SearchFilter) {
    install("Photo 2024 Editor", "org.pixels.photo");
    install("Music Box", "com.example.music");
    install("Two  Spaces", "com.example.spaces");
    runTask(service->scan());
    // Persian digits are read as 2024 while Arabic-Indic ones are not, and case is ignored.
    // "PIXELS" is found through the bundle id org.pixels.photo. Two spaces are not trimmed to an
    // empty query but searched literally, so they find just the name that contains them.
    const QList<QPair<QString, QStringList>> cases{
        {"", {"Music Box", "Photo 2024 Editor", "Two  Spaces"}},
        {"۲۰۲۴", {"Photo 2024 Editor"}},
        {"MUSIC", {"Music Box"}},
        {"PIXELS", {"Photo 2024 Editor"}},
        {"  ", {"Two  Spaces"}},
        {"٢٠٢٤", {}},
    };
    for (const auto &[query, expected] : cases) {
        service->setSearchQuery(query);
        QStringList names;
        for (const LocalApp &a : service->visibleApps())
            names << a.name;
        EXPECT_EQ(names, expected) << query.toStdString();
    }
}

TEST_F(ServiceTest, InstalledStatusOfTitles) {
    install("Photo Editor", "a", "2.0");
    install("Nota Writer Plus", "b", "1.0");
    install("Writer", "c", "1.0");
    install("Sketch Pad", "d", "1.0");
    install("Sketch Pad Studio Max", "e", "4.0");
    install("Pixel Studio", "f", "1.0");
    install("Qi", "g", "1.0");
    runTask(service->scan());

    using S = InstalledStatus;
    // The title is compared in reduced form, so "Photo Editor Pro 2025" finds Photo Editor, and an
    // empty version acts like a missing one. "Sketch Pad Studio" takes 4.0 from the longer Sketch
    // Pad Studio Max, not 1.0 from Sketch Pad. Short titles such as "Pixel" and "Qi 2" get no
    // status from a partial likeness.
    const QList<std::tuple<QString, std::optional<QString>, std::optional<S>>> cases{
        {"Photo Editor Pro 2025", std::nullopt, S::current("2.0")},
        {"Photo Editor (Universal)", "", S::current("2.0")},
        {"Photo Editor", "2.1", S::needsUpdate("2.0", "2.1")},
        {"Photo Editor", "1.9", S::current("2.0")},
        {"Nota Writer", std::nullopt, S::current("1.0")},
        {"Sketch Pad Studio", std::nullopt, S::current("4.0")},
        {"Pixel", std::nullopt, std::nullopt},
        {"Qi 2", std::nullopt, std::nullopt},
        {"(Beta)", std::nullopt, std::nullopt},
    };
    for (const auto &[title, version, expected] : cases)
        EXPECT_EQ(service->status(title, version), expected) << title.toStdString();

    // Answers are memoised per title and version until `installed` is assigned again.
    const int entries = service->statusCacheSize();
    service->status("Photo Editor", "2.1");
    EXPECT_EQ(service->statusCacheSize(), entries);
    service->status("photo editor", "2.1");
    // The memo is keyed by the title as written: a change of case gives a second entry even though
    // the names match alike.
    EXPECT_EQ(service->statusCacheSize(), entries + 1);
    runTask(service->scan());
    // The same apps are found again, yet assigning the list is enough to clear the memo.
    EXPECT_EQ(service->statusCacheSize(), 0);
}

TEST_F(ServiceTest, MovingToTheTrash) {
    install("Photo Editor", "com.example.photo", "1.0");
    install("Music Box", "com.example.music", "1.0");
    offer("photo editor", "Photo Editor", "2.0");
    runTask(service->scan());
    // A copy, because the successful uninstall below takes the element out of the list while photo
    // is still needed.
    const LocalApp photo = *std::find_if(service->installed().begin(), service->installed().end(),
                                         [](const LocalApp &a) { return a.name == "Photo Editor"; });

    QString askedTitle;
    QString failureText;
    bool answer = false;
    // The callbacks capture by reference, so setting answer later changes the reply without
    // installing new prompts.
    service->setPrompts({[&](const QString &title, const QString &) {
                             askedTitle = title;
                             return answer;
                         },
                         [&](const QString &, const QString &text) { failureText = text; }});
    // Puts one answer into the status memo, so the steps below can tell an untouched list (1) from
    // a reassigned one (0).
    service->status("Photo Editor", std::nullopt);

    // Declined: nothing changes.
    EXPECT_FALSE(service->uninstall(photo));
    // The Latin name is set apart, so the Persian question still reads right to left.
    EXPECT_EQ(askedTitle, QStringLiteral("\u2068Photo Editor\u2069 را حذف می‌کنید؟"));
    EXPECT_EQ(service->installed().size(), 2);
    EXPECT_EQ(service->statusCacheSize(), 1);

    // The move fails: the platform's text is shown, nothing changes.
    answer = true;
    service->setTrasher([](const QString &, QString *error) {
        *error = QStringLiteral("Permission denied");
        return false;
    });
    EXPECT_FALSE(service->uninstall(photo));
    EXPECT_EQ(failureText, "Permission denied");
    EXPECT_EQ(service->updates().size(), 1);

    // Moved into the session's Trash: the app leaves `installed` and `updates`, not `knownApps`.
    service->setTrasher({});
    // An empty trasher restores the built-in move, and the answer is still yes from the step
    // before.
    EXPECT_TRUE(service->uninstall(photo));
    EXPECT_FALSE(QFileInfo::exists(photo.appURL.toLocalFile()));
    EXPECT_EQ(service->installed().size(), 1);
    EXPECT_TRUE(service->updates().isEmpty());
    EXPECT_EQ(service->knownApps().size(), 1);
    EXPECT_EQ(service->statusCacheSize(), 0);
}

TEST_F(ServiceTest, PeriodicRescanAndWake) {
    install("Photo Editor", "com.example.photo", "1.0");
    SessionEvents events;
    service->setWakeSource(&events);
    runTask(service->scan());

    int scans = 0;
    // Connected after the first scan, so the count covers the periodic rescans alone.
    QObject::connect(service.get(), &InstalledAppsService::installedChanged, [&] { ++scans; });
    // The interval is in seconds. If the second start replaced it with an hour, two rescans could
    // not arrive within the ten-second wait.
    service->startPeriodicChecks(0.05);
    service->startPeriodicChecks(3600); // a second start changes nothing
    ASSERT_TRUE(waitUntil([&] { return scans >= 2; }, 10000));
    service.reset(); // the loop ends with the service
    // A scan it left under way finishes its walk and resumes, finding the service gone.
    QThreadPool::globalInstance()->waitForDone(10000);
    // Delivers what the finished worker posted to this thread, so the leftover scan resumes here
    // and not in the middle of the next part.
    QCoreApplication::sendPostedEvents();

    create();
    service->setWakeSource(&events);
    runTask(service->scan());
    scans = 0;
    QObject::connect(service.get(), &InstalledAppsService::installedChanged, [&] { ++scans; });
    // With an hour between rescans, a search seen below must come from the wake event and not from
    // the timer.
    service->startPeriodicChecks(3600);
    const qsizetype before = catalogue->searches.size();
    events.notifyWake(); // a forced check, without a rescan
    // Both conditions are needed: the search is recorded while the check is still running.
    ASSERT_TRUE(
        waitUntil([&] { return catalogue->searches.size() > before && !service->isCheckingUpdates(); }));
    EXPECT_EQ(scans, 0);
}

TEST_F(ServiceTest, CheckButtonLooksUpAgainAfterTheRescan) {
    install("Photo Editor", "com.example.photo", "1.0");
    offer("photo editor", "Photo Editor", "1.0");
    runTask(service->scan());
    EXPECT_EQ(catalogue->searches.size(), 1);
    // The rescan's own check is unforced (the entry is fresh); the forced check follows it.
    runTask(service->scanAndCheck());
    // Two and not three: the rescan reused the entry written a moment ago, and the forced check
    // added one search.
    EXPECT_EQ(catalogue->searches.size(), 2);
}
