// A service that answers every call, but with a refusal (a status that is no success, an HTML page
// in place of its data, a redirect to another origin), as the user meets it on every page that
// shows the connection placeholder: the real main window against the stand-in service.

#include "DrivenApp.h"
#include "LateReader.h"

#include "Networking/AuthTokenStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AuthService.h"
#include "Views/Components/Connection/ConnectionViews.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The waits before a refused page loads again by itself, by failure in a row; short, so that the
// case sees a few of them.
constexpr int firstWaitMs = 1000;
constexpr int secondWaitMs = 2000;
constexpr int laterWaitMs = 1500;
// What the service's Retry-After says in the "429-wait" mode.
constexpr int retryAfterSeconds = 3;

const QString waitTitle = QStringLiteral("یک لحظه…");
const QString waitMessage = QStringLiteral("این صفحه هنوز نرسیده است. دوباره امتحان کنید.");
const QString partTitle = QStringLiteral("بخشی از ویترین هنوز نرسیده است");

struct RefusedPage {
    const char *name;
    // none: the store front, shown from the start
    std::function<void(AppState &)> open;
    const char *placeholder;
    // The call the page's load makes: a GET of this path, its query holding `query`.
    const char *path;
    const char *query;
    // The page's view, ready once its load has ended, and what it shows once the load brought it.
    const char *view;
    const char *content;
    // Only this page's call is refused, the others answered: the page shows in part, and says
    // what did not come (`part`, in its message) where that section stands.
    const char *part = nullptr;
    // What shows meanwhile of what came.
    const char *kept = nullptr;

    QString title() const { return part ? partTitle : waitTitle; }
    QString message() const {
        return part ? QString::fromUtf8(part) + QStringLiteral(" هنوز نرسیده است. دوباره امتحان کنید.")
                    : waitMessage;
    }
};

// Opens a section as a person chooses it.
std::function<void(AppState &)> selecting(const char *section) {
    return [section](AppState &state) { state.select(QString::fromLatin1(section)); };
}

// Every page that shows the placeholder: the store front, shown from the start, and the pages a
// person opens from there.
const RefusedPage kPages[] = {
    {"StoreFront", {}, "connectionPlaceholder", "/discover", "", "discoverView", "discoverPage"},
    // The store front with one of its calls refused: the rest shows.
    {"StoreFrontCatalogue",
     {},
     "missingPart_catalogue",
     "/discover",
     "",
     "discoverView",
     "picksSection",
     "فهرست برنامه‌ها و بازی‌ها",
     "topSlider"},
    {"StoreFrontBanners",
     {},
     "missingPart_banners",
     "/slider",
     "",
     "discoverView",
     "topSlider",
     "بنرها",
     "picksSection"},
    {"Categories", selecting("categories"), "categoriesPlaceholder", "/categories", "type=apps",
     "categoriesView", "appsCategories"},
    {"Category",
     [](AppState &state) {
         state.navigate(Category{.id = 1,
                                 .name = QStringLiteral("گرافیک و طراحی"),
                                 .slug = QStringLiteral("graphic-design"),
                                 .type = QStringLiteral("apps")},
                        ContentType::apps);
     },
     "listPlaceholder", "/categories/graphic-design", "", "appsListView", "appsList"},
    {"Apps", selecting("apps"), "listPlaceholder", "/software/apps", "", "appsListView", "appsList"},
    {"Games", selecting("games"), "listPlaceholder", "/software/games", "", "appsListView", "appsList"},
    {"Collection", [](AppState &state) { state.navigateToCollection(QStringLiteral("work-from-home")); },
     "collectionPlaceholder", "/collections/work-from-home", "", "collectionDetailView", "collectionCard"},
    {"Creator", [](AppState &state) { state.navigateToCreator(QStringLiteral("noorplex")); },
     "creatorPlaceholder", "/creators/noorplex", "", "creatorDetailView", "creatorHeader"},
    {"Item", [](AppState &state) { state.navigateToSoftware(QStringLiteral("lumina-photo")); },
     "detailPlaceholder", "/software/lumina-photo", "", "appDetailView", "detailScroll"},
};

