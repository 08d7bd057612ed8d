// The components driven as a user would: events sent to a real window, offscreen.

#include "ComponentScene.h"
#include "Views/Components/Controls/ComponentSupport.h"
#include "Views/Keyboard/FrameFocus.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWheelEvent>

TEST(ComponentViews, SearchBarTypingAndClearing) {
    ComponentScene scene("property string query: \"\"\n"
                         "SearchBar { objectName: \"bar\"; width: 500; onTextChanged: query = text }");
    ASSERT_TRUE(scene.window);
    QQuickItem *input = scene.item("textInput");
    ASSERT_NE(input, nullptr);
    QQuickItem *clear = scene.item("searchClear");
    EXPECT_FALSE(clear->isVisible());
    // The bar is at most 360 wide, centred.
    QQuickItem *bar = scene.item("bar");
    EXPECT_EQ(bar->width(), 500);

    scene.click(input);
    for (char c : {'a', 'b', 'c'})
        QTest::keyClick(scene.window, c);
    EXPECT_EQ(scene.root->property("query").toString(), QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return clear->isVisible(); }));
    scene.click(clear);
    EXPECT_EQ(scene.root->property("query").toString(), QString());
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_FALSE(clear->isVisible());
}

TEST(ComponentViews, TextFieldSubmitsOnReturnAndTakesTheOwnersValue) {
    ComponentScene scene("property int submits: 0\n"
                         "RTLAwareTextField { id: f; objectName: \"field\"; width: 300; height: 40; "
                         "becomeFirstResponder: true;"
                         " onSubmitted: submits++ }");
    ASSERT_TRUE(scene.window);
    QQuickItem *input = scene.item("textInput");
    ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }));
    for (char c : {'h', 'e', 'l', 'l', 'o'})
        QTest::keyClick(scene.window, c);
    QTest::keyClick(scene.window, Qt::Key_Return);
    EXPECT_EQ(scene.root->property("submits").toInt(), 1);
    QQuickItem *field = scene.item("field");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("hello")); // unchanged by submit
    // The owner clears it while it has the focus.
    field->setProperty("text", QString());
    EXPECT_EQ(input->property("text").toString(), QString());
    // The placeholder stands at the right whatever is typed.
    QQuickItem *placeholder = scene.item("placeholder");
    EXPECT_EQ(placeholder->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
}

TEST(ComponentViews, DownloadButtonStartsFromIdleAndWidensWithTheOffset) {
    ComponentScene scene("property int starts: 0\n"
                         "DownloadControl { objectName: \"button\"; slug: \"none\"; idleTitle: \"دریافت\";"
                         " idleIcon: \"arrow.down.circle.fill\"; onStart: starts++ }");
    ASSERT_TRUE(scene.window);
    QQuickItem *button = scene.item("button");
    EXPECT_EQ(button->height(), 34);
    EXPECT_EQ(button->implicitWidth(), 124 + 8 * 1);
    scene.click(button);
    EXPECT_EQ(scene.root->property("starts").toInt(), 1);
    scene.objects.appearance.setFontSizeOffset(3);
    EXPECT_TRUE(waitUntil([&] { return button->implicitWidth() == 148; }));

    // A ring is a 34 x 34 circle.
    button->setProperty("preview", QVariantMap{{QStringLiteral("state"), QStringLiteral("queued")}});
    EXPECT_TRUE(waitUntil([&] { return button->implicitWidth() == 34; }));
    EXPECT_TRUE(scene.item("downloadRing")->isVisible());
}

