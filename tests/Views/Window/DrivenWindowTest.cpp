// The real main window, offscreen, driven by key and mouse events against the stand-in
// service: signing in from the sidebar, searching with Ctrl+K and the arrow keys, and going
// back and forward through the opened pages.

#include "DrivenApp.h"
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Services/DataStore.h"
#include "ViewModels/CategoriesViewModel.h"
#include "ViewModels/CollectionDetailViewModel.h"
#include "ViewModels/CreatorDetailViewModel.h"
#include "ViewModels/DiscoverViewModel.h"
#include "Views/Apps/Detail/AppDetailPage.h"
#include "Views/Home/DiscoverPage.h"
#include "Views/MainWindowController.h"
#include "Views/Search/SearchOverlay.h"
#include "Views/Search/SpotlightLayout.h"
#include "Views/UpdateSheetModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlProperty>

#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWheelEvent>

#include <functional>

namespace {

// One page of search hits "hit 1"… as the service sends them, `perPage` a page.
QByteArray searchPage(int page, int lastPage, int perPage) {
    QJsonArray hits;
    for (int i = (page - 1) * perPage + 1; i <= page * perPage; ++i)
        hits.append(QJsonObject{{"title", QStringLiteral("Hit %1").arg(i)},
                                {"slug", QStringLiteral("hit-%1").arg(i)},
                                {"post_type", "apps"},
                                {"version", "1.0"},
                                {"content", "A hit"}});
    const QJsonObject meta{{"total", lastPage * perPage},
                           {"per_page", perPage},
                           {"current_page", page},
                           {"last_page", lastPage},
                           {"from", (page - 1) * perPage + 1},
                           {"to", page * perPage},
                           {"path", "/search"}};
    return QJsonDocument(QJsonObject{{"data", hits}, {"meta", meta}, {"links", QJsonObject{}}}).toJson();
}

} // namespace

using Driven = DrivenApp;

namespace {

// The store front's catalogue call is held until the test lets it go, however long it takes.
class DrivenHeldCatalogue : public DrivenApp {
protected:
    void scriptService() override {
        APIClient::shared().setRequestTimeoutMs(600'000);
        ASSERT_TRUE(svc.script("GET /discover", Answer::held("discover")));
    }
    void TearDown() override {
        svc.release(QStringLiteral("discover"));
        DrivenApp::TearDown();
        APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs);
    }
};

class DrivenSilentService : public WithSilentService<DrivenApp> {};

// A slow link: the service answers every call of the store front and the item page, and every
// check of the network monitor, after 7 s, in full.
class DrivenSlowService : public DrivenApp {
protected:
    static constexpr int answerMs = 7000;
    void scriptService() override {
        const QList<Answer> slow(40, Answer::delayed(answerMs));
        for (const char *route :
             {"HEAD /home", "GET /discover", "GET /slider", "GET /collections", "GET /software/lumina-photo"})
            ASSERT_TRUE(svc.script(QString::fromLatin1(route), slow));
    }
    // Whether anything has told the service away so far: the monitor's state, the banner or a
    // connection placeholder.
    bool toldAway() {
        const NetworkMonitor::State state = app->appState().network()->state();
        m_toldAway = m_toldAway || state == NetworkMonitor::State::apiUnreachable ||
                     state == NetworkMonitor::State::offline || item("bannerText") ||
                     item("connectionPlaceholder") || item("detailPlaceholder");
        return m_toldAway;
    }

private:
    bool m_toldAway = false;
};

} // namespace

// On a link where every call takes 7 s, nothing that answers is called dead: the store front and
// an item page each load once, as their answers come, with no banner and no connection
// placeholder on the way, although each call hears nothing for longer than the wait after which
// the monitor checks the service.
TEST_F(DrivenSlowService, TheStoreFrontAndAnItemPageLoadOnceAndNothingIsToldAway) {
    QStringList states;
    QObject::connect(app->appState().network(), &NetworkMonitor::stateChanged, app.get(),
                     [&] { states << app->appState().network()->stateName(); });
    DiscoverViewModel *discover = app->dataStore().discover();
    ASSERT_TRUE(settleUntil(
        [&] {
            toldAway();
            return discover->hasLoadedSuccessfully();
        },
        loadedMachineMs + 3 * answerMs));
    ASSERT_TRUE(waitForItem("discoverView"));
    auto *page = item("discoverView")->findChild<DiscoverPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(settleUntil([&] {
        toldAway();
        return page->screen() == DiscoverPage::Screen::Page;
    }));
    for (const char *path : {"/discover", "/slider", "/collections"})
        EXPECT_EQ(svc.requests("GET", QString::fromLatin1(path)).size(), 1) << path;

    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    EXPECT_TRUE(settleUntil(
        [&] {
            toldAway();
            return item("detailScroll") != nullptr;
        },
        loadedMachineMs + 3 * answerMs))
        << "the item page did not come";
    // The checks the calls left waiting asked for have their answers too.
    EXPECT_TRUE(settleUntil(
        [&] {
            toldAway();
            return app->appState().network()->checksRunning() == 0;
        },
        loadedMachineMs + 3 * answerMs));
    EXPECT_EQ(svc.requests("GET", QStringLiteral("/software/lumina-photo")).size(), 1);
    EXPECT_FALSE(toldAway()) << "the monitor went " << states.join(u' ').toStdString();
    EXPECT_FALSE(states.contains(QStringLiteral("apiUnreachable")));
}

