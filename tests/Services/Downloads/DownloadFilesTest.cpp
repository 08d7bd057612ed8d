// Removing and clearing items, moving finished files to the Trash, and the file actions.

#include "DownloadHarness.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <cerrno>

#include <gtest/gtest.h>

using Kind = DownloadState::Kind;

namespace {
class DownloadFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.start()); }

    QUuid download(const QString &slug) {
        EXPECT_EQ(h.service().startDirect(DownloadHarness::software(slug, "1.0"), h.fileUrl(slug, 1), 1),
                  DownloadStartResult::started());
        const QUuid id = h.service().tasks().front().id;
        EXPECT_TRUE(h.waitForState(id, Kind::Completed));
        return id;
    }
    int storedCount() const {
        return int(QJsonDocument::fromJson(h.defaults->value("reveziz.downloads.v2").toString().toUtf8())
                       .array()
                       .size());
    }

    DownloadHarness h;
};
} // namespace

TEST_F(DownloadFiles, RemovingARunningItemStopsItAndStartsTheNext) {
    Answer slow;
    slow.options = {{"bytesPerSecond", 100000}};
    ASSERT_TRUE(h.svc.script("GET /files/*", slow));
    auto &service = h.make();
    service.setMaxConcurrentDownloads(1);
    ASSERT_EQ(service.startDirect(DownloadHarness::software("a", "1"), h.fileUrl("a", 1), 1),
              DownloadStartResult::started());
    const QUuid running = service.tasks().front().id;
    ASSERT_EQ(service.startDirect(DownloadHarness::software("b", "1"), h.fileUrl("b", 1), 1),
              DownloadStartResult::started());
    const QUuid next = service.tasks().front().id;
    ASSERT_TRUE(h.waitFor(running, [](const DownloadItem &i) { return i.receivedBytes > 0; }));
    const QString partial = h.itemAt(running).partialURL->toLocalFile();

    service.remove(running);
    EXPECT_FALSE(service.item(running));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(h.itemAt(next).state.kind(), Kind::Downloading);
    EXPECT_TRUE(waitUntil([&] { return storedCount() == 1; }, DownloadHarness::kPatienceMs));
    ASSERT_TRUE(h.waitForState(next, Kind::Completed));
    EXPECT_FALSE(QFileInfo::exists(partial)); // the stopped transfer wrote nothing more

    // An unknown id still writes the (unchanged) list.
    h.defaults->remove("reveziz.downloads.v2");
    service.remove(QUuid::createUuid());
    EXPECT_TRUE(waitUntil([&] { return storedCount() == 1; }, DownloadHarness::kPatienceMs));
}

TEST_F(DownloadFiles, RemovingAndClearingKeepFinishedFilesButNotPartials) {
    auto &service = h.make();
    const QUuid done = download("done");
    const QString file = h.itemAt(done).localURL->toLocalFile();
    Answer cut;
    cut.closeAfterBytes = 1000;
    ASSERT_TRUE(h.svc.script("GET /files/broken/*", {cut, Answer::withStatus(400), Answer::withStatus(400)}));
    ASSERT_EQ(service.startDirect(DownloadHarness::software("broken", "1"), h.fileUrl("broken", 1), 1),
              DownloadStartResult::started());
    const QUuid failed = service.tasks().front().id;
    ASSERT_TRUE(h.waitForState(failed, Kind::Failed));

    service.clear({});
    EXPECT_EQ(service.count(), 2);
    service.clear({"completed", "canceled"});
    EXPECT_FALSE(service.item(done));
    EXPECT_TRUE(QFileInfo::exists(file));

    const QString partial = h.itemAt(failed).partialURL->toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(partial));
    service.remove(failed);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(service.count(), 0);
    EXPECT_TRUE(waitUntil([&] { return storedCount() == 0; }, DownloadHarness::kPatienceMs));
}

TEST_F(DownloadFiles, MovesToTheTrashOnlyWhatTheTrashTook) {
    auto &service = h.make();
    QSignalSpy warnings(&service, &DownloadService::warningRaised);
    const QUuid kept = download("kept");
    const QString keptFile = h.itemAt(kept).localURL->toLocalFile();

    h.workspace.trashSucceeds = false;
    EXPECT_FALSE(service.moveToTrash(kept));
    EXPECT_TRUE(service.item(kept)); // the item still points at its file
    EXPECT_TRUE(QFileInfo::exists(keptFile));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), "انتقال فایل به سطل زباله ممکن نشد.");

    h.workspace.trashSucceeds = true;
    EXPECT_TRUE(service.moveToTrash(kept));
    EXPECT_FALSE(service.item(kept));
    EXPECT_EQ(h.workspace.trashed, (QStringList{keptFile, keptFile}));

    // A file already gone: the item goes, the Trash is not asked.
    const QUuid gone = download("gone");
    QFile::remove(h.itemAt(gone).localURL->toLocalFile());
    EXPECT_TRUE(service.moveToTrash(gone));
    EXPECT_FALSE(service.item(gone));
    EXPECT_EQ(h.workspace.trashed.size(), 2);
    EXPECT_FALSE(service.moveToTrash(QUuid::createUuid()));
}