struct RefusalCase {
    // The name of one of `kPages`.
    const char *pageName;
    const char *mode;
    bool signedIn;

    const RefusedPage &page() const {
        const auto *found = std::ranges::find_if(
            kPages, [this](const RefusedPage &p) { return qstrcmp(p.name, pageName) == 0; });
        Q_ASSERT(found != std::end(kPages));
        return *found;
    }
};

class RefusingService : public DrivenApp, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override {
        if (GetParam().signedIn) {
            // A session kept from an earlier run: signed in from the start.
            AuthTokenStore::save(QStringLiteral("tok-1"));
            const QJsonObject user{{"id", "7"},        {"first_name", "Sara"},    {"last_name", "Karimi"},
                                   {"mobile", "0912"}, {"mobile_verified", true}, {"email_verified", false}};
            UserDefaults::standard().setValue(AuthService::cachedUserKey,
                                              QJsonDocument(user).toJson(QJsonDocument::Compact));
        }
        DrivenApp::SetUp();
    }
    void scriptService() override {
        const RefusedPage &page = GetParam().page();
        ASSERT_TRUE(svc.refuse(QString::fromLatin1(GetParam().mode), retryAfterSeconds, {},
                               page.part ? QString::fromLatin1(page.path) : QString()));
    }
    std::function<int(int)> reloadDelayMs() const override {
        return [](int round) { return round == 0 ? firstWaitMs : round == 1 ? secondWaitMs : laterWaitMs; };
    }

    // The page's loads as the stand-in saw them, each with its arrival and its answer's time.
    QList<RecordedRequest> loads() const {
        const RefusedPage &page = GetParam().page();
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : svc.requests(QStringLiteral("GET"), QString::fromLatin1(page.path)))
            if (r.query.contains(QLatin1String(page.query)))
                found << r;
        return found;
    }
    // What the service was asked from `sinceMs` on (its clock), and what the application thinks of
    // the connection: what a case that waited in vain shows.
    std::string story(double sinceMs) const {
        QString out = QStringLiteral("connection: ") + app->appState().network()->stateName();
        for (const RecordedRequest &r : svc.requests())
            if (r.timeMs >= sinceMs)
                out += QStringLiteral("\n  +%1 ms %2 %3 answered in %4 ms")
                           .arg(qRound(r.timeMs - sinceMs))
                           .arg(r.method, r.path)
                           .arg(qRound(r.answerMs));
        return out.toStdString();
    }
    QString textIn(QQuickItem *root, const char *name) const {
        QQuickItem *found = itemIn(root, QString::fromLatin1(name));
        return found ? found->property("text").toString() : QString();
    }
};

} // namespace

