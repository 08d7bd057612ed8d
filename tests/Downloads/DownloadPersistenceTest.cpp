// The stored list: its format, the restore of every state, orphan partial files, and a restart
// after the process was killed mid-download.

#include "DownloadHarness.h"

#include "Services/Downloads/DownloadPersistence.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using Kind = DownloadState::Kind;

namespace {
class DownloadStore : public ::testing::Test {
protected:
    // The baseline says 500 of 1000 bytes and progress 0.5, so a value the restore recomputes from
    // disk stands out from one it merely copies. Each call makes a new id, which lets one test
    // hold many records.
    QJsonObject record(const QString &stateRaw) {
        return QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                           {"slug", "app"},
                           {"title", "App"},
                           {"progress", 0.5},
                           {"totalBytes", 1000},
                           {"receivedBytes", 500},
                           {"stateRaw", stateRaw},
                           {"createdAt", 700000000.5}};
    }
    // Returns the path it was given, so a call can stand directly as a record's value. The file is
    // closed when f leaves scope, so its full size is on disk before a service looks at it. EXPECT
    // is used because ASSERT cannot return from a function with a result.
    QString makeFile(const QString &name, int size) {
        QDir().mkpath(QFileInfo(name).path());
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return name;
    }
    // The list is kept as JSON text in a string value. A missing key or text that does not parse
    // gives an empty array here, so callers check the size before they trust an index.
    QJsonArray stored() const {
        return QJsonDocument::fromJson(h.defaults->value("reveziz.downloads.v2").toString().toUtf8()).array();
    }
    // Parsing makes the comparison independent of letter case: the records hold the id in upper
    // case, the tasks hold a QUuid.
    static QUuid idOf(const QJsonObject &r) { return QUuid::fromString(r.value("id").toString()); }

    DownloadHarness h;
};
} // namespace

TEST_F(DownloadStore, WritesTheDocumentedRecord) {
    DownloadItem item;
    item.id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    item.slug = "app";
    item.title = "App";
    item.version = "1.0";
    // The escaped space in the query has to survive storage exactly. A URL written in its decoded,
    // readable form would hold a real space and no longer match.
    item.sourceURL = QUrl("https://dl.example/f.dmg?sig=a%20b");
    item.versionId = 42;
    item.partialURL = QUrl::fromLocalFile("/tmp/p.partial");
    item.totalBytes = 10;
    item.receivedBytes = 4;
    item.progress = 0.4;
    item.state = DownloadState::downloading();
    // Dates are stored as seconds since the start of 2001 in UTC, not since 1970: ten seconds past
    // midnight on that day must come out as 10.0.
    item.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC);
    const QJsonObject o =
        QJsonDocument::fromJson(::DownloadPersistence::encode({item})).array().at(0).toObject();
    EXPECT_EQ(o.value("id").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(o.value("stateRaw").toString(), "paused"); // never "downloading"
    EXPECT_EQ(o.value("createdAt").toDouble(), 10.0);
    EXPECT_EQ(o.value("sourceURLString").toString(), "https://dl.example/f.dmg?sig=a%20b");
    EXPECT_EQ(o.value("partialPath").toString(), "/tmp/p.partial");
    EXPECT_EQ(o.value("versionId").toInt(), 42);
    // A field without a value is left out altogether. contains() would also be true for a key
    // holding null, so this rules out both null and a written needsLogin of false.
    for (const char *absent :
         {"logo", "postType", "localPath", "etag", "finishedAt", "needsLogin", "stateMessage"})
        EXPECT_FALSE(o.contains(absent)) << absent;

    // The same item is encoded again, so the two extra keys can only come from the new state and
    // the login flag.
    item.state = DownloadState::failed("پیام");
    item.needsLogin = true;
    const QJsonObject failed =
        QJsonDocument::fromJson(::DownloadPersistence::encode({item})).array().at(0).toObject();
    EXPECT_EQ(failed.value("stateMessage").toString(), "پیام");
    // Comparing whole JSON values also fixes the type: the number 1 or the text "true" would fail.
    EXPECT_EQ(failed.value("needsLogin"), QJsonValue(true));
}

