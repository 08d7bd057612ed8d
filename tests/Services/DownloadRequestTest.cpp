#include "AppStateHarness.h"
#include "StandInService.h"
#include "StandInSignIn.h"

#include "Networking/APIClient.h"
#include "Networking/Endpoints/SoftwareAPI.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

SoftwareItem makeItem(const QString &slug = QStringLiteral("tool"),
                      const QString &title = QStringLiteral("Tool"),
                      std::optional<QString> version = QStringLiteral("1.0")) {
    SoftwareItem item;
    item.id = 5;
    item.slug = slug;
    item.title = title;
    item.version = version;
    item.postType = QStringLiteral("apps");
    return item;
}

QList<PetSignal> signalsOf(const QSignalSpy &spy) {
    QList<PetSignal> out;
    for (const QList<QVariant> &args : spy)
        out.append(args[0].value<PetSignal>());
    return out;
}

struct Fixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        h = std::make_unique<StateHarness>(svc.baseUrl());
        ASSERT_TRUE(waitUntil([&] { return !auth().isRestoring(); }));
        pets = std::make_unique<QSignalSpy>(h->state.get(), &AppState::petSignal);
    }

    AppState &state() { return *h->state; }
    AuthService &auth() { return *h->state->auth(); }
    DownloadService &downloads() { return *h->state->downloads(); }

    void signIn() { signInAgainst(svc, auth()); }

    std::optional<DownloadItem> waitForItem(const std::function<bool(const DownloadItem &)> &predicate) {
        std::optional<DownloadItem> found;
        waitUntil(
            [&] {
                for (const DownloadItem &item : downloads().tasks())
                    if (predicate(item)) {
                        found = item;
                        return true;
                    }
                return false;
            },
            15000);
        return found;
    }

    StandInService svc;
    std::unique_ptr<StateHarness> h;
    std::unique_ptr<QSignalSpy> pets;
};

using DownloadRequest = Fixture;

} // namespace

TEST_F(DownloadRequest, SignedOutRequestWaitsForSignInAndThenRunsInFull) {
    runTask(state().requestDownload(makeItem("first", "First"), 11));
    runTask(state().requestDownload(makeItem("second", "Second"), 12));
    EXPECT_EQ(state().notice(), Notice::loginRequired());
    EXPECT_TRUE(auth().isLoginPresented());
    EXPECT_EQ(signalsOf(*pets),
              (QList<PetSignal>{PetSignal::loginGate("First"), PetSignal::loginGate("Second")}));
    ASSERT_TRUE(state().pendingDownloadAfterAuth().has_value());
    EXPECT_EQ(state().pendingDownloadAfterAuth()->item.slug, QStringLiteral("second"));
    EXPECT_TRUE(svc.requests("GET", "/download/second/12").isEmpty());

    pets->clear();
    signIn();
    EXPECT_FALSE(state().pendingDownloadAfterAuth().has_value());
    EXPECT_EQ(signalsOf(*pets), QList<PetSignal>{PetSignal::downloadStarted()});
    EXPECT_EQ(state().notice(),
              Notice::downloadQueued(QStringLiteral("دانلود «Second» شروع شد."), Notice::Kind::success));
    // Only the second request ran; it downloads to the end.
    const std::optional<DownloadItem> done =
        waitForItem([](const DownloadItem &i) { return i.state.isCompleted(); });
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->slug, QStringLiteral("second"));
    EXPECT_EQ(downloads().count(), 1);

    // The application is in the background: a notification for this item, and the pet hears.
    ASSERT_TRUE(waitUntil([&] { return !h->notifier.posted.isEmpty(); }));
    const NotificationRequest note = h->notifier.posted.last();
    EXPECT_EQ(note.identifier,
              QStringLiteral("download-") + done->id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(note.title, QStringLiteral("دانلود کامل شد"));
    EXPECT_EQ(note.body, QStringLiteral("Second"));
    const PetSignal finished = signalsOf(*pets).last();
    EXPECT_EQ(finished.kind, PetSignal::Kind::downloadFinished);
    EXPECT_EQ(finished.folder, QUrl::fromLocalFile(QFileInfo(done->localURL->toLocalFile()).path()));

    // Asked again: already on disk, shown in the file manager.
    runTask(state().requestDownload(makeItem("second", "Second"), 12));
    EXPECT_EQ(state().notice(),
              Notice::message(QStringLiteral("این فایل قبلاً دانلود شده است."), Notice::Kind::info));
    EXPECT_EQ(h->workspace.revealed, QStringList{done->localURL->toLocalFile()});
}

