// The store front as a user meets it: the real view in a window, against the
// stand-in service, driven by mouse clicks.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "HomeTestSupport.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "Views/Components/Pictures/PicturesInView.h"
#include "Views/Home/DiscoverLayout.h"
#include "Views/MainWindowController.h"
#include "Views/SlicedIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> out;
    if (!root)
        return out;
    if (root->objectName() == name && root->isVisible())
        out << root;
    for (QQuickItem *child : root->childItems())
        out << findAll(child, name);
    return out;
}

// Calls `changed` as a QML property of an object changes, in the same step.
class PropertySpy : public QObject {
    Q_OBJECT
public:
    PropertySpy(const QQmlProperty &property, std::function<void()> changed)
        : m_changed(std::move(changed)) {
        property.connectNotifySignal(this, SLOT(notify()));
    }

private slots:
    void notify() { m_changed(); }

private:
    std::function<void()> m_changed;
};

class DiscoverViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        objects = std::make_unique<ViewHarness>(svc.baseUrl());
        RevezizApp::configureApplication(*qGuiApp);
        engine = std::make_unique<QQmlEngine>();
        registerRevezizQmlModule(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1040, 3200);
        QQmlComponent component(engine.get(),
                                QUrl(QStringLiteral("qrc:/Reveziz/Views/Home/DiscoverView.qml")));
        view.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        view->setParentItem(window->contentItem());
        view->setSize(QSizeF(1040, 3200));
        window->show();
        // The catalogue's calls get the time a loaded machine needs to answer them.
        ASSERT_TRUE(waitUntil([&] { return QQmlProperty::read(view.get(), "ready").toBool(); }, 20000));
        // The catalogue laid out and drawn: its items stand where a click finds them.
        ASSERT_TRUE(nextFrame(window.get()));
    }

    void TearDown() override {
        DiscoverLayout::setWorkspace(nullptr);
        view.reset();
        window.reset();
        engine.reset();
        objects.reset();
        deletePostponed();
    }

    QQuickItem *first(const QString &name) {
        const QList<QQuickItem *> all = findAll(window->contentItem(), name);
        return all.isEmpty() ? nullptr : all.first();
    }

    void click(QQuickItem *item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        ASSERT_TRUE(nextFrame(window.get()));
    }

    AppState &state() { return *objects->state; }

    // The banners turn only when a test moves this clock on, however long its steps take.
    hometest::ManualClock clock;
    StandInService svc;
    std::unique_ptr<ViewHarness> objects;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;
};

} // namespace

TEST_F(DiscoverViewTest, ShowsTheSectionsThatHaveContent) {
    for (const char *name : {"discoverPage", "topSlider", "picksSection", "popularSection", "newestSection",
                             "gamesBand", "videosSection", "readingsSection"})
        EXPECT_TRUE(first(name)) << name;
    EXPECT_FALSE(first("discoverSkeleton"));
    // The fixture's three banners: two dots under the top slider.
    EXPECT_EQ(findAll(first("topSlider"), "slideDot").size(), 2);
    // Picks fit three to a row at this width; never more than six.
    const int picks = findAll(window->contentItem(), "pickCard").size();
    EXPECT_GE(picks, 1);
    EXPECT_LE(picks, 3);
}