TEST_F(DownloadFiles, MissingFilesAreNoticedByTheFileActions) {
    auto &service = h.make();
    const QUuid id = download("app");
    const QUrl file = *h.itemAt(id).localURL;

    EXPECT_TRUE(service.openFile(file));
    EXPECT_TRUE(service.revealInFinder(file));
    EXPECT_EQ(h.workspace.opened, (QList<QUrl>{file}));
    EXPECT_EQ(h.workspace.revealed, (QStringList{file.toLocalFile()}));

    QFile moved(file.toLocalFile());
    ASSERT_TRUE(moved.rename(file.toLocalFile() + ".away"));
    EXPECT_FALSE(service.openFile(file));
    EXPECT_TRUE(h.itemAt(id).fileMissing);
    EXPECT_EQ(h.workspace.opened.size(), 1);

    ASSERT_TRUE(moved.rename(file.toLocalFile()));
    service.refreshFileExistence();
    EXPECT_FALSE(h.itemAt(id).fileMissing);
    ASSERT_TRUE(QFile::remove(file.toLocalFile()));
    EXPECT_FALSE(service.revealInFinder(file));
    EXPECT_TRUE(h.itemAt(id).fileMissing);
}

TEST_F(DownloadFiles, NameClashesAreNumberedAcrossDownloads) {
    auto &service = h.make();
    for (int v = 1; v <= 3; ++v)
        ASSERT_TRUE(h.describeFile("same", v,
                                   {{"size", 3000}, {"contentDisposition", "attachment; filename=App.dmg"}}));
    QStringList names;
    for (int v = 1; v <= 3; ++v) {
        ASSERT_EQ(service.startDirect(DownloadHarness::software("same", QString::number(v)),
                                      h.fileUrl("same", v), v),
                  DownloadStartResult::started());
        const QUuid id = service.tasks().front().id;
        ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        names.append(QFileInfo(h.itemAt(id).localURL->toLocalFile()).fileName());
    }
    EXPECT_EQ(names, (QStringList{"App.dmg", "App (2).dmg", "App (3).dmg"}));
}

namespace {
// A downloads folder that takes names of at most 143 bytes, as an encrypted home folder does, and
// refuses a longer name as such a folder does. `says`: it reports that limit (a FUSE mount that
// encrypts names may report 255 all the same). `otherFileSystem`: the partial files are on
// another file system, so that each file is copied there and only then named.
class ShortNamesDisk final : public SystemFileSync {
public:
    ShortNamesDisk(QString folder, bool says, bool otherFileSystem)
        : m_folder(std::move(folder))
        , m_says(says)
        , m_otherFileSystem(otherFileSystem) {}
    qint64 nameMax(const QString &folder) override {
        return m_says && folder.startsWith(m_folder) ? kLimit : SystemFileSync::nameMax(folder);
    }
    int rename(const QString &from, const QString &to) override {
        if (!to.startsWith(m_folder))
            return SystemFileSync::rename(from, to);
        if (m_otherFileSystem && !from.startsWith(m_folder))
            return EXDEV;
        if (QFileInfo(to).fileName().toUtf8().size() > kLimit) {
            ++refusals;
            return ENAMETOOLONG;
        }
        return SystemFileSync::rename(from, to);
    }
    static constexpr qint64 kLimit = 143;
    std::atomic<int> refusals{0};

private:
    const QString m_folder;
    const bool m_says;
    const bool m_otherFileSystem;
};
} // namespace