// The store front shows its connection placeholder over the load that waits on the silent
// service; once the service answers again, the page loads by itself at once: the load gives up
// the calls that will never be answered instead of waiting them out.
TEST_F(DrivenSilentService, TheStoreFrontLoadsOnceTheServiceAnswersAgain) {
    DiscoverViewModel *discover = app->dataStore().discover();
    ASSERT_TRUE(waitForItem("connectionPlaceholder"));
    ASSERT_TRUE(discover->isLoading());
    ASSERT_TRUE(svc.reset()); // answers again
    ASSERT_TRUE(waitForItem("discoverView"));
    auto *page = item("discoverView")->findChild<DiscoverPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(settleUntil([&] { return page->screen() == DiscoverPage::Screen::Page; }))
        << "the store front still waits for the calls the silent service took";
    EXPECT_TRUE(discover->hasLoadedSuccessfully());
    EXPECT_FALSE(item("connectionPlaceholder"));
}

// The categories, a collection and a creator, each opened while the service takes every call and
// never answers: the page shows its connection placeholder over its load, and once the service
// answers again it loads by itself at once, without waiting out the calls it took meanwhile.
struct HeldPage {
    const char *name;
    const char *view;
    const char *placeholder;
    std::function<void(AppState &)> open;
    // The page's own model is loading.
    std::function<bool(DataStore &)> loading;
};

class DrivenSilentServicePage : public DrivenSilentService, public ::testing::WithParamInterface<HeldPage> {};

TEST_P(DrivenSilentServicePage, LoadsOnceTheServiceAnswersAgain) {
    const HeldPage &page = GetParam();
    // The monitor has found the service silent.
    ASSERT_TRUE(waitForItem("connectionPlaceholder"));
    page.open(app->appState());
    ASSERT_TRUE(waitForItem(QString::fromLatin1(page.placeholder)));
    ASSERT_TRUE(page.loading(app->dataStore()));
    ASSERT_TRUE(svc.reset()); // answers again
    EXPECT_TRUE(settleUntil([&] {
        QQuickItem *view = item(QString::fromLatin1(page.view));
        return view && view->property("ready").toBool() && !page.loading(app->dataStore());
    })) << "the page still waits for the calls the silent service took";
    EXPECT_FALSE(item(QString::fromLatin1(page.placeholder)));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DrivenSilentServicePage,
    ::testing::Values(
        HeldPage{"Categories", "categoriesView", "categoriesPlaceholder",
                 [](AppState &state) { state.select(QStringLiteral("categories")); },
                 [](DataStore &data) { return data.categories()->isLoading(); }},
        HeldPage{
            "Collection", "collectionDetailView", "collectionPlaceholder",
            [](AppState &state) { state.navigateToCollection(QStringLiteral("work-from-home")); },
            [](DataStore &data) { return data.collection(QStringLiteral("work-from-home"))->isLoading(); }},
        HeldPage{"Creator", "creatorDetailView", "creatorPlaceholder",
                 [](AppState &state) { state.navigateToCreator(QStringLiteral("noorplex")); },
                 [](DataStore &data) { return data.creator(QStringLiteral("noorplex"))->isLoading(); }}),
    [](const ::testing::TestParamInfo<HeldPage> &info) { return std::string(info.param.name); });

// The store front's load goes on while an item covers it: Back (by its key) shows the catalogue
// it brought meanwhile, without asking for it again.
TEST_F(DrivenHeldCatalogue, AStoreFrontCoveredByAnItemKeepsLoading) {
    DiscoverViewModel *discover = app->dataStore().discover();
    ASSERT_TRUE(settleUntil([&] { return svc.counter(QStringLiteral("held:discover")) == 1; }));
    // An item opens over the store front while it still waits (as a link does: search would open
    // it in its own section, in place of the store front).
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    const auto pushedPage = [&]() -> QQuickItem * {
        QQuickItem *layer = item("layer0");
        return layer ? itemIn(layer, "appDetailView") : nullptr;
    };
    ASSERT_TRUE(settleUntil([&] { return pushedPage() != nullptr; }));
    QPointer<QQuickItem> sectionRoot = window->findChild<QQuickItem *>(QStringLiteral("sectionRoot"));
    ASSERT_NE(sectionRoot, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !sectionRoot->isVisible(); }));

    // Covered, the store front still waits for its catalogue; it comes.
    ASSERT_TRUE(discover->isLoading());
    ASSERT_TRUE(svc.release(QStringLiteral("discover")));
    EXPECT_TRUE(settleUntil([&] { return discover->hasLoadedSuccessfully(); }))
        << "the covered store front gave its load up";

    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(
        settleUntil([&] { return pushedPage() == nullptr && sectionRoot && sectionRoot->isVisible(); }));
    // The store front shows the catalogue (its sections are made a slice at a time meanwhile),
    // and does not load again.
    QQuickItem *view = item("discoverView");
    ASSERT_NE(view, nullptr);
    auto *page = view->findChild<DiscoverPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->screen(), DiscoverPage::Screen::Page);
    EXPECT_FALSE(discover->isLoading());
    EXPECT_EQ(svc.requests("GET", "/discover").size(), 1);
}

