// The stored list: its format, the restore of every state, orphan partial files, and a restart
// after the process was killed mid-download.

#include "DownloadHarness.h"
#include "FailingSettingsDisk.h"

#include "Platform/Storage/FileSync.h"
#include "Services/Downloads/DownloadPersistence.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using Kind = DownloadState::Kind;

namespace {
// The stored list as the settings file on the disk holds it now (read from a copy: every
// QSettings of one file in a process shares what is not written yet).
QString listOnDisk(DownloadHarness &h) {
    static int reads = 0;
    const QString copy = h.dir.filePath(QStringLiteral("on-disk-%1.conf").arg(++reads));
    QFile::remove(copy);
    if (!QFile::copy(h.defaults->fileName(), copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value("reveziz.downloads.v2").toString();
}

class DownloadStore : public ::testing::Test {
protected:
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
    QString makeFile(const QString &name, int size) {
        QDir().mkpath(QFileInfo(name).path());
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return name;
    }
    QJsonArray stored() const {
        return QJsonDocument::fromJson(h.defaults->value("reveziz.downloads.v2").toString().toUtf8()).array();
    }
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
    item.sourceURL = QUrl("https://dl.example/f.dmg?sig=a%20b");
    item.versionId = 42;
    item.partialURL = QUrl::fromLocalFile("/tmp/p.partial");
    item.totalBytes = 10;
    item.receivedBytes = 4;
    item.progress = 0.4;
    item.state = DownloadState::downloading();
    item.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC);
    const QJsonObject o =
        QJsonDocument::fromJson(::DownloadPersistence::encode({item})).array().at(0).toObject();
    EXPECT_EQ(o.value("id").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(o.value("stateRaw").toString(), "paused"); // never "downloading"
    EXPECT_EQ(o.value("createdAt").toDouble(), 10.0);
    EXPECT_EQ(o.value("sourceURLString").toString(), "https://dl.example/f.dmg?sig=a%20b");
    EXPECT_EQ(o.value("partialPath").toString(), "/tmp/p.partial");
    EXPECT_EQ(o.value("versionId").toInt(), 42);
    for (const char *absent :
         {"logo", "postType", "localPath", "etag", "finishedAt", "needsLogin", "stateMessage"})
        EXPECT_FALSE(o.contains(absent)) << absent;

    item.state = DownloadState::failed("پیام");
    item.needsLogin = true;
    const QJsonObject failed =
        QJsonDocument::fromJson(::DownloadPersistence::encode({item})).array().at(0).toObject();
    EXPECT_EQ(failed.value("stateMessage").toString(), "پیام");
    EXPECT_EQ(failed.value("needsLogin"), QJsonValue(true));
}

// The list is written from records kept encoded: after any change, the text must be what encoding
// the whole list gives, byte for byte.
TEST(DownloadListEncoder, WritesWhatEncodingTheWholeListWrites) {
    QList<DownloadItem> items;
    for (int i = 0; i < 3; ++i) {
        DownloadItem item;
        item.id = QUuid::createUuid();
        item.slug = QStringLiteral("app-%1").arg(i);
        item.title = QStringLiteral("برنامه %1").arg(i);
        item.state = DownloadState::downloading();
        item.createdAt = QDateTime(QDate(2024, 1, 1), QTime(10, 0, i), Qt::UTC);
        item.sourceURL = QUrl(QStringLiteral("https://dl.example/%1.dmg").arg(i));
        item.partialURL = QUrl::fromLocalFile(QStringLiteral("/tmp/%1.partial").arg(i));
        items.append(item);
    }
    const QDateTime later(QDate(2024, 2, 2), QTime(8, 30, 15, 250), Qt::UTC);
    using Change = std::function<void(QList<DownloadItem> &)>;
    const std::pair<const char *, Change> changes[] = {
        {"slug", [](auto &l) { l[0].slug = "other"; }},
        {"title", [](auto &l) { l[1].title = "عنوان دیگر"; }},
        {"version", [](auto &l) { l[0].version = "2.0"; }},
        {"logo", [](auto &l) { l[2].logo = "https://img.example/a.png"; }},
        {"post type", [](auto &l) { l[0].postType = "games"; }},
        {"source", [](auto &l) { l[1].sourceURL = QUrl("https://dl.example/new.dmg?s=a%20b"); }},
        {"version id", [](auto &l) { l[1].versionId = 7; }},
        {"received and progress",
         [](auto &l) {
             l[0].receivedBytes = 512;
             l[0].progress = 0.25;
         }},
        {"total", [](auto &l) { l[0].totalBytes = 2048; }},
        {"validators",
         [](auto &l) {
             l[2].etag = "\"e1\"";
             l[2].lastModified = "Tue, 01 Oct 2024 10:00:00 GMT";
         }},
        {"suggested name", [](auto &l) { l[2].suggestedFilename = "نام.dmg"; }},
        {"paused", [](auto &l) { l[0].state = DownloadState::paused(); }},
        {"failed", [](auto &l) { l[1].state = DownloadState::failed("قطع شد"); }},
        {"failed otherwise", [](auto &l) { l[1].state = DownloadState::failed("خطای سرور (500)"); }},
        {"needs login", [](auto &l) { l[1].needsLogin = true; }},
        {"created", [&](auto &l) { l[2].createdAt = later; }},
        {"completed",
         [&](auto &l) {
             l[2].state = DownloadState::completed();
             l[2].partialURL.reset();
             l[2].localURL = QUrl::fromLocalFile("/home/u/Downloads/Reveziz/Other/a (2).dmg");
             l[2].finishedAt = later;
         }},
        {"finished again", [&](auto &l) { l[2].finishedAt = later.addMSecs(1); }},
        {"file gone (not stored)", [](auto &l) { l[2].fileMissing = true; }},
        {"added in front",
         [](auto &l) {
             DownloadItem added = l[0];
             added.id = QUuid::createUuid();
             added.slug = "added";
             l.prepend(added);
         }},
        {"removed from the middle", [](auto &l) { l.removeAt(2); }},
        {"moved", [](auto &l) { l.move(0, l.size() - 1); }},
        {"the removed one back", [&](auto &l) { l.append(items[1]); }},
        {"all gone", [](auto &l) { l.clear(); }},
        {"one again", [&](auto &l) { l.append(items[0]); }},
    };
    DownloadPersistence::ListEncoder encoder;
    QList<DownloadItem> list = items;
    EXPECT_EQ(encoder.encode(list), DownloadPersistence::encode(list));
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change(list);
        const QByteArray whole = DownloadPersistence::encode(list);
        EXPECT_EQ(encoder.encode(list), whole);
        EXPECT_EQ(encoder.encode(list), whole); // and once more with nothing changed
    }
}

TEST_F(DownloadStore, RestoresEachStateAsDocumented) {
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
    failed["needsLogin"] = false;
    QJsonObject completed = record("completed");
    completed["localPath"] = finished;
    QJsonObject completedGone = record("completed");
    completedGone["localPath"] = h.downloads + "/gone.dmg";
    QJsonObject completedNoPath = record("completed");
    QJsonObject canceled = record("canceled");
    QJsonObject oddCase = record("Paused");
    QJsonObject extraKey = record("failed");
    extraKey["stateMessage"] = "قطع شد";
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
    EXPECT_EQ(h.itemAt(idOf(paused)).progress, 1.0);
    EXPECT_FALSE(h.itemAt(idOf(pausedGone)).partialURL);
    EXPECT_EQ(h.itemAt(idOf(pausedGone)).receivedBytes, 0);
    EXPECT_EQ(h.itemAt(idOf(failed)).state, DownloadState::failed("خطا در دانلود."));
    EXPECT_FALSE(h.itemAt(idOf(failed)).needsLogin);
    EXPECT_EQ(h.itemAt(idOf(extraKey)).state, DownloadState::failed("قطع شد"));
    EXPECT_FALSE(h.itemAt(idOf(completed)).fileMissing);
    EXPECT_EQ(h.itemAt(idOf(completed)).receivedBytes, 500); // as stored
    EXPECT_TRUE(h.itemAt(idOf(completedGone)).fileMissing);
    EXPECT_EQ(h.itemAt(idOf(canceled)).receivedBytes, 0);
    EXPECT_EQ(h.itemAt(idOf(canceled)).progress, 0);
    EXPECT_EQ(q.createdAt,
              QDateTime(QDate(2023, 3, 8), QTime(20, 26, 40, 500), Qt::UTC)); // 700000000.5 s after 2001

    // The list is written back as restored: dropped records gone, queued stored as paused.
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 8; }, DownloadHarness::kPatienceMs));
    const QJsonArray after = stored();
    EXPECT_EQ(after.at(0).toObject().value("stateRaw").toString(), "paused");
    EXPECT_EQ(after.at(0).toObject().value("receivedBytes").toInt(), 300);
    EXPECT_FALSE(after.at(3).toObject().contains("needsLogin"));
}

