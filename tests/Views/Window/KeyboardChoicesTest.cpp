// Choices and menus by the keyboard on the real window: each group of choices is one Tab stop
// whose arrows move the choice the way they point on a right-to-left page, a menu's arrows stop
// only on the entries it shows and Return does what the entry says, and the focus ring of a
// control scrolled under the page's edge is not drawn over the toolbar.

#include "DrivenApp.h"

#include <QHash>
#include <QJsonObject>

namespace {

using KeyboardChoices = DrivenApp;

// One choice of the settings' groups: a tile or a segment.
bool isChoice(const QQuickItem *item) {
    static const char *const prefixes[] = {"mode_", "pet_", "colour_", "fontSize_", "segment_"};
    return item && std::any_of(std::begin(prefixes), std::end(prefixes), [&](const char *prefix) {
               return item->objectName().startsWith(QLatin1String(prefix));
           });
}

bool isChosen(const QQuickItem *choice) {
    return choice->property("isSelected").toBool() || choice->property("checked").toBool();
}

// The choices of the group `choice` stands in, in their order.
QList<QQuickItem *> groupOf(const QQuickItem *choice) {
    QList<QQuickItem *> group;
    for (QQuickItem *sibling : choice->parentItem()->childItems())
        if (isChoice(sibling) && sibling->isVisible())
            group.append(sibling);
    return group;
}

// The area of `item` that is drawn: its rectangle cut by every clipping item above it, in the
// scene's coordinates.
QRectF drawnPart(const QQuickItem *item) {
    QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            drawn &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    return drawn;
}

} // namespace