TEST_F(Driven, SignInFromTheSidebarShowsTheAccount) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    // The example number shows in the focused, empty field, and goes once a digit is typed.
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *input = findShown(item("mobileField"), QStringLiteral("input"));
        return input && input->hasActiveFocus();
    }));
    QQuickItem *example = findShown(item("mobileField"), QStringLiteral("placeholder"));
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(example->property("text").toString(), QStringLiteral("0912 000 0000"));
    type(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    EXPECT_EQ(findShown(item("mobileField"), QStringLiteral("placeholder")), nullptr);
    ASSERT_NE(item("mobileField"), nullptr);
    ASSERT_EQ(item("mobileField")->property("text").toString(), QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("codeStep"));
    ASSERT_TRUE(settleUntil([&] { return item("entry") && item("entry")->hasActiveFocus(); }));
    type(QStringLiteral("۱۲۳۴۵"));
    click("verifyButton");
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    ASSERT_TRUE(waitForItem("accountName"));
    EXPECT_TRUE(app->appState().auth()->isAuthenticated());
    EXPECT_FALSE(item("accountName")->property("text").toString().isEmpty());
    EXPECT_EQ(item("signInButton"), nullptr);
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);

    // The account popover opens inside the window, its right edge on the account button's.
    click("accountButton");
    QObject *menu = window->findChild<QObject *>(QStringLiteral("userMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(settleUntil([&] { return menu->property("opened").toBool(); }));
    auto *box = menu->property("background").value<QQuickItem *>();
    ASSERT_NE(box, nullptr);
    const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    QQuickItem *account = item("accountButton");
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), window->width());
    EXPECT_NEAR(shown.right(), account->mapToScene(QPointF(account->width(), 0)).x(), 1);
}

TEST_F(Driven, EscapeClosesTheSignInCard) {
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("loginView"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    EXPECT_FALSE(app->appState().auth()->isLoginPresented());
}

// The sign-in card dims the in-window menu bar too, and the dimming goes with the card. (A click on
// the bar's titles opens their menu over the card: MenuBarOverTheCard.)
TEST_F(Driven, TheSignInDimmingCoversTheMenuBar) {
    ASSERT_TRUE(waitForItem("signInButton"));
    auto *dimming = window->findChild<QQuickItem *>(QStringLiteral("menuBarDimming"));
    ASSERT_NE(dimming, nullptr);
    EXPECT_FALSE(dimming->isVisible());
    click("signInButton");
    ASSERT_TRUE(waitForItem("loginView"));
    ASSERT_TRUE(dimming->isVisible());
    auto *bar = window->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    const QRectF covered = dimming->mapRectToScene(QRectF(0, 0, dimming->width(), dimming->height()));
    EXPECT_EQ(covered, bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())));
    EXPECT_GT(covered.height(), 0);
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));
    EXPECT_FALSE(dimming->isVisible());
}

TEST_F(Driven, SearchWithTheKeyboardLandsOnTheItemThenBackAndForward) {
    AppState &state = app->appState();
    // The item page pushed over the section (the apps section's list has a page of its own).
    auto pushedPage = [&]() -> QQuickItem * {
        QQuickItem *layer = item("layer0");
        return layer ? itemIn(layer, "appDetailView") : nullptr;
    };
    ASSERT_EQ(state.activeSidebarSection(), Sidebar::discover);
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرایشگر"));
    ASSERT_TRUE(waitForItem("result_1"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("searchView") == nullptr; }));
    ASSERT_EQ(state.history().stack.size(), 1);
    const QString slug = state.history().stack.first().slug;
    ASSERT_TRUE(settleUntil([&] { return pushedPage() != nullptr; }, 20000));
    EXPECT_EQ(pushedPage()->property("slug").toString(), slug);
    // Opened over the store front, which stays the section: the sidebar marks the app's own row,
    // and the breadcrumb on screen starts with the store front's title.
    EXPECT_EQ(state.section(), Sidebar::discover);
    EXPECT_EQ(state.activeSidebarSection(), Sidebar::apps);
    ASSERT_TRUE(
        settleUntil([&] { return item("row_apps") && item("row_apps")->property("selected").toBool(); }));
    EXPECT_FALSE(item("row_discover")->property("selected").toBool());
    ASSERT_TRUE(settleUntil([&] { return item("crumb0") != nullptr; }));
    EXPECT_EQ(item("crumb0")->property("text").toString(), SidebarSections::title(Sidebar::discover));
    // The section's own page fades out under it, and is hidden once the item page has come in.
    QPointer<QQuickItem> sectionRoot = window->findChild<QQuickItem *>(QStringLiteral("sectionRoot"));
    ASSERT_NE(sectionRoot, nullptr);
    EXPECT_TRUE(settleUntil([&] { return sectionRoot->opacity() < 1; }));
    EXPECT_TRUE(settleUntil([&] { return !sectionRoot->isVisible(); }));
    EXPECT_EQ(RecentSearches::load(UserDefaults::standard()), QStringList{QStringLiteral("ویرایشگر")});

    key(Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return state.history().stack.isEmpty(); }))
        << "focus: "
        << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "none");
    ASSERT_TRUE(settleUntil([&] { return pushedPage() == nullptr; }));
    ASSERT_TRUE(sectionRoot);
    EXPECT_TRUE(sectionRoot->isVisible());
    EXPECT_TRUE(state.canNavigateForward());
    click("forwardButton");
    ASSERT_TRUE(settleUntil([&] { return pushedPage() != nullptr; }, 20000));
    EXPECT_EQ(pushedPage()->property("slug").toString(), slug);
    click("backButton");
    ASSERT_TRUE(settleUntil([&] { return pushedPage() == nullptr; }));
    key(Qt::Key_BracketRight, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return pushedPage() != nullptr; }, 20000));
}