// A download is told as it starts, and only then: a file already on disk is told as already there
// alone, asked for by its version or by the item (its current version looked up first).
TEST_F(DownloadRequest, AFileAlreadyThereIsToldAsThereAlone) {
    signIn();
    QSignalSpy told(h->state.get(), &AppState::announcement);
    runTask(state().requestDownload(makeItem("second", "Second"), 12));
    ASSERT_TRUE(waitForItem([](const DownloadItem &i) { return i.state.isCompleted(); }).has_value());
    ASSERT_GE(told.size(), 1);
    EXPECT_EQ(told.first().first().toString(), QStringLiteral("دانلود شروع شد، Second"));

    ASSERT_TRUE(svc.script(
        "GET /software/second",
        Answer::withStatus(
            200, json({{"data", QJsonObject{{"slug", "second"},
                                            {"version", QJsonObject{{"id", 12}, {"version", "1.0"}}}}}}))));
    const Notice already =
        Notice::message(QStringLiteral("این فایل قبلاً دانلود شده است."), Notice::Kind::info);
    for (const std::optional<qint64> version : {std::optional<qint64>(12), std::optional<qint64>()}) {
        told.clear();
        state().setNotice(std::nullopt);
        runTask(state().requestDownload(makeItem("second", "Second"), version));
        EXPECT_EQ(state().notice(), already);
        EXPECT_TRUE(told.isEmpty()) << told.first().first().toString().toStdString();
    }
}

TEST_F(DownloadRequest, SignedOutListWaitsWholeForSignIn) {
    // Three items in one call (an update-all press): one gate, then all three in list order.
    const QList<SoftwareItem> items{makeItem("first", "First"), makeItem("second", "Second"),
                                    makeItem("third", "Third")};
    int versionId = 40;
    for (const SoftwareItem &item : items)
        ASSERT_TRUE(svc.script(
            QStringLiteral("GET /software/") + item.slug,
            Answer::withStatus(
                200, json({{"data", QJsonObject{{"slug", item.slug},
                                                {"version",
                                                 QJsonObject{{"id", ++versionId}, {"version", "2.0"}}}}}}))));

    // Dismissing the card forgets a waiting list.
    runTask(state().requestDownloads(items));
    EXPECT_TRUE(state().hasPendingDownload());
    auth().dismissLogin();
    EXPECT_FALSE(state().hasPendingDownload());
    pets->clear();

    runTask(state().requestDownloads(items));
    EXPECT_EQ(state().notice(), Notice::loginRequired());
    EXPECT_TRUE(auth().isLoginPresented());
    EXPECT_EQ(signalsOf(*pets), QList<PetSignal>{PetSignal::loginGate("First")});
    ASSERT_EQ(state().pendingBatchAfterAuth().size(), 3);
    EXPECT_FALSE(state().pendingDownloadAfterAuth().has_value());

    pets->clear();
    signIn();
    ASSERT_TRUE(waitUntil([&] { return downloads().count() == 3; }, 20000));
    EXPECT_FALSE(state().hasPendingDownload());
    QStringList slugs;
    for (const DownloadItem &item : downloads().tasks())
        slugs.prepend(item.slug); // the list is newest first
    EXPECT_EQ(slugs, (QStringList{"first", "second", "third"}));
    // One start per request (finished downloads may have told the pet too by now).
    int started = 0;
    for (const PetSignal &s : signalsOf(*pets))
        started += s.kind == PetSignal::Kind::downloadStarted;
    EXPECT_EQ(started, 3);
}

TEST_F(DownloadRequest, DismissingTheCardForgetsWhatWaited) {
    runTask(state().requestDownload(makeItem(), 11));
    state().resumeAfterLogin(QUuid::createUuid());
    auth().dismissLogin();
    EXPECT_FALSE(state().pendingDownloadAfterAuth().has_value());
    EXPECT_FALSE(state().pendingResumeItemID().has_value());
    pets->clear();
    signIn();
    EXPECT_TRUE(pets->isEmpty());
    EXPECT_EQ(downloads().count(), 0);
}

