// The queue under its limit, starting a download from a link, and the user's controls.

#include "DownloadHarness.h"

#include "Networking/APIConfig.h"
#include "Networking/APIError.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using Kind = DownloadState::Kind;

namespace {
Answer throttled(qint64 bytesPerSecond) {
    Answer a;
    a.options = {{"bytesPerSecond", bytesPerSecond}};
    return a;
}

class DownloadQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.start()); }

    QUuid begin(const QString &slug, const QString &version = "1.0") {
        const auto result =
            h.service().startDirect(DownloadHarness::software(slug, version), h.fileUrl(slug, 1), 1);
        EXPECT_EQ(result.kind(), DownloadStartResult::Kind::Started);
        return h.service().tasks().front().id;
    }
    Kind kindOf(const QUuid &id) { return h.itemAt(id).state.kind(); }
    // Starts a download of the software through its link lookup and waits for the result.
    DownloadStartResult lookUpAndStart(const SoftwareItem &software, std::optional<qint64> versionId) {
        return runTask(h.service().startDownload(software, versionId), DownloadHarness::kPatienceMs);
    }

    DownloadHarness h;
};
} // namespace

TEST_F(DownloadQueue, StartsTheOldestQueuedItemsUpToTheLimit) {
    for (const char *slug : {"q1", "q2", "q3", "q4"})
        ASSERT_TRUE(h.describeFile(slug, 1, {{"size", 200000}}));
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(4, throttled(200000))));
    auto &service = h.make();
    const QUuid q1 = begin("q1"), q2 = begin("q2"), q3 = begin("q3"), q4 = begin("q4");
    EXPECT_EQ(service.tasks().front().id, q4); // newest first
    EXPECT_EQ(service.activeCount(), 3);
    EXPECT_EQ(kindOf(q1), Kind::Downloading);
    EXPECT_EQ(kindOf(q3), Kind::Downloading);
    EXPECT_EQ(kindOf(q4), Kind::Queued);

    service.setMaxConcurrentDownloads(4);
    EXPECT_EQ(kindOf(q4), Kind::Downloading);
    service.setMaxConcurrentDownloads(1); // stops nothing
    EXPECT_EQ(service.activeCount(), 4);
    EXPECT_EQ(h.defaults->integer("reveziz.downloads.maxConcurrent"), 1);
    for (const QUuid &id : {q1, q2, q3, q4})
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
}

TEST_F(DownloadQueue, ACompletedItemHandsItsSlotOn) {
    ASSERT_TRUE(h.svc.script("GET /files/*", throttled(400000)));
    auto &service = h.make();
    service.setMaxConcurrentDownloads(1);
    const QUuid first = begin("first");
    const QUuid second = begin("second");
    EXPECT_EQ(kindOf(second), Kind::Queued);
    ASSERT_TRUE(h.waitForState(first, Kind::Completed));
    ASSERT_TRUE(h.waitForState(second, Kind::Completed));
}

TEST_F(DownloadQueue, StoredLimitIsReadOnce) {
    h.defaults->setValue("reveziz.downloads.maxConcurrent", 5);
    EXPECT_EQ(h.make().maxConcurrentDownloads(), 5);
    EXPECT_EQ(h.defaults->integer("reveziz.downloads.maxConcurrent"), 5);
    h.defaults->setValue("reveziz.downloads.maxConcurrent", 0);
    EXPECT_EQ(h.make().maxConcurrentDownloads(), 3);
    EXPECT_EQ(h.defaults->integer("reveziz.downloads.maxConcurrent"), 0);
}

