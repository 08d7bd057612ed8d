// The pet fitted to the desktop it is on: a bottom panel that is not the whole bottom edge, the
// screen's edges, a full-screen window over it, a round trip that could not be measured, the
// bundle's own icon, and a window that no compositor blends.

#include "PetFixture.h"
#include "Services/Pet/Stage/PetPanel.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using State = PetController::State;

namespace {

const QList<double> never{0.999};

QRectF onScreen(PetController &pet, quint64 layer) {
    return pet.stage().shownFrame(layer).translated(pet.panelFrame().topLeft());
}

} // namespace

TEST(PetLanes, TheFloorAndTheTrashFollowTheBottomPanelsOwnExtent) {
    const QRectF frame(0, 0, 1440, 900);
    const QRectF visible(0, 48, 1440, 852);
    struct Case {
        const char *name;
        std::optional<std::pair<double, double>> panel;
        double minX, maxX, trash;
    } cases[] = {
        // Unknown extent: the band is taken as the whole bottom edge, less 20 points each side.
        {"whole edge", std::nullopt, 28, 1412 - 60, 1420 - 0.75 * 30.8},
        {"at the left", std::pair(100.0, 700.0), 108, 692 - 60, 700 - 0.75 * 30.8},
        {"off centre", std::pair(900.0, 1300.0), 908, 1292 - 60, 1300 - 0.75 * 30.8},
        // Narrower than the pet: one place.
        {"narrow", std::pair(500.0, 540.0), 508, 508, 540 - 0.75 * 30.8},
    };
    for (const Case &c : cases) {
        const PetScreen screen{frame, visible, c.panel};
        const Lane lane = PetLanes::floorLane(screen, 60);
        EXPECT_EQ(lane.y, 48) << c.name;
        EXPECT_DOUBLE_EQ(lane.minX, c.minX) << c.name;
        EXPECT_DOUBLE_EQ(lane.maxX, c.maxX) << c.name;
        EXPECT_NEAR(DockGeometry::estimatedTrashX(screen), c.trash, 1e-9) << c.name;
    }
    // No band under the free area: the panel's extent changes nothing.
    const PetScreen flat{frame, QRectF(0, 0, 1440, 900), std::pair(100.0, 700.0)};
    EXPECT_EQ(PetLanes::floorLane(flat, 60).minX, 16);
}

TEST(PetDesktopFit, TheTrashVisitEndsInsideTheLane) {
    for (const auto &panel :
         {std::optional<std::pair<double, double>>{}, std::optional(std::pair(100.0, 700.0))}) {
        PetFixture f;
        f.desk.screens->list.first().bottomPanel = panel;
        Species species = PetFixture::species();
        species.head = QPointF(0, species.size.height()); // a head at the very left edge
        PetController &pet = f.make(species, {}, never);
        const std::optional<double> trash = pet.trashX();
        ASSERT_TRUE(trash.has_value());
        EXPECT_GE(*trash, pet.lane().minX);
        EXPECT_LE(*trash, pet.lane().maxX) << "the pet would stand past the lane's end";
    }
}

TEST(PetDesktopFit, BubblesStayOnTheScreenAtEitherEndOfTheLane) {
    const QString text = QStringLiteral(
        "این یک جمله‌ی بلند است که حباب پهنی می‌سازد، پهن‌تر از "
        "خود "
        "گربه");
    for (double draw : {0.0, 1.0}) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(), {}, {draw});
        pet.say(text, BubbleStyle::comic, 4);
        f.ticker.advance(0.3);
        ASSERT_FALSE(pet.bubbles().isEmpty());
        const QRectF bubble = onScreen(pet, pet.bubbles().first());
        const QRectF visible = f.desk.screens->list.first().visible;
        EXPECT_GE(bubble.left(), visible.left())
            << "at the lane's " << (draw == 0 ? "left" : "right") << " end";
        EXPECT_LE(bubble.right(), visible.right())
            << "at the lane's " << (draw == 0 ? "left" : "right") << " end";
    }
}