// A record whose filing was under way when the process ended (stored as paused, with its target)
// comes back completed only on a file that is its own: the partial file itself, moved there, or a
// copy with the partial file's bytes. A failed filing, whose target another download of the same
// file took since, and a file another program put under the target's name, same size or not, are
// not taken: such an item comes back as it was, with its partial file, and is filed again under a
// name of its own.
TEST_F(DownloadStore, ARestartCompletesAFilingOnlyOntoItsOwnFile) {
    ASSERT_TRUE(h.start());
    const QString apps = h.downloads + "/Applications";
    const QByteArray bytes = QByteArray("the download's own bytes ").repeated(400);
    QByteArray stranger = bytes;
    stranger[5000] = '!';
    struct Row {
        const char *name;
        const char *stateRaw;
        bool partialThere;
        std::optional<QByteArray> atTarget; // what the target holds; none: nothing
        bool completes;
    };
    const Row rows[] = {
        {"a failed filing, its target taken since by the same file", "failed", true, bytes, false},
        {"another program's file of the same size", "paused", true, stranger, false},
        {"moved there before the list said so", "paused", false, bytes, true},
        {"copied there, the partial file not yet gone", "paused", true, bytes, true},
    };
    QList<QJsonObject> records;
    for (const Row &row : rows) {
        QJsonObject r = record(row.stateRaw);
        const QString id = r.value("id").toString();
        const QString partial = h.partials + "/" + id + ".partial";
        const QString target = apps + "/" + id.left(8) + ".dmg";
        r["partialPath"] = partial;
        r["filingPath"] = target;
        r["filingBytes"] = bytes.size();
        r["totalBytes"] = bytes.size();
        r["stateMessage"] = "ذخیره فایل ممکن نشد.";
        QDir().mkpath(h.partials);
        QDir().mkpath(apps);
        auto write = [](const QString &path, const QByteArray &data) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        if (row.partialThere)
            write(partial, bytes);
        if (row.atTarget)
            write(target, *row.atTarget);
        records.append(r);
    }
    // The download that took the failed one's target.
    QJsonObject other = record("completed");
    other["localPath"] = records[0].value("filingPath").toString();
    records.append(other);
    h.storeRecords(records);
    auto &service = h.make();

    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name);
        const QString partial = records[i].value("partialPath").toString();
        const QString target = records[i].value("filingPath").toString();
        const DownloadItem item = h.itemAt(idOf(records[i]));
        if (row.atTarget) // never changed, whatever it is
            EXPECT_EQ(sha256OfFile(target), sha256(*row.atTarget));
        if (row.completes) {
            EXPECT_TRUE(item.state.isCompleted());
            EXPECT_EQ(item.localURL, QUrl::fromLocalFile(target));
            EXPECT_FALSE(QFileInfo::exists(partial));
            continue;
        }
        EXPECT_EQ(item.state.kind(), row.stateRaw == QLatin1String("failed") ? Kind::Failed : Kind::Paused);
        EXPECT_EQ(item.partialURL, QUrl::fromLocalFile(partial));
        EXPECT_EQ(item.receivedBytes, bytes.size());
        EXPECT_EQ(sha256OfFile(partial), sha256(bytes));
    }
    EXPECT_TRUE(h.itemAt(idOf(other)).state.isCompleted());
    EXPECT_FALSE(h.itemAt(idOf(other)).fileMissing);

    // Tried again (the failed one) or resumed, each is filed, not fetched, under a name no other
    // file has.
    for (qsizetype i = 0; i < 2; ++i) {
        const QUuid id = idOf(records[i]);
        if (h.itemAt(id).state.isFailed())
            service.retryOrResume(id);
        else
            service.resume(id);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(h.itemAt(id).state.message());
        const QString filed = h.itemAt(id).localURL->toLocalFile();
        EXPECT_NE(filed, records[i].value("filingPath").toString());
        EXPECT_EQ(sha256OfFile(filed), sha256(bytes));
    }
    EXPECT_TRUE(h.svc.requests().isEmpty());
}

