// The catalogue screens driven as a user would: mouse clicks on the real window, offscreen,
// against the stand-in service.

#include "App/RevezizApp.h"
#include "AppsTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace appstest;

namespace {

// Searches the visual tree depth first and returns the first item with that objectName, starting
// with the root itself. It follows childItems(), not QObject parents, so delegates that a view
// creates are found too. A null root gives null, so one lookup can be passed straight into another
// without a check between them.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Visible on screen: the item and every ancestor.
bool shown(QQuickItem *item) {
    // Opacity needs the walk up the tree: a parent at 0 hides its children while their own opacity
    // still reads 1. A null item skips the loop and is answered by the last line. Position and
    // clipping are not looked at.
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return item != nullptr;
}

class CatalogueDriven : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The base fixture's harness is let go first, so that it does not live beside the
        // ViewHarness made on the same service.
        harness.reset();
        view = std::make_unique<ViewHarness>(svc.baseUrl());
        // Restoring of the session must be over before a test signs in or loads a page, or the two
        // could overlap.
        ASSERT_TRUE(waitUntil([&] { return !view->state->auth()->isRestoring(); }));
        RevezizApp::configureApplication(*qGuiApp);
    }

    void TearDown() override {
        // The window goes before the engine that created it, and the engine before the harness
        // whose objects the page uses. The base fixture comes last.
        window.reset();
        engine.reset();
        view.reset();
        CatalogueTest::TearDown();
    }

    void signInView() { signIn(*view->state->auth()); }

    void load(const QByteArray &body) {
        engine = std::make_unique<QQmlEngine>();
        registerRevezizQmlModule(*engine);
        QQmlComponent component(engine.get());
        // The body becomes the content of a right-to-left window, so it must be QML that can stand
        // inside a Window element.
        component.setData(
            "import QtQuick\nimport Reveziz\nWindow {\n width: 1100; height: 720; visible: true\n"
            " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n" +
                body + "\n}",
            QUrl(QStringLiteral("qrc:/driven.qml")));
        // If the QML does not compile, create() gives null, the cast keeps it null, and the
        // assertion below prints the component's errors.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *item(const QString &name) { return findItem(window->contentItem(), name); }

    QQuickItem *waitFor(const QString &name, int timeoutMs = 10000) {
        QQuickItem *found = nullptr;
        waitUntil(
            [&] {
                // The item is looked up again on each poll, since it may not exist yet or may have
                // been replaced. A width above 0 means it has been laid out, which click() needs
                // to find its centre.
                found = item(name);
                return shown(found) && found->width() > 0;
            },
            timeoutMs);
        return shown(found) ? found : nullptr;
    }

    void click(QQuickItem *target) {
        ASSERT_TRUE(target);
        // The click goes to a point of the window, not to the item, so whatever lies on top at
        // that point receives it.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Members are destroyed in reverse order, so this declaration order also takes down the window
    // first and the harness last.
    std::unique_ptr<ViewHarness> view;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

// Open an item from the apps list, open its versions, download another version, then the
// current one from the hero.
TEST_F(CatalogueDriven, FromTheListToADownload) {
    signInView();
    load("AppsListView { anchors.fill: parent; kind: \"apps\"; title: \"برنامه‌ها\" }");

    QString slug;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The first of these rows to be on screen is used, and its slug drives the rest of the
            // test, so the order of the list does not matter.
            for (const char *candidate : {"lumina-photo", "code-smith", "daftar-notes", "frame-cut"})
                if (shown(item(QStringLiteral("appListRow_") + QLatin1String(candidate)))) {
                    slug = QLatin1String(candidate);
                    return true;
                }
            return false;
        },
        15000));
    click(item(QStringLiteral("appListRow_") + slug));

    // The detail pane shows that item's page.
    ASSERT_TRUE(waitUntil([&] {
        // The slug is compared as well, because a detail page for another item would have the same
        // objectName.
        QQuickItem *page = item(QStringLiteral("appDetailView"));
        return page && page->property("slug").toString() == slug &&
               shown(item(QStringLiteral("otherVersionsButton")));
    }));

    click(item(QStringLiteral("otherVersionsButton")));
    QQuickItem *modal = waitFor(QStringLiteral("versionsModal"));
    ASSERT_TRUE(modal);

    // The last version's download button: another version, no question asked.
    QQuickItem *list = item(QStringLiteral("versionsList"));
    ASSERT_TRUE(list);
    QQuickItem *lastRow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The rows are collected afresh on each poll, since the list may still be creating its
        // delegates.
        QList<QQuickItem *> rows;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName().startsWith(QStringLiteral("versionRow_")))
                rows.append(i);
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(list);
        // With a single row the last version would also be the first, so the test waits for two.
        if (rows.size() < 2)
            return false;
        // The order of child items need not be the order on screen, so the rows are sorted by
        // their y before the lowest is taken.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        lastRow = rows.last();
        return true;
    }));
    // Takes everything after the first underscore: "versionRow_a_b" would give "a_b".
    const QString versionId = lastRow->objectName().section(u'_', 1);
    click(findItem(lastRow, QStringLiteral("versionDownloadButton")));
    ASSERT_TRUE(waitUntil([&] { return !modal->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return linkRequests(slug).contains(versionId); }, 10000));

    // The hero's button downloads the current version; its transfer stalls, so the button
    // stays a progress ring, and the list row shows its small ring.
    Answer stall;
    stall.stallAfterBytes = 4096;
    stall.stallMs = 8000;
    ASSERT_TRUE(svc.script(QStringLiteral("GET /files/*"), stall));
    QQuickItem *hero = waitFor(QStringLiteral("heroDownloadButton"));
    ASSERT_TRUE(hero);
    EXPECT_TRUE(shown(findItem(hero, QStringLiteral("downloadPill"))));
    EXPECT_FALSE(shown(findItem(hero, QStringLiteral("downloadRing"))));
    click(hero);
    // The count includes the other version's download started above, so the hero's makes it 2.
    ASSERT_TRUE(waitUntil([&] { return view->state->downloads()->count() == 2; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return shown(findItem(hero, QStringLiteral("downloadRing"))); }, 10000));
    EXPECT_FALSE(shown(findItem(hero, QStringLiteral("downloadPill"))));
    EXPECT_TRUE(waitUntil([&] {
        return shown(findItem(item(QStringLiteral("appListRow_") + slug), QStringLiteral("listRowRing")));
    }));
}