// A new font size rebuilds the window's frame: texts made afterwards carry the new size, and an
// open search overlay stays open with its query.
TEST_F(Driven, ANewFontSizeRebuildsTheFrame) {
    AppearanceManager &appearance = app->appearance();
    appearance.setFontSizeOffset(1);
    ASSERT_TRUE(waitForItem("title_discover"));
    QPointer<QQuickItem> frame = item("frame");
    ASSERT_NE(frame, nullptr);
    const int before = item("title_discover")->property("font").value<QFont>().pixelSize();
    EXPECT_EQ(item("frameLoader")->property("identity").toString(), appearance.fontFamily() + "#1");

    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرا"));

    appearance.setFontSizeOffset(2);
    ASSERT_TRUE(settleUntil([&] { return frame.isNull() && item("frame"); }));
    ASSERT_TRUE(waitForItem("title_discover"));
    EXPECT_EQ(item("title_discover")->property("font").value<QFont>().pixelSize(), before + 1);
    EXPECT_EQ(item("frameLoader")->property("identity").toString(), appearance.fontFamily() + "#2");
    ASSERT_NE(item("searchView"), nullptr);
    EXPECT_EQ(item("queryField")->property("text").toString(), QStringLiteral("ویرا"));
}

// The results list stays where the user scrolled it: the second page is asked for only when
// the last row comes into view, and its arrival neither takes the list back to the top nor
// makes the rows already shown anew.
TEST_F(Driven, SearchResultsStayPutWhenTheNextPageArrives) {
    Answer first = Answer::withStatus(200, searchPage(1, 3, 15));
    Answer second = Answer::withStatus(200, searchPage(2, 3, 15));
    second.delayMs = 200;
    ASSERT_TRUE(svc.script("GET /search", QList<Answer>{first, second}));
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    typeAtOnce(QStringLiteral("hit"));
    ASSERT_TRUE(waitForItem("result_0"));
    auto *overlay = qvariant_cast<SearchOverlay *>(item("searchView")->property("overlay"));
    ASSERT_NE(overlay, nullptr);
    SearchViewModel *vm = overlay->vm();
    QQuickItem *list = item("resultList");
    ASSERT_NE(list, nullptr);
    // A frame drawn since: the list has laid out and made the rows it shows.
    const auto drawn = [&] {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        return swapped.wait(5000);
    };
    ASSERT_TRUE(settleUntil([&] { return vm->results().size() == 15 && list->height() > 0; }));
    ASSERT_TRUE(drawn());
    // Shown, not scrolled: nothing more is asked for.
    EXPECT_FALSE(vm->isLoadingMore());
    EXPECT_EQ(vm->results().size(), 15);
    EXPECT_EQ(svc.requests("GET", "/search").size(), 1);

    // The arrow keys take the selection, and the list with it, down until the last row shows and
    // the next page comes.
    ASSERT_TRUE(settleUntil(
        [&] {
            key(Qt::Key_Down);
            return vm->isLoadingMore() || vm->results().size() > 15;
        },
        10000))
        << "contentY " << QQmlProperty::read(list, "contentY").toDouble() << " of "
        << QQmlProperty::read(list, "contentHeight").toDouble() << ", height " << list->height();
    const double scrolled = QQmlProperty::read(list, "contentY").toDouble();
    EXPECT_GT(scrolled, 0);
    const QString selectedRow = QStringLiteral("result_%1").arg(overlay->selectedIndex());
    QPointer<QQuickItem> lastRow = item(selectedRow);
    ASSERT_TRUE(lastRow) << selectedRow.toStdString();
    ASSERT_TRUE(settleUntil([&] { return vm->results().size() == 30 && !vm->isLoadingMore(); }));
    ASSERT_TRUE(drawn());
    EXPECT_GE(QQmlProperty::read(list, "contentY").toDouble(), scrolled) << "the list went back up";
    EXPECT_EQ(item(selectedRow), lastRow.data()) << "the rows already shown were made anew";
    EXPECT_EQ(svc.requests("GET", "/search").size(), 2);
}