// An item with neither a link nor a version (restored so, or a download whose version look-up
// failed) looks up the item's current version when it starts. Where none comes, it fails saying
// why, and the queue goes on with the next; where one comes, it is downloaded.
TEST_F(DownloadQueue, AnItemWithoutAVersionLooksItUpAndNeverBlocksTheQueue) {
    struct Case {
        const char *name;
        std::function<QCoro::Task<std::optional<DownloadService::CurrentVersion>>()> answer;
        QString failure; // empty: it downloads
    } cases[] = {
        {"the item names no version",
         []() -> QCoro::Task<std::optional<DownloadService::CurrentVersion>> { co_return std::nullopt; },
         "نسخه‌ای برای دانلود یافت نشد."},
        {"the look-up is refused",
         []() -> QCoro::Task<std::optional<DownloadService::CurrentVersion>> {
             throw std::runtime_error("no answer");
             co_return std::nullopt;
         },
         "اطلاعات نسخه دریافت نشد."},
        {"a version comes",
         []() -> QCoro::Task<std::optional<DownloadService::CurrentVersion>> {
             co_return DownloadService::CurrentVersion{1, "2.0"};
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject orphan = h.pausedRecord("orphan", {});
        orphan.remove("sourceURLString");
        orphan.remove("versionId");
        h.storeRecords({orphan});
        auto deps = h.deps();
        deps.versionProvider = [&c](QString) { return c.answer(); };
        auto &service = h.make(deps);
        QSignalSpy failed(&service, &DownloadService::itemFailed);
        service.setMaxConcurrentDownloads(0);
        const QUuid orphanId = QUuid::fromString(orphan.value("id").toString());
        service.resume(orphanId);
        EXPECT_EQ(kindOf(orphanId), Kind::Queued);
        const QUuid next = begin("next");
        EXPECT_EQ(kindOf(next), Kind::Queued);

        service.setMaxConcurrentDownloads(1);
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(h.waitForState(orphanId, Kind::Completed));
            EXPECT_EQ(h.itemAt(orphanId).versionId, 1);
            EXPECT_EQ(h.itemAt(orphanId).version, "2.0");
            EXPECT_TRUE(failed.isEmpty());
        } else {
            ASSERT_TRUE(h.waitForState(orphanId, Kind::Failed));
            EXPECT_EQ(h.itemAt(orphanId).state.message(), c.failure);
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed[0][0].toUuid(), orphanId);
        }
        ASSERT_TRUE(h.waitForState(next, Kind::Completed));
    }
}

TEST_F(DownloadQueue, StartingFromALinkLookup) {
    auto deps = h.deps();
    const QUrl base = h.svc.baseUrl();
    deps.linkProvider = [base](QString slug, qint64 versionId) {
        if (slug.startsWith("bad:"))
            return cannedLink(slug.mid(4), 0);
        return standInLink(base, slug, versionId);
    };
    auto &service = h.make(deps);

    // No version: a failed item, and no request at all.
    auto result = lookUpAndStart(DownloadHarness::software("nover", "1.0"), std::nullopt);
    EXPECT_EQ(result, DownloadStartResult::failed("نسخه برای دانلود مشخص نشده است."));
    EXPECT_EQ(service.tasks().front().state, DownloadState::failed("نسخه برای دانلود مشخص نشده است."));
    EXPECT_FALSE(service.tasks().front().versionId);
    EXPECT_EQ(h.svc.counter("download-link"), 0);

    // Links that are no web address fail with the invalid-link text and keep their version id.
    for (const char *link :
         {"", "not a link", "ftp://host/file.dmg", "file:///etc/passwd", "http:///file.dmg"}) {
        SCOPED_TRACE(link);
        result = lookUpAndStart(DownloadHarness::software(QString("bad:") + link, "1.0"), 7);
        EXPECT_EQ(result, DownloadStartResult::failed("آدرس دانلود نامعتبر است."));
        EXPECT_EQ(service.tasks().front().versionId, 7);
        EXPECT_TRUE(service.tasks().front().finishedAt);
    }

    // A good link: a queued item that downloads; asking again finds it. The queue holds it
    // until then, so that no busy machine lets the transfer end before the second lookup.
    service.setMaxConcurrentDownloads(0);
    result = lookUpAndStart(DownloadHarness::software("app", "1.0"), 1);
    EXPECT_EQ(result, DownloadStartResult::started());
    const QUuid id = service.tasks().front().id;
    EXPECT_EQ(kindOf(id), Kind::Queued);
    EXPECT_EQ(lookUpAndStart(DownloadHarness::software("app", "1.0"), 1),
              DownloadStartResult::alreadyActive());
    service.setMaxConcurrentDownloads(3);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    const QUrl file = *h.itemAt(id).localURL;
    EXPECT_EQ(lookUpAndStart(DownloadHarness::software("app", "1.0"), 1),
              DownloadStartResult::alreadyDownloaded(file));
    EXPECT_EQ(service.activeDownload("app", "1.0"), std::nullopt);
    EXPECT_EQ(service.completedDownload("app", "1.0")->id, id);

    // Another version text is another download; a deleted file no longer counts.
    EXPECT_EQ(service.startDirect(DownloadHarness::software("app", "2.0"), h.fileUrl("app", 1), 1),
              DownloadStartResult::started());
    QFile::remove(file.toLocalFile());
    EXPECT_FALSE(service.completedDownload("app", "1.0"));
    EXPECT_EQ(service.startDirect(DownloadHarness::software("app", "1.0"), h.fileUrl("app", 1), 1),
              DownloadStartResult::started());
}