// The current version is looked up first. A refused look-up, and an item that names no version,
// end the request as a failed row that says why (not a word lost with a closed window), told by
// a notification while the application is not in front; the row's retry looks the version up
// again and downloads it.
TEST_F(DownloadRequest, TheCurrentVersionIsLookedUp) {
    signIn();
    const auto failedRow = [&] { return downloads().tasks().first(); };
    // The lookup fails: the service's reason, as the notice and as a failed row.
    ASSERT_TRUE(svc.script("GET /software/tool", Answer::withStatus(500, json({{"message", "x"}}))));
    runTask(state().requestDownload(makeItem(QStringLiteral("tool"), QStringLiteral("Tool"), std::nullopt),
                                    std::nullopt));
    ASSERT_TRUE(state().notice().has_value());
    EXPECT_EQ(state().notice()->kind, Notice::Kind::danger);
    ASSERT_EQ(downloads().count(), 1);
    const DownloadItem refused = failedRow();
    EXPECT_TRUE(refused.state.isFailed());
    EXPECT_EQ(state().notice()->text, refused.state.message());
    EXPECT_FALSE(refused.versionId);
    EXPECT_TRUE(downloads().requests().isEmpty());
    ASSERT_EQ(h->notifier.posted.size(), 1);
    EXPECT_EQ(h->notifier.posted[0].title, QStringLiteral("دانلود انجام نشد"));
    EXPECT_EQ(h->notifier.posted[0].body, QStringLiteral("Tool\n") + refused.state.message());
    EXPECT_EQ(h->notifier.posted[0].identifier,
              QStringLiteral("download-") + refused.id.toString(QUuid::WithoutBraces).toUpper());

    // No current version: a warning, and a failed row that says so; in front, no notification.
    h->applicationActive = true;
    ASSERT_TRUE(svc.script("GET /software/tool",
                           Answer::withStatus(200, json({{"data", QJsonObject{{"slug", "tool"}}}}))));
    runTask(state().requestDownload(makeItem(), std::nullopt));
    EXPECT_EQ(state().notice(),
              Notice::message(QStringLiteral("نسخه‌ای برای دانلود یافت نشد."),
                              Notice::Kind::warning));
    ASSERT_EQ(downloads().count(), 2);
    EXPECT_EQ(failedRow().state, DownloadState::failed(QStringLiteral(
                                     "نسخه‌ای برای دانلود یافت نشد.")));
    EXPECT_EQ(h->notifier.posted.size(), 1);

    // A current version: its id is downloaded under its version text.
    const QByteArray current = json(
        {{"data", QJsonObject{{"slug", "tool"}, {"version", QJsonObject{{"id", 33}, {"version", "2.0"}}}}}});
    ASSERT_TRUE(svc.script("GET /software/tool", Answer::withStatus(200, current)));
    runTask(state().requestDownload(makeItem(), std::nullopt));
    ASSERT_EQ(downloads().count(), 3);
    EXPECT_EQ(downloads().tasks().first().version, QStringLiteral("2.0"));
    EXPECT_EQ(downloads().tasks().first().versionId, 33);
    EXPECT_EQ(svc.counter("download-link:tool/33"), 1);
    // One downloadStarted per signed-in request, lookups that failed included.
    int started = 0;
    for (const PetSignal &s : signalsOf(*pets))
        started += s.kind == PetSignal::Kind::downloadStarted;
    EXPECT_EQ(started, 3);

    // The refused row tried again: its version is looked up, then its link, and it downloads.
    ASSERT_TRUE(svc.script("GET /software/tool", Answer::withStatus(200, current)));
    downloads().retryOrResume(refused.id);
    ASSERT_TRUE(waitUntil([&] { return downloads().item(refused.id)->state.isCompleted(); }, 15000));
    EXPECT_EQ(downloads().item(refused.id)->versionId, 33);
    EXPECT_EQ(downloads().item(refused.id)->version, QStringLiteral("2.0"));
    EXPECT_EQ(svc.counter("download-link:tool/33"), 2);
}