// The window's menus show each entry's shortcut beside it.
TEST_F(Driven, TheMenusShowTheirShortcuts) {
    auto *bar = window->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(nextFrame(window));
    // The entries' shortcut texts while the menu named `menuName` is open, by entry text.
    const auto shortcutsOf = [&](const QString &menuName) {
        QMap<QString, QString> texts;
        auto *menu = window->findChild<QObject *>(menuName);
        QQuickItem *title = nullptr;
        for (QQuickItem *candidate : bar->findChildren<QQuickItem *>())
            if (candidate->inherits("QQuickMenuBarItem") &&
                candidate->property("menu").value<QObject *>() == menu)
                title = candidate;
        EXPECT_TRUE(title) << menuName.toStdString();
        if (!menu || !title)
            return texts;
        click(title);
        EXPECT_TRUE(settleUntil([&] { return menu->property("opened").toBool(); }));
        for (QQuickItem *entry : window->findChildren<QQuickItem *>()) {
            if (!entry->inherits("QQuickMenuItem") || !entry->isVisible())
                continue;
            if (QQuickItem *keys = findShown(entry, QStringLiteral("shortcutText")))
                texts.insert(entry->property("text").toString(), keys->property("text").toString());
        }
        key(Qt::Key_Escape);
        EXPECT_TRUE(settleUntil([&] { return !menu->property("visible").toBool(); }));
        return texts;
    };
    const QMap<QString, QString> application = shortcutsOf(QStringLiteral("applicationMenu"));
    EXPECT_EQ(application.value(QStringLiteral("Quit Reveziz")), QStringLiteral("Ctrl+Q"));
    EXPECT_FALSE(application.contains(QStringLiteral("About Reveziz")));
    // The application menu's entries in their order, the appearance submenu among them.
    auto *applicationMenu = window->findChild<QObject *>(QStringLiteral("applicationMenu"));
    ASSERT_NE(applicationMenu, nullptr);
    QStringList entries;
    for (int i = 0; i < applicationMenu->property("count").toInt(); ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(applicationMenu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry),
                                  Q_ARG(int, i));
        entries << (entry && entry->inherits("QQuickMenuItem") ? entry->property("text").toString()
                                                               : QStringLiteral("-"));
    }
    EXPECT_EQ(entries, QStringList({QStringLiteral("About Reveziz"),
                                    QStringLiteral("Check for Updates\u2026"), QStringLiteral("Appearance"),
                                    QStringLiteral("-"), QStringLiteral("Quit Reveziz")}));
    const QMap<QString, QString> navigate = shortcutsOf(QStringLiteral("navigateMenu"));
    EXPECT_EQ(navigate.value(QStringLiteral("Discover")), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(navigate.value(QStringLiteral("Manage Apps")), QStringLiteral("Ctrl+6"));
    EXPECT_EQ(navigate.value(QStringLiteral("Settings")), QStringLiteral("Ctrl+,"));
}

namespace {

// Calls `call` when the signal it is connected to fires: a watch on a QML property's change.
class NotifyProbe : public QObject {
    Q_OBJECT
public:
    std::function<void()> call;
public slots:
    void fire() { call(); }
};

// The main window on a desktop whose reduced-motion preference the test sets.
class DrivenOnDesktop : public DrivenApp {
protected:
    DesktopSettings *desktopSettings() override { return &desktop; }
    DesktopSettings desktop;
};

} // namespace

