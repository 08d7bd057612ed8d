// Removing and clearing items, moving finished files to the Trash, and the file actions.

#include "DownloadHarness.h"

#include <QFileInfo>
#include <QSignalSpy>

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