TEST_F(DownloadRequest, APausedDownloadOfTheSameVersionIsResumed) {
    signIn();
    Answer slow;
    slow.stallAfterBytes = 1000;
    slow.stallMs = 4000;
    ASSERT_TRUE(svc.script("GET /files/*", slow));
    runTask(state().requestDownload(makeItem(), 11));
    std::optional<DownloadItem> item = waitForItem([](const DownloadItem &i) { return i.receivedBytes > 0; });
    ASSERT_TRUE(item.has_value());
    downloads().pause(item->id);
    ASSERT_TRUE(waitForItem([](const DownloadItem &i) { return i.state.isPaused(); }).has_value());

    h->applicationActive = true;
    // The detail names no current version, but the entry's own version is in the list: the
    // in-progress notice wins over the missing version.
    ASSERT_TRUE(svc.script("GET /software/tool",
                           Answer::withStatus(200, json({{"data", QJsonObject{{"slug", "tool"}}}}))));
    runTask(state().requestDownload(makeItem(), std::nullopt));
    EXPECT_EQ(state().notice(),
              Notice::downloadQueued(QStringLiteral("این فایل در حال دانلود است."), Notice::Kind::info));
    EXPECT_EQ(downloads().count(), 1);
    EXPECT_FALSE(downloads().item(item->id)->state.isPaused());

    // Finished while the application is in front: no notification, the pet still hears.
    ASSERT_TRUE(waitForItem([](const DownloadItem &i) { return i.state.isCompleted(); }).has_value());
    ASSERT_TRUE(waitUntil([&] { return signalsOf(*pets).last().kind == PetSignal::Kind::downloadFinished; }));
    EXPECT_TRUE(h->notifier.posted.isEmpty());
}

TEST_F(DownloadRequest, ARefusedMoveToTheTrashBecomesAWarningNotice) {
    signIn();
    runTask(state().requestDownload(makeItem(), 11));
    std::optional<DownloadItem> done =
        waitForItem([](const DownloadItem &i) { return i.state.isCompleted(); });
    ASSERT_TRUE(done.has_value());

    h->workspace.trashSucceeds = false;
    EXPECT_FALSE(downloads().moveToTrash(done->id));
    EXPECT_EQ(downloads().count(), 1);
    EXPECT_EQ(state().notice(),
              Notice::message(QStringLiteral("انتقال فایل به سطل زباله ممکن نشد."), Notice::Kind::warning));
}

TEST_F(DownloadRequest, VersionIdsBeyondThirtyTwoBitsReachTheDownloadWhole) {
    signIn();
    // The current version, looked up.
    ASSERT_TRUE(
        svc.script("GET /software/tool",
                   Answer::withStatus(
                       200, json({{"data", QJsonObject{{"slug", "tool"},
                                                       {"version", QJsonObject{{"id", qint64(5000000033)},
                                                                               {"version", "2.0"}}}}}}))));
    runTask(state().requestDownload(makeItem(), std::nullopt));
    ASSERT_EQ(downloads().count(), 1);
    EXPECT_EQ(downloads().tasks().first().versionId, qint64(5000000033));
    EXPECT_EQ(svc.counter("download-link:tool/5000000033"), 1);

    // Another version, named by the views (a script number arrives as a double).
    const QVariantMap other{{"id", 5}, {"slug", "other"}, {"title", "Other"}, {"version", "3.0"}};
    state().requestDownload(other, QVariant(5000000034.0));
    ASSERT_TRUE(waitUntil([&] { return downloads().count() == 2; }, 10000));
    EXPECT_EQ(svc.counter("download-link:other/5000000034"), 1);
    EXPECT_TRUE(svc.requests("GET", "/software/other").isEmpty());
}

// «دریافت» clicked again while the first click is still looked up joins it: one row, one
// download, and the same notice as for a download under way. A different version is its own.
TEST_F(DownloadRequest, ASecondClickWhileTheFirstIsLookedUpJoinsIt) {
    signIn();
    Answer details = Answer::withStatus(
        200, json({{"data", QJsonObject{{"slug", "tool"},
                                        {"version", QJsonObject{{"id", 33}, {"version", "2.0"}}}}}}));
    details.hold = QStringLiteral("details");
    ASSERT_TRUE(svc.script("GET /software/tool", details));
    QCoro::Task<void> first = state().requestDownload(makeItem(), std::nullopt);
    ASSERT_EQ(downloads().requests().size(), 1);
    runTask(state().requestDownload(makeItem(), std::nullopt));
    EXPECT_EQ(downloads().requests().size(), 1);
    EXPECT_EQ(state().notice(),
              Notice::downloadQueued(QStringLiteral("این فایل در حال دانلود است."), Notice::Kind::info));
    ASSERT_TRUE(svc.script("GET /download/*", Answer::held("link")));
    QCoro::Task<void> other = state().requestDownload(makeItem(), 77);
    EXPECT_EQ(downloads().requests().size(), 2);

    ASSERT_TRUE(svc.release(QStringLiteral("details")));
    ASSERT_TRUE(svc.release(QStringLiteral("link")));
    runTask(std::move(first));
    runTask(std::move(other));
    EXPECT_TRUE(downloads().requests().isEmpty());
    EXPECT_EQ(downloads().count(), 2);
    EXPECT_EQ(svc.counter("download-link"), 2);
}