// The sign-in card and the search overlay fade in and out (the card growing from 0.96), taking
// no input while they leave; with reduced motion they come and go at once.
TEST_F(DrivenOnDesktop, TheSignInCardAndSearchFadeUnlessMotionIsReduced) {
    ASSERT_TRUE(waitForItem("signInButton"));
    auto *login = window->findChild<QQuickItem *>(QStringLiteral("loginOverlay"));
    auto *search = window->findChild<QQuickItem *>(QStringLiteral("searchOverlay"));
    auto *controller = item("contentView")->property("controller").value<MainWindowController *>();
    ASSERT_TRUE(login && search && controller);
    // How an overlay stood the moment it was asked to come or to go.
    struct Seen {
        bool loaded = false;
        double opacity = -1;
        double cardScale = -1;
        bool takesInput = false;
    };
    Seen seen;
    const auto look = [&](QQuickItem *overlay) {
        auto *content = overlay->property("item").value<QQuickItem *>();
        auto *card = content ? content->findChild<QQuickItem *>(QStringLiteral("card")) : nullptr;
        seen = Seen{content != nullptr, overlay->opacity(), card ? card->scale() : 1.0, overlay->isEnabled()};
    };
    const auto settled = [&](QQuickItem *overlay, bool shown) {
        auto *content = overlay->property("item").value<QQuickItem *>();
        if (!shown)
            return content == nullptr;
        auto *card = content ? content->findChild<QQuickItem *>(QStringLiteral("card")) : nullptr;
        return content && overlay->opacity() == 1 && (!card || card->scale() == 1);
    };
    QObject::connect(app->appState().auth(), &AuthService::isLoginPresentedChanged, window,
                     [&] { look(login); });
    // Where the focus is the moment the card stops taking input (as it starts to fade out).
    QPointer<QQuickItem> focusAsItLeaves;
    QObject::connect(login, &QQuickItem::enabledChanged, window, [&] {
        if (!login->isEnabled())
            focusAsItLeaves = focused();
    });
    QObject::connect(controller, &MainWindowController::searchPresentedChanged, window,
                     [&] { look(search); });

    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        desktop.setReduceMotion(reduce);
        ASSERT_EQ(app->appearance().reduceMotion(), reduce);

        click("signInButton");
        EXPECT_TRUE(seen.loaded);
        EXPECT_EQ(seen.opacity, reduce ? 1 : 0);
        EXPECT_DOUBLE_EQ(seen.cardScale, reduce ? 1 : 0.96);
        ASSERT_TRUE(settleUntil([&] { return settled(login, true); }));
        key(Qt::Key_Escape);
        EXPECT_EQ(seen.loaded, !reduce);
        if (!reduce) {
            EXPECT_EQ(seen.opacity, 1);
            EXPECT_FALSE(seen.takesInput) << "a leaving card takes no input";
        }
        // Nor does it keep the keyboard while it fades: the button that opened it (a press
        // focuses it) has the focus back at once.
        if (!reduce)
            EXPECT_EQ(focusAsItLeaves, item("signInButton")) << "a leaving card keeps the keyboard";
        ASSERT_TRUE(settleUntil([&] { return settled(login, false); }));

        key(Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(seen.loaded);
        EXPECT_EQ(seen.opacity, reduce ? 1 : 0);
        ASSERT_TRUE(settleUntil([&] { return settled(search, true) && item("queryField"); }));
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !controller->searchPresented(); }));
        EXPECT_EQ(seen.loaded, !reduce);
        ASSERT_TRUE(settleUntil([&] { return settled(search, false); }));
    }
}