TEST(PetDesktopFit, AFullScreenWindowOverItsScreenPausesThePet) {
    PetFixture f;
    f.desk.idle->seconds = 0;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    struct Step {
        const char *name;
        std::optional<QRectF> cover;
        bool paused;
    } steps[] = {
        {"a film over the pet's screen", QRectF(0, 0, 1440, 900), true},
        {"a full-screen window on another screen", QRectF(1440, 0, 1920, 1080), false},
        {"the film again", QRectF(0, 0, 1440, 900), true},
        {"no full-screen window", std::nullopt, false},
    };
    for (const Step &s : steps) {
        f.desk.session->setCover(s.cover);
        EXPECT_EQ(pet.pauseReasons().contains(QStringLiteral("occluded")), s.paused) << s.name;
    }
    // Running again: its life goes on.
    f.ticker.advance(30);
    EXPECT_TRUE(pet.pauseReasons().isEmpty());
}

TEST(PetConnection, ARoundTripThatCouldNotBeMeasuredSaysNothing) {
    struct Case {
        const char *name;
        Ping::RoundTrip trip;
        bool remark;
    } cases[] = {
        {"not measured", Ping::RoundTrip::unmeasured(), false},
        {"no answer", Ping::RoundTrip::unanswered(), true},
        {"answered", Ping::RoundTrip::answered(40), true},
    };
    for (const Case &c : cases) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(), {}, never);
        pet.connectionChanged(PetConnection::offline);
        f.ticker.advance(40);
        pet.connectionChanged(PetConnection::online);
        f.ticker.advance(1.1);
        ASSERT_EQ(f.pings.size(), 1) << c.name;
        f.pings.first()(c.trip);
        // The measuring line's scene ends on its own; a remark is a scene of its own after it.
        f.ticker.advance(5);
        const bool spoke = pet.state() == State::scene && !pet.bubbles().isEmpty();
        EXPECT_EQ(spoke, c.remark) << c.name;
    }
}

TEST(PetAnnouncements, AnUpdateShowsTheIconOfItsBundle) {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QImage picture(256, 256, QImage::Format_ARGB32);
    picture.fill(QColor(30, 140, 220));
    ASSERT_TRUE(picture.save(big));
    PendingUpdate update;
    update.iconPath = big;
    const QImage icon = PetController::bundleIcon(update);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_EQ(icon.pixelColor(32, 32), QColor(30, 140, 220));
    // No icon file, or one that is not a picture: no icon rather than a stand-in.
    update.iconPath.reset();
    EXPECT_TRUE(PetController::bundleIcon(update).isNull());
    update.iconPath = dir.filePath(QStringLiteral("missing.icns"));
    EXPECT_TRUE(PetController::bundleIcon(update).isNull());
}

TEST(PetDrawing, WithoutACompositorTheWindowIsCutToItsPixelsAndAFadeEndsWhole) {
    PetFixture f;
    f.desk.shell->compositing = false;
    PetController &pet = f.makeWindowed();
    ASSERT_TRUE(pet.panel());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.desk.shell->drawnUpdates > 0 && !f.desk.shell->drawn.isEmpty(); }, 10000));
    // The pet's own pixels: inside its box, and fewer than the box holds (its corners are clear).
    const QRegion drawn = f.desk.shell->drawn;
    const QRect box = f.desk.shell->input.boundingRect();
    EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(drawn.boundingRect()));
    qint64 area = 0;
    for (const QRect &r : drawn)
        area += qint64(r.width()) * r.height();
    EXPECT_LT(area, qint64(box.width()) * box.height());
    EXPECT_EQ(pet.panel()->paintedRegion(), drawn);

    // Drawn again with the same pixels: the window is not cut again; moved, it is.
    const int cuts = f.desk.shell->drawnUpdates;
    const quint64 frames = pet.panel()->framesDrawn();
    pet.panel()->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pet.panel()->framesDrawn() > frames; }, 10000));
    EXPECT_EQ(f.desk.shell->drawnUpdates, cuts);
    pet.stage().setPosition(pet.rigLayer(), pet.stage().position(pet.rigLayer()) + QPointF(5, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.desk.shell->drawnUpdates > cuts; }, 10000));
    EXPECT_NEAR(f.desk.shell->drawn.boundingRect().left(), drawn.boundingRect().left() + 5, 1);

    // A bubble halfway through its fade is still drawn whole, its middle in the shape.
    pet.say(QStringLiteral("سلام!"), BubbleStyle::comic, 2);
    f.ticker.advance(0.3);
    ASSERT_FALSE(pet.bubbles().isEmpty());
    const quint64 bubble = pet.bubbles().first();
    f.ticker.advance(2 - 0.3 + 0.15);
    const QRectF frame = pet.stage().shownFrame(bubble);
    const QPoint middle(int(frame.center().x()), int(pet.panelFrame().height() - frame.center().y()));
    pet.panel()->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.desk.shell->drawn.contains(middle); }, 10000));
    pet.close();
}

