// Every screen of the main window at the window's smallest size (1040 × 660): each control and
// each text that is drawn lies inside the window, and inside every clipping item around it along
// the directions that item does not scroll, so nothing is cut at an edge that a person cannot
// scroll or page past. A page that was laid out narrow lays itself out again when the window
// widens.

#include "DrivenApp.h"
#include "Services/AppearanceManager.h"
#include "Views/Apps/Detail/AppDetailPage.h"
#include "Views/MainWindowController.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQmlProperty>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// What a fault names: the item's object name, else its type, and its text or accessible name.
QString describe(QQuickItem *item) {
    QString name = item->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(item->metaObject()->className());
    const QString text = item->property("text").toString();
    const QString spoken =
        QQmlProperty::read(item, QStringLiteral("Accessible.name"), qmlContext(item)).toString();
    if (!text.isEmpty())
        name += QStringLiteral(" «") + text.left(40) + QStringLiteral("»");
    else if (!spoken.isEmpty())
        name += QStringLiteral(" «") + spoken.left(40) + QStringLiteral("»");
    return name;
}

// An item a person presses, types in or reaches by Tab, or a text that is read.
bool isControlOrText(QQuickItem *item) {
    if (item->activeFocusOnTab() || item->inherits("QQuickAbstractButton") ||
        item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return true;
    if (item->inherits("QQuickMouseArea"))
        return item->isEnabled() && item->property("acceptedButtons").toInt() != 0;
    if (item->inherits("QQuickText"))
        return !item->property("text").toString().trimmed().isEmpty();
    return false;
}

double effectiveOpacity(QQuickItem *item) {
    double opacity = 1;
    for (QQuickItem *i = item; i; i = i->parentItem())
        opacity *= i->opacity();
    return opacity;
}

// A paged row (the screenshot row, the store front's carousels): what lies beyond its sides is
// on another page, reached by its arrows.
bool pagesSideways(QQuickItem *item) {
    return item->objectName() == QLatin1String("carouselPages");
}

struct Span {
    double from;
    double to;
};

// Whether `inner` lies within `outer`, give or take a pixel of rounding.
bool within(Span inner, Span outer) {
    return inner.from >= outer.from - 1 && inner.to <= outer.to + 1;
}

// The faults of one item, or "" when it is wholly scrolled or paged out of view (it comes into
// view by scrolling) or lies where it belongs.
QString faultOf(QQuickItem *item, const QRectF &windowRect) {
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    Span across{rect.left(), rect.right()};
    Span down{rect.top(), rect.bottom()};
    for (QQuickItem *a = item->parentItem(); a; a = a->parentItem()) {
        const QRectF box = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
        const Span boxAcross{box.left(), box.right()};
        const Span boxDown{box.top(), box.bottom()};
        bool scrollsAcross = pagesSideways(a);
        bool scrollsDown = false;
        if (a->inherits("QQuickFlickable")) {
            scrollsAcross = a->property("contentWidth").toDouble() > a->width() + 0.5;
            scrollsDown = a->property("contentHeight").toDouble() > a->height() + 0.5;
        }
        // Along a direction it scrolls, what lies beyond it is scrolled away: only what is in
        // view counts.
        if (scrollsAcross) {
            across = {std::max(across.from, boxAcross.from), std::min(across.to, boxAcross.to)};
            if (across.to <= across.from)
                return {};
        }
        if (scrollsDown) {
            down = {std::max(down.from, boxDown.from), std::min(down.to, boxDown.to)};
            if (down.to <= down.from)
                return {};
        }
        if (!a->clip())
            continue;
        if ((!scrollsAcross && !within(across, boxAcross)) || (!scrollsDown && !within(down, boxDown)))
            return QStringLiteral("%1 at %2,%3 %4×%5 cut by %6 at %7,%8 %9×%10")
                .arg(describe(item))
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height())
                .arg(describe(a))
                .arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height());
    }
    if (!within(across, {windowRect.left(), windowRect.right()}) ||
        !within(down, {windowRect.top(), windowRect.bottom()}))
        return QStringLiteral("%1 at %2,%3 %4×%5 outside the window")
            .arg(describe(item))
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height());
    return {};
}

void collectFaults(QQuickItem *item, const QRectF &windowRect, QStringList &faults, int &checked) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->width() > 0 && item->height() > 0 && isControlOrText(item) && effectiveOpacity(item) > 0) {
        ++checked;
        if (const QString fault = faultOf(item, windowRect); !fault.isEmpty())
            faults.append(fault);
    }
    for (QQuickItem *child : item->childItems())
        collectFaults(child, windowRect, faults, checked);
}