// A sideways touchpad swipe or wheel turn scrolls the strip; an upright wheel turn leaves it to
// the page around it.
TEST(ComponentViews, TheDragStripScrollsWithTheWheelAndTouchpad) {
    ComponentScene scene(
        "DraggableHorizontalScroll { objectName: \"strip\"; width: 400; height: 80; spacing: 10\n"
        " Repeater { model: 10; Rectangle { width: 90; height: 80; color: \"gray\" } } }");
    ASSERT_TRUE(scene.window);
    QQuickItem *strip = scene.item("strip");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(waitUntil([&] { return strip->property("positioned").toBool(); }));
    const double start = strip->property("contentX").toDouble();
    ASSERT_GT(start, 0);
    const QPointF at(200, 40);
    auto wheel = [&](QPoint pixels, QPoint angle) {
        QWheelEvent event(at, scene.window->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scene.window, &event);
    };
    wheel({}, QPoint(120, 0));
    EXPECT_EQ(strip->property("contentX").toDouble(), start - 60);
    wheel(QPoint(-30, 0), QPoint(-60, 0));
    EXPECT_EQ(strip->property("contentX").toDouble(), start - 30);
    wheel({}, QPoint(0, -120));
    EXPECT_EQ(strip->property("contentX").toDouble(), start - 30);
}

// The sweeping band of a loading shape stays inside its rounded corners: with the band's
// brightest part on the shape's edge, the corner outside the curve shows the window behind.
TEST(ComponentViews, TheShimmerBandStaysInsideTheRoundedCorners) {
    ComponentScene scene("color: \"#ff0000\"\n"
                         "Shimmer { objectName: \"shape\"; x: 20; y: 20; width: 200; height: 60; radius: 16;"
                         " phase: -0.5 }");
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(nextFrame(scene.window));
    const QImage shot = scene.window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const qreal dpr = shot.devicePixelRatio();
    const auto at = [&](int x, int y) { return shot.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
    // Outside the curve of both left corners: the window.
    EXPECT_EQ(at(21, 21), QColor(Qt::red));
    EXPECT_EQ(at(21, 78), QColor(Qt::red));
    // The band is there, on the left, and not on the right.
    const QColor right = at(210, 50);
    EXPECT_NE(at(22, 50), right);
    EXPECT_NE(right, QColor(Qt::red));
}

// A loading shape 400 x 60 with rounded corners over a red window, its band at `phase`.
struct ShimmerShape {
    explicit ShimmerShape(const char *phase)
        : scene(QByteArray("color: \"#ff0000\"\nShimmer { objectName: \"shape\"; x: 20; y: 20; width: 400;"
                           " height: 60; radius: 16; phase: ") +
                phase + " }") {
        shape = scene.window ? scene.item("shape") : nullptr;
        band = shape ? shape->findChild<ShimmerBand *>(QStringLiteral("shimmerBand")) : nullptr;
    }
    ComponentScene scene;
    QQuickItem *shape = nullptr;
    ShimmerBand *band = nullptr;
};

// A held skeleton's slow steps stand at three poses whose band pictures are kept while the shape
// is shown: a kept pose draws as the band drawn afresh, in its corners too, and the pictures go
// when the shape is hidden.
TEST(ComponentViews, TheShimmerBandsKeptPosesDrawAsTheBandAndGoWithTheShape) {
    ShimmerShape shimmer("-1.5");
    ASSERT_NE(shimmer.band, nullptr);
    const ComponentScene &scene = shimmer.scene;
    QQuickItem *shape = shimmer.shape;
    ShimmerBand *band = shimmer.band;
    const auto shot = [&](double phase) {
        shape->setProperty("phase", phase);
        EXPECT_TRUE(nextFrame(scene.window));
        return scene.window->grabWindow();
    };
    for (const double pose : {-0.75, 0.0, 0.75}) {
        ASSERT_GE(ShimmerBand::keptPose(pose), 0);
        // A hair off the pose: painted afresh, the same picture to the eye.
        const QImage fresh = shot(pose + 1e-4);
        const QImage kept = shot(pose);
        ASSERT_EQ(fresh.size(), kept.size());
        int differing = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) {
                const QColor a = fresh.pixelColor(x, y);
                const QColor b = kept.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
                    std::abs(a.blue() - b.blue()) > 2)
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "at the pose " << pose;
    }
    EXPECT_EQ(ShimmerBand::keptPose(-1.5), -1);
    EXPECT_EQ(ShimmerBand::keptPose(0.3), -1);
    EXPECT_EQ(band->keptPoseCount(), 3);
    // Hidden (its page shown over the skeleton's place), the shape keeps no pictures.
    shape->setVisible(false);
    EXPECT_EQ(band->keptPoseCount(), 0);
}

