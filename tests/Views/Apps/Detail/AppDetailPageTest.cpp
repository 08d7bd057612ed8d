/*
 * Tests the page object behind an item's detail screen without any QML: the view model loads a
 * record from the scripted service, and the page turns it into maps and lists that the tests read.
 * Actions are called on the page directly, and their effects are looked for in the application
 * state, in the signals it sends and in the requests the service received. The verdict on
 * compatibility is made against a fixed Mac, so the results do not depend on the machine.
 * Downloads, navigation, the versions modal and the screenshot viewer each have their own tests.
 */
#include "Views/Apps/Detail/AppDetailPage.h"

#include "../AppsTestSupport.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QWindow>

using namespace appstest;

namespace {

// A Mac on macOS 14.5 with an Intel processor and 16 GB, whatever runs the test.
const SystemProfile kMac{OSVersion{14, 5, 0}, false, 16, QStringLiteral("x86_64")};

// Each spy entry is the argument list of one emission; the signal's first argument carries the
// PetSignal, so the result keeps the order in which they were sent.
QList<PetSignal> signalsOf(const QSignalSpy &spy) {
    QList<PetSignal> out;
    for (const QList<QVariant> &args : spy)
        out.append(args[0].value<PetSignal>());
    return out;
}

// The page is given a plain pointer to the view model, and the model one to the cache, so the
// fixture owns all three and must take them down from the page inwards.
class AppDetailPageTest : public CatalogueTest {
protected:
    // A page over a fresh model of the slug, its record loaded from the stand-in.
    void open(const QString &slug, bool embedded = false) {
        vm = std::make_unique<AppDetailViewModel>(slug, APIClient::shared(), &cache);
        page = std::make_unique<AppDetailPage>();
        // The profile is set before the record arrives, so the first verdict is already made for
        // this Mac.
        page->setSystemProfile(kMac);
        page->setEmbedded(embedded);
        page->setAppState(&state());
        page->setViewModel(vm.get());
        // runTask() sees the load through to its end, so a test can read the page straight after
        // open().
        runTask(vm->loadAsync());
        ASSERT_TRUE(vm->detail().has_value());
    }

    void TearDown() override {
        // The page goes before the model it points to.
        page.reset();
        vm.reset();
        CatalogueTest::TearDown();
    }

    DetailCache cache;
    std::unique_ptr<AppDetailViewModel> vm;
    std::unique_ptr<AppDetailPage> page;
};

} // namespace

// The hard verdict asks first: nothing reaches the download-link endpoint before the answer,
// "cancel" requests nothing, and "download anyway" requests the version of the press even
// when the record has changed meanwhile.
TEST_F(AppDetailPageTest, HardVerdictAsksBeforeAnyRequestAndKeepsTheVersionOfThePress) {
    // The download-link requests checked below need a signed-in user.
    signIn();
    open(QStringLiteral("termi-kit")); // needs macOS 15.0
    // The Mac has 14.5 and the item asks for at least 15.0, which is a hard verdict.
    EXPECT_EQ(page->headlineVerdict(), CompatibilityVerdict::osTooOld(QStringLiteral("15.0")));

    // The app-wide state tells the pet the moment it is asked for a download, before any
    // request: without that word, nothing was asked.
    QSignalSpy pets(&state(), &AppState::petSignal);
    const auto asked = [&] { return signalsOf(pets).contains(PetSignal::downloadStarted()); };
    // At this point the page only stores its question. The checks that follow look at the three
    // places where a download would leave a trace: the pet's signal, the link requests and the
    // download list.
    page->startDownload();
    ASSERT_TRUE(page->hardWarningVerdict().has_value());
    EXPECT_EQ(page->hardWarning().value("title").toString(),
              QStringLiteral("نسخه‌ی macOS 14.5 قدیمی‌تر از حداقل لازم است"));
    EXPECT_EQ(page->hardWarning().value("message").toString(),
              QStringLiteral("به macOS Sequoia 15.0 نیاز دارد؛ سازگاری با macOS 14.5 سنجیده "
                             "می‌شود. "
                             "احتمالاً اجرا "
                             "نمی‌شود."));
    EXPECT_FALSE(asked());
    EXPECT_TRUE(linkRequests("termi-kit").isEmpty());
    EXPECT_EQ(state().downloads()->count(), 0);

    page->cancelHardWarning();
    EXPECT_TRUE(page->hardWarning().isEmpty());
    EXPECT_FALSE(asked());
    EXPECT_TRUE(linkRequests("termi-kit").isEmpty());

    // Asked again; while the question is open the record is refreshed with a newer version.
    page->startDownload();
    const QByteArray newer = R"({"data":{"id":4,"post_type":"apps","title":"TermiKit","slug":"termi-kit",
        "version":{"id":499,"version":"1.0.0","is_latest":true,
                   "compatibility":{"min_os_version":"15.0","supported_arch":"universal"}}}})";
    // The refreshed record brings version id 499, while the press was made on id 401. Two
    // different ids are what make it possible to tell which one is requested afterwards.
    ASSERT_TRUE(svc.script("GET /software/termi-kit", Answer::withStatus(200, newer)));
    runTask(vm->loadAsync());
    // Makes sure the refresh really took effect; otherwise the check for 401 below would prove
    // nothing.
    ASSERT_EQ(vm->detail()->version->id, 499);
    EXPECT_FALSE(asked());

    // Confirming must use the version remembered at the press. Reading it from the record now
    // would request 499, a version the question was not about.
    page->confirmHardWarning();
    EXPECT_TRUE(page->hardWarning().isEmpty());
    EXPECT_TRUE(asked());
    ASSERT_TRUE(waitUntil([&] { return !linkRequests("termi-kit").isEmpty(); }, 10000));
    // Comparing the whole list also shows that one request was made, not one for each press.
    EXPECT_EQ(linkRequests("termi-kit"), QStringList{QStringLiteral("401")});
    ASSERT_TRUE(waitUntil([&] { return state().downloads()->count() == 1; }));
    EXPECT_EQ(state().downloads()->tasks().first().version, QStringLiteral("0.9.7"));
}