TEST_F(DownloadQueue, VersionsMatchAsOptionalText) {
    auto &service = h.make();
    service.setMaxConcurrentDownloads(0);
    SoftwareItem unversioned = DownloadHarness::software("app", "");
    unversioned.version.reset();
    EXPECT_EQ(service.startDirect(unversioned, h.fileUrl("app", 1), 1), DownloadStartResult::started());
    EXPECT_TRUE(service.activeDownload("app", std::nullopt));
    EXPECT_FALSE(service.activeDownload("app", QString("1.0")));
    EXPECT_EQ(service.startDirect(DownloadHarness::software("app", "1.0"), h.fileUrl("app", 1), 1),
              DownloadStartResult::started());
    EXPECT_EQ(service.startDirect(unversioned, h.fileUrl("app", 1), 1), DownloadStartResult::alreadyActive());
}

TEST_F(DownloadQueue, PauseWaitsForTheTransferAndResumeContinuesIt) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 400000}}));
    const QByteArray source = h.fetchFile("app", 1);
    // Bytes still come when the pause is asked for, and the body stops short of its end: the
    // transfer cannot end by itself before the pause, however late a busy machine asks for it.
    Answer slow = throttled(100000);
    slow.options["holdAfterBytes"] = 300000;
    ASSERT_TRUE(h.svc.script("GET /files/*", slow));
    auto &service = h.make();
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.receivedBytes > 50000; }));

    service.pause(id);
    EXPECT_EQ(kindOf(id), Kind::Downloading); // until the transfer reports its end
    ASSERT_TRUE(h.waitForState(id, Kind::Paused));
    const DownloadItem paused = h.itemAt(id);
    EXPECT_EQ(paused.bytesPerSecond, 0);
    EXPECT_EQ(paused.retryCount, 0);
    EXPECT_EQ(paused.totalBytes, 400000);
    ASSERT_TRUE(paused.partialURL);
    EXPECT_EQ(QFileInfo(paused.partialURL->toLocalFile()).size(), paused.receivedBytes);
    QCoreApplication::sendPostedEvents(); // whatever the transfer handed over before its end
    EXPECT_EQ(h.itemAt(id).receivedBytes, paused.receivedBytes); // nothing written after the pause
    EXPECT_EQ(QFileInfo(paused.partialURL->toLocalFile()).size(), paused.receivedBytes);

    service.resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
    const auto requests = h.fileRequests("app", 1);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].header("Range"), QStringLiteral("bytes=%1-").arg(paused.receivedBytes));
    EXPECT_EQ(requests[1].header("If-Range"), *paused.etag);
}

