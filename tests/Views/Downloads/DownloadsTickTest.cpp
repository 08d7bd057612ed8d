// The downloads page with a long list while downloads tick: 500 finished items restored from
// the stored list and two slow downloads from the stand-in service, in the real view in a
// window offscreen. A progress tick rebuilds nothing: it changes only the rows of the items
// that moved, only in the fields that moved, gathered to one update per frame; the rows' items
// (and so the control under the pointer) stay the same objects. A change of state rebuilds
// the page once, and so does a burst of changes of the list.

#include "DownloadsPageWindow.h"
#include "FinishedDownloads.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "Views/Downloads/DownloadsPage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>

namespace {

using Kind = DownloadState::Kind;

constexpr int finishedCount = 500;
// How long a promise may take on a loaded machine: a wait that holds returns at once.
constexpr int loadedMs = 30000;

// Every change a list model reports, by kind; for data changes the rows and role names.
struct ModelLog {
    struct Change {
        QString model;
        int row = -1;
        QStringList roles;
    };
    QList<Change> data;
    int structural = 0;

    void watch(QAbstractItemModel *model, const QString &name, QObject *context) {
        const auto structuralChange = [this] { ++structural; };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, context, structuralChange);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, structuralChange);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, context, structuralChange);
        QObject::connect(model, &QAbstractItemModel::modelReset, context, structuralChange);
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, context,
            [this, model, name](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                const QHash<int, QByteArray> names = model->roleNames();
                for (int row = from.row(); row <= to.row(); ++row) {
                    Change change{name, row, {}};
                    for (int role : roles)
                        if (names.contains(role))
                            change.roles << QString::fromUtf8(names.value(role));
                    data.append(change);
                }
            });
    }
    void clear() {
        data.clear();
        structural = 0;
    }
};

class DownloadsTick : public ::testing::Test, public DownloadsPageWindow {
protected:
    void SetUp() override {
        // A long history: 500 finished downloads of the last days, stored as the manager
        // stores them.
        storeFinishedDownloads(finishedCount, testHome() + QStringLiteral("/Downloads"));

        ASSERT_TRUE(svc.start());
        open(svc);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(downloads().tasks().size(), finishedCount);
    }

    void TearDown() override {
        close();
        deletePostponed();
    }

    QUuid start(const QString &slug) { return DownloadsPageWindow::start(svc, slug); }

    // Gives the stand-in's file of `slug` (version 1) this size.
    bool describeFile(const QString &slug, qint64 size) {
        const QJsonObject file{{"slug", slug}, {"versionId", 1}, {"size", size}};
        httplib::Client client("127.0.0.1", svc.port());
        const auto answer =
            client.Post("/__control/files", QJsonDocument(file).toJson().toStdString(), "application/json");
        return answer && answer->status == 200;
    }

    QQuickItem *row(const QUuid &id) {
        return findShown(window->contentItem(), "downloadRow_" + id.toString(QUuid::WithoutBraces));
    }
    QString status(const QUuid &id) {
        QQuickItem *label = findShown(row(id), QStringLiteral("rowStatus"));
        return label ? label->property("text").toString() : QString();
    }

    // The id of the item in row `row` of the list.
    QString itemIn(int row) { return page->rows()->get(row).value(QStringLiteral("id")).toString(); }

    StandInService svc;
};

} // namespace