// Softer verdicts download at once, without a question.
TEST_F(AppDetailPageTest, SoftOrNoVerdictRequestsAtOnce) {
    signIn();
    open(QStringLiteral("lumina-photo")); // universal, macOS 12 and later, 4 GB
    EXPECT_EQ(page->headlineVerdict(), CompatibilityVerdict::compatible());
    // The compatibility pill is for verdicts with something to say; a compatible item shows none.
    EXPECT_FALSE(page->hero().value("showPill").toBool());
    page->startDownload();
    EXPECT_TRUE(page->hardWarning().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !linkRequests("lumina-photo").isEmpty(); }, 10000));
    EXPECT_EQ(linkRequests("lumina-photo"), QStringList{QStringLiteral("103")});
}

TEST_F(AppDetailPageTest, HeroAndSectionsFromTheRecord) {
    open(QStringLiteral("lumina-photo"));
    const QVariantMap hero = page->hero();
    EXPECT_EQ(hero.value("restingTitle").toString(), QStringLiteral("دریافت"));
    // Category, creator, version and the mark for the latest version, joined in that order.
    EXPECT_EQ(hero.value("subtitle").toString(),
              QStringLiteral(
                  "گرافیک و طراحی، نورپلکس، نسخه ۳.۲.۱، جدید‌ترین"));
    EXPECT_TRUE(hero.value("hasOtherVersions").toBool());
    EXPECT_EQ(page->screenshots().size(), 3);
    // The record told again with the same screenshots (from the cache, then from the service):
    // the row keeps its thumbnails, and the focus on one of them.
    QSignalSpy shots(page.get(), &AppDetailPage::screenshotsChanged);
    // The model's signal is sent by hand with an unchanged record. The page has to compare the
    // screenshots and stay silent, since a change signal would make the view build its thumbnails
    // again.
    emit page->viewModel()->detailChanged();
    EXPECT_EQ(shots.count(), 0);
    const QVariantMap sections = page->sections();
    // Structured requirements win over the free text.
    ASSERT_TRUE(sections.contains("specs"));
    // Both blocks describe requirements, so only one of them may be present.
    EXPECT_FALSE(sections.contains("requirement"));
    EXPECT_TRUE(sections.contains("changeLog"));
    EXPECT_EQ(sections.value("related").toList().size(), 3);
    EXPECT_EQ(page->metaCells().size(), 4);
    EXPECT_EQ(page->horizontalInset(), 32);
}