TEST_F(DownloadQueue, CancelStopsForGoodAndFreesTheSlot) {
    // The running body stops short of its end: it cannot end by itself before the cancel.
    Answer slow = throttled(100000);
    slow.options["holdAfterBytes"] = 200000;
    ASSERT_TRUE(h.svc.script("GET /files/*", slow));
    auto &service = h.make();
    service.setMaxConcurrentDownloads(1);
    const QUuid running = begin("running");
    const QUuid waiting = begin("waiting");
    ASSERT_TRUE(h.waitFor(running, [](const DownloadItem &i) { return i.receivedBytes > 0; }));
    const QString partial = h.itemAt(running).partialURL->toLocalFile();

    service.cancel(running);
    const DownloadItem canceled = h.itemAt(running);
    EXPECT_EQ(canceled.state, DownloadState::canceled());
    EXPECT_TRUE(canceled.finishedAt);
    EXPECT_EQ(canceled.receivedBytes, 0);
    EXPECT_FALSE(canceled.partialURL);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(kindOf(waiting), Kind::Downloading);
    // The cancelled transfer has ended once the server sees its connection closed (a body it holds
    // goes on, to find that out); whatever that end handed to the main thread has been queued by
    // then, and changes nothing.
    ASSERT_TRUE(h.releaseFile("running", 1));
    ASSERT_TRUE(
        waitUntil([&] { return h.svc.counter("file-cut:running/1") == 1; }, DownloadHarness::kPatienceMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(h.itemAt(running), canceled);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(waitUntil(
        [&] { return h.defaults->value("reveziz.downloads.v2").toString().contains("\"canceled\""); },
        DownloadHarness::kPatienceMs));

    // Resuming a canceled item starts from the first byte.
    ASSERT_TRUE(h.waitForState(waiting, Kind::Completed));
    service.resume(running);
    ASSERT_TRUE(h.waitForState(running, Kind::Completed));
    EXPECT_EQ(h.fileRequests("running", 1).last().headerCount("Range"), 0);
}

TEST_F(DownloadQueue, AWaitingRetryCanBeSkippedPausedOrCanceled) {
    auto deps = h.deps();
    deps.retryDelay = [](int) { return 3600.0; }; // no retry comes by itself while the case runs
    auto &service = h.make(deps);
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(3, Answer::withStatus(503))));

    auto waitForRetry = [&](const QUuid &id) {
        return h.waitFor(id, [](const DownloadItem &i) { return i.nextRetryAt.has_value(); });
    };
    const QUuid a = begin("a");
    ASSERT_TRUE(waitForRetry(a));
    DownloadItem waitingItem = h.itemAt(a);
    EXPECT_EQ(waitingItem.state, DownloadState::downloading());
    EXPECT_EQ(waitingItem.retryCount, 1);
    EXPECT_GT(*waitingItem.nextRetryAt, QDateTime::currentDateTimeUtc().addSecs(3000));
    EXPECT_EQ(service.activeCount(), 1); // keeps its slot

    service.retryNow(a); // at once, not in an hour
    ASSERT_TRUE(h.waitFor(a, [](const DownloadItem &i) { return i.retryCount == 2; }));
    service.pause(a);
    EXPECT_EQ(kindOf(a), Kind::Paused);
    EXPECT_FALSE(h.itemAt(a).nextRetryAt);
    EXPECT_EQ(h.itemAt(a).retryCount, 0);

    const QUuid b = begin("b");
    ASSERT_TRUE(waitForRetry(b));
    service.cancel(b);
    EXPECT_EQ(kindOf(b), Kind::Canceled);
    EXPECT_EQ(h.fileRequests("a", 1).size(), 2);
    EXPECT_EQ(h.fileRequests("b", 1).size(), 1);

    service.retryNow(b); // no pending retry: nothing
    EXPECT_EQ(kindOf(b), Kind::Canceled);
}

TEST_F(DownloadQueue, PauseAllStopsRunningAndQueuedItemsOnly) {
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(2, throttled(100000))));
    auto &service = h.make();
    service.setMaxConcurrentDownloads(2);
    const QUuid r1 = begin("r1"), r2 = begin("r2"), q = begin("q");
    ASSERT_EQ(kindOf(q), Kind::Queued);
    lookUpAndStart(DownloadHarness::software("bad", "1"), std::nullopt);
    const QUuid bad = service.tasks().front().id;
    ASSERT_EQ(kindOf(bad), Kind::Failed);
    const DownloadItem failedBefore = h.itemAt(bad);

    service.pauseAll();
    EXPECT_EQ(kindOf(q), Kind::Paused);
    ASSERT_TRUE(h.waitForState(r1, Kind::Paused));
    ASSERT_TRUE(h.waitForState(r2, Kind::Paused));
    EXPECT_EQ(h.itemAt(bad), failedBefore);
    EXPECT_EQ(kindOf(q), Kind::Paused); // the freed slots start nothing
    EXPECT_TRUE(h.fileRequests("q", 1).isEmpty());
}

TEST_F(DownloadQueue, ResumeWithoutASlotQueues) {
    ASSERT_TRUE(h.svc.script("GET /files/*", QList<Answer>(2, throttled(100000))));
    auto &service = h.make();
    const QUuid a = begin("a");
    ASSERT_TRUE(h.waitFor(a, [](const DownloadItem &i) { return i.receivedBytes > 0; }));
    service.pause(a);
    ASSERT_TRUE(h.waitForState(a, Kind::Paused));
    service.setMaxConcurrentDownloads(1);
    const QUuid b = begin("b");
    service.resume(a);
    EXPECT_EQ(kindOf(a), Kind::Queued);
    service.resume(a); // a queued item is left as it is
    EXPECT_EQ(kindOf(a), Kind::Queued);
    ASSERT_TRUE(h.waitForState(b, Kind::Completed));
    ASSERT_TRUE(h.waitForState(a, Kind::Completed));
}

