// The catalogue screens driven as a user would: mouse clicks on the real window, offscreen,
// against the stand-in service.

#include "App/RevezizApp.h"
#include "AppsTestSupport.h"
#include "Views/Apps/Detail/AppDetailPage.h"

#include <QJSValue>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

using namespace appstest;

namespace {

// The search is depth first and tests an item before its children, so with several items of one
// name the earliest in child order wins. It walks childItems(), the visual tree, which also
// reaches the rows a list creates.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    // Accepting null lets calls be nested: findItem(item("a"), "b") gives null when "a" does not
    // exist yet, and a polling loop simply tries again.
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
    // isVisible() already takes the ancestors into account, but opacity() is the item's own value,
    // so the climb is what catches an item inside a faded-out parent. Clipping is not looked at: a
    // row scrolled out of its list can still count as shown.
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    // A null item skips the loop and must end as not shown, which lets callers pass the result of
    // a failed lookup straight in.
    return item != nullptr;
}

// Runs the real QML screens over a ViewHarness of its own. A test signs in or navigates through
// view->state, calls load() with the screen's QML, then finds items by objectName and clicks them;
// the state outlives each loaded window.
class CatalogueDriven : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The harness set up by the base class is let go before this fixture makes its own, so the
        // state the tests look at is the one in view.
        harness.reset();
        view = std::make_unique<ViewHarness>(svc.baseUrl());
        // The session is restored asynchronously; waiting here keeps a later signInView() from
        // overlapping with it.
        ASSERT_TRUE(waitUntil([&] { return !view->state->auth()->isRestoring(); }));
        RevezizApp::configureApplication(*qGuiApp);
    }

    void TearDown() override {
        // The order matters: the window's objects belong to the QML engine's world and use the
        // state inside view, so the window goes first, then the engine, then the state.
        window.reset();
        engine.reset();
        view.reset();
        CatalogueTest::TearDown();
    }

    void signInView() { signIn(*view->state->auth()); }

    // Wraps the given QML in a mirrored window of 1100 by 720, as the right-to-left interface
    // needs, and shows it. A second call replaces both engine and window but keeps view, so state
    // set by one screen is there for the next.
    void load(const QByteArray &body) {
        engine = std::make_unique<QQmlEngine>();
        registerRevezizQmlModule(*engine);
        QQmlComponent component(engine.get());
        component.setData(
            "import QtQuick\nimport Reveziz\nWindow {\n width: 1100; height: 720; visible: true\n"
            " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n" +
                body + "\n}",
            QUrl(QStringLiteral("qrc:/driven.qml")));
        // create() hands ownership to the caller, and the unique_ptr takes it. On a QML error the
        // result is null and the assertion prints the component's own message.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Mouse events and frames need an exposed window, so load() does not return successfully
        // before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *item(const QString &name) { return findItem(window->contentItem(), name); }

    // Polls until the item exists, is shown and has a width, since a click aims at the centre and
    // a layout may not have run yet. After the timeout it returns null if the item is still not
    // shown, so callers assert on the result.
    QQuickItem *waitFor(const QString &name, int timeoutMs = 10000) {
        QQuickItem *found = nullptr;
        waitUntil(
            [&] {
                found = item(name);
                return shown(found) && found->width() > 0;
            },
            timeoutMs);
        return shown(found) ? found : nullptr;
    }

    // Clicks go through the window rather than to the item, so whatever lies on top receives them,
    // as with a real mouse. An item of 100 by 40 at scene position (200, 300) is clicked at (250,
    // 320). A null target fails the test but returns from this helper alone.
    void click(QQuickItem *target) {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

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
            // Whichever of these items is on screen first will do, so the test does not depend on
            // the order the list gives them.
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
        // The pane may still hold another item's page just after the click. Comparing the slug as
        // well as the button makes sure the versions opened next belong to the clicked row.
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
        QList<QQuickItem *> rows;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName().startsWith(QStringLiteral("versionRow_")))
                rows.append(i);
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        // The rows are collected afresh on each poll because the list creates them over time.
        // Fewer than two means there is no other version to choose yet.
        walk(list);
        if (rows.size() < 2)
            return false;
        // Child order in a list need not follow the order on screen, so the rows are sorted by y
        // before the last one is taken.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        lastRow = rows.last();
        return true;
    }));
    // The id is the part after the underscore: "versionRow_101" gives "101", the form in which
    // linkRequests() reports it. It is read before the click, while the modal is still open.
    const QString versionId = lastRow->objectName().section(u'_', 1);
    click(findItem(lastRow, QStringLiteral("versionDownloadButton")));
    ASSERT_TRUE(waitUntil([&] { return !modal->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return linkRequests(slug).contains(versionId); }, 10000));

    // The hero's button downloads the current version; its transfer stalls, so the button
    // stays a progress ring, and the list row shows its small ring.
    Answer stall;
    // After 4096 bytes the answer pauses for 8 seconds, which leaves time to see the download in
    // progress. Without it a small file could finish before the ring is checked.
    stall.stallAfterBytes = 4096;
    stall.stallMs = 8000;
    ASSERT_TRUE(svc.script(QStringLiteral("GET /files/*"), stall));
    QQuickItem *hero = waitFor(QStringLiteral("heroDownloadButton"));
    ASSERT_TRUE(hero);
    // The other version's link has been requested by now, yet the hero still offers its pill: it
    // follows the current version only.
    EXPECT_TRUE(shown(findItem(hero, QStringLiteral("downloadPill"))));
    EXPECT_FALSE(shown(findItem(hero, QStringLiteral("downloadRing"))));
    click(hero);
    // Two downloads: the version chosen in the modal and the current one from the hero.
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
    // An entry is put into the history first, so that finding the stack empty after the click
    // shows that the click emptied it.
    view->state->navigateToSoftware(QStringLiteral("lumina-photo"));
    load("CategoriesView { anchors.fill: parent }");
    QQuickItem *tile = waitFor(QStringLiteral("categoryTile_puzzle"));
    ASSERT_TRUE(tile);
    click(tile);
    EXPECT_EQ(view->state->section(), Sidebar::games);
    EXPECT_TRUE(view->state->history().stack.isEmpty());
    ASSERT_TRUE(view->state->categoryNavigation());
    EXPECT_EQ(view->state->categoryNavigation()->type, ContentType::games);
    EXPECT_EQ(view->state->categoryNavigation()->category.id, 7);

    // The games list is loaded over the same state, where the category chosen by the tile is still
    // pending. Clearing it is the sign that the list has taken it over.
    load("AppsListView { anchors.fill: parent; kind: \"games\"; title: \"بازی‌ها\" }");
    ASSERT_TRUE(waitUntil([&] { return !view->state->categoryNavigation(); }));
    const std::optional<Category> selected = view->dataStore.games()->selectedCategory();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->id, 7);
    QQuickItem *label = waitFor(QStringLiteral("categoryMenuLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), selected->name);
}

// The versions list stays where the user scrolled it: expanding, collapsing and a version's
// record arriving change that row alone, so the list neither goes back to its top nor makes
// its rows anew.
TEST_F(CatalogueDriven, TheVersionsListKeepsItsPlace) {
    // The item's record with twelve versions, the first the item's own.
    QNetworkAccessManager net;
    // The record is fetched from the service and then extended, so all fields other than the
    // versions keep the values the screen normally gets.
    std::unique_ptr<QNetworkReply> reply(
        net.get(QNetworkRequest(QUrl(svc.baseUrlString() + "/software/lumina-photo"))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    QJsonObject detail = body.value("data").toObject();
    const QJsonObject own = detail.value("other_versions").toArray().at(0).toObject();
    QJsonArray versions{own};
    // Eleven copies of the item's own version follow it, with ids 9001 to 9011 and versions 0.1 to
    // 0.11. Id, version and slug differ so each row has its own identity, and none of the copies
    // claims to be the latest.
    for (int i = 1; i < 12; ++i) {
        QJsonObject other = own;
        other.insert("id", 9000 + i);
        other.insert("version", QStringLiteral("0.%1").arg(i));
        other.insert("slug", QStringLiteral("lumina-photo-0-%1").arg(i));
        other.insert("is_latest", false);
        versions.append(other);
    }
    detail.insert("other_versions", versions);
    body.insert("data", detail);
    const Answer many = Answer::withStatus(200, QJsonDocument(body).toJson());
    // This has to be in place before load(), because the view asks for the record once it exists.
    ASSERT_TRUE(svc.script("GET /software/lumina-photo", QList<Answer>{many, many, many}));

    load("AppDetailView { anchors.fill: parent; slug: \"lumina-photo\" }");
    QQuickItem *open = waitFor(QStringLiteral("otherVersionsButton"));
    ASSERT_TRUE(open);
    click(open);
    ASSERT_TRUE(waitFor(QStringLiteral("versionsModal")));
    QQuickItem *list = waitFor(QStringLiteral("versionsList"));
    ASSERT_TRUE(list);

    // Down the list with two fingers on the touchpad.
    const QPoint over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    // Sends one touchpad step to the window, with a pixel delta and an angle delta of twice its
    // size. A negative dy moves the content up, so contentY grows. The phases begin, update and
    // end must come in that order to form one gesture.
    const auto scroll = [&](Qt::ScrollPhase phase, int dy) {
        QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(0, dy), QPoint(0, dy * 2), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(window.get(), &wheel);
    };
    scroll(Qt::ScrollBegin, 0);
    // Each poll sends a further step of 40 until the list is well away from its top; a jump back
    // to the start is then unmistakable.
    ASSERT_TRUE(waitUntil([&] {
        scroll(Qt::ScrollUpdate, -40);
        return QQmlProperty::read(list, "contentY").toDouble() > 300;
    })) << QQmlProperty::read(list, "contentY").toDouble();
    scroll(Qt::ScrollEnd, 0);
    // The list may coast on after the gesture. Only at rest is contentY a fixed value to compare
    // with later.
    ASSERT_TRUE(waitUntil([&] { return !QQmlProperty::read(list, "moving").toBool(); }));
    const double scrolled = QQmlProperty::read(list, "contentY").toDouble();

    // A row on screen: its expand button opens it and its record arrives.
    QQuickItem *row = nullptr;
    // Searches from 9011 down to 9001 for a row whose top 80 pixels lie inside the list. The y is
    // relative to the list's visible area, so in a list 400 high a row at 320 passes and one at
    // 330 does not. This check is needed because shown() ignores clipping.
    for (int i = 11; i > 0 && !row; --i) {
        QQuickItem *candidate = item(QStringLiteral("versionRow_%1").arg(9000 + i));
        if (shown(candidate)) {
            const double y = candidate->mapToItem(list, QPointF(0, 0)).y();
            if (y >= 0 && y + 80 <= list->height())
                row = candidate;
        }
    }
    ASSERT_TRUE(row);
    // A QPointer turns null when the row is destroyed, so if the list rebuilds its rows the waits
    // below fail instead of reading a dead object.
    QPointer<QQuickItem> kept = row;
    const QString name = row->objectName();
    click(findItem(row, QStringLiteral("expandButton")));
    ASSERT_TRUE(waitUntil([&] { return kept && kept->property("expanded").toBool(); }));
    auto *page = qvariant_cast<AppDetailPage *>(item(QStringLiteral("versionsModal"))->property("page"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The row is looked up by its id, not by position. Its loading flag going down says
            // the model has the record; the delegate is checked separately below.
            for (const QVariant &r : page->versionRows())
                if (QStringLiteral("versionRow_") + r.toMap().value("id").toString() == name)
                    return !r.toMap().value("loading").toBool();
            return false;
        },
        10000));
    // The row shows the record, and the window has drawn the list since.
    const auto rowRecord = [&] {
        QVariant record = kept ? kept->property("row") : QVariant();
        // A QML property holding a JavaScript object arrives as a QJSValue, which has to be
        // unwrapped before toMap() can give its fields. If the row is gone the map is empty and
        // the wait goes on.
        if (record.metaType() == QMetaType::fromType<QJSValue>())
            record = record.value<QJSValue>().toVariant();
        return record.toMap();
    };
    ASSERT_TRUE(waitUntil([&] {
        const QVariantMap record = rowRecord();
        return record.value(QStringLiteral("expanded")).toBool() &&
               !record.value(QStringLiteral("loading")).toBool();
    }));
    // The spy is made before update() is called so that the frame it causes cannot be missed. A
    // drawn frame means the list has laid out the taller row, which is when its position could
    // have jumped.
    QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
    window->update();
    ASSERT_TRUE(drawn.wait(5000));
    // One pixel of rounding is allowed. Only a move towards the top counts as a failure.
    EXPECT_GE(QQmlProperty::read(list, "contentY").toDouble(), scrolled - 1) << "the list went back up";
    // Looks the row up again by name and compares objects: a row made anew would have the same
    // name but another address.
    EXPECT_EQ(kept.data(), item(name)) << "the row was made anew";

    // Collapsed again: still in place.
    click(findItem(kept, QStringLiteral("expandButton")));
    ASSERT_TRUE(waitUntil([&] { return kept && !kept->property("expanded").toBool(); }));
    EXPECT_GE(QQmlProperty::read(list, "contentY").toDouble(), scrolled - 1) << "the list went back up";
    EXPECT_EQ(kept.data(), item(name));
}