TEST_F(AppDetailPageTest, AppearingTellsThePetAndNamesTheNavigationEntry) {
    // An entry has to exist before the page appears, since that entry is the one to be named.
    state().navigateToSoftware(QStringLiteral("sky-raiders"));
    QSignalSpy pets(&state(), &AppState::petSignal);
    // The page is put together by hand because open() would load the record first; here appeared()
    // has to start the load.
    vm = std::make_unique<AppDetailViewModel>(QStringLiteral("sky-raiders"), APIClient::shared(), &cache);
    page = std::make_unique<AppDetailPage>();
    page->setAppState(&state());
    page->setViewModel(vm.get());
    page->appeared();
    // The spy was made after the navigation, so this list holds only what appearing sent: one
    // signal.
    EXPECT_EQ(signalsOf(pets), QList<PetSignal>{PetSignal::viewedApp()});
    // The record arrives: the entry gets its title and content type.
    ASSERT_TRUE(waitUntil([&] { return vm->detail().has_value(); }));
    const NavPath top = state().history().stack.last();
    EXPECT_EQ(top.title, QStringLiteral("Sky Raiders"));
    EXPECT_EQ(top.contentType, ContentType::games);

    // Embedded, the entry's content type is left alone.
    state().navigateToSoftware(QStringLiteral("lumina-photo"));
    // The model is declared before the page, so at the end of the test the page, which points to
    // it, is destroyed first.
    AppDetailViewModel second(QStringLiteral("lumina-photo"), APIClient::shared(), &cache);
    AppDetailPage embedded;
    embedded.setEmbedded(true);
    embedded.setAppState(&state());
    embedded.setViewModel(&second);
    embedded.appeared();
    ASSERT_TRUE(waitUntil([&] { return second.detail().has_value(); }));
    // The title is still filled in when embedded; only the content type stays unset.
    EXPECT_FALSE(state().history().stack.last().contentType);
    EXPECT_EQ(state().history().stack.last().title, QStringLiteral("Lumina Photo"));
    EXPECT_EQ(embedded.horizontalInset(), 24);
}

TEST_F(AppDetailPageTest, VersionsModalRowsExpandLoadAndDownloadAnotherVersion) {
    signIn();
    open(QStringLiteral("lumina-photo"));
    EXPECT_FALSE(page->versionsModalVisible());
    page->setShowVersionsModal(true);
    EXPECT_TRUE(page->versionsModalVisible());
    QVariantList rows = page->versionRows();
    // The rows follow the record's versions with the item's own first; index 2 is the version with
    // id 101 used below.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("versionLine").toString(), QStringLiteral("نسخه ۳.۲.۱"));
    EXPECT_TRUE(rows[0].toMap().value("latest").toBool());
    EXPECT_FALSE(rows[1].toMap().value("latest").toBool());

    // Expanding loads the record once; the row shows the loading line, then the panel.
    page->toggleVersion(101);
    EXPECT_TRUE(page->versionRows()[2].toMap().value("expanded").toBool());
    EXPECT_TRUE(page->versionRows()[2].toMap().value("loading").toBool());
    // Collapsing and expanding again while the first load is still running must not start a second
    // one. The count of requests below checks this.
    page->toggleVersion(101);
    page->toggleVersion(101);
    // The panel key appears in the row only once the record is there, so its presence marks the
    // end of the loading line.
    ASSERT_TRUE(waitUntil([&] { return page->versionRows()[2].toMap().contains("panel"); }));
    EXPECT_EQ(svc.requests("GET", "/software/lumina-photo/3.1.4").size(), 1);
    const QVariantMap panel = page->versionRows()[2].toMap().value("panel").toMap();
    EXPECT_EQ(panel.value("block").toString(), QStringLiteral("specs"));
    EXPECT_EQ(panel.value("size").toString(), QStringLiteral("۲۳۱ مگابایت"));
    EXPECT_FALSE(panel.value("date").toString().isEmpty());
    // The Intel-only build on this Intel Mac with macOS 14.5 > 13.6: too new.
    const QVariantList banners = panel.value("specs").toMap().value("banners").toList();
    // Exactly one banner: the processor fits, and only the system being newer than the build's
    // upper limit is worth a warning.
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners[0].toMap().value("title").toString(),
              QStringLiteral("روی این نسخه‌ی macOS تست نشده"));

    // Closing and reopening keeps the expanded rows.
    page->setShowVersionsModal(false);
    // The set of expanded rows belongs to the page and not to the modal, so hiding the modal does
    // not clear it.
    page->setShowVersionsModal(true);
    EXPECT_TRUE(page->versionRows()[2].toMap().value("expanded").toBool());

    // Another version downloads without a question, and the modal closes.
    page->downloadVersion(101);
    // The modal closes at once, before the request has gone out.
    EXPECT_FALSE(page->showVersionsModal());
    ASSERT_TRUE(waitUntil([&] { return !linkRequests("lumina-photo").isEmpty(); }, 10000));
    EXPECT_EQ(linkRequests("lumina-photo"), QStringList{QStringLiteral("101")});
}