TEST_F(DownloadQueue, RetryStartsOverAndRetryOrResumeKeepsThePartialFile) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 300000}}));
    const QByteArray source = h.fetchFile("app", 1);
    auto &service = h.make();
    Answer cut;
    cut.closeAfterBytes = 100000;
    // The first body is cut; the retry is refused for good. (Qt may send a cut request once
    // more by itself, so there are refusals to spare.)
    ASSERT_TRUE(h.svc.script("GET /files/*", {cut, Answer::withStatus(400), Answer::withStatus(400)}));
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitForState(id, Kind::Failed));
    ASSERT_TRUE(h.svc.reset());
    EXPECT_EQ(h.itemAt(id).state.message(), "خطای سرور (400)");
    const DownloadItem failed = h.itemAt(id);
    ASSERT_TRUE(failed.partialURL);
    EXPECT_EQ(failed.receivedBytes, 100000);

    service.retryOrResume(id); // the partial file is there: continue it
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(h.fileRequests("app", 1).last().header("Range"), "bytes=100000-");
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));

    // A fresh start of a failed item: partial gone, counters and validators cleared, link kept.
    ASSERT_TRUE(h.svc.script("GET /files/*", {cut, Answer::withStatus(400), Answer::withStatus(400)}));
    const QUuid again = begin("app", "2.0");
    ASSERT_TRUE(h.waitForState(again, Kind::Failed));
    const QString partial = h.itemAt(again).partialURL->toLocalFile();
    service.setMaxConcurrentDownloads(0);
    service.retry(again);
    const DownloadItem fresh = h.itemAt(again);
    EXPECT_EQ(fresh.state, DownloadState::queued());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(fresh.partialURL || fresh.etag || fresh.lastModified || fresh.startedAt || fresh.finishedAt);
    EXPECT_EQ(fresh.receivedBytes + fresh.totalBytes + fresh.retryCount, 0);
    EXPECT_EQ(fresh.sourceURL, h.fileUrl("app", 1));
}

namespace {
// A canned link that counts the answers it has given.
QCoro::Task<QString> countedLink(QString text, int delayMs, int *given) {
    const QString link = co_await cannedLink(text, delayMs);
    ++*given;
    co_return link;
}
} // namespace

TEST_F(DownloadQueue, APauseDuringTheLinkLookupWins) {
    auto deps = h.deps();
    int linksGiven = 0;
    deps.linkProvider = [base = h.svc.baseUrl(), &linksGiven](QString slug, int) {
        return countedLink(base.toString() + "/files/" + slug + "/1/x.dmg", 400, &linksGiven);
    };
    QJsonObject record = h.pausedRecord("slow", {});
    record.remove("sourceURLString");
    h.storeRecords({record});
    auto &service = h.make(deps);
    const QUuid id = QUuid::fromString(record.value("id").toString());

    service.resume(id);
    EXPECT_EQ(kindOf(id), Kind::Downloading); // fetching its link
    service.pause(id);
    EXPECT_EQ(kindOf(id), Kind::Paused);
    ASSERT_TRUE(waitUntil([&] { return linksGiven == 1; }, DownloadHarness::kPatienceMs)); // the link came
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(kindOf(id), Kind::Paused);
    EXPECT_FALSE(h.itemAt(id).sourceURL);

    // Paused and resumed while the first lookup runs: only one transfer starts.
    service.resume(id);
    service.pause(id);
    service.resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(h.fileRequests("slow", 1).size(), 1);
}