// In the main window the sections are made once the window has drawn its first frame:
// until then the skeleton holds, however early the catalogue came.
TEST_F(DiscoverViewTest, TheSectionsWaitForTheWindowsFirstFrame) {
    MainWindowController controller;
    // As in the main window: the sections are made a slice at a time between frames.
    SlicedIncubation incubation;
    engine->setIncubationController(&incubation);
    QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Reveziz/Views/Home/DiscoverView.qml")));
    std::unique_ptr<QQuickItem> inWindow(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"controller", QVariant::fromValue(&controller)}})));
    ASSERT_TRUE(inWindow) << component.errorString().toStdString();
    inWindow->setParentItem(window->contentItem());
    inWindow->setSize(QSizeF(1040, 3200));
    // The window draws, its first frame not yet told: the skeleton stays, nothing of the sections
    // is made.
    ASSERT_TRUE(nextFrame(window.get()));
    const auto skeletonShown = [&] { return !findAll(inWindow.get(), "discoverSkeleton").isEmpty(); };
    EXPECT_FALSE(QQmlProperty::read(inWindow.get(), "ready").toBool());
    EXPECT_TRUE(skeletonShown());
    EXPECT_TRUE(findAll(inWindow.get(), "discoverPage").isEmpty());
    EXPECT_TRUE(findAll(inWindow.get(), "pickCard").isEmpty());

    // Once it is: the sections are not made in the same step, the skeleton shows until the top
    // of the page is there, and then goes; the sections under it come after, and the page is
    // ready (the window's first screen whole) once they are all there.
    bool topAlone = false;
    bool skeletonWhenShown = true;
    bool readyWhenShown = true;
    QQmlProperty shown(inWindow.get(), QStringLiteral("pageShown"));
    PropertySpy spy(shown, [&] {
        if (!shown.read().toBool())
            return;
        topAlone = !findAll(inWindow.get(), "pickCard").isEmpty() &&
                   findAll(inWindow.get(), "popularSection").isEmpty() &&
                   findAll(inWindow.get(), "gamesBand").isEmpty();
        skeletonWhenShown = skeletonShown();
        readyWhenShown = QQmlProperty::read(inWindow.get(), "ready").toBool();
    });
    controller.setFirstFrameShown(true);
    EXPECT_FALSE(QQmlProperty::read(inWindow.get(), "ready").toBool());
    EXPECT_TRUE(skeletonShown());
    ASSERT_TRUE(waitUntil([&] { return QQmlProperty::read(inWindow.get(), "ready").toBool(); }, 20000));
    EXPECT_TRUE(topAlone) << "the page was shown only once every section was made";
    EXPECT_FALSE(skeletonWhenShown);
    EXPECT_FALSE(readyWhenShown);
    EXPECT_FALSE(skeletonShown());
    for (const char *name : {"discoverPage", "pickCard", "popularSection", "gamesBand", "readingsSection"})
        EXPECT_FALSE(findAll(inWindow.get(), name).isEmpty()) << name;
    inWindow.reset();
}

TEST_F(DiscoverViewTest, ACardOpensItsItemAndItsGetButtonAsksForTheDownloadOnly) {
    QQuickItem *card = first("pickCard");
    ASSERT_TRUE(card);
    const QString slug = QQmlProperty::read(card, "record").toMap().value("slug").toString();

    click(first("pickCard"));
    ASSERT_FALSE(state().history().stack.isEmpty());
    EXPECT_EQ(state().history().stack.last().slug, slug);
    const qsizetype pages = state().history().stack.size();

    // Nobody is signed in: the request waits for sign-in and says so.
    click(findAll(card, "getButton").value(0));
    EXPECT_EQ(state().history().stack.size(), pages);
    EXPECT_TRUE(state().hasPendingDownload());
}

TEST_F(DiscoverViewTest, ViewAllAndTheGamesLinkSwitchSections) {
    click(findAll(first("popularSection"), "viewAll").value(0));
    EXPECT_EQ(state().property("section").toString(), "apps");
    click(first("allGames"));
    EXPECT_EQ(state().property("section").toString(), "games");
}

TEST_F(DiscoverViewTest, SliderArrowsWrapAround) {
    QQuickItem *slider = first("topSlider");
    ASSERT_TRUE(slider);
    click(findAll(slider, "previousSlide").value(0));
    EXPECT_EQ(QQmlProperty::read(slider, "index").toInt(), 1);
    click(findAll(slider, "nextSlide").value(0));
    EXPECT_EQ(QQmlProperty::read(slider, "index").toInt(), 0);
    click(findAll(slider, "slideDot").value(1));
    EXPECT_EQ(QQmlProperty::read(slider, "index").toInt(), 1);
}

// The banner coming in fades in the rotation's steps over the one it replaces, which stays whole
// beneath it; the wide dot moves on with it, the two dots as wide together as ever.
TEST_F(DiscoverViewTest, TheBannerComingInFadesOverTheOneReplaced) {
    QQuickItem *slider = first("topSlider");
    ASSERT_TRUE(slider);
    QList<QQuickItem *> slides = findAll(slider, "bannerSlide");
    const auto byIndex = [](QQuickItem *a, QQuickItem *b) {
        return a->property("index").toInt() < b->property("index").toInt();
    };
    std::sort(slides.begin(), slides.end(), byIndex);
    QList<QQuickItem *> dots = findAll(slider, "slideDot");
    std::sort(dots.begin(), dots.end(), byIndex);
    ASSERT_EQ(slides.size(), 2);
    ASSERT_EQ(dots.size(), 2);
    EXPECT_EQ(slides[0]->opacity(), 1);
    EXPECT_EQ(slides[1]->opacity(), 0);

    click(findAll(slider, "nextSlide").value(0));
    clock.advance(SlideRotation::bannerFadeMs / 2);
    EXPECT_EQ(slides[0]->opacity(), 1);
    EXPECT_DOUBLE_EQ(slides[1]->opacity(), 0.5);
    EXPECT_GT(slides[1]->z(), slides[0]->z());
    EXPECT_DOUBLE_EQ(dots[0]->width(), 15.5);
    EXPECT_DOUBLE_EQ(dots[1]->width(), 15.5);
    EXPECT_DOUBLE_EQ(dots[1]->x(), dots[0]->x() + 15.5 + 6);
    clock.advance(SlideRotation::bannerFadeMs / 2);
    EXPECT_EQ(slides[0]->opacity(), 0);
    EXPECT_EQ(slides[1]->opacity(), 1);
    EXPECT_EQ(dots[0]->width(), 7);
    EXPECT_EQ(dots[1]->width(), 24);
}