TEST_F(AppDetailPageTest, AVersionWithoutAnIdIsRefusedWithANotice) {
    // The version has the id 0, which cannot be requested, but a version text, which the notice
    // needs to name it.
    const QByteArray body = R"({"data":{"id":9,"title":"Zero","slug":"zero",
        "other_versions":[{"id":0,"version":"0.9","slug":"v09"}]}})";
    ASSERT_TRUE(svc.script("GET /software/zero", Answer::withStatus(200, body)));
    open(QStringLiteral("zero"));
    page->setShowVersionsModal(true);
    page->downloadVersion(0);
    // A refusal leaves the modal open, so the user can choose another version.
    EXPECT_TRUE(page->showVersionsModal());
    EXPECT_EQ(state().notice(),
              Notice::message(QStringLiteral("خطا در دریافت اطلاعات نسخه 0.9."), Notice::Kind::danger));
}

TEST_F(AppDetailPageTest, RequirementBoxFoldsLongTexts) {
    const QString longText(201, u'x');
    const QByteArray body =
        QJsonDocument(QJsonObject{{"data", QJsonObject{{"id", 9},
                                                       {"title", "R"},
                                                       {"slug", "r"},
                                                       {"other_versions",
                                                        QJsonArray{QJsonObject{
                                                            {"id", 5}, {"version", "1"}, {"slug", "v1"}}}}}}})
            .toJson();
    ASSERT_TRUE(svc.script("GET /software/r", Answer::withStatus(200, body)));
    // The version's own record has a long free text and an empty compatibility object. With no
    // structured values to show, the panel has to fall back to the free text.
    ASSERT_TRUE(svc.script(
        "GET /software/r/v1",
        Answer::withStatus(200,
                           QJsonDocument(QJsonObject{{"data", QJsonObject{{"id", 5},
                                                                          {"version", "1"},
                                                                          {"requirement", longText},
                                                                          {"compatibility", QJsonObject{}}}}})
                               .toJson())));
    open(QStringLiteral("r"));
    page->toggleVersion(5);
    ASSERT_TRUE(waitUntil([&] { return page->versionRows()[0].toMap().contains("panel"); }));
    QVariantMap panel = page->versionRows()[0].toMap().value("panel").toMap();
    EXPECT_EQ(panel.value("block").toString(), QStringLiteral("requirement"));
    // A text of 201 characters is long enough to be folded, and it starts folded.
    EXPECT_TRUE(panel.value("hasToggle").toBool());
    EXPECT_FALSE(panel.value("expanded").toBool());
    // The record gives no size, so the key is left out rather than filled with an empty text.
    EXPECT_FALSE(panel.contains("size"));
    // The box is addressed by the version's id, like its row, but has a state of its own.
    page->toggleRequirement(5);
    EXPECT_TRUE(page->versionRows()[0].toMap().value("panel").toMap().value("expanded").toBool());
    // Collapsing the row keeps the box's own state.
    page->toggleVersion(5);
    page->toggleVersion(5);
    EXPECT_TRUE(page->versionRows()[0].toMap().value("panel").toMap().value("expanded").toBool());
}