// Through the settings, each group of choices (the appearance, the pet, its colour, its
// behaviours, the font size) is one Tab stop, on its chosen choice. There the arrows move the
// choice and the keyboard with it: on this right-to-left page Left goes on to the next choice
// (drawn to the left) and Right back, Down on and Up back, wrapping at the ends.
TEST_F(KeyboardChoices, EachChoiceGroupIsOneTabStopAndTheArrowsMoveTheChoice) {
    app->petManager().setKindName(QStringLiteral("zezoz"));
    app->appState().select(QStringLiteral("settings"));
    ASSERT_TRUE(waitForItem("settingsView"));
    QQuickItem *settings = item("settingsView");
    ASSERT_TRUE(settleUntil([&] { return focusInside(settings) && focused()->activeFocusOnTab(); }))
        << nameOf(focused()).toStdString();

    QHash<QQuickItem *, int> stops;
    QHash<QString, QQuickItem *> firstOfKind;
    QQuickItem *start = focused();
    for (int tabs = 0; tabs < 200; ++tabs) {
        QQuickItem *f = focused();
        if (isChoice(f)) {
            EXPECT_TRUE(isChosen(f)) << "Tab stopped on a choice not chosen: " << nameOf(f).toStdString();
            ++stops[f->parentItem()];
            firstOfKind.insert(f->objectName().section(u'_', 0, 0), f);
        }
        key(Qt::Key_Tab);
        if (focused() == start)
            break;
    }
    ASSERT_EQ(focused(), start) << "Tab did not come round";
    for (auto it = stops.cbegin(); it != stops.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "Tab stops " << it.value() << " times in the group of "
                                 << nameOf(groupOf(it.key()->childItems().value(0)).value(0)).toStdString();
    for (const char *kind : {"mode", "pet", "colour", "segment", "fontSize"})
        EXPECT_TRUE(firstOfKind.contains(QLatin1String(kind))) << "Tab never reached a choice of " << kind;

    // The appearance: the arrows go the way they point.
    QQuickItem *mode = firstOfKind.value(QStringLiteral("mode"));
    ASSERT_NE(mode, nullptr);
    mode->forceActiveFocus(Qt::TabFocusReason);
    const QList<QQuickItem *> modes = groupOf(mode);
    ASSERT_EQ(modes.size(), 3);
    const qsizetype at = modes.indexOf(mode);
    const auto modeAt = [&](qsizetype i) { return modes.at((i % 3 + 3) % 3); };
    const struct {
        Qt::Key key;
        qsizetype to;
    } moves[] = {{Qt::Key_Left, at + 1}, {Qt::Key_Right, at},    {Qt::Key_Right, at - 1},
                 {Qt::Key_Down, at},     {Qt::Key_Down, at + 1}, {Qt::Key_Up, at}};
    for (const auto &move : moves) {
        QQuickItem *before = focused();
        key(move.key);
        QQuickItem *expected = modeAt(move.to);
        ASSERT_TRUE(settleUntil([&] { return focused() == expected && isChosen(expected); }))
            << "after " << move.key << " from " << nameOf(before).toStdString() << " the focus is on "
            << nameOf(focused()).toStdString() << ", not " << nameOf(expected).toStdString();
        EXPECT_EQ(app->appearance().property("mode").toString(), expected->objectName().mid(5));
        if (move.key == Qt::Key_Left && expected != modes.first())
            EXPECT_LT(expected->mapToScene({0, 0}).x(), before->mapToScene({0, 0}).x()) << "Left went right";
    }

    // A pet's behaviour: the segments move the same way.
    QQuickItem *segment = firstOfKind.value(QStringLiteral("segment"));
    ASSERT_NE(segment, nullptr);
    segment->forceActiveFocus(Qt::TabFocusReason);
    const QList<QQuickItem *> segments = groupOf(segment);
    ASSERT_GE(segments.size(), 2);
    const qsizetype chosen = segments.indexOf(segment);
    key(Qt::Key_Left);
    QQuickItem *next = segments.at((chosen + 1) % segments.size());
    ASSERT_TRUE(settleUntil([&] { return focused() == next && isChosen(next); }))
        << nameOf(focused()).toStdString();
    EXPECT_FALSE(isChosen(segment));

    // The font size: the frame is built anew for the new size, and the keyboard stays on the
    // size chosen.
    const int offset = app->appearance().fontSizeOffset();
    QQuickItem *size = item(QStringLiteral("fontSize_%1").arg(offset));
    ASSERT_NE(size, nullptr);
    size->forceActiveFocus(Qt::TabFocusReason);
    key(offset < 3 ? Qt::Key_Left : Qt::Key_Right);
    const int wanted = offset < 3 ? offset + 1 : offset - 1;
    ASSERT_TRUE(settleUntil([&] { return app->appearance().fontSizeOffset() == wanted; }));
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *f = focused();
        return f && f->objectName() == QStringLiteral("fontSize_%1").arg(wanted) && isChosen(f);
    })) << nameOf(focused()).toStdString();
}