// The desktop's reduce-motion preference reaches both banner sliders, as the user changes it.
TEST_F(DiscoverViewTest, ReduceMotionReachesTheBannerSliders) {
    QQuickItem *top = first("topSlider");
    ASSERT_TRUE(top);
    EXPECT_FALSE(QQmlProperty::read(top, "reduceMotion").toBool());
    objects->desktop.setReduceMotion(true);
    for (QQuickItem *slider :
         findAll(window->contentItem(), "topSlider") + findAll(window->contentItem(), "middleSlider"))
        EXPECT_TRUE(QQmlProperty::read(slider, "reduceMotion").toBool())
            << slider->objectName().toStdString();
    objects->desktop.setReduceMotion(false);
    EXPECT_FALSE(QQmlProperty::read(top, "reduceMotion").toBool());
}

TEST_F(DiscoverViewTest, ChartRowOpensAndCollectionOpensItsPage) {
    QQuickItem *row = first("chartRow");
    ASSERT_TRUE(row);
    const QString slug = QQmlProperty::read(row, "record").toMap().value("slug").toString();
    click(row);
    EXPECT_EQ(state().history().stack.last().slug, slug);

    QQuickItem *collection = first("collectionCard");
    if (!collection)
        collection = first("collectionRow");
    ASSERT_TRUE(collection);
    const QString collectionSlug = QQmlProperty::read(collection, "record").toMap().value("slug").toString();
    click(collection);
    EXPECT_EQ(state().history().stack.last().slug, collectionSlug);
}

TEST_F(DiscoverViewTest, BannersAndVideosOpenOnlyThroughTheLinkRouter) {
    DiscoverLayout::setWorkspace(&objects->workspace);
    RecordingWorkspace &desktop = objects->workspace;

    // The fixture's first banner links to an item page of the website: it opens in the application.
    click(first("bannerSlide"));
    ASSERT_FALSE(state().history().stack.isEmpty());
    EXPECT_EQ(state().history().stack.last().slug, "frame-cut");
    EXPECT_EQ(state().history().stack.last().kind, NavPath::NavKind::software);
    EXPECT_TRUE(desktop.opened.isEmpty());

    // A video opens its page of the website in the browser.
    QQuickItem *video = first("videoTile");
    ASSERT_TRUE(video);
    const QString slug = QQmlProperty::read(video, "record").toMap().value("slug").toString();
    QQuickItem *scroller = first("discoverScroller");
    auto *content = QQmlProperty::read(scroller, "contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    QQmlProperty::write(scroller, "contentY", std::max(0.0, video->mapToItem(content, QPointF()).y() - 200));
    ASSERT_TRUE(nextFrame(window.get()));
    click(video);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].path(), "/videos/" + slug);
    EXPECT_TRUE(desktop.opened[0].scheme().startsWith("http"));

    // Links that are no web address go nowhere; another site's page opens in the browser.
    const qsizetype pages = state().history().stack.size();
    DiscoverLayout layout;
    for (const QVariant &ignored :
         {QVariant(), QVariant(QString("javascript:alert(1)")), QVariant(QString("file:///etc/passwd")),
          QVariant(QString("ftp://example.com/a")), QVariant(QString("https:///nohost"))})
        layout.openBanner(ignored);
    EXPECT_EQ(desktop.opened.size(), 1);
    layout.openBanner(QString("https://example.com/offer"));
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[1], QUrl("https://example.com/offer"));
    EXPECT_EQ(state().history().stack.size(), pages);
}