// A name longer than the downloads folder's file system takes is filed cut to its limit, in whole
// characters, with its extension; a second file of that name is numbered within the limit too.
// A folder that reports a longer limit than it takes refuses the name first: the file is filed
// again under a name cut short enough, moved or copied there, and the next one is cut at once.
TEST_F(DownloadFiles, ANameLongerThanTheFolderTakesIsFiledCutToItsLimit) {
    // Persian letters (2 bytes each), joiners (3) and an emoji (4): no cut splits a character.
    const QString base =
        QString("نرم‌افزار ویرایش عکس 📷 و فیلم حرفه‌ای ").repeated(2) +
        "برای مک با امکانات تازه";
    const QString wanted = base + ".dmg";
    ASSERT_GT(wanted.toUtf8().size(), ShortNamesDisk::kLimit);
    ASSERT_LE(wanted.toUtf8().size(), 200); // whole on an ordinary disk
    const struct {
        const char *name;
        bool says;
        bool otherFileSystem;
        int refusals;
    } rows[] = {
        {"the folder says its limit", true, false, 0},
        {"the folder does not say it", false, false, 1},
        {"the folder does not say it, on another file system", false, true, 1},
    };
    int made = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString slug = QStringLiteral("long%1").arg(++made);
        QDir(h.downloads).removeRecursively();
        ShortNamesDisk disk(h.downloads, row.says, row.otherFileSystem);
        auto deps = h.deps();
        deps.fileSync = &disk;
        auto &service = h.make(deps);
        QStringList names;
        for (int v = 1; v <= 2; ++v) {
            ASSERT_TRUE(h.describeFile(
                slug, v,
                {{"size", 3000},
                 {"contentDisposition",
                  "attachment; filename*=UTF-8''" + QString::fromLatin1(QUrl::toPercentEncoding(wanted))}}));
            ASSERT_EQ(service.startDirect(DownloadHarness::software(slug, QString::number(v)),
                                          h.fileUrl(slug, v), v),
                      DownloadStartResult::started());
            const QUuid id = service.tasks().front().id;
            ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(h.itemAt(id).state.message());
            EXPECT_EQ(QFileInfo(h.itemAt(id).localURL->toLocalFile()).size(), 3000);
            EXPECT_FALSE(QFileInfo::exists(h.partialPathOf(id)));
            names.append(QFileInfo(h.itemAt(id).localURL->toLocalFile()).fileName());
        }
        EXPECT_EQ(disk.refusals, row.refusals);
        for (const QString &name : names) {
            SCOPED_TRACE(qPrintable(name));
            EXPECT_LE(name.toUtf8().size(), ShortNamesDisk::kLimit);
            EXPECT_GT(name.toUtf8().size(), ShortNamesDisk::kLimit - 12); // cut no further than needed
            EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);            // whole characters
        }
        ASSERT_EQ(names.size(), 2);
        ASSERT_TRUE(names[0].endsWith(".dmg"));
        EXPECT_TRUE(base.startsWith(names[0].chopped(4)));
        ASSERT_TRUE(names[1].endsWith(" (2).dmg"));
        EXPECT_TRUE(base.startsWith(names[1].chopped(8)));
        // Nothing else in the folder: no copy left under a name of its own.
        EXPECT_EQ(QDir(h.downloads + "/Applications").entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

// The downloads folder on another file system than the partial files: each finished file is
// copied there beside the main thread, under a name of its own until it is whole and on the disk.
// A disk that fills up midway leaves no file under the target's name and the whole partial file
// kept; trying again files that partial file, after a restart too, and fetches nothing.
TEST_F(DownloadFiles, FilingOntoAnotherFileSystemCopiesBesideTheMainThread) {
    struct Row {
        const char *slug;
        qint64 holdAt; // the copy waits after this many bytes until the case has looked
        qint64 room;   // what the other file system takes (-1: no end)
    };
    const Row rows[] = {
        {"slow", 100000, -1}, // a slow disk
        {"full", -1, 100000}, // a disk that fills up after 100,000 bytes
    };
    constexpr qint64 kSize = 3 * 1024 * 1024 + 1000; // a few steps of the copy
    for (const Row &row : rows) {
        SCOPED_TRACE(row.slug);
        const QString slug = row.slug;
        ASSERT_TRUE(h.describeFile(slug, 1, {{"size", kSize}}));
        const QByteArray source = h.fetchFile(slug, 1);
        WatchedFolderDisk disk(h.downloads, true);
        disk.holdAt = row.holdAt;
        disk.room = row.room;
        auto deps = h.deps();
        deps.fileSync = &disk;
        auto &service = h.make(deps);
        ASSERT_EQ(service.startDirect(DownloadHarness::software(slug, "1.0"), h.fileUrl(slug, 1), 1),
                  DownloadStartResult::started());
        const QUuid id = service.tasks().front().id;
        const QString partial = h.partialPathOf(id);
        const QString folder = h.downloads + "/Applications";
        const QString target = folder + "/" + slug + "-1.dmg";
        QDir().mkpath(folder);
        QFile::remove(target);
        auto inFolder = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };

        if (row.holdAt >= 0) {
            // Held midway, the main thread turns: the item is still on its way, and only the copy's
            // own hidden name is in the folder.
            ASSERT_TRUE(waitUntil([&] { return disk.held.load(); }, DownloadHarness::kPatienceMs));
            EXPECT_TRUE(h.itemAt(id).state.isDownloading());
            const QStringList copying = inFolder();
            ASSERT_EQ(copying.size(), 1);
            EXPECT_TRUE(copying.front().startsWith(".")) << qPrintable(copying.front());
            EXPECT_FALSE(QFileInfo::exists(target));
            disk.release.release();
            ASSERT_TRUE(h.waitForState(id, Kind::Completed));
        } else {
            ASSERT_TRUE(h.waitForState(id, Kind::Failed));
            EXPECT_EQ(h.itemAt(id).state.message(),
                      "ذخیره فایل ممکن نشد: فضای دیسک پوشه‌ی «" + folder +
                          "» پر است.");
            EXPECT_EQ(inFolder(), QStringList()); // what was written is gone
            EXPECT_EQ(QFileInfo(partial).size(), kSize);
            const qsizetype requests = h.fileRequests(slug, 1).size();

            // After a restart, with room made, the row's retry files the same bytes again.
            h.make(deps);
            ASSERT_TRUE(h.itemAt(id).state.isFailed());
            disk.room = -1;
            h.service().retryOrResume(id);
            ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(h.itemAt(id).state.message());
            EXPECT_EQ(h.fileRequests(slug, 1).size(), requests);
        }
        EXPECT_FALSE(disk.wroteOnTheMainThread);
        EXPECT_EQ(h.itemAt(id).localURL, QUrl::fromLocalFile(target));
        EXPECT_EQ(inFolder(), QStringList{slug + "-1.dmg"});
        EXPECT_EQ(sha256OfFile(target), sha256(source));
        EXPECT_FALSE(QFileInfo::exists(partial));
        h.destroyService();
        QFile::remove(target);
    }
}