// Between two sweeps (a held skeleton's every fourth slow step) the band is hidden and fills
// nothing, though its phase moved to the sweep's start; shown again at that phase, it is drawn.
TEST(ComponentViews, AHiddenShimmerBandFillsNothingAndIsDrawnWhenShownAgain) {
    const ShimmerShape shimmer("0.3");
    ASSERT_NE(shimmer.band, nullptr);
    QQuickWindow *window = shimmer.scene.window;
    ASSERT_TRUE(nextFrame(window));
    const int fills = shimmer.band->bandFills();
    EXPECT_GT(fills, 0);
    // The band's near end at the sweep's start.
    const auto nearEnd = [&] {
        const QImage shot = window->grabWindow();
        return shot.pixelColor(QPoint(int(40 * shot.devicePixelRatio()), int(50 * shot.devicePixelRatio())));
    };
    // The motion's rest: the phase and the band's showing change in the same turn.
    shimmer.shape->setProperty("phase", -1.5);
    shimmer.shape->setProperty("sweeping", false);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(nextFrame(window));
    EXPECT_EQ(shimmer.band->bandFills(), fills);
    const QColor muted = nearEnd();
    // Shown at the same phase (a play that starts from the rest): the band is there.
    shimmer.shape->setProperty("sweeping", true);
    ASSERT_TRUE(nextFrame(window));
    EXPECT_GT(shimmer.band->bandFills(), fills);
    EXPECT_NE(nearEnd(), muted);
}

// The links of a service text are stops for the keyboard over their own words: Tab reaches
// each in turn, named by its words, and Return opens it as a click does.
TEST(ComponentViews, LinksInAServiceTextAreReachedAndOpenedByTheKeyboard) {
    ComponentScene scene(
        "Column { width: 400\n"
        " Button { objectName: \"before\"; text: \"پیش\"; focus: true }\n"
        " HTMLText { objectName: \"text\"; width: 400; html: \"<p>ببینید <a "
        "href='https://reveziz.ir/apps/frame-cut'>"
        "FrameCut</a> و <a href='https://reveziz.ir/games/sky-raiders'>آسمان</a> را.</p>\" } }",
        500, 300);
    ASSERT_TRUE(scene.window);
    auto *view = scene.item("text")->findChild<QQuickItem *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->property("links").toList().size() == 2; }));
    const struct {
        const char *name;
        const char *words;
        const char *slug;
    } links[] = {{"htmlLink_0", "FrameCut", "frame-cut"}, {"htmlLink_1", "آسمان", "sky-raiders"}};
    for (const auto &expected : links) {
        QTest::keyClick(scene.window, Qt::Key_Tab);
        QQuickItem *link = scene.window->activeFocusItem();
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(link->objectName(), QLatin1String(expected.name));
        // The stop lies over the link's own words.
        const QPointF centre = link->mapToItem(view, QPointF(link->width() / 2, link->height() / 2));
        QString under;
        QMetaObject::invokeMethod(view, "linkAt", Q_RETURN_ARG(QString, under), Q_ARG(double, centre.x()),
                                  Q_ARG(double, centre.y()));
        EXPECT_FALSE(under.isEmpty()) << expected.name;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(link);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Link);
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(expected.words));
        QTest::keyClick(scene.window, Qt::Key_Return);
        ASSERT_FALSE(scene.objects.state->history().stack.isEmpty());
        EXPECT_EQ(scene.objects.state->history().stack.last().slug, QLatin1String(expected.slug));
    }
}

// A list's bullets are drawn in the text's colour, as its words are (dark mode's light text on
// a dark card had black bullets).
TEST(ComponentViews, AListsBulletsTakeTheTextsColour) {
    ComponentScene scene("color: \"#000000\"\n"
                         "HTMLText { width: 300; color: \"#ff0000\"; html: \"<ul><li>&nbsp;</li></ul>\" }");
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(nextFrame(scene.window));
    const QImage shot = scene.window->grabWindow().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(shot.pixel(x, y)) > 128 && qGreen(shot.pixel(x, y)) < 64)
                ++red;
    EXPECT_GT(red, 4);
}