TEST_F(DownloadsTick, AProgressTickChangesOnlyTheRowsAndFieldsThatMoved) {
    // Files far larger than the test lasts at this pace, so that no download ends (and moves
    // its row) while the ticks are watched, however slowly the machine runs.
    Answer slow;
    slow.options = {{"bytesPerSecond", 20000}};
    for (const char *slug : {"slow-a", "slow-b"}) {
        ASSERT_TRUE(describeFile(QString::fromLatin1(slug), 64 * 1024 * 1024));
        ASSERT_TRUE(svc.script(QStringLiteral("GET /files/%1/*").arg(QString::fromLatin1(slug)), slow));
    }
    const QUuid a = start(QStringLiteral("slow-a"));
    const QUuid b = start(QStringLiteral("slow-b"));
    const QSet<QString> ticking{a.toString(QUuid::WithoutBraces), b.toString(QUuid::WithoutBraces)};
    ASSERT_TRUE(waitUntil(
        [&] {
            return downloads().item(a)->receivedBytes > 0 && downloads().item(b)->receivedBytes > 0 &&
                   status(a).contains(QStringLiteral(" از ")) && status(b).contains(QStringLiteral(" از "));
        },
        loadedMs));
    ASSERT_EQ(downloads().tasks().size(), finishedCount + 2);

    // The rows stay the same objects while the downloads tick.
    QPointer<QQuickItem> rowA = row(a);
    ASSERT_TRUE(rowA);
    ModelLog log;
    log.watch(page->rows(), QStringLiteral("rows"), window.get());
    QSignalSpy headings(page, &DownloadsPage::headingsChanged);
    QSignalSpy rebuilds(page, &DownloadsPage::changed);
    int ticks = 0;
    QObject::connect(&downloads(), &DownloadService::itemChanged, window.get(), [&] { ++ticks; });
    const QString before = status(a);
    ASSERT_TRUE(waitUntil([&] { return status(a) != before && ticks >= 4; }, loadedMs));

    EXPECT_EQ(rebuilds.count(), 0) << "a progress tick rebuilt the page";
    EXPECT_EQ(log.structural, 0) << "rows were inserted, removed, moved or reset";
    ASSERT_FALSE(log.data.isEmpty());
    const QSet<QString> moving{QStringLiteral("status"),    QStringLiteral("ringProgress"),
                               QStringLiteral("ringPhase"), QStringLiteral("record"),
                               QStringLiteral("display"),   QStringLiteral("spokenName")};
    EXPECT_EQ(headings.count(), 0) << "a section's heading changed on a tick";
    for (const ModelLog::Change &change : std::as_const(log.data)) {
        EXPECT_TRUE(ticking.contains(itemIn(change.row))) << "row " << change.row << " changed on a tick";
        for (const QString &role : change.roles)
            EXPECT_TRUE(moving.contains(role)) << role.toStdString() << " changed on a tick";
    }
    EXPECT_EQ(rowA.data(), row(a));

    // Ticks that arrive together are one update in the next frame: reporting the same items
    // fifty times over does no work at once.
    log.clear();
    for (int i = 0; i < 50; ++i) {
        emit downloads().itemChanged(a);
        emit downloads().tasksChanged();
        emit downloads().itemChanged(b);
        emit downloads().tasksChanged();
    }
    EXPECT_TRUE(log.data.isEmpty());
    EXPECT_EQ(rebuilds.count(), 0);

    // Changes of the list from elsewhere come in bursts too (a queue starting many downloads):
    // nothing at once, then one rebuild in the next frame.
    for (int i = 0; i < 50; ++i)
        emit downloads().tasksChanged();
    EXPECT_EQ(rebuilds.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return rebuilds.count() > 0; }, loadedMs));
    EXPECT_EQ(rebuilds.count(), 1);
    rebuilds.clear();

    // A change of state moves a row to another section: the page is rebuilt once.
    downloads().pause(a);
    ASSERT_TRUE(waitUntil([&] { return downloads().item(a)->state.kind() == Kind::Paused; }, loadedMs));
    ASSERT_TRUE(waitUntil([&] { return status(a).startsWith(QStringLiteral("متوقف در ")); }, loadedMs))
        << status(a).toStdString();
    EXPECT_EQ(rebuilds.count(), 1);
}

// A long history costs the rows in view: only they (and a few beyond) have delegates, wherever
// the list is scrolled to, and the last row is there once the list is scrolled to its end.
TEST_F(DownloadsTick, OnlyTheRowsInViewHaveDelegates) {
    ASSERT_TRUE(waitUntil([&] { return page->rows()->count() == finishedCount; }, loadedMs));
    QQuickItem *list = findShown(window->contentItem(), QStringLiteral("downloadsList"));
    ASSERT_TRUE(list);
    const auto madeRows = [&] {
        QStringList ids;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName().startsWith(QLatin1String("downloadRow_")))
                ids << item->property("itemId").toString();
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(window->contentItem());
        return ids;
    };
    ASSERT_TRUE(nextFrame(window.get()));
    const QString first = page->rows()->get(0).value(QStringLiteral("id")).toString();
    const QString last = page->rows()->get(finishedCount - 1).value(QStringLiteral("id")).toString();
    QStringList made = madeRows();
    EXPECT_TRUE(made.contains(first));
    EXPECT_FALSE(made.contains(last));
    EXPECT_LT(made.size(), 40) << "rows far out of view have delegates";

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(nextFrame(window.get()));
    made = madeRows();
    EXPECT_TRUE(made.contains(last));
    EXPECT_FALSE(made.contains(first));
    EXPECT_LT(made.size(), 40) << "rows far out of view have delegates";
}