// Eleven records go in and eight come back in their stored order. Dropped are the one marked
// "downloading", the completed one without a path and the one whose state is spelled "Paused", as
// state names are matched by case.
TEST_F(DownloadStore, RestoresEachStateAsDocumented) {
    // 300 bytes on disk against a total of 1000 must restore as progress 0.3, although the record
    // claims 500 bytes.
    const QString partialA = makeFile(h.partials + "/A.partial", 300);
    const QString partialBig = makeFile(h.partials + "/B.partial", 1500);
    const QString finished = makeFile(h.downloads + "/Applications/App.dmg", 10);

    QJsonObject downloading = record("downloading");
    QJsonObject queued = record("queued");
    queued["partialPath"] = partialA;
    QJsonObject paused = record("paused");
    paused["partialPath"] = partialBig; // larger than the total
    QJsonObject pausedGone = record("paused");
    pausedGone["partialPath"] = h.partials + "/gone.partial";
    QJsonObject failed = record("failed");
    // An explicit false is accepted on reading but is gone from the list when it is written back.
    failed["needsLogin"] = false;
    QJsonObject completed = record("completed");
    completed["localPath"] = finished;
    // A completed record whose file has vanished is kept and flagged as missing; only one with no
    // path at all is dropped.
    QJsonObject completedGone = record("completed");
    completedGone["localPath"] = h.downloads + "/gone.dmg";
    QJsonObject completedNoPath = record("completed");
    QJsonObject canceled = record("canceled");
    QJsonObject oddCase = record("Paused");
    QJsonObject extraKey = record("failed");
    extraKey["stateMessage"] = "قطع شد";
    // An unknown key must not make the record unreadable.
    extraKey["somethingNew"] = 1;
    h.storeRecords({downloading, queued, paused, pausedGone, failed, completed, completedGone,
                    completedNoPath, canceled, oddCase, extraKey});
    auto &service = h.make();

    QList<QUuid> ids;
    for (const auto &item : service.tasks())
        ids.append(item.id);
    EXPECT_EQ(ids, (QList<QUuid>{idOf(queued), idOf(paused), idOf(pausedGone), idOf(failed), idOf(completed),
                                 idOf(completedGone), idOf(canceled), idOf(extraKey)}));

    const DownloadItem q = h.itemAt(idOf(queued));
    EXPECT_EQ(q.state, DownloadState::paused()); // not started
    EXPECT_EQ(q.receivedBytes, 300);             // from the file, not the record
    EXPECT_DOUBLE_EQ(q.progress, 0.3);
    // The file holds 1500 bytes of a total of 1000; the ratio of 1.5 is capped at 1.0.
    EXPECT_EQ(h.itemAt(idOf(paused)).progress, 1.0);
    // With the partial file gone there is nothing to continue from, so both the path and the 500
    // stored bytes are given up while the item itself stays.
    EXPECT_FALSE(h.itemAt(idOf(pausedGone)).partialURL);
    EXPECT_EQ(h.itemAt(idOf(pausedGone)).receivedBytes, 0);
    // This record has no stateMessage, so the general failure text takes its place; extraKey below
    // keeps its own.
    EXPECT_EQ(h.itemAt(idOf(failed)).state, DownloadState::failed("خطا در دانلود."));
    EXPECT_FALSE(h.itemAt(idOf(failed)).needsLogin);
    EXPECT_EQ(h.itemAt(idOf(extraKey)).state, DownloadState::failed("قطع شد"));
    EXPECT_FALSE(h.itemAt(idOf(completed)).fileMissing);
    EXPECT_EQ(h.itemAt(idOf(completed)).receivedBytes, 500); // as stored
    EXPECT_TRUE(h.itemAt(idOf(completedGone)).fileMissing);
    // A canceled item starts from nothing: the record's 500 bytes and 0.5 are not carried over.
    EXPECT_EQ(h.itemAt(idOf(canceled)).receivedBytes, 0);
    EXPECT_EQ(h.itemAt(idOf(canceled)).progress, 0);
    EXPECT_EQ(q.createdAt,
              QDateTime(QDate(2023, 3, 8), QTime(20, 26, 40, 500), Qt::UTC)); // 700000000.5 s after 2001

    // The list is written back as restored: dropped records gone, queued stored as paused.
    const QJsonArray after = stored();
    // The index checks below rely on this size and on the restored order: 0 is the queued record,
    // 3 the failed one.
    ASSERT_EQ(after.size(), 8);
    EXPECT_EQ(after.at(0).toObject().value("stateRaw").toString(), "paused");
    EXPECT_EQ(after.at(0).toObject().value("receivedBytes").toInt(), 300);
    EXPECT_FALSE(after.at(3).toObject().contains("needsLogin"));
}