// At the largest font size in a narrow column, a chart row shortens its category and keeps the
// size whole.
TEST_F(DiscoverViewTest, AChartRowNeverCutsTheSize) {
    objects->appearance.setFontSizeOffset(3);
    QQmlComponent component(engine.get(),
                            QUrl(QStringLiteral("qrc:/Reveziz/Views/Home/Sections/DV_ChartRow.qml")));
    const QVariantMap record{
        {"title", QStringLiteral("ویرایشگر")},
        {"slug", QStringLiteral("editor")},
        {"category",
         QVariantMap{
             {"name", QStringLiteral(
                          "ابزار‌های توسعه و برنامه‌نویسی حرفه‌ای")}}},
        {"sizeLabel", QStringLiteral("۱۵۶ مگابایت")}};
    std::unique_ptr<QQuickItem> row(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"record", record}, {"index", 0}})));
    ASSERT_TRUE(row) << component.errorString().toStdString();
    row->setParentItem(window->contentItem());
    row->setWidth(300);
    ASSERT_TRUE(nextFrame(window.get())); // laid out at that width
    QQuickItem *size = findAll(row.get(), "chartSize").value(0);
    QQuickItem *category = findAll(row.get(), "chartCategory").value(0);
    ASSERT_TRUE(size && category);
    EXPECT_EQ(size->property("text").toString(), QStringLiteral("۱۵۶ مگابایت"));
    EXPECT_FALSE(size->property("truncated").toBool());
    EXPECT_TRUE(category->property("truncated").toBool());
    QQuickItem *meta = findAll(row.get(), "chartMeta").value(0);
    const QRectF inMeta = size->mapRectToItem(meta, QRectF(0, 0, size->width(), size->height()));
    EXPECT_GE(inMeta.left(), 0);
    EXPECT_LE(inMeta.right(), meta->width() + 0.5);
}

#include "DiscoverViewTest.moc"

// In the window, the sections under a top that fills the view are made once the pictures in the
// view are in (making them would hold those up), or once the pictures have taken too long: a
// service slow to send pictures never keeps the rest of the page away.
TEST(DiscoverViewPictures, TheSectionsUnderAFullViewWaitForItsPicturesOrTheirLimit) {
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "the pictures come" : "the pictures never come");
        StandInService svc;
        ASSERT_TRUE(svc.start());
        // Every picture held: the image cache fetches a few at a time, and those wait behind them.
        ASSERT_TRUE(svc.script(QStringLiteral("GET /media/*"),
                               QList<Answer>(200, Answer::held(QStringLiteral("pictures")))));
        ViewHarness objects(svc.baseUrl());
        RevezizApp::configureApplication(*qGuiApp);
        QQmlEngine engine;
        registerRevezizQmlModule(engine);
        SlicedIncubation incubation;
        engine.setIncubationController(&incubation);
        MainWindowController controller;
        controller.setFirstFrameShown(true);
        QQuickWindow window;
        // Shorter than the top of the page (the title, the banners and the picks).
        window.resize(1040, 600);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Reveziz/Views/Home/DiscoverView.qml")));
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"controller", QVariant::fromValue(&controller)},
                                                   {"topPicturesWaitMs", released ? 600000 : 300}})));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(1040, 600));
        window.show();
        auto *pictures = view->findChild<PicturesInView *>();
        ASSERT_TRUE(pictures);
        QQuickItem *scroller = findAll(view.get(), QStringLiteral("discoverScroller")).value(0);
        ASSERT_TRUE(scroller);
        const auto restMade = [&] {
            return !findAll(view.get(), QStringLiteral("popularSection")).isEmpty();
        };

        ASSERT_TRUE(waitUntil([&] { return QQmlProperty::read(view.get(), "pageShown").toBool(); }, 20000));
        if (released) {
            // The top drawn, its pictures awaited: nothing under it is asked for.
            ASSERT_TRUE(waitUntil([&] { return pictures->drawn(); }, 20000));
            EXPECT_FALSE(PicturesInView::awaited(view.get(), scroller).isEmpty());
            QQuickItem *sections = findAll(view.get(), QStringLiteral("discoverPage")).value(0);
            ASSERT_TRUE(sections);
            EXPECT_FALSE(QQmlProperty::read(sections, "restWanted").toBool());
            EXPECT_FALSE(restMade());
            EXPECT_FALSE(QQmlProperty::read(view.get(), "ready").toBool());
            ASSERT_TRUE(svc.release(QStringLiteral("pictures")));
        }
        ASSERT_TRUE(waitUntil([&] { return QQmlProperty::read(view.get(), "ready").toBool(); }, 20000));
        EXPECT_TRUE(restMade());
        // Without the pictures, the rest came with them still awaited.
        EXPECT_EQ(PicturesInView::awaited(view.get(), scroller).isEmpty(), released);
        view.reset();
        deletePostponed();
    }
}