class MinimumSize : public DrivenApp {
protected:
    // The controls and texts on screen that leave the window or are cut; `checked` counts what
    // was looked at.
    QStringList faults(int &checked) {
        EXPECT_TRUE(nextFrame(window));
        QStringList out;
        checked = 0;
        collectFaults(window->contentItem(), QRectF(0, 0, window->width(), window->height()), out, checked);
        return out;
    }
    void select(const char *section) {
        app->appState().select(QString::fromLatin1(section));
        EXPECT_TRUE(nextFrame(window));
    }
    bool wait(const char *name) { return waitForItem(QString::fromLatin1(name)); }
    // The page of that name is shown and says its content has come (its `ready`).
    bool ready(const char *name, int timeoutMs = loadedMachineMs) {
        return waitForItem(QString::fromLatin1(name), timeoutMs) &&
               settleUntil(
                   [&] {
                       QQuickItem *page = item(QString::fromLatin1(name));
                       return page && page->property("ready").toBool();
                   },
                   timeoutMs);
    }
};

struct Screen {
    const char *name;
    // Brings the screen up; false when it did not come.
    std::function<bool()> open;
};

} // namespace

TEST_F(MinimumSize, EveryScreenKeepsItsControlsInsideTheSmallestWindow) {
    window->resize(MainWindowController::minimumWidth, MainWindowController::minimumHeight);
    ASSERT_TRUE(settleUntil([&] {
        return window->width() == MainWindowController::minimumWidth &&
               window->height() == MainWindowController::minimumHeight;
    }));
    // The item page and its versions modal, of the list's selection in its pane.
    const auto otherVersionsOpen = [&] {
        QQuickItem *detail = item("appDetailView");
        auto *page = detail ? detail->property("page").value<AppDetailPage *>() : nullptr;
        return page && page->versionsModalVisible() && item("versionsModalLayer") &&
               item("versionsModalLayer")->opacity() == 1;
    };
    const QList<Screen> screens = {
        // Its sections are made a slice at a time between frames: on a loaded machine that
        // takes longer than a page from the service.
        {"store front",
         [&] {
             return ready("discoverView", 3 * loadedMachineMs) && wait("popularSection") &&
                    wait("newestSection");
         }},
        {"apps list with an item open",
         [&] {
             select("apps");
             return ready("appsListView") && ready("appDetailView") && wait("otherVersionsButton") &&
                    wait("screenshotThumb_0");
         }},
        {"versions modal in the list's pane",
         [&] {
             // Clicked where it is drawn, as a person with a pointer would.
             click("otherVersionsButton");
             if (!settleUntil(otherVersionsOpen) || !wait("expandButton"))
                 return false;
             click("expandButton");
             return wait("versionRequirements") &&
                    settleUntil([&] { return item("versionDetails")->opacity() == 1; });
         }},
        {"games list",
         [&] {
             key(Qt::Key_Escape);
             select("games");
             return ready("appsListView") && ready("appDetailView");
         }},
        {"categories",
         [&] {
             select("categories");
             return ready("categoriesView");
         }},
        {"a collection",
         [&] {
             select("discover");
             app->appState().navigateToCollection(QStringLiteral("work-from-home"));
             return ready("collectionDetailView") && wait("collectionCard");
         }},
        {"a creator",
         [&] {
             app->appState().clearNavigation();
             app->appState().navigateToCreator(QStringLiteral("noorplex"));
             return ready("creatorDetailView") && wait("creatorTitle");
         }},
        {"an item's own page",
         [&] {
             app->appState().clearNavigation();
             app->appState().navigateToSoftware(QStringLiteral("termi-kit"));
             return ready("appDetailView") && wait("heroPill") && wait("otherVersionsButton");
         }},
        {"downloads",
         [&] {
             app->appState().clearNavigation();
             DownloadService &downloads = *app->appState().downloads();
             SoftwareItem software;
             software.slug = QStringLiteral("frame-cut");
             software.title = QStringLiteral("FrameCut");
             software.version = QStringLiteral("1.0");
             downloads.startDirect(
                 software, svc.baseUrl().resolved(QStringLiteral("/files/frame-cut/1/frame-cut.dmg")), 1);
             const QUuid id = downloads.tasks().front().id;
             if (!settleUntil([&] { return downloads.item(id) && downloads.item(id)->state.isCompleted(); }))
                 return false;
             select("downloads");
             return wait("downloadsView") && wait("rowTitle");
         }},
        {"installed apps",
         [&] {
             const QString id = scanOneInstalledApp();
             select("installed");
             if (id.isEmpty() || !wait("installedTab_installed"))
                 return false;
             click("installedTab_installed");
             return ready("installedAppsView") && waitForItem(QStringLiteral("installedCard_") + id);
         }},
        {"settings",
         [&] {
             select("settings");
             return wait("settingsView");
         }},
        {"search with results",
         [&] {
             select("discover");
             key(Qt::Key_K, Qt::ControlModifier);
             if (!wait("queryField"))
                 return false;
             type(QStringLiteral("ویرایشگر"));
             return wait("result_1");
         }},
    };
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.name);
        ASSERT_TRUE(screen.open()) << "the screen did not come: " << screen.name;
        int checked = 0;
        const QStringList found = faults(checked);
        EXPECT_GT(checked, 0) << "nothing looked at on " << screen.name;
        EXPECT_TRUE(found.isEmpty()) << found.size() << " cut of " << checked << " on " << screen.name
                                     << ":\n"
                                     << found.join(u'\n').toStdString();
    }
}