// An installed application's icon loads from wherever its bundle lies, whatever characters the
// folders' names hold.
TEST(ComponentViews, AnInstalledAppsIconLoadsFromAnyPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char *folders[] = {"Plain", "With space", "C# Tools", "What?", "100%", "ابزار"};
    for (const char *folder : folders) {
        const QString path = dir.path() + u'/' + QString::fromUtf8(folder) + QStringLiteral("/Logo.png");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path));
        ComponentScene scene("InstalledAppIcon { objectName: \"icon\"; width: 40; height: 40 }");
        ASSERT_TRUE(scene.window);
        QQuickItem *icon = scene.item("icon");
        icon->setProperty("iconPath", path);
        EXPECT_TRUE(waitUntil([&] { return icon->property("hasIcon").toBool(); })) << folder;
    }
}

// The statistics panel keeps its width of 210 and its padding of 12. Sizes and a speed that fit
// on one line share it, the speed at the far end; longer ones go on two lines, the sizes first,
// both at the leading edge. Neither text is shortened, so no unit is lost.
TEST(ComponentViews, TheFlyoutsTextsStayInsideItsPadding) {
    struct Case {
        const char *size;
        const char *speed;
        bool oneLine;
    };
    const Case cases[] = {
        {"۱۲ از ۲۴۵ مگابایت", "۲٫۵ مگابایت/ث", true},
        {"۳۳ کیلوبایت از ۲۴۵ مگابایت", "۱۴٫۹ کیلوبایت بر ثانیه", false},
        {"۱۲۳٫۴ از ۲۴۵٫۳ مگابایت", "۱۲۳٫۴ کیلوبایت بر ثانیه", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        ComponentScene scene(QByteArrayLiteral("DownloadFlyout { objectName: \"flyout\"; x: 100; y: 20;"
                                               " progress: 0.5; stats: ({ percent: \"۵۰٪\", size: \"") +
                             c.size + "\", speed: \"" + c.speed + "\", eta: \"حدود ۱۲ دقیقه تا پایان\" }) }");
        ASSERT_TRUE(scene.window);
        QQuickItem *flyout = scene.item("flyout");
        ASSERT_NE(flyout, nullptr);
        EXPECT_EQ(flyout->width(), 210);
        QRectF box[4];
        int i = 0;
        for (const char *name : {"flyoutPercent", "flyoutStatus", "flyoutSize", "flyoutSpeed"}) {
            QQuickItem *text = scene.item(name);
            ASSERT_NE(text, nullptr) << name;
            const QRectF r = text->mapRectToItem(flyout, QRectF(0, 0, text->width(), text->height()));
            EXPECT_GE(r.left(), 11.5) << name;
            EXPECT_LE(r.right(), 198.5) << name;
            EXPECT_FALSE(text->property("truncated").toBool()) << name;
            EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5) << name;
            EXPECT_EQ(text->property("lineCount").toInt(), 1) << name;
            box[i++] = r;
        }
        const QRectF &size = box[2];
        const QRectF &speed = box[3];
        if (c.oneLine) {
            EXPECT_EQ(speed.top(), size.top());
            EXPECT_LE(speed.right(), size.left());
        } else {
            EXPECT_GE(speed.top(), size.bottom());
            EXPECT_NEAR(size.right(), 198, 0.5);
            EXPECT_NEAR(speed.right(), 198, 0.5);
        }
    }
}