// A partial file is kept when a restored, unfinished record still refers to it. The first run,
// with sweeping off, leaves every file in place for the second.
TEST_F(DownloadStore, SweepsOnlyOrphanPartialFilesAfterACleanRead) {
    QJsonObject paused = record("paused");
    paused["partialPath"] = makeFile(h.partials + "/" + paused.value("id").toString() + ".partial", 10);
    QJsonObject canceled = record("canceled");
    const QString canceledPartial =
        makeFile(h.partials + "/" + canceled.value("id").toString() + ".partial", 10);
    // The record does name this file, yet it is swept: a canceled download will not continue from
    // it.
    canceled["partialPath"] = canceledPartial;
    const QString orphan = makeFile(h.partials + "/ORPHAN.partial", 10);
    // Lies in the same folder but does not end in .partial, so the sweep must pass it by.
    const QString other = makeFile(h.partials + "/notes.txt", 10);

    // Sweeping turned off: nothing goes.
    h.storeRecords({paused, canceled});
    auto deps = h.deps();
    deps.sweepOrphanPartials = false;
    h.make(deps);
    EXPECT_TRUE(QFileInfo::exists(orphan) && QFileInfo::exists(canceledPartial));

    // The list is stored afresh so that the second run starts from the same records, whatever the
    // first wrote back.
    h.storeRecords({paused, canceled});
    h.make();
    EXPECT_TRUE(QFileInfo::exists(paused.value("partialPath").toString()));
    EXPECT_FALSE(QFileInfo::exists(canceledPartial));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_TRUE(QFileInfo::exists(other));

    // Nothing stored at all: every partial file is an orphan.
    h.destroyService();
    // The service is destroyed before the key is removed, so it cannot write its list back
    // afterwards.
    h.defaults->remove("reveziz.downloads.v2");
    h.make();
    EXPECT_FALSE(QFileInfo::exists(paused.value("partialPath").toString()));
}

// The readable record sits between two bad ones, one lacking createdAt and one with its total as
// text, so decoding has to go on after a failure and keep what it already has.
TEST_F(DownloadStore, AnUnreadableRecordCostsOnlyItself) {
    QJsonObject good = record("paused");
    const QString goodPartial = makeFile(h.partials + "/" + good.value("id").toString() + ".partial", 10);
    good["partialPath"] = goodPartial;
    QJsonObject broken = record("paused");
    broken.remove("createdAt");
    const QString brokenPartial = makeFile(h.partials + "/" + broken.value("id").toString() + ".partial", 10);
    broken["partialPath"] = brokenPartial;
    QJsonObject wrongType = record("failed");
    wrongType["totalBytes"] = "1000";
    h.storeRecords({broken, good, wrongType});
    // Taken before the service exists, to show later that the restore did not rewrite the text.
    // Writing back the one good record would erase the other two for good.
    const QString before = h.defaults->value("reveziz.downloads.v2").toString();

    auto &service = h.make();
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(service.tasks().size(), 1);
    EXPECT_EQ(service.tasks().front().id, idOf(good));
    // No partial file goes after a read that was not clean, and the stored text stays until the
    // next change.
    EXPECT_TRUE(QFileInfo::exists(brokenPartial));
    EXPECT_TRUE(QFileInfo::exists(goodPartial));
    EXPECT_EQ(h.defaults->value("reveziz.downloads.v2").toString(), before);

    // Not a list at all: an empty list, and still no partial file deleted.
    h.destroyService();
    h.defaults->setValue("reveziz.downloads.v2", "{not json");
    EXPECT_TRUE(h.make().tasks().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(brokenPartial));
}