TEST(PetDrawing, WithoutACompositorTheCutHoldsEveryPaintedPixelAndAnExposeIsPutBackAtOnce) {
    PetFixture f;
    f.desk.shell->compositing = false;
    PetController &pet = f.makeWindowed();
    ASSERT_TRUE(pet.panel());
    PetPanel &panel = *pet.panel();
    // The cut is the picture's opaque pixels, no more and no fewer, whatever drew them: the pet
    // standing, then a bubble popping in and the bubble after it.
    const auto cutIsThePicture = [&] {
        const QImage picture = panel.solidPicture();
        if (picture.isNull())
            return false;
        QList<QRect> runs;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) != 255)
                    continue;
                if (!runs.isEmpty() && runs.last().y() == y && runs.last().right() == x - 1)
                    runs.last().setRight(x);
                else
                    runs.append(QRect(x, y, 1, 1));
            }
        }
        QRegion opaque;
        opaque.setRects(runs.constData(), int(runs.size()));
        return !opaque.isEmpty() && (opaque ^ panel.paintedRegion()).isEmpty() &&
               (opaque ^ f.desk.shell->drawn).isEmpty();
    };
    const auto drawnAt = [&](double seconds) {
        f.ticker.advance(seconds);
        const quint64 frames = panel.framesDrawn();
        panel.refresh();
        return QTest::qWaitFor([&] { return panel.framesDrawn() > frames; }, 10000);
    };
    ASSERT_TRUE(drawnAt(0));
    EXPECT_TRUE(cutIsThePicture()) << "standing";
    pet.say(QStringLiteral("«CodeSmith» تازه شد، نگاهی بیندازید"), BubbleStyle::comic, 3);
    for (const double step : {0.02, 0.1, 0.1, 0.1, 0.5}) {
        ASSERT_TRUE(drawnAt(step));
        EXPECT_TRUE(cutIsThePicture()) << "popping in, after another " << step << " s";
    }

    // What Qt sends when part of the window comes back into sight (a window manager framing the
    // window grows the frame's cut after ours): the pixels are put back from the picture at once,
    // nothing drawn anew and the window not cut again.
    const quint64 frames = panel.framesDrawn();
    const quint64 repairs = panel.repairs();
    const int cuts = f.desk.shell->drawnUpdates;
    const QRegion shown(QRect(0, 0, 10, 10));
    QExposeEvent expose(shown);
    QCoreApplication::sendEvent(&panel, &expose);
    QPaintEvent paint(shown);
    QCoreApplication::sendEvent(&panel, &paint);
    EXPECT_EQ(panel.repairs(), repairs + 1);
    EXPECT_EQ(panel.framesDrawn(), frames);
    EXPECT_EQ(f.desk.shell->drawnUpdates, cuts);

    // The window narrowed through the middle of what it shows: the cut keeps nothing of the wider
    // outline.
    panel.resize(panel.paintedRegion().boundingRect().center().x(), panel.height());
    ASSERT_TRUE(drawnAt(0));
    EXPECT_TRUE(cutIsThePicture()) << "narrowed";
    pet.close();
}