// A menu holds only the entries that act now: the download button's menu of a running download
// (pause and cancel, not resume or the folder), and an installed card's "…" menu without an update
// (no update entry). Down goes from one shown entry to the next, and Return acts.
TEST_F(KeyboardChoices, TheArrowsInAMenuStopOnlyOnItsShownEntries) {
    const QString id = scanOneInstalledApp();
    ASSERT_FALSE(id.isEmpty());
    app->appState().select(QStringLiteral("installed"));
    ASSERT_TRUE(waitForItem("installedTab_installed"));
    ASSERT_NE(tabTo("installedTab_installed"), nullptr);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem(QStringLiteral("installedCard_") + id));
    QQuickItem *card = tabTo("installedCard_");
    ASSERT_NE(card, nullptr);
    auto *cardMenu = card->findChild<QObject *>(QStringLiteral("cardMenu"));
    ASSERT_NE(cardMenu, nullptr);
    key(Qt::Key_Menu);
    ASSERT_TRUE(settleUntil([&] { return cardMenu->property("opened").toBool(); }));
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Down);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("cardUninstall")) << nameOf(focused()).toStdString();
    EXPECT_TRUE(focused()->isVisible());
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return itemIn(window->contentItem(), "confirmMessage") != nullptr; }))
        << "Return on the third entry did nothing";
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return itemIn(window->contentItem(), "confirmMessage") == nullptr; }));

    // A download that runs slowly, and its item's page.
    Answer slow;
    slow.options = QJsonObject{{"bytesPerSecond", 20000}};
    ASSERT_TRUE(svc.script("GET /files/lumina-photo/*", slow));
    DownloadService &downloads = *app->appState().downloads();
    SoftwareItem software;
    software.slug = QStringLiteral("lumina-photo");
    software.title = QStringLiteral("Lumina Photo");
    software.version = QStringLiteral("3.2.1");
    downloads.startDirect(
        software, svc.baseUrl().resolved(QStringLiteral("/files/lumina-photo/103/lumina-photo.dmg")), 103);
    const QUuid download = downloads.tasks().front().id;
    ASSERT_TRUE(settleUntil(
        [&] { return downloads.item(download) && downloads.item(download)->receivedBytes > 0; }, 20000));
    app->appState().select(QStringLiteral("apps"));
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("heroDownloadButton"));
    ASSERT_TRUE(settleUntil(
        [&] { return item("heroDownloadButton") && itemIn(item("heroDownloadButton"), "downloadRing"); }));
    QQuickItem *button = tabTo("heroDownloadButton", 120);
    ASSERT_NE(button, nullptr);
    QObject *ringMenu = nullptr;
    for (QObject *child : button->findChildren<QObject *>())
        if (child->inherits("QQuickMenu"))
            ringMenu = child;
    ASSERT_NE(ringMenu, nullptr);
    key(Qt::Key_Menu);
    ASSERT_TRUE(settleUntil([&] { return ringMenu->property("opened").toBool(); }));
    key(Qt::Key_Down);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->property("text").toString(), QStringLiteral("مکث"))
        << nameOf(focused()).toStdString();
    key(Qt::Key_Down);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->property("text").toString(), QStringLiteral("لغو دانلود…"))
        << nameOf(focused()).toStdString();
    EXPECT_TRUE(focused()->isVisible());
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return itemIn(window->contentItem(), "cancelDownload") != nullptr; }))
        << "Return on the second entry did nothing";
}

// A control that had the keyboard, scrolled under the page's top edge: its ring is
// cut at the page's edge, not drawn over the toolbar above it.
TEST_F(KeyboardChoices, TheFocusRingIsCutAtThePagesEdge) {
    app->appState().select(QStringLiteral("settings"));
    ASSERT_TRUE(waitForItem("settingsView"));
    QQuickItem *settings = item("settingsView");
    ASSERT_TRUE(settleUntil([&] { return focusInside(settings) && focused()->activeFocusOnTab(); }));
    // The appearance's chosen tile, near the page's top, by the keyboard.
    QQuickItem *control = focused();
    ASSERT_TRUE(control->objectName().startsWith(QLatin1String("mode_"))) << nameOf(control).toStdString();
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), control) << nameOf(focused()).toStdString();
    ASSERT_TRUE(waitForItem("focusRing"));
    const QRectF page = settings->mapRectToScene(QRectF(0, 0, settings->width(), settings->height()));
    // The page scrolls (as by the wheel) until the control's top is under the page's edge.
    const qreal under = control->mapToScene({0, 0}).y() - page.top() + control->height() / 2;
    settings->setProperty("contentY", settings->property("contentY").toReal() + under);
    ASSERT_TRUE(settleUntil([&] {
        return control->mapToScene({0, 0}).y() < page.top() - 6;
    })) << "the page did not scroll the control under its edge";
    ASSERT_TRUE(nextFrame(window));
    ASSERT_EQ(focused(), control);
    QQuickItem *ring = item("focusRing");
    ASSERT_NE(ring, nullptr) << "the ring went with the control's top";
    const QRectF drawn = drawnPart(ring);
    EXPECT_GE(drawn.top(), page.top() - 0.5)
        << "the ring is drawn " << page.top() - drawn.top() << " points over the toolbar";
}