// The item page's screenshot viewer and versions modal fade in and out, taking no input and
// giving the focus back the moment they start to leave. Each screenshot comes in from 0.98 of
// its size as it fades in while the one it replaces fades out, and the viewer keeps the last
// one as it goes; a version's details in the modal move in and out with a fade. With reduced
// motion all of it comes and goes at once.
TEST_F(DrivenOnDesktop, TheScreenshotViewerAndTheVersionsModalFadeUnlessMotionIsReduced) {
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("screenshotThumb_0"));
    ASSERT_TRUE(waitForItem("otherVersionsButton"));
    QQuickItem *detail = item("appDetailView");
    // Shown or not.
    const std::function<QQuickItem *(QQuickItem *, const char *)> part =
        [&](QQuickItem *root, const char *name) -> QQuickItem * {
        if (root->objectName() == QLatin1String(name))
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = part(child, name))
                return found;
        return nullptr;
    };
    QQuickItem *viewerLayer = part(detail, "screenshotViewerLayer");
    QQuickItem *modalLayer = part(detail, "versionsModalLayer");
    QQuickItem *viewer = part(detail, "screenshotViewer");
    QQuickItem *slideA = part(detail, "viewerSlideA");
    QQuickItem *slideB = part(detail, "viewerSlideB");
    ASSERT_TRUE(viewerLayer && modalLayer && viewer && slideA && slideB);
    const auto front = [&] { return viewer->property("front").value<QQuickItem *>(); };
    const auto behind = [&] { return front() == slideA ? slideB : slideA; };

    // How a layer and the focus stood the moment the layer was asked to come or to go.
    struct Seen {
        double opacity = -1;
        bool drawn = false;
        bool takesInput = false;
        QPointer<QQuickItem> focus;
    };
    Seen seen;
    auto *page = detail->property("page").value<AppDetailPage *>();
    ASSERT_NE(page, nullptr);
    const auto look = [&](QQuickItem *layer) {
        seen = Seen{layer->opacity(), layer->isVisible(), layer->isEnabled(), focused()};
    };
    const QMetaObject::Connection onViewer = QObject::connect(
        page, &AppDetailPage::selectedScreenshotIndexChanged, window, [&] { look(viewerLayer); });
    const QMetaObject::Connection onModal = QObject::connect(
        page, &AppDetailPage::versionsModalVisibleChanged, window, [&] { look(modalLayer); });
    const auto unwatch = qScopeGuard([&] {
        QObject::disconnect(onViewer);
        QObject::disconnect(onModal);
    });
    // How the screenshots stood the moment one was put in front.
    struct Slides {
        double frontScale = -1;
        double frontOpacity = -1;
        double behindOpacity = -1;
    };
    Slides slides;
    NotifyProbe probe;
    probe.call = [&] {
        slides =
            Slides{front()->scale(), front()->opacity(), behind()->isVisible() ? behind()->opacity() : 0};
    };
    ASSERT_TRUE(QQmlProperty(viewer, QStringLiteral("front")).connectNotifySignal(&probe, SLOT(fire())));

    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        desktop.setReduceMotion(reduce);
        ASSERT_EQ(app->appearance().reduceMotion(), reduce);

        // Opened from its thumbnail by the keyboard.
        QQuickItem *thumb = item("screenshotThumb_0");
        ASSERT_NE(thumb, nullptr);
        thumb->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        EXPECT_TRUE(seen.takesInput);
        EXPECT_EQ(seen.opacity, reduce ? 1 : 0);
        EXPECT_DOUBLE_EQ(slides.frontScale, reduce ? 1 : 0.98);
        EXPECT_EQ(slides.frontOpacity, reduce ? 1 : 0);
        ASSERT_TRUE(settleUntil([&] { return viewerLayer->opacity() == 1 && front()->opacity() == 1; }));
        EXPECT_DOUBLE_EQ(front()->scale(), 1);

        // The next screenshot comes in as the first one leaves.
        const QString first = front()->property("url").toString();
        key(Qt::Key_Right);
        EXPECT_NE(front()->property("url").toString(), first);
        EXPECT_DOUBLE_EQ(slides.frontScale, reduce ? 1 : 0.98);
        EXPECT_EQ(slides.frontOpacity, reduce ? 1 : 0);
        EXPECT_EQ(slides.behindOpacity, reduce ? 0 : 1);
        ASSERT_TRUE(settleUntil([&] { return front()->opacity() == 1 && !behind()->isVisible(); }));

        // Escape: the viewer takes no input and the thumbnail has the focus back at once; the
        // second screenshot stays while the viewer fades.
        const QString second = front()->property("url").toString();
        key(Qt::Key_Escape);
        EXPECT_FALSE(seen.takesInput);
        EXPECT_EQ(seen.opacity, reduce ? 0 : 1);
        // The thumbnail, or the one made again in its place while the viewer was up.
        EXPECT_EQ(seen.focus ? seen.focus->objectName() : QString(), QStringLiteral("screenshotThumb_0"))
            << "a leaving viewer keeps the keyboard";
        if (!reduce)
            EXPECT_EQ(front()->property("url").toString(), second);
        ASSERT_TRUE(settleUntil([&] { return !viewerLayer->isVisible(); }));

        // The versions modal, from its button.
        QQuickItem *opener = item("otherVersionsButton");
        opener->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        EXPECT_TRUE(seen.takesInput);
        EXPECT_EQ(seen.opacity, reduce ? 1 : 0);
        ASSERT_TRUE(
            settleUntil([&] { return modalLayer->opacity() == 1 && focusInside(item("versionsPanel")); }));

        // A version's details, opened by a click on its button and closed by the keyboard, move in
        // from their top edge as they fade in and go back the same way, each over 0.2 s; the
        // moment they start to go they take no input.
        QQuickItem *expand = item("expandButton");
        ASSERT_NE(expand, nullptr);
        QQuickItem *row = expand;
        while (row && !row->objectName().startsWith(QLatin1String("versionRow_")))
            row = row->parentItem();
        ASSERT_NE(row, nullptr);
        QQuickItem *details = part(row, "versionDetails");
        ASSERT_NE(details, nullptr);
        struct Moving {
            double opacity = -1;
            double offset = -1; // how far above its place, in its own heights
            bool drawn = false;
            bool takesInput = false;
        };
        Moving moving;
        // Over time, not at once: some frame showed the details part-way between gone and shown,
        // or (a busy machine drawing no frame meanwhile) they took most of the 0.2 s to get there.
        bool partWay = false;
        QElapsedTimer since;
        const auto overTime = [&] { return partWay || since.elapsed() >= 150; };
        const QMetaObject::Connection onOpacity =
            QObject::connect(details, &QQuickItem::opacityChanged, window, [&] {
                partWay = partWay || (details->opacity() > 0 && details->opacity() < 1);
            });
        const auto unwatchOpacity = qScopeGuard([&] { QObject::disconnect(onOpacity); });
        NotifyProbe onDetails;
        onDetails.call = [&] {
            partWay = false;
            since.start();
            moving =
                Moving{details->opacity(), details->height() > 0 ? -details->y() / details->height() : -1,
                       details->isVisible(), details->isEnabled()};
        };
        ASSERT_TRUE(
            QQmlProperty(row, QStringLiteral("expanded")).connectNotifySignal(&onDetails, SLOT(fire())));
        click(expand);
        EXPECT_TRUE(moving.takesInput);
        EXPECT_EQ(moving.opacity, reduce ? 1 : 0);
        EXPECT_DOUBLE_EQ(moving.offset, reduce ? 0 : 1);
        ASSERT_TRUE(settleUntil([&] { return details->opacity() == 1 && details->y() == 0; }));
        EXPECT_TRUE(reduce ? !partWay : overTime()) << "the details came in at once, or not";
        ASSERT_TRUE(waitForItem("versionRequirements"));
        expand->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        EXPECT_FALSE(moving.takesInput);
        EXPECT_EQ(moving.drawn, !reduce);
        if (!reduce) {
            EXPECT_EQ(moving.opacity, 1);
            EXPECT_DOUBLE_EQ(moving.offset, 0);
        }
        ASSERT_TRUE(settleUntil([&] { return !details->isVisible(); }));
        EXPECT_TRUE(reduce ? !partWay : overTime()) << "the details went at once, or not";

        key(Qt::Key_Escape);
        EXPECT_FALSE(seen.takesInput);
        EXPECT_EQ(seen.opacity, reduce ? 0 : 1);
        EXPECT_EQ(seen.focus, opener) << "a leaving modal keeps the keyboard";
        ASSERT_TRUE(settleUntil([&] { return !modalLayer->isVisible(); }));
    }
}