TEST_P(RefusingService, ThePageIsAskedAgainOnlyAfterItsWaitAndLoadsOnceTheServiceAnswers) {
    const RefusalCase &c = GetParam();
    const RefusedPage &page = c.page();
    EXPECT_EQ(app->appState().auth()->isAuthenticated(), c.signedIn);
    if (page.open)
        page.open(app->appState());
    ASSERT_TRUE(waitForItem(QString::fromLatin1(page.placeholder)));
    // It says the page has not come, with its retry; no banner: the service answers.
    QQuickItem *placeholder = item(QString::fromLatin1(page.placeholder));
    EXPECT_EQ(textIn(placeholder, "errorTitle"), page.title());
    EXPECT_EQ(textIn(placeholder, "errorMessage"), page.message());
    EXPECT_NE(itemIn(placeholder, QStringLiteral("errorRetry")), nullptr);
    if (page.kept)
        EXPECT_NE(item(QString::fromLatin1(page.kept)), nullptr) << page.kept;

    // Asked again by itself, each time only once its wait after the refusal is over: the
    // stand-in's clock, from a refusal made (the app cannot have it sooner) to the next load's
    // arrival (it cannot come before the app asks). A 429 that names its time holds each wait to
    // that time at least.
    ASSERT_TRUE(settleUntil([&] {
        const QList<RecordedRequest> seen = loads();
        return seen.size() >= 3 && seen[1].answerMs >= 0;
    }));
    const QList<RecordedRequest> seen = loads();
    const auto pause = [&](int after) {
        return seen[after + 1].timeMs - (seen[after].timeMs + seen[after].answerMs);
    };
    const bool limited = QLatin1String(c.mode) == QLatin1String("429-wait");
    const int limitMs = limited ? retryAfterSeconds * 1000 : 0;
    EXPECT_GE(pause(0), std::max(firstWaitMs, limitMs)) << story(seen[0].timeMs);
    EXPECT_GE(pause(1), std::max(secondWaitMs, limitMs)) << story(seen[0].timeMs);
    EXPECT_FALSE(item(QStringLiteral("connectionBanner")));
    // A refusal is an answer: the service is not taken for away (a check may be under way).
    EXPECT_NE(app->appState().network()->state(), NetworkMonitor::State::apiUnreachable);
    EXPECT_NE(app->appState().network()->state(), NetworkMonitor::State::offline);

    // The service answers again: the page loads by itself at its next wait.
    const double refusedUntilMs = loads().last().timeMs;
    ASSERT_TRUE(svc.refuse(QString()));
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *view = item(QString::fromLatin1(page.view));
        return view && view->property("ready").toBool() && !item(QString::fromLatin1(page.placeholder)) &&
               item(QString::fromLatin1(page.content));
    })) << "view ready: "
        << (item(QString::fromLatin1(page.view)) &&
            item(QString::fromLatin1(page.view))->property("ready").toBool())
        << ", placeholder shown: " << (item(QString::fromLatin1(page.placeholder)) != nullptr)
        << ", content shown: " << (item(QString::fromLatin1(page.content)) != nullptr) << "\n"
        << story(refusedUntilMs);
}

INSTANTIATE_TEST_SUITE_P(
    PagesAndRefusals, RefusingService,
    ::testing::Values(RefusalCase{"StoreFront", "404", false}, RefusalCase{"StoreFront", "429-wait", true},
                      RefusalCase{"StoreFront", "html", false}, RefusalCase{"StoreFront", "redirect", true},
                      RefusalCase{"StoreFrontCatalogue", "404", true},
                      RefusalCase{"StoreFrontCatalogue", "429-wait", false},
                      RefusalCase{"StoreFrontCatalogue", "html", true},
                      RefusalCase{"StoreFrontCatalogue", "redirect", false},
                      RefusalCase{"StoreFrontBanners", "429", false},
                      RefusalCase{"StoreFrontBanners", "html", true}, RefusalCase{"Categories", "429", false},
                      RefusalCase{"Categories", "redirect", true}, RefusalCase{"Category", "html", true},
                      RefusalCase{"Category", "404", false}, RefusalCase{"Apps", "404", true},
                      RefusalCase{"Apps", "429-wait", false}, RefusalCase{"Games", "redirect", false},
                      RefusalCase{"Games", "429", true}, RefusalCase{"Collection", "html", false},
                      RefusalCase{"Collection", "429-wait", true}, RefusalCase{"Creator", "404", true},
                      RefusalCase{"Creator", "redirect", false}, RefusalCase{"Item", "429", false},
                      RefusalCase{"Item", "html", true},
                      // A service slow to refuse: each wait still follows the refusal whole.
                      RefusalCase{"StoreFront", "404-slow", false}, RefusalCase{"Apps", "404-slow", true},
                      RefusalCase{"StoreFrontCatalogue", "404-slow", false}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) {
        QString mode = QString::fromLatin1(info.param.mode);
        mode.remove(u'-');
        return std::string(info.param.pageName) + "_" + mode.toStdString() +
               (info.param.signedIn ? "_SignedIn" : "_SignedOut");
    });

namespace {

// A refused page whose next wait is far off.
class RefusingServiceForLong : public DrivenApp {
protected:
    void scriptService() override { ASSERT_TRUE(svc.refuse(QStringLiteral("404"))); }
    std::function<int(int)> reloadDelayMs() const override {
        return [](int) { return 600000; };
    }
};

} // namespace