TEST_F(DownloadStore, AListStoredByAnEarlierRunLoadsAndIsWrittenBackAsItWas) {
    const QString text = QString::fromUtf8(
        R"([{"createdAt":700000000.5,"etag":"\"e1\"","finishedAt":700000600.25,)"
        R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E","lastModified":"Tue, 01 Oct 2024 10:00:00 GMT",)"
        R"("localPath":"/nowhere/Reveziz/Applications/برنامه.dmg","logo":"https://img.example/a.png",)"
        R"("postType":"apps","progress":1,"receivedBytes":4096,"slug":"app","sourceURLString":)"
        R"("https://dl.example/app.dmg?s=a%20b","stateRaw":"completed","suggestedFilename":"برنامه.dmg",)"
        R"("title":"برنامه","totalBytes":4096,"version":"1.0","versionId":42},)"
        R"({"createdAt":699999999,"finishedAt":700000001,"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
        R"("needsLogin":true,"progress":0,"receivedBytes":0,"slug":"game","stateMessage":"برای ادامه وارد شوید.",)"
        R"("stateRaw":"failed","title":"Game","totalBytes":0,"versionId":7}])");
    h.defaults->setValue("reveziz.downloads.v2", text);
    auto &service = h.make();
    ASSERT_EQ(service.tasks().size(), 2);
    const DownloadItem done = service.tasks().at(0);
    EXPECT_TRUE(done.state.isCompleted());
    EXPECT_EQ(done.localURL, QUrl::fromLocalFile("/nowhere/Reveziz/Applications/برنامه.dmg"));
    EXPECT_EQ(done.etag, "\"e1\"");
    EXPECT_EQ(service.tasks().at(1).state, DownloadState::failed("برای ادامه وارد شوید."));
    EXPECT_TRUE(service.tasks().at(1).needsLogin);
    EXPECT_EQ(h.defaults->value("reveziz.downloads.v2").toString(), text);
}

TEST_F(DownloadStore, SweepsOnlyOrphanPartialFilesAfterACleanRead) {
    QJsonObject paused = record("paused");
    paused["partialPath"] = makeFile(h.partials + "/" + paused.value("id").toString() + ".partial", 10);
    QJsonObject canceled = record("canceled");
    const QString canceledPartial =
        makeFile(h.partials + "/" + canceled.value("id").toString() + ".partial", 10);
    canceled["partialPath"] = canceledPartial;
    const QString orphan = makeFile(h.partials + "/ORPHAN.partial", 10);
    const QString other = makeFile(h.partials + "/notes.txt", 10);

    // Sweeping turned off: nothing goes.
    h.storeRecords({paused, canceled});
    auto deps = h.deps();
    deps.sweepOrphanPartials = false;
    h.make(deps);
    EXPECT_TRUE(QFileInfo::exists(orphan) && QFileInfo::exists(canceledPartial));

    h.storeRecords({paused, canceled});
    h.make();
    EXPECT_TRUE(QFileInfo::exists(paused.value("partialPath").toString()));
    EXPECT_FALSE(QFileInfo::exists(canceledPartial));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_TRUE(QFileInfo::exists(other));

    // Nothing stored at all: every partial file is an orphan.
    h.destroyService();
    h.defaults->remove("reveziz.downloads.v2");
    h.make();
    EXPECT_FALSE(QFileInfo::exists(paused.value("partialPath").toString()));
}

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
    const QString before = h.defaults->value("reveziz.downloads.v2").toString();

    auto &service = h.make();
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

TEST_F(DownloadStore, TheListIsWrittenAtMostOnceASecondAndAtQuit) {
    // A long use leaves hundreds of finished items; every write holds them all.
    QList<QJsonObject> records;
    for (int i = 0; i < 500; ++i) {
        QJsonObject r = record("completed");
        r["localPath"] = h.downloads + QStringLiteral("/Other/file-%1.dmg").arg(i);
        records.append(r);
    }
    h.storeRecords(records);
    auto &service = h.make();
    ASSERT_EQ(service.tasks().size(), 500);
    service.setMaxConcurrentDownloads(0); // what is added stays queued
    int writes = 0;
    QObject::connect(h.defaults.get(), &UserDefaults::changed, h.defaults.get(), [&](const QString &key) {
        if (key == "reveziz.downloads.v2")
            ++writes;
    });

    // 500 more in one go: each is handed to the disk at once, and those handed over while a write
    // runs are written together by the next one.
    QList<QUuid> added;
    for (int i = 0; i < 500; ++i) {
        const QString slug = QStringLiteral("new-%1").arg(i);
        ASSERT_EQ(service.startDirect(DownloadHarness::software(slug, "1.0"), h.fileUrl(slug, 1), 1),
                  DownloadStartResult::started());
        added.append(service.tasks().front().id);
    }
    ASSERT_TRUE(
        waitUntil([&] { return listOnDisk(h).count("\"stateRaw\"") == 1000; }, DownloadHarness::kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return writes > 0; }, DownloadHarness::kPatienceMs));
    EXPECT_LT(writes, 100);

    // Changes spread over time are gathered into at most one write a second.
    writes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 60; ++i) {
        service.cancel(added[i]);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            const QJsonArray list = stored();
            return std::count_if(list.begin(), list.end(), [](const QJsonValue &v) {
                       return v.toObject().value("stateRaw") == "canceled";
                   }) == 60;
        },
        DownloadHarness::kPatienceMs));
    EXPECT_LE(writes, 2 + clock.elapsed() / 1000);

    // At quit, what is still waiting is written.
    service.remove(added[100]);
    h.destroyService();
    EXPECT_EQ(stored().size(), 999);
}