TEST_F(AppDetailPageTest, MetaStripAndRelatedTilesNavigate) {
    open(QStringLiteral("sky-raiders"));
    const QVariantList cells = page->metaCells();
    // The cells are found by their action and not by position, so a change in the strip's order
    // does not break the test. The value -1 means not found and is ruled out before use.
    int category = -1, creator = -1;
    for (int i = 0; i < cells.size(); ++i) {
        const QString action = cells[i].toMap().value("action").toString();
        if (action == u"category")
            category = i;
        if (action == u"creator")
            creator = i;
    }
    ASSERT_GE(category, 0);
    ASSERT_GE(creator, 0);
    // The creator comes first because opening the category empties the history, and the creator's
    // entry is read from there.
    page->openMetaCell(creator);
    EXPECT_EQ(state().history().stack.last().kind, NavPath::NavKind::creator);
    page->openMetaCell(category);
    EXPECT_EQ(state().section(), Sidebar::games);
    EXPECT_TRUE(state().history().stack.isEmpty());
    ASSERT_TRUE(state().categoryNavigation());
    EXPECT_EQ(state().categoryNavigation()->type, ContentType::games);

    state().navigateToSoftware(QStringLiteral("sky-raiders"));
    // Going back leaves an entry ahead to go forward to. Opening a related item starts a new path,
    // so that entry must be gone afterwards.
    state().navigateBack();
    ASSERT_TRUE(state().history().canGoForward());
    page->openRelated(0);
    EXPECT_EQ(state().history().stack.last().kind, NavPath::NavKind::software);
    EXPECT_FALSE(state().history().canGoForward());
}

// The viewer takes its keys from the window while it is open, and only its keys.
TEST_F(AppDetailPageTest, ScreenshotViewerKeysThroughTheWindow) {
    open(QStringLiteral("lumina-photo"));
    QWindow window;
    window.resize(200, 200);
    window.show();
    page->setKeyWindow(&window);
    QSignalSpy prefetch(page.get(), &AppDetailPage::prefetchRequested);
    // Knowing the window is not enough to take its keys; the monitor is installed when the viewer
    // opens.
    EXPECT_FALSE(page->keyMonitorInstalled());

    page->openScreenshot(1);
    EXPECT_TRUE(page->viewerOpen());
    EXPECT_TRUE(page->keyMonitorInstalled());
    // The counter is for people and starts at one: index 1 of three screenshots reads as 2 of 3.
    EXPECT_EQ(page->viewerCounter(), QStringLiteral("۲ از ۳"));
    ASSERT_EQ(prefetch.size(), 1);
    // From the middle picture both neighbours, 0 and 2, are prefetched; the picture itself is not
    // in the list.
    EXPECT_EQ(prefetch[0][0].toStringList().size(), 2);
    // The neighbours are fetched into the image cache.
    for (const QString &url : prefetch[0][0].toStringList())
        EXPECT_TRUE(waitUntil([&] { return !svc.requests("GET", QUrl(url).path()).isEmpty(); }))
            << url.toStdString();

    // sendEvent() delivers the key before it returns, so the selection can be read on the next
    // line.
    auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return QCoreApplication::sendEvent(&window, &event) && event.isAccepted();
    };
    struct Step {
        int key;
        int selection;
    };
    // Starting at index 1, Right goes to 2 and Space stays there, as it also means next. Left
    // gives 1, Home 0, and a further Left stays at 0. End goes to 2, where Enter has nowhere to
    // go. Neither end wraps round.
    for (const Step &step :
         {Step{Qt::Key_Right, 2}, Step{Qt::Key_Space, 2}, Step{Qt::Key_Left, 1}, Step{Qt::Key_Home, 0},
          Step{Qt::Key_Left, 0}, Step{Qt::Key_End, 2}, Step{Qt::Key_Enter, 2}}) {
        press(step.key);
        EXPECT_EQ(page->selectedScreenshotIndex(), step.selection) << step.key;
    }
    // Keys the viewer has no use for are reported as not handled, so they remain available to the
    // window.
    EXPECT_FALSE(page->handleViewerKey(Qt::Key_Down));
    // A key of the viewer is consumed even when it cannot move, or it would reach the page
    // underneath.
    EXPECT_TRUE(page->handleViewerKey(Qt::Key_Return)); // refused at the end, still consumed

    press(Qt::Key_Escape);
    EXPECT_FALSE(page->viewerOpen());
    EXPECT_FALSE(page->keyMonitorInstalled());
    // Closed: the page's keys are its own again.
    EXPECT_FALSE(page->handleViewerKey(Qt::Key_Right));
    page->openScreenshot(0);
    EXPECT_TRUE(page->keyMonitorInstalled());
    // Closing without the keyboard has to remove the monitor too, or the window's keys would stay
    // captured.
    page->dismissScreenshotViewer();
    EXPECT_FALSE(page->keyMonitorInstalled());
}