// A click on the placeholder's retry loads the page at once, whatever is left of its wait, each
// time it is clicked.
TEST_F(RefusingServiceForLong, ARetryClickLoadsThePageAtOnce) {
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    const QString path = QStringLiteral("/software/lumina-photo");
    for (int click = 1; click <= 2; ++click) {
        // Refused: the page has heard the refusal of its last load, not only the service seen it
        // asked (kept over the load, the placeholder shows meanwhile, and a click then finds the
        // load still under way).
        ASSERT_TRUE(settleUntil([&] {
            QQuickItem *placeholder = item(QStringLiteral("detailPlaceholder"));
            return placeholder && !placeholder->property("loading").toBool();
        }));
        const qsizetype asked = svc.requests(QStringLiteral("GET"), path).size();
        ASSERT_EQ(asked, click);
        this->click(itemIn(item(QStringLiteral("detailPlaceholder")), QStringLiteral("errorRetry")));
        ASSERT_TRUE(settleUntil([&] { return svc.requests(QStringLiteral("GET"), path).size() > asked; }));
    }
}

namespace {

// A refused page with the keyboard's focus on its retry, asked again by itself after short waits.
class RefusedPageUnderTheFocus : public RefusingService {};

} // namespace

// The page reloads by itself while the focus stands on its retry: the placeholder keeps its place
// over each load it asked for, so the focus stays on the retry through them (a reader hears no
// move), and those loads fail in silence (a listener left on the page would hear the same words at
// every wait). The person's own retry that fails is told, once.
TEST_P(RefusedPageUnderTheFocus, TheFocusStaysOnTheRetryAndOnlyAFailedRetryIsTold) {
    const RefusedPage &page = GetParam().page();
    QAccessible::setActive(true);
    LateReader reader(window);
    if (page.open)
        page.open(app->appState());
    ASSERT_TRUE(waitForItem(QString::fromLatin1(page.placeholder)));
    QQuickItem *placeholder = item(QString::fromLatin1(page.placeholder));
    QQuickItem *retry = itemIn(placeholder, QStringLiteral("errorRetry"));
    ASSERT_NE(retry, nullptr);
    ASSERT_NE(tabTo(QStringLiteral("errorRetry")), nullptr);
    ASSERT_EQ(focused(), retry);
    QList<QQuickItem *> moves;
    QObject context;
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, &context,
                     [&] { moves.append(window->activeFocusItem()); });
    // What the placeholder told, as it told it.
    auto *telling = placeholder->findChild<PlaceholderTelling *>();
    ASSERT_NE(telling, nullptr);
    QStringList told;
    QObject::connect(telling, &PlaceholderTelling::tell, &context, [&](const QString &t) { told << t; });
    const auto failedAgain = [&] {
        return std::count_if(told.cbegin(), told.cend(), [](const QString &w) {
            return w.startsWith(PlaceholderTelling::failedAgainText());
        });
    };

    // Two loads asked by the placeholder after the focus came to the retry, both refused, and
    // what the placeholder had to say of them said: nothing.
    const qsizetype before = loads().size();
    ASSERT_TRUE(settleUntil([&] {
        const QList<RecordedRequest> seen = loads();
        return seen.size() >= before + 2 && seen.last().answerMs >= 0 &&
               !placeholder->property("loading").toBool() && !telling->settling();
    }));
    EXPECT_EQ(failedAgain(), 0) << "a reload no one asked for was told: " << told.join(u'|').toStdString();

    // Return on the retry: refused again, and told, once.
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] {
        return reader.heard(PlaceholderTelling::failedAgainText() + QStringLiteral("، ") + page.title());
    })) << reader.said();
    EXPECT_EQ(failedAgain(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(moves.isEmpty()) << "the focus moved to "
                                 << (moves.value(0) ? moves.value(0)->objectName().toStdString() : "nothing");
    EXPECT_EQ(focused(), retry);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RefusedPageUnderTheFocus,
    ::testing::Values(RefusalCase{"StoreFront", "404", false},
                      RefusalCase{"StoreFrontCatalogue", "404", false},
                      RefusalCase{"Categories", "404", false}, RefusalCase{"Apps", "404", false},
                      RefusalCase{"Collection", "404", false}, RefusalCase{"Creator", "404", false},
                      RefusalCase{"Item", "404", false}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.pageName); });