// An item's page laid out in the smallest window, where its title and its action row take more
// than one line: once the window widens and they fit on one, what stands under them moves up,
// nothing is left where the other lines were, and the layout settles without going round in
// circles.
TEST_F(MinimumSize, AnItemsTopGivesItsLinesBackWhenTheWindowWidens) {
    QStringList layoutWarnings;
    static QStringList *collected = nullptr;
    collected = &layoutWarnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            if (collected &&
                (m.contains(QLatin1String("Polish loop")) || m.contains(QLatin1String("Binding loop"))))
                collected->append(m);
        });
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        collected = nullptr;
    });

    // The page's top as it stands, when its title and subtitle are stacked, the action row under
    // them and the meta strip under that, nothing between them but their margins: how many lines
    // the title and the actions take.
    struct Lines {
        double title = 0;
        double actions = 0;
    };
    const double line = QFontMetricsF(AppFont::bold(24)).lineSpacing();
    const auto top = [&](QString &why) -> std::optional<Lines> {
        QQuickItem *detail = item("appDetailView");
        QQuickItem *title = detail ? itemIn(detail, "heroTitle") : nullptr;
        QQuickItem *subtitle = detail ? itemIn(detail, "heroSubtitle") : nullptr;
        QQuickItem *actions = detail ? itemIn(detail, "heroActions") : nullptr;
        QQuickItem *meta = detail ? itemIn(detail, "metaCell_0") : nullptr;
        if (!title || !subtitle || !actions || !meta || !itemIn(detail, "heroDownloadButton") ||
            !itemIn(detail, "otherVersionsButton")) {
            why = QStringLiteral("not shown");
            return std::nullopt;
        }
        const auto y = [](QQuickItem *i, double at = 0) { return i->mapToScene(QPointF(0, at)).y(); };
        why = QStringLiteral(
                  "page %1 wide: title %2 high of %3 at %4, subtitle %5–%6, actions %7–%8, meta at %9")
                  .arg(detail->width())
                  .arg(title->height())
                  .arg(title->implicitHeight())
                  .arg(y(title))
                  .arg(y(subtitle))
                  .arg(y(subtitle, subtitle->height()))
                  .arg(y(actions))
                  .arg(y(actions, actions->height()))
                  .arg(y(meta));
        const bool stacked = title->height() > 0 && title->height() == title->implicitHeight() &&
                             qAbs(y(subtitle) - y(title, title->height()) - 4) < 1 &&
                             y(actions) >= y(subtitle, subtitle->height()) &&
                             y(actions) - y(subtitle, subtitle->height()) < 13;
        const double gap = y(meta) - y(actions, actions->height());
        if (!stacked || gap < 0 || gap >= 40)
            return std::nullopt;
        // The action row's lines: each as high as its tallest control, 8 apart.
        const double row = std::max(itemIn(detail, "heroDownloadButton")->height(),
                                    itemIn(detail, "otherVersionsButton")->height());
        return Lines{title->height() / line, (actions->height() + 8) / (row + 8)};
    };
    const auto resized = [&](int width) {
        window->resize(width, MainWindowController::minimumHeight);
        return settleUntil([&] { return window->width() == width; });
    };

    // The list's first item in its pane: its actions take more than one line.
    ASSERT_TRUE(resized(MainWindowController::minimumWidth));
    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(ready("appsListView") && ready("appDetailView") && wait("otherVersionsButton"));
    QString why;
    std::optional<Lines> narrow;
    ASSERT_TRUE(settleUntil([&] { return (narrow = top(why)) && narrow->actions > 1.5; }))
        << why.toStdString();

    ASSERT_TRUE(resized(1900));
    std::optional<Lines> wide;
    EXPECT_TRUE(settleUntil([&] { return (wide = top(why)) && wide->title < 1.5 && wide->actions < 1.5; }))
        << why.toStdString();
    EXPECT_TRUE(layoutWarnings.isEmpty()) << layoutWarnings.join(u'\n').toStdString();
}