// A download that starts and ends on top of a long history touches its own row and, once it
// joins today's history, the row it comes before (no longer the first under the heading); the
// other 499 rows stay as they were.
TEST_F(DownloadsTick, AFinishedDownloadChangesOnlyItsRowAndTheOneBelowIt) {
    ASSERT_TRUE(waitUntil([&] { return page->rows()->count() == finishedCount; }, loadedMs));
    const QString formerFirst = itemIn(0);
    ASSERT_TRUE(page->rows()->get(0).value(QStringLiteral("sectionStart")).toBool());
    ModelLog log;
    log.watch(page->rows(), QStringLiteral("rows"), window.get());

    const QUuid id = start(QStringLiteral("frame-cut"));
    const QString added = id.toString(QUuid::WithoutBraces);
    ASSERT_TRUE(waitUntil(
        [&] {
            return downloads().item(id)->state.kind() == Kind::Completed && itemIn(0) == added &&
                   page->rows()->get(0).value(QStringLiteral("state")).toString() ==
                       QStringLiteral("completed");
        },
        loadedMs));
    EXPECT_EQ(itemIn(1), formerFirst);
    const QString today = page->rows()->get(1).value(QStringLiteral("sectionId")).toString();
    EXPECT_EQ(page->rows()->get(0).value(QStringLiteral("sectionId")).toString(), today);
    EXPECT_TRUE(page->rows()->get(0).value(QStringLiteral("sectionStart")).toBool());
    EXPECT_FALSE(page->rows()->get(1).value(QStringLiteral("sectionStart")).toBool());
    EXPECT_EQ(log.structural, 1) << "only the new row is inserted";
    for (const ModelLog::Change &change : std::as_const(log.data))
        EXPECT_TRUE(change.row <= 1) << "row " << change.row << " changed";
}

// The queue moving on touches the rows of the items that moved: a queued row shows its turn from
// its place under the queue's first row, so the rows further down the queue stay as they were.
TEST_F(DownloadsTick, TheQueueMovingOnLeavesTheRowsFurtherDownAlone) {
    ASSERT_TRUE(waitUntil([&] { return page->rows()->count() == finishedCount; }, loadedMs));
    Answer slow;
    slow.options = {{"bytesPerSecond", 20000}};
    for (const char *slug : {"queue-a", "queue-b", "queue-c", "queue-d"}) {
        ASSERT_TRUE(describeFile(QString::fromLatin1(slug), 64 * 1024 * 1024));
        ASSERT_TRUE(svc.script(QStringLiteral("GET /files/%1/*").arg(QString::fromLatin1(slug)), slow));
    }
    downloads().setMaxConcurrentDownloads(1);
    const QUuid a = start(QStringLiteral("queue-a"));
    const QUuid b = start(QStringLiteral("queue-b"));
    const QUuid c = start(QStringLiteral("queue-c"));
    const QUuid d = start(QStringLiteral("queue-d"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return status(b) == QStringLiteral("نوبت ۱") && status(c) == QStringLiteral("نوبت ۲") &&
                   status(d) == QStringLiteral("نوبت ۳");
        },
        loadedMs))
        << status(b).toStdString() << " / " << status(c).toStdString() << " / " << status(d).toStdString();

    ModelLog log;
    log.watch(page->rows(), QStringLiteral("rows"), window.get());
    downloads().cancel(a);
    ASSERT_TRUE(waitUntil(
        [&] { return status(c) == QStringLiteral("نوبت ۱") && status(d) == QStringLiteral("نوبت ۲"); },
        loadedMs))
        << status(c).toStdString() << " / " << status(d).toStdString();
    EXPECT_EQ(downloads().item(b)->state.kind(), Kind::Downloading);
    const QString last = d.toString(QUuid::WithoutBraces);
    for (const ModelLog::Change &change : std::as_const(log.data))
        EXPECT_NE(itemIn(change.row), last) << "the last queued row changed";
}