TEST_F(DownloadQueue, TheServiceLinkEndpointAndItsRefusals) {
    APIConfig::setBaseURL(h.svc.baseUrl());
    auto deps = h.deps();
    deps.linkProvider = nullptr; // the real endpoint through the API client
    auto &service = h.make(deps);
    const auto start = [&](const QString &slug) {
        return lookUpAndStart(DownloadHarness::software(slug, "1.0"), 3);
    };

    struct Case {
        int status;
        QString message;
        bool needsLogin;
    };
    const Case cases[] = {
        {401, "برای ادامه وارد حساب کاربری شوید.", true},
        {404, "نسخه مورد نظر شما در دسترس نمی‌باشد.", false},
        {410, "نسخه مورد نظر شما در دسترس نمی‌باشد.", false},
        {500, APIError::server(500, std::nullopt).errorDescription(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(h.svc.script("GET /download/*", Answer::withStatus(c.status, "{}")));
        EXPECT_EQ(start("app"), DownloadStartResult::failed(c.message));
        const DownloadItem failed = service.tasks().front();
        EXPECT_EQ(failed.state, DownloadState::failed(c.message));
        EXPECT_EQ(failed.needsLogin, c.needsLogin);
        EXPECT_EQ(failed.versionId, 3); // so that a retry can ask again
        EXPECT_FALSE(failed.sourceURL);
    }

    // Retrying the item that needed a sign-in asks for a new link and downloads.
    const QUuid id = service.tasks().back().id;
    ASSERT_TRUE(service.item(id)->needsLogin);
    service.retryOrResume(id);
    EXPECT_FALSE(h.itemAt(id).needsLogin);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(h.svc.counter("download-link:app/3"), 1); // the scripted refusals replaced the route
    EXPECT_TRUE(h.itemAt(id).sourceURL->toString().contains("/files/app/3/"));
    const auto requests = h.svc.requests("GET", "/download/app/3");
    ASSERT_EQ(requests.size(), 5);
    EXPECT_TRUE(requests.last().header("User-Agent").startsWith("Reveziz-Mac/"));
}

TEST_F(DownloadQueue, WithoutANetworkATransferWaitsForIt) {
    auto &service = h.make();
    service.setNetworkAvailable(false);
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.waitingForNetwork; }));
    EXPECT_EQ(kindOf(id), Kind::Downloading);
    EXPECT_EQ(h.itemAt(id).bytesPerSecond, 0);

    service.setNetworkAvailable(true);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_FALSE(h.itemAt(id).waitingForNetwork);
    EXPECT_EQ(h.fileRequests("app", 1).size(), 1); // none while the network was gone

    // A waiting transfer can still be paused, and then nothing starts when the network returns.
    service.setNetworkAvailable(false);
    const QUuid other = begin("other");
    ASSERT_TRUE(h.waitFor(other, [](const DownloadItem &i) { return i.waitingForNetwork; }));
    service.pause(other);
    ASSERT_TRUE(h.waitForState(other, Kind::Paused));
    EXPECT_FALSE(h.itemAt(other).waitingForNetwork);
    service.setNetworkAvailable(true);
    // A download started after the network's return: had the paused one started then, its request
    // would have gone out first.
    const QUuid third = begin("third");
    ASSERT_TRUE(h.waitForState(third, Kind::Completed));
    EXPECT_EQ(kindOf(other), Kind::Paused);
    EXPECT_TRUE(h.fileRequests("other", 1).isEmpty());
}

TEST_F(DownloadQueue, AQuickPauseAndResumeKeepsOneWriterAndTheRightBytes) {
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 400000}}));
    const QByteArray source = h.fetchFile("app", 1);
    ASSERT_TRUE(h.svc.script("GET /files/*", throttled(200000)));
    auto &service = h.make();
    const QUuid id = begin("app");
    ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.receivedBytes > 50000; }));

    service.pause(id); // the transfer is being stopped...
    service.pause(id); // ...and a second press pauses at once
    EXPECT_EQ(kindOf(id), Kind::Paused);
    service.resume(id); // a new transfer, before the old one has reported its end
    EXPECT_EQ(kindOf(id), Kind::Downloading);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed)); // the old end does not pause the new one
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
}

TEST_F(DownloadQueue, ARetryThatCannotOpenItsPartialFileHandsItsSlotOn) {
    auto deps = h.deps();
    deps.retryDelay = [](int) { return 0.3; };
    auto &service = h.make(deps);
    service.setMaxConcurrentDownloads(1);
    ASSERT_TRUE(h.svc.script("GET /files/*", Answer::withStatus(503)));
    const QUuid first = begin("first");
    const QUuid second = begin("second");
    ASSERT_TRUE(h.waitFor(first, [](const DownloadItem &i) { return i.nextRetryAt.has_value(); }));
    EXPECT_EQ(kindOf(second), Kind::Queued);

    // A folder where the partial file was: the retry cannot open it.
    const QString partial = h.itemAt(first).partialURL->toLocalFile();
    ASSERT_TRUE(QFile::remove(partial));
    ASSERT_TRUE(QDir().mkpath(partial));
    ASSERT_TRUE(h.waitForState(first, Kind::Failed));
    EXPECT_EQ(h.itemAt(first).state.message(), "فایل موقت دانلود قابل ایجاد نیست: پوشه‌ای هم‌نام فایل "
                                               "در "
                                               "پوشه‌ی «" +
                                                   h.partials + "» جای آن را گرفته است.");
    EXPECT_TRUE(h.itemAt(first).finishedAt);
    ASSERT_TRUE(h.waitForState(second, Kind::Completed));
}