// A games tile of the categories page opens the games list on that category: the sidebar moves
// to the games page, the history is emptied, and the games list consumes the pending category.
TEST_F(CatalogueDriven, CategoryTileOpensItsListFiltered) {
    // An item is opened first so that the empty history checked after the click is the tile's
    // doing.
    view->state->navigateToSoftware(QStringLiteral("lumina-photo"));
    load("CategoriesView { anchors.fill: parent }");
    QQuickItem *tile = waitFor(QStringLiteral("categoryTile_puzzle"));
    ASSERT_TRUE(tile);
    click(tile);
    // There is no wait here: the click must have changed the state by the time click() returns.
    EXPECT_EQ(view->state->section(), Sidebar::games);
    EXPECT_TRUE(view->state->history().stack.isEmpty());
    ASSERT_TRUE(view->state->categoryNavigation());
    EXPECT_EQ(view->state->categoryNavigation()->type, ContentType::games);
    EXPECT_EQ(view->state->categoryNavigation()->category.id, 7);

    // Only the QML is replaced. The state in `view` stays, and through it the category chosen on
    // the first page reaches the second.
    load("AppsListView { anchors.fill: parent; kind: \"games\"; title: \"بازی‌ها\" }");
    ASSERT_TRUE(waitUntil([&] { return !view->state->categoryNavigation(); }));
    const std::optional<Category> selected = view->dataStore.games()->selectedCategory();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->id, 7);
    QQuickItem *label = waitFor(QStringLiteral("categoryMenuLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), selected->name);
}