// Stops a transfer midway, builds a new service over the same settings and partial file, and
// resumes. Both rows must end with the server's current bytes, whether the partial file still fits
// or not.
TEST(DownloadKill, AKillMidDownloadComesBackPausedAndFinishesWithTheRightFile) {
    const struct {
        const char *name;
        bool changedOnServer; // a new revision (new bytes, new ETag) while the process was dead
    } rows[] = {{"file unchanged", false}, {"file changed on the server", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        DownloadHarness h;
        ASSERT_TRUE(h.start());
        ASSERT_TRUE(h.describeFile("app", 1, {{"size", 2000000}}));
        const QByteArray first = h.fetchFile("app", 1);
        Answer slow;
        // At this rate the 2,000,000 bytes take about a second, which leaves time to stop after
        // the first 300,000 and before the end.
        slow.options = {{"bytesPerSecond", 2000000}};
        ASSERT_TRUE(h.svc.script("GET /files/*", slow));
        auto &service = h.make();
        ASSERT_EQ(service.startDirect(DownloadHarness::software("app", "1.0"), h.fileUrl("app", 1), 1),
                  DownloadStartResult::started());
        const QUuid id = service.tasks().front().id;
        ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.receivedBytes > 300000; }));
        const QString firstTag = *h.itemAt(id).etag;

        // What a killed process leaves: the settings file as last written, and the partial file.
        const QString settingsFile = h.defaults->fileName();
        h.destroyService();
        h.defaults = std::make_unique<UserDefaults>(settingsFile);
        // Measured after the service is gone, when it can no longer add bytes, so the number can
        // be compared exactly below.
        const qint64 onDisk = QFileInfo(h.partialPathOf(id)).size();
        ASSERT_GT(onDisk, 0);
        if (row.changedOnServer) {
            // The size stays the same, so only the bytes and the ETag tell the two revisions
            // apart.
            ASSERT_TRUE(h.describeFile("app", 1, {{"size", 2000000}, {"revision", 2}}));
        }
        const QByteArray expected = h.fetchFile("app", 1);
        // Guards the test's own premise: the content differs in exactly the row that says so.
        ASSERT_EQ(expected == first, !row.changedOnServer);

        auto &restarted = h.make();
        const DownloadItem restored = h.itemAt(id);
        EXPECT_EQ(restored.state, DownloadState::paused());
        EXPECT_EQ(restored.receivedBytes, onDisk);
        EXPECT_EQ(restored.totalBytes, 2000000); // the size is known, so is the progress
        // The cast avoids integer division, which would give 0; half a million bytes on disk must
        // read as 0.25.
        EXPECT_DOUBLE_EQ(restored.progress, double(onDisk) / 2000000);
        EXPECT_EQ(restored.etag, firstTag);
        EXPECT_EQ(restored.retryCount, 0);
        EXPECT_FALSE(restored.nextRetryAt);

        restarted.resume(id);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        // Hashes the whole file: old bytes joined to new ones would have the right size but the
        // wrong sum.
        EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(expected));
        const auto requests = h.fileRequests("app", 1);
        ASSERT_GE(requests.size(), 2);
        // Request 0 is the one cut off, request 1 the resume. If-Range with the old tag asks for
        // the rest only if the file is unchanged and for the whole file otherwise, which is why
        // the tag had to survive the restart.
        EXPECT_EQ(requests[1].header("If-Range"), firstTag);
    }
}