namespace {
// The machine's disk, refusing the flush of a file's data while told to.
class RefusingFlush final : public SystemFileSync {
public:
    bool syncData(const QString &path, QString *error) override {
        if (!refuse.load())
            return SystemFileSync::syncData(path, error);
        if (error)
            *error = QStringLiteral("Input/output error");
        return false;
    }
    std::atomic<bool> refuse{false};
};
} // namespace

// A filing that fails before a target could be chosen for the file (its folder cannot be made, or
// the whole partial file cannot be flushed) keeps the partial file as whole: trying again, after a
// restart too, files it, with a target chosen anew, and fetches nothing.
TEST_F(DownloadFiles, AFilingThatFailsBeforeItsTargetIsChosenIsFiledAgainWithoutARequest) {
    struct Row {
        const char *slug;
        const char *postType;
        const char *folder; // the file's folder in the downloads folder
        QString blocker;    // a file where a folder must be made (empty: none)
        bool refuseFlush;
        bool restart; // the application restarts before the user tries again
    };
    const Row rows[] = {
        {"folder", "apps", "Applications", h.downloads, false, false},    // the downloads folder gone
        {"typed", "games", "Games", h.downloads + "/Games", false, true}, // no type folder
        {"flush", "apps", "Applications", {}, true, false},               // the disk refuses the flush
        {"flushed", "apps", "Applications", {}, true, true},
    };
    constexpr qint64 kSize = 300000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.slug);
        const QString slug = row.slug;
        ASSERT_TRUE(h.describeFile(slug, 1, {{"size", kSize}}));
        const QByteArray source = h.fetchFile(slug, 1);
        if (!row.blocker.isEmpty()) {
            QDir().mkpath(QFileInfo(row.blocker).absolutePath());
            QFile blocker(row.blocker);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        RefusingFlush disk;
        disk.refuse = row.refuseFlush;
        auto deps = h.deps();
        deps.fileSync = &disk;
        auto &service = h.make(deps);
        ASSERT_EQ(
            service.startDirect(DownloadHarness::software(slug, "1.0", row.postType), h.fileUrl(slug, 1), 1),
            DownloadStartResult::started());
        const QUuid id = service.tasks().front().id;
        ASSERT_TRUE(h.waitForState(id, Kind::Failed));
        EXPECT_TRUE(h.itemAt(id).state.message().startsWith("ذخیره فایل ممکن نشد: "))
            << qPrintable(h.itemAt(id).state.message());
        const QString partial = h.partialPathOf(id);
        EXPECT_EQ(QFileInfo(partial).size(), kSize);
        const qsizetype requests = h.fileRequests(slug, 1).size();

        // The cause goes: the folder is free to be made, the disk takes the flush.
        if (!row.blocker.isEmpty())
            ASSERT_TRUE(QFile::remove(row.blocker));
        disk.refuse = false;
        if (row.restart) {
            h.make(deps);
            ASSERT_TRUE(h.itemAt(id).state.isFailed());
        }
        h.service().retryOrResume(id);
        ASSERT_TRUE(h.waitForState(id, Kind::Completed)) << qPrintable(h.itemAt(id).state.message());
        EXPECT_EQ(h.fileRequests(slug, 1).size(), requests);
        const QString filed = h.downloads + "/" + row.folder + "/" + slug + "-1.dmg";
        EXPECT_EQ(h.itemAt(id).localURL, QUrl::fromLocalFile(filed));
        EXPECT_EQ(sha256OfFile(filed), sha256(source));
        EXPECT_FALSE(QFileInfo::exists(partial));
        h.destroyService();
    }
}