// A request cancelled from its row while the service looks up its link: whatever the answer, a
// link or a refusal, nothing is added to the list, neither a download nor a failed row.
TEST_F(DownloadRequest, ARequestCancelledWhileItsLinkIsLookedUpAddsNothing) {
    signIn();
    Answer refusal = Answer::withStatus(500, json({{"message", "x"}}));
    refusal.hold = QStringLiteral("refusal");
    const struct {
        const char *name;
        Answer answer;
    } cases[] = {{"link", Answer::held(QStringLiteral("link"))}, {"refusal", refusal}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(svc.script("GET /download/*", c.answer));
        QCoro::Task<void> asked = state().requestDownload(makeItem(), 11);
        ASSERT_EQ(downloads().requests().size(), 1);
        ASSERT_TRUE(waitUntil([&] { return svc.counter("held:" + c.answer.hold) == 1; }, 10000));
        downloads().cancelRequest(downloads().requests().front().item.id);
        ASSERT_TRUE(svc.release(c.answer.hold));
        runTask(std::move(asked));
        EXPECT_TRUE(downloads().requests().isEmpty());
        EXPECT_EQ(downloads().count(), 0);
    }
}

// The downloads wait for the network only while the application knows of no way to the service.
// The system's "no path" (a network whose routes reach the service but which has no default route:
// a LAN or a VPN) is a hint an answered call overrules: every download asked after one is fetched,
// not only the first.
TEST_F(DownloadRequest, ThePathSaidDownHoldsNoDownloadOnceTheServiceAnswered) {
    h->path->report(false);
    signIn();
    ASSERT_TRUE(waitUntil([&] { return state().network()->state() == NetworkMonitor::State::online; }));
    EXPECT_FALSE(state().network()->hasInternet());
    runTask(state().requestDownload(makeItem(QStringLiteral("tool"), QStringLiteral("Tool")), 11));
    runTask(state().requestDownload(makeItem(QStringLiteral("other"), QStringLiteral("Other")), 12));
    for (const QString &slug : {QStringLiteral("tool"), QStringLiteral("other")}) {
        SCOPED_TRACE(slug.toStdString());
        const auto fetched =
            waitForItem([&](const DownloadItem &i) { return i.slug == slug && i.state.isCompleted(); });
        ASSERT_TRUE(fetched.has_value());
        EXPECT_FALSE(fetched->waitingForNetwork);
    }
}

// With the path gone and nothing heard since, a download waits (its row says so, nothing is asked),
// and starts as soon as the path comes back, a call is answered, or the person's retry is.
TEST_F(DownloadRequest, WithThePathDownAndTheServiceUnheardADownloadWaitsForEitherToSayItIsBack) {
    struct Case {
        const char *name;
        std::function<void()> back;
    };
    SoftwareAPI api(APIClient::shared());
    const Case cases[] = {
        {"the path comes back", [&] { h->path->report(true); }},
        {"a call is answered", [&] { runTask(api.slider()); }},
        {"the banner's retry is answered", [&] { state().network()->recheck(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The path there and gone again: nothing heard since.
        h->path->report(true);
        h->path->report(false);
        ASSERT_EQ(state().network()->state(), NetworkMonitor::State::offline);
        const QString slug = QString::fromLatin1(c.name).replace(u' ', u'-');
        const QString file = QStringLiteral("/files/%1/1/file.dmg").arg(slug);
        const SoftwareItem software = makeItem(slug, slug);
        ASSERT_EQ(downloads().startDirect(software, svc.baseUrl().resolved(QUrl(file)), 1),
                  DownloadStartResult::started());
        ASSERT_TRUE(
            waitForItem([&](const DownloadItem &i) { return i.slug == slug && i.waitingForNetwork; }));
        EXPECT_TRUE(svc.requests("GET", file).isEmpty());

        c.back();
        const auto fetched =
            waitForItem([&](const DownloadItem &i) { return i.slug == slug && i.state.isCompleted(); });
        ASSERT_TRUE(fetched.has_value());
        EXPECT_EQ(svc.requests("GET", file).size(), 1);
    }
}