// The connection banner comes down from the top as it fades in and goes back up as it fades out,
// still saying what it said; the download button's statistics rise into place as they fade in.
// With reduced motion both come and go at once.
TEST(ComponentViews, TheBannerAndTheFlyoutComeAndGoWithTheirTransitions) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        ComponentScene scene(
            "ConnectionBanner { objectName: \"banner\"; width: 600; stateName: \"online\" }\n"
            "DownloadControl { objectName: \"button\"; x: 300; y: 100; slug: \"x\";"
            " preview: ({ state: \"downloading\", receivedBytes: 30, totalBytes: 100, progress: 0.3 }) }");
        ASSERT_TRUE(scene.window);
        scene.objects.desktop.setReduceMotion(reduce);
        QQuickItem *banner = scene.item("banner");
        QQuickItem *text = scene.item("bannerText");
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(banner->height(), 0);

        banner->setProperty("stateName", QStringLiteral("offline"));
        EXPECT_EQ(banner->opacity(), reduce ? 1 : 0);
        ASSERT_TRUE(waitUntil([&] { return banner->opacity() == 1 && banner->height() > 20; }));
        const double full = banner->height();
        const QString offline = text->property("text").toString();
        EXPECT_TRUE(offline.startsWith(QStringLiteral("آفلاین")));
        banner->setProperty("stateName", QStringLiteral("online"));
        if (reduce) {
            EXPECT_FALSE(banner->isVisible());
        } else {
            EXPECT_TRUE(banner->isVisible());
            EXPECT_EQ(banner->height(), full);
            EXPECT_EQ(text->property("text").toString(), offline) << "it says what it said while it goes";
        }
        ASSERT_TRUE(waitUntil([&] { return !banner->isVisible() && banner->height() == 0; }));

        // The statistics under the button, while the pointer rests on it.
        QQuickItem *button = scene.item("button");
        QQuickItem *flyout = scene.item("downloadFlyout");
        ASSERT_TRUE(button && flyout);
        double risingFrom = -1;
        double firstOpacity = -1;
        QMetaObject::Connection seen = QObject::connect(flyout, &QQuickItem::visibleChanged, [&] {
            if (flyout->isVisible() && risingFrom < 0) {
                risingFrom = flyout->y();
                firstOpacity = flyout->opacity();
            }
        });
        QTest::mouseMove(scene.window, button->mapToScene(QPointF(17, 17)).toPoint());
        ASSERT_TRUE(waitUntil([&] { return flyout->isVisible() && flyout->opacity() == 1; }));
        EXPECT_EQ(flyout->y(), 44);
        if (!reduce) {
            EXPECT_GT(risingFrom, 44);
            EXPECT_LE(risingFrom, 48);
            EXPECT_LT(firstOpacity, 1);
        }
        QObject::disconnect(seen);
        QTest::mouseMove(scene.window, QPoint(5, 380));
        ASSERT_TRUE(waitUntil([&] { return !flyout->isVisible(); }));
    }
}

// A loading page holds the focus until its first control comes: the frame asks for that control
// at each frame, answered from the page's own items while it shows no Tab stop (controls elsewhere
// in the window, hidden or disabled ones, or ones under a hidden part, are not the page's), and by
// the focus chain once it does.
TEST(ComponentViews, APagesFirstControlIsItsFirstShownEnabledTabStop) {
    ComponentScene scene("Button { objectName: \"outside\"; text: \"بیرون\" }\n"
                         "Item { objectName: \"page\"; y: 60; width: 300; height: 300\n"
                         " Rectangle { width: 50; height: 50 }\n"
                         " Button { objectName: \"hidden\"; visible: false }\n"
                         " Item { objectName: \"part\"; visible: false; Button { objectName: \"inPart\" } }\n"
                         " Button { objectName: \"disabled\"; enabled: false }\n"
                         " Column { y: 100\n"
                         "  Button { objectName: \"first\"; visible: false }\n"
                         "  Button { objectName: \"second\"; visible: false } } }");
    ASSERT_TRUE(scene.window);
    QQuickItem *page = scene.item("page");
    ASSERT_NE(page, nullptr);
    FrameFocus focus;
    EXPECT_EQ(focus.firstControlOf(page), nullptr);
    const struct {
        const char *shown;
        const char *first;
    } rows[] = {{"second", "second"}, {"first", "first"}, {"part", "inPart"}};
    for (const auto &row : rows) {
        scene.item(row.shown)->setVisible(true);
        EXPECT_EQ(focus.firstControlOf(page), scene.item(row.first)) << row.shown;
    }
    EXPECT_EQ(focus.firstControlOf(nullptr), nullptr);
}