namespace {
// Holds each flush of the settings file's copy and folder until released.
class HeldSettingsFlush final : public FileSync {
public:
    bool syncData(const QString &, QString *) override { return hold(); }
    bool syncFolder(const QString &, QString *) override { return hold(); }
    std::atomic<int> entered{0};
    std::atomic<int> released{0};
    QSemaphore release;

private:
    bool hold() {
        ++entered;
        if (release.tryAcquire(1, DownloadHarness::kPatienceMs))
            ++released;
        return true;
    }
};

QString settingOnDisk(const QString &file, const QString &key) {
    static int reads = 0;
    const QString copy = file + QStringLiteral(".read-%1").arg(++reads);
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(key).toString();
}
} // namespace

// The list is written and flushed on the writer's thread: meanwhile the main thread reads and
// changes other settings of the same file without waiting for the disk, and neither write loses
// the other's.
TEST(DownloadListWriter, TheMainThreadUsesTheSettingsWhileTheListIsFlushed) {
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.ini");
    const QString list = "reveziz.downloads.v2";
    UserDefaults defaults(file);
    defaults.setValue("reveziz.account", "before");
    defaults.sync();
    HeldSettingsFlush disk;
    // A change is written at the next turn of the event loop, as every change is.
    auto change = [&](const QString &value) {
        defaults.setValue("reveziz.account", value);
        return waitUntil([&] { return settingOnDisk(file, "reveziz.account") == value; });
    };
    {
        DownloadPersistence::ListWriter writer(file, list, nullptr, {}, &disk);
        writer.write("[1]");
        // The list's copy of the file, made before this change, is being flushed.
        ASSERT_TRUE(waitUntil([&] { return disk.entered == 1; }, DownloadHarness::kPatienceMs));
        EXPECT_EQ(defaults.string(list), "[1]");
        EXPECT_EQ(defaults.string("reveziz.account"), "before");
        EXPECT_TRUE(change("after"));
        disk.release.release();
        // The folder is being flushed: the copy did not replace the file written after it.
        ASSERT_TRUE(waitUntil([&] { return disk.entered == 2; }, DownloadHarness::kPatienceMs));
        EXPECT_EQ(settingOnDisk(file, list), "[1]");
        EXPECT_EQ(settingOnDisk(file, "reveziz.account"), "after");
        EXPECT_TRUE(change("later"));
        disk.release.release();
        writer.write("[2]");
        disk.release.release(2);
        writer.waitForAll();
    }
    // Each flush was let go by this case, not by the hold's patience.
    EXPECT_EQ(disk.entered, 4);
    EXPECT_EQ(disk.released, 4);
    EXPECT_EQ(settingOnDisk(file, list), "[2]");
    EXPECT_EQ(settingOnDisk(file, "reveziz.account"), "later");
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

namespace {
Answer fileAnswer(const QJsonObject &options) {
    Answer a;
    a.options = options;
    return a;
}

// Whether the request asked for a part of the file.
bool ranged(const RecordedRequest &r) {
    return r.headerCount("Range") > 0;
}

// Holds the flush of each finished file (off the main thread) until released.
class HeldFlush final : public FileSync {
public:
    bool syncData(const QString &, QString *) override {
        ++entered;
        release.tryAcquire(1, DownloadHarness::kPatienceMs);
        return true;
    }
    bool syncFolder(const QString &, QString *) override { return true; }
    std::atomic<int> entered{0};
    QSemaphore release;
};
} // namespace

// A download killed midway, then resumed by a new process while the server may have changed the
// file or answers the resume badly. Whatever happens, a completed item holds exactly the bytes
// the server serves now; otherwise it is not completed.
TEST(DownloadKill, AKilledDownloadEndsWithTheServersBytesOrNotCompleted) {
    QtMessageWatch replyWarnings(kReplyFailedTwice);
    struct Row {
        const char *name;
        // The answer's head and the start of its body arrive while the main thread is busy, and
        // the process dies before the main thread gets to them: no byte may be in the partial
        // file yet, since the answer's validators are not stored.
        bool busyMainThread;
        QJsonObject changeWhileDead; // the file's new description, if any
        QList<Answer> resumeAnswers; // the file route's answers after the restart
        bool completes;
        // Pause once more after the resume has received something, then resume again.
        bool pauseAgain;
        // The resume is answered with the whole (changed) file while the main thread is busy, and
        // the process dies again; then the file on the server becomes the first one once more.
        bool dieWhileTheWholeFileComes = false;
        // The process dies once the whole file is in the partial file, before it is filed.
        bool dieWhenWhole = false;
        // The downloads folder is on another file system, and the process dies halfway through the
        // copy of the whole file there.
        bool dieWhileCopying = false;
        // The same, and the process dies once the copy has its target's name, before the partial
        // file is gone.
        bool dieAfterTheCopysRename = false;
    };
    Answer unsatisfiable = Answer::withStatus(416);
    unsatisfiable.headers = {{"Content-Range", "bytes */2000000"}};
    const Answer throttled = fileAnswer({{"bytesPerSecond", 2000000}});
    const Row rows[] = {
        {"file unchanged", false, {}, {}, true, false},
        {"file changed on the server", false, {{"revision", 2}}, {}, true, false},
        {"main thread busy when the answer came, file changed", true, {{"revision", 2}}, {}, true, false},
        {"206 that ignores If-Range, file changed",
         false,
         {{"revision", 2}},
         {fileAnswer({{"ignoreIfRange", true}})},
         true,
         false},
        {"206 body longer than its range", false, {}, {fileAnswer({{"extraBytes", 1000}})}, true, false},
        {"server stops sending an ETag", false, {{"noEtag", true}}, {throttled, throttled}, true, true},
        {"killed while the whole changed file replaces the partial, then changed back",
         false,
         {{"revision", 2}},
         {throttled},
         true,
         false,
         true},
        {"403 to the ranged resume",
         false,
         {},
         {Answer::withStatus(403, R"({"message":"forbidden"})")},
         true,
         false},
        {"404 to the ranged resume",
         false,
         {},
         {Answer::withStatus(404, R"({"message":"not found"})")},
         false,
         false},
        // A server that ignores If-Range says the old partial file is whole, of a file of the same
        // size that has changed, and names no validator (as nginx's own 416 does not).
        {"whole partial, file changed, 416 without a validator",
         false,
         {{"revision", 2}},
         {unsatisfiable},
         true,
         false,
         false,
         true},
        // Killed once the last bytes were in, against a server whose 416 names no validator (as
        // nginx's): its last byte is asked, and the partial file is filed, nothing fetched again.
        {"killed at the last byte, the server's 416 names no validator",
         false,
         {{"bareUnsatisfiable", true}},
         {},
         true,
         false,
         false,
         true},
        // The same, the file changed meanwhile on a server that answers a range whatever its
        // If-Range names: the answer to the last byte is of another revision, the file is fetched
        // anew.
        {"killed at the last byte, file changed, If-Range ignored",
         false,
         {{"revision", 2}, {"ignoreIfRange", true}},
         {},
         true,
         false,
         false,
         true},
        {"killed halfway through the copy onto another file system",
         false,
         {},
         {},
         true,
         false,
         false,
         false,
         true},
        {"killed between the copy's rename and the partial file's removal",
         false,
         {},
         {},
         true,
         false,
         false,
         false,
         false,
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HeldFlush flushes;
        DownloadHarness h;
        ASSERT_TRUE(h.start());
        WatchedFolderDisk otherFileSystem(h.downloads, true);
        otherFileSystem.holdAt = 1000000;
        ASSERT_TRUE(h.describeFile("app", 1, {{"size", 2000000}}));
        const QByteArray first = h.fetchFile("app", 1);
        ASSERT_EQ(first.size(), 2000000);
        // With a busy main thread the answer waits until the case holds that thread.
        ASSERT_TRUE(h.svc.script(
            "GET /files/*", fileAnswer({{"bytesPerSecond", 2000000}, {"holdAnswer", row.busyMainThread}})));
        auto deps = h.deps();
        if (row.dieWhenWhole)
            deps.fileSync = &flushes;
        if (row.dieWhileCopying || row.dieAfterTheCopysRename)
            deps.fileSync = &otherFileSystem;
        // What is on the disk the moment the copy has its target's name.
        std::optional<DownloadHarness::Remains> atTheRename;
        std::atomic<bool> renamed{false};
        QUuid renaming;
        if (row.dieAfterTheCopysRename) {
            otherFileSystem.holdAt = -1;
            otherFileSystem.afterRename = [&] {
                if (renamed.load())
                    return;
                atTheRename = h.remainsOf(renaming);
                renamed = true;
            };
        }
        auto &service = h.make(deps);
        ASSERT_EQ(service.startDirect(DownloadHarness::software("app", "1.0"), h.fileUrl("app", 1), 1),
                  DownloadStartResult::started());
        const QUuid id = service.tasks().front().id;
        renaming = id;
        const QString partial = h.partialPathOf(id);
        const QString filedFolder = h.downloads + "/Applications";
        std::optional<QString> firstTag;
        std::optional<std::pair<QString, QByteArray>> halfCopy; // left where the copy was made
        if (row.busyMainThread) {
            // The item is stored as downloading and its request waits at the server; then the
            // main thread is held while the answer arrives and the server hands its body to the
            // connection.
            const QString idText = id.toString(QUuid::WithoutBraces).toUpper();
            ASSERT_TRUE(waitUntil(
                [&] {
                    return h.itemAt(id).state.isDownloading() && h.holdsReached("app", 1) == 1 &&
                           listOnDisk(h).contains(idText);
                },
                DownloadHarness::kPatienceMs));
            ASSERT_TRUE(h.releaseFile("app", 1));
            QElapsedTimer held;
            held.start();
            while (h.svc.counter("file-sent:app/1") < 200000 && held.elapsed() < DownloadHarness::kPatienceMs)
                QThread::msleep(5);
            ASSERT_GE(h.svc.counter("file-sent:app/1"), 200000);
        } else if (row.dieWhenWhole) {
            // Every byte is in the partial file and its flush has begun; the process dies before the
            // file is filed (the flush ends, but the main thread never hears of it).
            ASSERT_TRUE(waitUntil([&] { return flushes.entered == 1; }, DownloadHarness::kPatienceMs));
            firstTag = h.itemAt(id).etag;
            ASSERT_TRUE(firstTag);
            flushes.release.release();
        } else if (row.dieWhileCopying) {
            // Half of the file is in the copy's own name beside its target; the process dies there.
            ASSERT_TRUE(waitUntil([&] { return otherFileSystem.held.load(); }, DownloadHarness::kPatienceMs));
            firstTag = h.itemAt(id).etag;
            ASSERT_TRUE(firstTag);
            const QStringList copying = QDir(filedFolder).entryList(QDir::Files | QDir::Hidden);
            ASSERT_EQ(copying.size(), 1);
            QFile f(filedFolder + "/" + copying.front());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            halfCopy = {f.fileName(), f.readAll()};
            EXPECT_EQ(halfCopy->second, first.left(1000000));
            // The copy never goes on: its next write finds the disk full.
            otherFileSystem.room = otherFileSystem.written.load();
            otherFileSystem.release.release();
        } else if (row.dieAfterTheCopysRename) {
            // The process goes on to file it; it is killed as it was at the rename.
            ASSERT_TRUE(h.waitForState(id, Kind::Completed));
            ASSERT_TRUE(renamed.load());
            ASSERT_EQ(atTheRename->partial.value_or(QByteArray()).size(), 2000000);
        } else {
            ASSERT_TRUE(h.waitFor(id, [](const DownloadItem &i) { return i.receivedBytes > 300000; }));
            firstTag = h.itemAt(id).etag;
            ASSERT_TRUE(firstTag);
        }
        if (atTheRename)
            h.dieWith(*atTheRename);
        else
            h.kill(id);
        otherFileSystem.afterRename = nullptr;
        if (halfCopy) {
            QFile f(halfCopy->first);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(halfCopy->second);
        }
        if (row.dieWhenWhole || row.dieWhileCopying || row.dieAfterTheCopysRename)
            ASSERT_EQ(QFileInfo(partial).size(), 2000000);
        const qint64 onDisk = QFileInfo(partial).size();
        if (row.busyMainThread)
            EXPECT_EQ(onDisk, 0);
        else
            ASSERT_GT(onDisk, 0);
        const qsizetype requestsBefore = h.fileRequests("app", 1).size();

        if (!row.changeWhileDead.isEmpty())
            ASSERT_TRUE(h.describeFile("app", 1, row.changeWhileDead));
        const QByteArray current = h.fetchFile("app", 1);
        ASSERT_EQ(current.size(), 2000000);
        ASSERT_EQ(current == first, !row.changeWhileDead.contains("revision"));
        if (!row.resumeAnswers.isEmpty())
            ASSERT_TRUE(h.svc.script("GET /files/*", row.resumeAnswers));

        auto restartDeps = h.deps();
        if (row.dieWhileCopying || row.dieAfterTheCopysRename)
            restartDeps.fileSync = &otherFileSystem; // with room again
        otherFileSystem.room = -1;
        auto &restarted = h.make(restartDeps);
        const DownloadItem restored = h.itemAt(id);
        if (row.dieAfterTheCopysRename) {
            // The file under its target's name is the item's, whole: it is completed, and the
            // partial file goes rather than being filed a second time beside it.
            const QString filed = filedFolder + "/app-1.dmg";
            EXPECT_EQ(restored.state, DownloadState::completed());
            EXPECT_EQ(restored.localURL, QUrl::fromLocalFile(filed));
            EXPECT_FALSE(QFileInfo::exists(partial));
            restarted.resume(id);
            EXPECT_EQ(QDir(filedFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"app-1.dmg"});
            EXPECT_EQ(sha256OfFile(filed), sha256(first));
            EXPECT_TRUE(h.fileRequests("app", 1).mid(requestsBefore).isEmpty());
            h.destroyService();
            continue;
        }
        EXPECT_EQ(restored.state, DownloadState::paused());
        EXPECT_EQ(restored.receivedBytes, onDisk);
        EXPECT_EQ(restored.etag, firstTag);
        EXPECT_EQ(restored.retryCount, 0);
        EXPECT_FALSE(restored.nextRetryAt);
        if (firstTag) {
            EXPECT_EQ(restored.totalBytes, 2000000); // the size is known, so is the progress
            EXPECT_DOUBLE_EQ(restored.progress, double(onDisk) / 2000000);
        }

        restarted.resume(id);
        DownloadService *running = &restarted;
        QByteArray expected = current;
        if (row.dieWhileTheWholeFileComes) {
            // The main thread is held from the resume on, until the new body is in the partial file
            // or the transfer has turned it away (the server sees its connection closed).
            const qint64 cutBefore = h.svc.counter("file-cut:app/1");
            QElapsedTimer held;
            held.start();
            auto partialHead = [&] {
                QFile f(partial);
                return f.open(QIODevice::ReadOnly) ? f.read(200000) : QByteArray();
            };
            while (partialHead() != current.left(200000) && h.svc.counter("file-cut:app/1") == cutBefore &&
                   held.elapsed() < DownloadHarness::kPatienceMs)
                QThread::msleep(5);
            h.kill(id);
            // Whatever is on the disk now, the stored validators must be those it was written
            // under: the old ETag only over the old bytes.
            const QByteArray onDiskNow = partialHead();
            h.make();
            if (h.itemAt(id).etag == firstTag)
                EXPECT_EQ(onDiskNow, first.left(onDiskNow.size()));
            // Back to the first revision: a resume under the old ETag is answered with its rest.
            ASSERT_TRUE(h.describeFile("app", 1, {{"revision", 0}}));
            expected = h.fetchFile("app", 1);
            ASSERT_EQ(expected, first);
            running = &h.service();
            running->resume(id);
        }
        if (row.pauseAgain) {
            // Under way again from the first byte, with the validators of that answer.
            ASSERT_TRUE(
                h.waitFor(id, [](const DownloadItem &i) { return !i.etag && i.receivedBytes > 100000; }));
            running->pause(id);
            ASSERT_TRUE(h.waitForState(id, Kind::Paused));
            running->resume(id);
        }
        ASSERT_TRUE(
            h.waitFor(id, [](const DownloadItem &i) { return i.state.isCompleted() || i.state.isFailed(); }));
        const DownloadItem done = h.itemAt(id);
        ASSERT_EQ(done.state.isCompleted(), row.completes) << qPrintable(done.state.message());
        if (done.state.isCompleted())
            EXPECT_EQ(sha256OfFile(done.localURL->toLocalFile()), sha256(expected));

        const auto requests = h.fileRequests("app", 1).mid(requestsBefore);
        if (row.dieWhileCopying) {
            // The whole partial file is filed: nothing is fetched, and nothing is left of the half
            // copy.
            EXPECT_TRUE(requests.isEmpty());
            EXPECT_EQ(QDir(filedFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"app-1.dmg"});
            h.destroyService();
            EXPECT_EQ(replyWarnings.seen(), QStringList());
            continue;
        }
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(ranged(requests.first()), firstTag.has_value()); // no validator, no resume
        if (row.dieWhenWhole) {
            // A whole partial file is filed once the server has answered its last byte.
            EXPECT_EQ(requests.first().header("Range"), "bytes=1999999-");
            if (row.resumeAnswers.isEmpty() && !row.changeWhileDead.contains("revision"))
                EXPECT_EQ(requests.size(), 1);
        }
        if (firstTag)
            EXPECT_EQ(requests.first().header("If-Range"), *firstTag);
        if (!row.resumeAnswers.isEmpty() && row.resumeAnswers.first().status >= 400 &&
            row.resumeAnswers.first().status != 416) {
            // A refused resume never starts the file over; a 403 fetches a fresh link first.
            for (const RecordedRequest &r : requests)
                EXPECT_TRUE(ranged(r)) << qPrintable(r.path);
            EXPECT_EQ(h.svc.counter("download-link:app/1"), row.completes ? 1 : 0);
        }
        if (row.pauseAgain) {
            // The validator the server still sends is the one the next resume names.
            EXPECT_FALSE(done.etag);
            ASSERT_TRUE(done.lastModified);
            EXPECT_EQ(requests.last().header("If-Range"), *done.lastModified);
        }
        if (!row.completes) {
            EXPECT_EQ(done.state.message(), "خطای سرور (404)");
            EXPECT_EQ(QFileInfo(partial).size(), onDisk); // kept for another try
        }
        h.destroyService();
        EXPECT_EQ(replyWarnings.seen(), QStringList()); // no failed reply was aborted as well
    }
}

// A download the process dies with right after it was added is still listed afterwards, and its
// partial file is kept for it, even when the list was written just before: it is handed to the
// disk at once, without waiting for the event loop to come round.
TEST(DownloadKill, ADownloadKilledRightAfterItWasAddedIsStillListed) {
    DownloadHarness h;
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.describeFile("app", 1, {{"size", 200000}}));
    const QByteArray source = h.fetchFile("app", 1);
    h.storeRecords({h.pausedRecord("other", QByteArray(1000, 'o'))});
    auto &service = h.make(); // writes the list it read back at once
    QList<QUuid> ids;
    for (const QString &slug : {"app", "tool", "game"}) {
        ASSERT_EQ(service.startDirect(DownloadHarness::software(slug, "1.0"), h.fileUrl(slug, 1), 1),
                  DownloadStartResult::started());
        ids.append(service.tasks().front().id);
    }
    // The event loop never comes round: the process dies as soon as the disk holds them.
    QElapsedTimer waited;
    waited.start();
    auto allOnDisk = [&] {
        const QString list = listOnDisk(h);
        return std::all_of(ids.cbegin(), ids.cend(), [&](const QUuid &id) {
            return list.contains(id.toString(QUuid::WithoutBraces).toUpper());
        });
    };
    while (!allOnDisk() && waited.elapsed() < DownloadHarness::kPatienceMs)
        QThread::msleep(5);
    const QUuid id = ids.front();
    h.kill(id);

    auto &restarted = h.make();
    for (const QUuid &added : std::as_const(ids)) {
        ASSERT_TRUE(restarted.item(added));
        EXPECT_EQ(h.itemAt(added).state, DownloadState::paused());
    }
    restarted.resume(id);
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_EQ(sha256OfFile(h.itemAt(id).localURL->toLocalFile()), sha256(source));
}

namespace {
// Reads the settings file at the first flush of a folder (after the moves of finished files into
// it): what a process killed then leaves behind.
class SettingsAtFolderFlush final : public FileSync {
public:
    explicit SettingsAtFolderFlush(QString settingsFile)
        : m_settingsFile(std::move(settingsFile)) {}
    bool syncData(const QString &, QString *) override {
        ++flushed;
        release.tryAcquire(1, DownloadHarness::kPatienceMs);
        return true;
    }
    bool syncFolder(const QString &, QString *) override {
        QMutexLocker lock(&m_lock);
        if (!m_settings) {
            QFile f(m_settingsFile);
            m_settings = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        return true;
    }
    std::optional<QByteArray> settings() {
        QMutexLocker lock(&m_lock);
        return m_settings;
    }
    std::atomic<int> flushed{0};
    QSemaphore release;

private:
    const QString m_settingsFile;
    QMutex m_lock;
    std::optional<QByteArray> m_settings;
};
} // namespace

// Finished files moved into the downloads folder by a process that dies before the list says
// they are completed: after the restart each item is completed with its one file, and nothing is
// downloaded again.
TEST(DownloadKill, FilesMovedBeforeTheListSaidSoAreCompletedAfterARestart) {
    DownloadHarness h;
    ASSERT_TRUE(h.start());
    // Two of them want the same name.
    const QList<std::pair<QString, QString>> files{{"d1", "d1.bin"}, {"d2", "same.bin"}, {"d3", "same.bin"}};
    QHash<QString, QByteArray> sources;
    for (const auto &[slug, name] : files) {
        ASSERT_TRUE(h.describeFile(
            slug, 1, {{"size", 100000}, {"contentDisposition", "attachment; filename=\"" + name + "\""}}));
        sources.insert(slug, h.fetchFile(slug, 1));
    }
    SettingsAtFolderFlush disk(h.defaults->fileName());
    auto deps = h.deps();
    deps.fileSync = &disk;
    // The three finished files are filed together.
    deps.minimumWriteRestMs = 2000;
    auto &service = h.make(deps);
    service.setMaxConcurrentDownloads(3);
    QHash<QUuid, QString> slugOf;
    for (const auto &[slug, name] : files) {
        ASSERT_EQ(service.startDirect(DownloadHarness::software(slug, "1.0"), h.fileUrl(slug, 1), 1),
                  DownloadStartResult::started());
        slugOf.insert(service.tasks().front().id, slug);
    }
    ASSERT_TRUE(waitUntil([&] { return disk.flushed == 3; }, DownloadHarness::kPatienceMs));
    // A write of the list right before the flushes end: they wait out the rest from it together.
    service.startDirect(DownloadHarness::software("other", "1.0"), h.fileUrl("other", 1), 1);
    service.remove(service.tasks().front().id);
    disk.release.release(3);
    for (const QUuid &id : slugOf.keys())
        ASSERT_TRUE(h.waitForState(id, Kind::Completed, 2000 + DownloadHarness::kPatienceMs));
    const auto killedWith = disk.settings();
    ASSERT_TRUE(killedWith);

    // Killed at that flush: the settings file as it was then.
    h.destroyService();
    const QString settingsFile = h.defaults->fileName();
    h.defaults.reset();
    QFile::remove(settingsFile);
    {
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*killedWith);
    }
    h.defaults = std::make_unique<UserDefaults>(settingsFile);
    const qsizetype requestsBefore = h.svc.requests().size();

    auto &restarted = h.make();
    QStringList filed;
    for (auto it = slugOf.cbegin(); it != slugOf.cend(); ++it) {
        SCOPED_TRACE(qPrintable(it.value()));
        const DownloadItem item = h.itemAt(it.key());
        ASSERT_TRUE(item.state.isCompleted()) << qPrintable(item.state.message());
        ASSERT_TRUE(item.localURL);
        EXPECT_FALSE(item.fileMissing);
        EXPECT_EQ(sha256OfFile(item.localURL->toLocalFile()), sha256(sources.value(it.value())));
        filed << QFileInfo(item.localURL->toLocalFile()).fileName();
    }
    filed.sort();
    EXPECT_EQ(filed, QStringList({"d1.bin", "same (2).bin", "same.bin"}));
    // One file per item, and nothing fetched again.
    EXPECT_EQ(QDir(h.downloads + "/Applications").entryList(QDir::Files),
              QStringList({"d1.bin", "same (2).bin", "same.bin"}));
    EXPECT_EQ(restarted.activeCount(), 0);
    EXPECT_EQ(h.svc.requests().size(), requestsBefore);
}

namespace {
// Makes the settings folder fail from one point of the filing on: the flush of the finished
// file (before its target is stored) or that of the downloads folder (after the file was moved,
// before the list that says it is completed is written).
class FailSettingsFrom final : public FileSync {
public:
    enum class From { fileFlush, folderFlush };
    FailSettingsFrom(FailingSettingsDisk &settings, From from)
        : m_settings(settings)
        , m_from(from) {}
    bool syncData(const QString &, QString *) override {
        if (m_from == From::fileFlush)
            m_settings.failing = true;
        return true;
    }
    bool syncFolder(const QString &, QString *) override {
        if (m_from == From::folderFlush)
            m_settings.failing = true;
        return true;
    }

private:
    FailingSettingsDisk &m_settings;
    const From m_from;
};
} // namespace

// A new download whose list cannot be written gets its answer and writes none of its bytes: the
// item says that it waits for the list (the row reads it), and once a write lands it says so no
// more and its bytes come.
TEST(DownloadListWriter, ADownloadThatWaitsForItsListSaysSo) {
    DownloadHarness h;
    ASSERT_TRUE(h.start());
    FailingSettingsDisk settings;
    settings.failing = true;
    auto deps = h.deps();
    deps.settingsSync = &settings;
    deps.failedListWriteRetryMs = 20;
    auto &service = h.make(deps);
    ASSERT_EQ(service.startDirect(DownloadHarness::software("app", "1.0"), h.fileUrl("app", 1), 1),
              DownloadStartResult::started());
    const QUuid id = service.tasks().front().id;
    ASSERT_TRUE(waitUntil([&] { return h.itemAt(id).waitingForList; }, DownloadHarness::kPatienceMs));
    const DownloadItem waiting = h.itemAt(id);
    EXPECT_EQ(waiting.state.kind(), Kind::Downloading);
    EXPECT_EQ(waiting.receivedBytes, 0);
    EXPECT_EQ(QFileInfo(h.partialPathOf(id)).size(), 0);

    settings.failing = false;
    ASSERT_TRUE(h.waitForState(id, Kind::Completed));
    EXPECT_FALSE(h.itemAt(id).waitingForList);
    h.destroyService();
}

// A list that cannot be written (the settings folder full or read-only) files nothing: a finished
// file is moved into the downloads folder only once the list holding its place is on the disk,
// and its item is completed only once the list that says so is. Meanwhile the list is written
// again now and then, the user is told which folder takes nothing, and once a write goes
// through, the file is filed (once) and the warning goes.
TEST(DownloadListWriter, AListThatCannotBeWrittenLeavesItsFilesUnfiledUntilOneIs) {
    const struct {
        const char *name;
        FailSettingsFrom::From from;
        bool movedMeanwhile;
    } rows[] = {
        {"the write of the file's place fails", FailSettingsFrom::From::fileFlush, false},
        {"the write of the filed list fails", FailSettingsFrom::From::folderFlush, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        DownloadHarness h;
        ASSERT_TRUE(h.start());
        FailingSettingsDisk settings;
        FailSettingsFrom files(settings, row.from);
        auto deps = h.deps();
        deps.settingsSync = &settings;
        deps.fileSync = &files;
        deps.failedListWriteRetryMs = 20;
        auto &service = h.make(deps);
        int told = 0;
        service.onCompleted = [&](const DownloadItem &) { ++told; };
        const QString folder = QDir::toNativeSeparators(QFileInfo(h.defaults->fileName()).absolutePath());
        QStringList warnings;
        QObject::connect(h.defaults.get(), &UserDefaults::writabilityChanged, h.defaults.get(),
                         [&] { warnings << h.defaults->unwritableFolder(); });
        ASSERT_EQ(service.startDirect(DownloadHarness::software("app", "1.0"), h.fileUrl("app", 1), 1),
                  DownloadStartResult::started());
        const QUuid id = service.tasks().front().id;
        const QString partial = h.partialPathOf(id);

        // Written again and again, and never on the disk.
        ASSERT_TRUE(waitUntil([&] { return settings.failures >= 3; }, DownloadHarness::kPatienceMs));
        EXPECT_EQ(h.defaults->unwritableFolder(), folder);
        EXPECT_EQ(warnings, QStringList{folder});
        const DownloadItem waiting = h.itemAt(id);
        EXPECT_EQ(waiting.state.kind(), Kind::Downloading);
        EXPECT_EQ(told, 0);
        const QStringList filedMeanwhile = QDir(h.downloads + "/Applications").entryList(QDir::Files);
        EXPECT_EQ(filedMeanwhile, row.movedMeanwhile ? QStringList{"app-1.dmg"} : QStringList());
        EXPECT_EQ(QFileInfo::exists(partial), !row.movedMeanwhile);

        // The folder takes the file again.
        settings.failing = false;
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(QDir(h.downloads + "/Applications").entryList(QDir::Files), QStringList{"app-1.dmg"});
        EXPECT_EQ(h.itemAt(id).localURL->toLocalFile(), h.downloads + "/Applications/app-1.dmg");
        EXPECT_TRUE(h.defaults->unwritableFolder().isEmpty());
        EXPECT_EQ(warnings, QStringList({folder, QString()}));
        const QJsonArray stored = QJsonDocument::fromJson(listOnDisk(h).toUtf8()).array();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].toObject().value("stateRaw").toString(), "completed");
        h.destroyService();
    }
}
