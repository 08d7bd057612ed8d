// The update check through the real API client against the stand-in service.

#include "InstalledTestSupport.h"

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Platform/Desktop/SessionEvents.h"
#include "Platform/Storage/UserDefaults.h"

#include "StandInService.h"
#include "TestSupport.h"

#include <QUrlQuery>

#include <algorithm>

using namespace installedtest;

namespace {

class CatalogueLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(svc.start());
        // The path prefix becomes part of each request, which is why the recorded requests are
        // looked up under /installed.
        APIConfig::setBaseURL(QUrl(svc.baseUrlString() + "/installed"));
        service = std::make_unique<InstalledAppsService>(APIClient::shared());
        // Replaces the configured folders with this test's own directory, so the applications
        // installed on the machine do not enter the counts.
        service->setFolders([this] { return QStringList{dir.path()}; });
    }

    QStringList searchedKeywords() const {
        QStringList keywords;
        for (const RecordedRequest &r : svc.requests("GET", "/installed/search"))
            keywords << QUrlQuery(r.query).queryItemValue("keyword", QUrl::FullyDecoded);
        return keywords;
    }

    QTemporaryDir dir;
    StandInService svc;
    // Declared last and so destroyed first: the folder callback reads the temporary directory
    // through this fixture, which must still exist while the service does.
    std::unique_ptr<InstalledAppsService> service;
};

} // namespace

TEST_F(CatalogueLookupTest, MatchesAppsAndSizesTheirUpdates) {
    makeBundle(dir.path(), "Photo Editor.app", app("Photo Editor", "com.example.photo", "2.0"));
    makeBundle(dir.path(), "Music Box.app", app("Music Box", "com.example.music", "3.0"));

    runTask(service->scan());

    // Both applications are matched, but just one has something newer: Photo Editor goes from 2.0
    // to 2.5, while Music Box at 3.0 adds no update. The fatal size check on the next line guards
    // the access to the first element.
    ASSERT_EQ(service->knownApps().size(), 2);
    ASSERT_EQ(service->updates().size(), 1);
    const UpdateAvailable &update = service->updates()[0];
    // The id joins the local identifier and the offered version, so a later version of the same
    // application gets a different id.
    EXPECT_EQ(update.id(), "com.example.photo|2.5");
    EXPECT_EQ(update.remote.slug, "photo-editor");
    EXPECT_EQ(update.remote.logo, "https://cdn.example/photo.png");
    EXPECT_EQ(update.remoteFileSize, formatByteCountDecimal(81234567));
    const auto searches = svc.requests("GET", "/installed/search");
    // One search for each application, because the first keyword already finds it. Without a match
    // a second keyword is tried, as the next test shows.
    ASSERT_EQ(searches.size(), 2);
    for (const RecordedRequest &r : searches) {
        const QUrlQuery query(r.query);
        EXPECT_EQ(query.queryItemValue("type"), "apps");
        EXPECT_EQ(query.queryItemValue("page"), "1");
    }
    // The size comes from the detail request, which is made for the application with an update and
    // skipped for the one without.
    EXPECT_EQ(svc.requests("GET", "/installed/software/photo-editor").size(), 1);
    EXPECT_TRUE(svc.requests("GET", "/installed/software/music-box").isEmpty());
}

TEST_F(CatalogueLookupTest, AtMostFourSearchesAtOnce) {
    for (int i = 0; i < 6; ++i) {
        // Gives the names Unknown A to Unknown F. Their identifiers end in the digits 0 to 5, so
        // the two keywords of each application differ.
        const QString name = QStringLiteral("Unknown %1").arg(QChar('A' + i));
        makeBundle(dir.path(), name + ".app", app(name, "com.example." + QString::number(i), "1.0"));
    }
    // Every search answers after 600 ms.
    ASSERT_TRUE(svc.script("GET /installed/search", QList<Answer>(12, Answer::delayed(600))));

    // Twelve answers of 600 ms, four at a time, take at least 1.8 seconds.
    runTask(service->scan(), 20000);

    const auto searches = svc.requests("GET", "/installed/search");
    ASSERT_EQ(searches.size(), 12); // by search name, then by name
    QList<double> times;
    for (const RecordedRequest &r : searches)
        times << r.timeMs;
    // Sorted because the checks below depend on arrival times and not on the order of the records.
    std::sort(times.begin(), times.end());
    // The first four arrive together; the fifth waits for one of them to be answered.
    EXPECT_LT(times[3] - times[0], 450);
    // Both limits leave slack around the 600 ms answer. Searches sent one by one would put the
    // fourth at least 1800 ms after the first, and searches sent without a limit would bring the
    // fifth almost at once.
    EXPECT_GE(times[4] - times[0], 550);
    // Each app was recorded as having no match.
    EXPECT_TRUE(service->knownApps().isEmpty());
    EXPECT_EQ(InstalledAppsCache::load(UserDefaults::standard()).size(), 6);
}

TEST(SessionEvents, LogindSleepEndIsAWake) {
    SessionEvents events;
    int wakes = 0;
    QObject::connect(&events, &SessionEvents::didWake, [&] { ++wakes; });
    // logind reports true before the machine sleeps and false after it resumes. The slot is called
    // by name, so its name and bool parameter must stay as they are. The call runs directly on
    // this thread, so the counter can be read straight afterwards.
    QMetaObject::invokeMethod(&events, "onPrepareForSleep", Q_ARG(bool, true));
    EXPECT_EQ(wakes, 0);
    QMetaObject::invokeMethod(&events, "onPrepareForSleep", Q_ARG(bool, false));
    EXPECT_EQ(wakes, 1);
}