// The item page's screenshot row moved as a person with a plain mouse moves it: one upright
// notch of the wheel over the row turns a page, and the arrows under it step to the third
// screenshot and back.
TEST_F(Driven, TheScreenshotRowTurnsByAnUprightWheelAndByItsArrows) {
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("screenshotRow"));
    ASSERT_TRUE(waitForItem("otherVersionsButton"));
    QQuickItem *row = item("screenshotRow");
    ASSERT_TRUE(settleUntil([&] { return row->property("totalPages").toInt() >= 2; }));
    QQuickItem *next = itemIn(row, "carouselNext");
    QQuickItem *previous = itemIn(row, "carouselPrevious");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    const auto wheelAt = [&](QPointF scenePoint, int dy) {
        const QPoint at = scenePoint.toPoint();
        QWheelEvent notch(at, window->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &notch);
    };
    // The page scrolls, by the wheel over its title, until the row and its arrows are on screen.
    QQuickItem *title = item("otherVersionsButton");
    const auto onScreen = [&](QQuickItem *it) {
        const QRectF r = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return r.top() >= 0 && r.bottom() <= window->height();
    };
    for (int i = 0; i < 40 && !(onScreen(row) && onScreen(next)); ++i) {
        wheelAt(title->mapToScene(QPointF(title->width() / 2, title->height() / 2)), -120);
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    }
    // A wheel notch flicks the page: it comes to rest before the row is aimed at, so that the
    // notches meant for the row land on it.
    QQuickItem *scroll = item("detailScroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(
        settleUntil([&] { return !scroll->property("moving").toBool() && onScreen(row) && onScreen(next); }));

    // Wholly inside the row's frame, on screen.
    const auto whole = [&](int index) {
        QQuickItem *thumb = itemIn(row, QStringLiteral("screenshotThumb_%1").arg(index));
        if (!thumb)
            return false;
        const QRectF r = thumb->mapRectToItem(row, QRectF(0, 0, thumb->width(), thumb->height()));
        return r.left() >= -0.5 && r.right() <= row->width() + 0.5;
    };
    const auto page = [&] { return row->property("currentPage").toInt(); };
    const int last = row->property("totalPages").toInt() - 1;
    ASSERT_TRUE(settleUntil([&] { return whole(0); }));
    ASSERT_FALSE(whole(2));

    // The wheel, upright, a notch at a time: down turns to the next page, up to the one before.
    const QPointF overRow = row->mapToScene(QPointF(row->width() / 2, 120));
    for (int p = 1; p <= last; ++p) {
        wheelAt(overRow, -120);
        ASSERT_TRUE(settleUntil([&] { return page() == p; })) << "wheel to page " << p;
    }
    EXPECT_TRUE(settleUntil([&] { return whole(2); }));
    for (int p = last - 1; p >= 0; --p) {
        wheelAt(overRow, 120);
        ASSERT_TRUE(settleUntil([&] { return page() == p; })) << "wheel back to page " << p;
    }
    EXPECT_TRUE(settleUntil([&] { return whole(0); }));

    // The arrows, clicked: "بعدی" to the third screenshot, where it is off; "قبلی" back.
    for (int p = 1; p <= last; ++p) {
        click(next);
        ASSERT_TRUE(settleUntil([&] { return page() == p; })) << "next to page " << p;
    }
    EXPECT_TRUE(settleUntil([&] { return whole(2) && !whole(0); }));
    EXPECT_FALSE(next->isEnabled());
    click(previous);
    EXPECT_TRUE(settleUntil([&] { return page() == last - 1; }));

    // The keyboard: a screenshot that takes the focus brings its page into view.
    for (int p = last - 1; p > 0; --p)
        click(previous);
    ASSERT_TRUE(settleUntil([&] { return page() == 0 && whole(0); }));
    ASSERT_NE(tabTo(QStringLiteral("screenshotThumb_2"), 20, Qt::Key_Backtab), nullptr);
    EXPECT_TRUE(settleUntil([&] { return page() == last && whole(2); }));
}

#include "DrivenWindowTest.moc"
