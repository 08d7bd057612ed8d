// What the panel draws: the pet's frame where the rig stands, its bubble above it, nothing
// elsewhere, and an input region that follows the drawn layers. Set REVEZIZ_PET_FRAMES to a folder
// to keep the pictures.

#include "PetFixture.h"
#include "Services/Pet/Stage/PetPanel.h"

#include <QDir>
#include <QExposeEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage picture(PetController &pet) {
    const QSize size = pet.panelFrame().size().toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    pet.stage().paint(painter, size.height());
    return image;
}

int opaquePixels(const QImage &image, const QRect &area) {
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

void keep(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("REVEZIZ_PET_FRAMES");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

// A box of pet coordinates (y up) on the picture of a panel of that height (y down).
QRect onPicture(const QRectF &box, double height) {
    return QRectF(box.x(), height - box.y() - box.height(), box.width(), box.height()).toAlignedRect();
}

} // namespace

TEST(PetDrawing, ThePetAndItsBubbleAreDrawnWhereTheyStandAndNothingElse) {
    for (PetKind kind : {PetKind::zezoz, PetKind::fox, PetKind::peyk, PetKind::tanbal}) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(kind), {}, {0.5});
        f.ticker.advance(0.5);
        QImage image = picture(pet);
        const double h = pet.panelFrame().height();
        const QRect rig = onPicture(pet.stage().shownFrame(pet.rigLayer()), h);
        EXPECT_GT(opaquePixels(image, rig), rig.width() * rig.height() / 10)
            << PetKinds::rawValue(kind).toStdString();
        // Nothing beyond the pet (a hovering sprite may rise a few points in its rig).
        EXPECT_EQ(opaquePixels(image, image.rect()), opaquePixels(image, rig.adjusted(-2, -6, 2, 2)))
            << PetKinds::rawValue(kind).toStdString();
        keep(image, PetKinds::rawValue(kind) + QStringLiteral("-idle"));

        pet.say(QStringLiteral("سلام! من اینجام."), BubbleStyle::comic, 3);
        f.ticker.advance(0.3);
        image = picture(pet);
        const QRect bubble = onPicture(pet.stage().shownFrame(pet.bubbles().first()), h);
        EXPECT_GT(opaquePixels(image, bubble), bubble.width() * bubble.height() / 3);
        keep(image, PetKinds::rawValue(kind) + QStringLiteral("-bubble"));
    }
}

TEST(PetDrawing, ThePanelTakesInputOnlyWhereThePetIs) {
    PetFixture f;
    PetController &pet = f.makeWindowed();
    ASSERT_TRUE(pet.panel());
    EXPECT_EQ(f.desk.shell->prepared, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.desk.shell->inputUpdates > 0; }, 10000));
    const QRect expected = onPicture(pet.stage().shownFrame(pet.rigLayer()), pet.panelFrame().height());
    EXPECT_TRUE(f.desk.shell->input.boundingRect().contains(expected.adjusted(1, 1, -1, -1)));
    EXPECT_LT(f.desk.shell->input.boundingRect().width(), pet.panelFrame().width() / 2);
    pet.close();
}

TEST(PetDrawing, AnExposeIsDrawnWithTheNextFrameNotWholeAtOnce) {
    PetFixture f;
    PetController &pet = f.makeWindowed();
    ASSERT_TRUE(pet.panel());
    PetPanel &panel = *pet.panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.framesDrawn() > 0; }, 10000));
    const quint64 frames = panel.framesDrawn();
    // What Qt sends when part of the window comes back into sight: the expose, then a paint.
    const QRegion shown(QRect(0, 0, 10, 10));
    QExposeEvent expose(shown);
    QCoreApplication::sendEvent(&panel, &expose);
    QPaintEvent paint(shown);
    QCoreApplication::sendEvent(&panel, &paint);
    EXPECT_EQ(panel.framesDrawn(), frames) << "drawn at once, as well as with the next frame";
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.framesDrawn() > frames; }, 10000));
    pet.close();
}

// A window laid out anew somewhere else (the held pet's own frame, taken from the strip) is cleared
// before it moves, and draws the pet again once it is where it was asked to be: its old picture never
// shows at the new place, nor its new picture at the old.
TEST(PetDrawing, AWindowLaidOutAnewIsClearedBeforeItMovesAndDrawsOnceItIsThere) {
    PetFixture f;
    PetController &pet = f.makeWindowed();
    ASSERT_TRUE(pet.panel());
    PetPanel &panel = *pet.panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isExposed() && !f.desk.shell->input.isEmpty(); }, 10000));
    const QRect strip = panel.geometry();
    const QPointF start = pet.stage().shownFrame(pet.rigLayer()).center();
    const QPointF global = start + pet.panelFrame().topLeft();
    pet.pressed(start, 1, global);
    pet.dragged(global + QPointF(0, 300));
    EXPECT_TRUE(f.desk.shell->input.isEmpty()) << "the old picture stayed in the window as it moved";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.desk.shell->input.isEmpty(); }, 10000));
    EXPECT_NE(panel.geometry(), strip);
    const QRect expected = onPicture(pet.stage().shownFrame(pet.rigLayer()), pet.panelFrame().height());
    EXPECT_TRUE(f.desk.shell->input.boundingRect().intersects(expected));
    pet.released(1);
    pet.close();
}
