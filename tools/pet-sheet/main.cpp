// pet-sheet: draws the whole pet art onto one contact sheet, so a person can look at it at once.
//
//   pet-sheet [output.png]        (default: pet-sheet.png in the current folder)
//
// One band per species: a row per colour variant with every frame, labelled with the frame names.
// Pixel art is magnified three times with nearest-neighbour sampling and vector art is shown at its
// point size; then the props, the heart and sleep mark, and sample bubbles, leaves and banners.

#include "Services/Pet/Art/ChickenArt.h"
#include "Services/Pet/Art/CowArt.h"
#include "Services/Pet/Art/DonkeyArt.h"
#include "Services/Pet/Art/FoxArt.h"
#include "Services/Pet/Art/HapooArt.h"
#include "Services/Pet/Art/JelehArt.h"
#include "Services/Pet/Art/PandaArt.h"
#include "Services/Pet/Art/PetArt.h"
#include "Services/Pet/Art/PeykArt.h"
#include "Services/Pet/Art/RubahArt.h"
#include "Services/Pet/Art/SheepArt.h"
#include "Services/Pet/Art/TanbalArt.h"
#include "Services/Pet/Art/ZezozArt.h"
#include "Utilities/FontLoader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <functional>

namespace {

// Collects all art as titled rows of labelled images, breaks rows that are too wide, then paints
// the result onto one image and saves it. Images are scaled to display size while the rows are
// built, so the layout code works purely in sheet pixels. The sheet height is summed from the
// wrapped rows before any painting, which means measuring and painting must agree on the same cell
// widths and row heights.
struct Row {
    QString title;
    QList<QPair<QString, QImage>> cells; // label, image as shown (already at display size)
};

// These sizes are sheet pixels shared by wrapped(), rowHeight() and the painting loop in main, so
// a change here moves measuring and painting together.
constexpr int kMargin = 12;
constexpr int kGap = 10;
constexpr int kLabel = 16;
constexpr int kTitle = 22;
constexpr int kWidth = 1500;

// Vector frames carry two pixels per point: show them at their point size.
QImage atPoints(const QImage &image) {
    // Integer division drops the odd pixel: a frame 121 pixels wide is shown 60 wide.
    return image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QImage magnified(const QImage &image, int factor) {
    // FastTransformation repeats whole pixels, so a 32 pixel frame becomes 96 wide with hard edges
    // instead of blurred ones.
    return image.scaled(image.width() * factor, image.height() * factor, Qt::IgnoreAspectRatio,
                        Qt::FastTransformation);
}

// Variants can be any container with size() and at() whose elements have a name. The index into it
// is also what the frames callback receives, so both must use the same order.
template <typename Variants>
void addSpecies(QList<Row> &rows, const QString &species, const Variants &variants, const QStringList &names,
                const std::function<PetFrames(int)> &frames, bool pixel) {
    for (int v = 0; v < int(variants.size()); ++v) {
        // The two-string arg() fills %1 and %2 together, and the following arg() takes the lowest
        // marker left, %3, for the variant index.
        Row row{QStringLiteral("%1 — %2 (%3)").arg(species, variants.at(v).name).arg(v), {}};
        // Fetched once per variant; the loop below only looks frames up by name, so the cells
        // follow the order of names.
        const PetFrames drawn = frames(v);
        for (const QString &name : names)
            row.cells.append({name, pixel ? magnified(drawn.value(name), 3) : atPoints(drawn.value(name))});
        rows.append(row);
    }
}

// Title strip, tallest image, label strip and gap: a tallest image of 96 gives 22 + 96 + 16 + 10 =
// 144. A row without cells still takes 48.
int rowHeight(const Row &row) {
    int tallest = 0;
    for (const auto &cell : row.cells)
        tallest = qMax(tallest, cell.second.height());
    return kTitle + tallest + kLabel + kGap;
}

// Lays the cells out left to right, wrapping rows that are wider than the sheet.
QList<Row> wrapped(const QList<Row> &rows) {
    QList<Row> out;
    for (const Row &row : rows) {
        Row current{row.title, {}};
        int x = kMargin;
        for (const auto &cell : row.cells) {
            // The minimum of 60 leaves room for a label under a narrow image. The painting loop in
            // main advances by the same amount, and cells would run past the edge if the two
            // differed.
            const int w = qMax(cell.second.width(), 60) + kGap;
            // The limit is 1500 - 12 = 1488. Cells 96 wide advance by 106, so after 13 of them x
            // is 1390 and the next would reach 1496, which starts a new row. The emptiness check
            // lets a cell wider than the sheet stay on a row of its own without an empty row
            // before it.
            if (x + w > kWidth - kMargin && !current.cells.isEmpty()) {
                out.append(current);
                // Continuation rows have no title, yet rowHeight() still reserves the title strip
                // for them.
                current = Row{QString(), {}};
                x = kMargin;
            }
            current.cells.append(cell);
            x += w;
        }
        // Flushes the last partial row, and also keeps a row that had no cells at all.
        out.append(current);
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    // Comes after the application object, which Qt fonts need, and before the first bubble or
    // label asks for a font.
    FontLoader::registerBundledFonts();
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pet-sheet.png");

    QList<Row> rows;
    {
        // The cat: one row per coat.
        for (ZezozArt::Coat coat : ZezozArt::allCoats()) {
            // Coats are iterated as values, not indexes, so this repeats the addSpecies() loop by
            // hand and puts the raw value where the index would go.
            Row row{QStringLiteral("zezoz — %1 (%2)").arg(ZezozArt::label(coat), ZezozArt::rawValue(coat)),
                    {}};
            const PetFrames drawn = ZezozArt::frames(coat);
            for (const QString &name : ZezozArt::frameNames())
                row.cells.append({name, magnified(drawn.value(name), 3)});
            rows.append(row);
        }
    }
    // The last argument selects the scaling: true magnifies pixel art three times, false halves
    // vector frames.
    addSpecies(rows, QStringLiteral("rubah"), RubahArt::variants(), RubahArt::frameNames(), RubahArt::frames,
               true);
    addSpecies(rows, QStringLiteral("panda"), PandaArt::variants(), PandaArt::frameNames(), PandaArt::frames,
               false);
    addSpecies(rows, QStringLiteral("cow"), CowArt::variants(), CowArt::frameNames(), CowArt::frames, false);
    addSpecies(rows, QStringLiteral("donkey"), DonkeyArt::variants(), DonkeyArt::frameNames(),
               DonkeyArt::frames, false);
    addSpecies(rows, QStringLiteral("chicken"), ChickenArt::variants(), ChickenArt::frameNames(),
               ChickenArt::frames, false);
    addSpecies(rows, QStringLiteral("sheep"), SheepArt::variants(), SheepArt::frameNames(), SheepArt::frames,
               false);
    addSpecies(rows, QStringLiteral("fox"), FoxArt::variants(), FoxArt::frameNames(), FoxArt::frames, false);
    addSpecies(rows, QStringLiteral("hapoo"), HapooArt::variants(), HapooArt::frameNames(), HapooArt::frames,
               false);
    addSpecies(rows, QStringLiteral("tanbal"), TanbalArt::variants(), TanbalArt::frameNames(),
               TanbalArt::frames, false);
    addSpecies(rows, QStringLiteral("peyk"), PeykArt::variants(), PeykArt::frameNames(), PeykArt::frames,
               false);
    addSpecies(rows, QStringLiteral("jeleh"), JelehArt::variants(), JelehArt::frameNames(), JelehArt::frames,
               false);

    {
        Row props{QStringLiteral("props (×3)"), {}};
        // Holds addresses, not copies, so the images behind these references must outlive the
        // list.
        const QList<QPair<QString, const QImage *>> singles{
            {"paper", &PetProps::paper()},       {"sock", &PetProps::sock()},
            {"can", &PetProps::can()},           {"crumbs", &PetProps::crumbs()},
            {"puff", &PetProps::puff()},         {"bone", &PetProps::bone()},
            {"stick", &PetProps::stick()},       {"stars", &PetProps::stars()},
            {"bug", &PetProps::bug()},           {"spark", &PetProps::spark()},
            {"chip", &PetProps::chip()},         {"firefly", &PetProps::firefly()},
            {"mouse", &PetProps::mouse()},       {"dirt", &PetProps::dirt()},
            {"drop", &PetProps::drop()},         {"bump", &PetProps::bump()},
            {"question", &PetProps::question()}, {"exclaim", &PetProps::exclaim()},
            {"note", &PetProps::note()},         {"grass", &PetProps::grass()},
            {"egg", &PetProps::egg()},           {"worm", &PetProps::worm()},
            {"carrot", &PetProps::carrot()},     {"bamboo", &PetProps::bamboo()},
            {"heart", &ZezozArt::heart()},       {"zee", &ZezozArt::zee()}};
        for (const auto &[name, image] : singles)
            props.cells.append({name, magnified(*image, 3)});
        const QList<QPair<QString, const QList<QImage> *>> sequences{{"fish", &PetProps::fish()},
                                                                     {"butterfly", &PetProps::butterfly()},
                                                                     {"bits", &PetProps::bits()},
                                                                     {"bee", &PetProps::bee()}};
        // Frame labels count from 1, so the first image of a sequence reads "fish 1".
        for (const auto &[name, images] : sequences)
            for (int i = 0; i < int(images->size()); ++i)
                props.cells.append(
                    {QStringLiteral("%1 %2").arg(name).arg(i + 1), magnified(images->at(i), 3)});
        rows.append(props);
    }
    {
        Row text{QStringLiteral("speech"), {}};
        const QString shortLine = QStringLiteral("سلام!");
        // The same long text goes into both the small and the comic bubble, so their line breaking
        // can be compared side by side.
        const QString longLine = QStringLiteral(
            "دو تا به‌روزرسانی منتظر توست، Safari و Xcode هم در "
            "صف‌اند؛ یک سر به بخش "
            "برنامه‌ها بزن.");
        text.cells.append({"small", atPoints(TextArt::bubble(shortLine, BubbleStyle::small).image)});
        text.cells.append({"small, long", atPoints(TextArt::bubble(longLine, BubbleStyle::small).image)});
        text.cells.append({"comic", atPoints(TextArt::bubble(longLine, BubbleStyle::comic).image)});
        text.cells.append(
            {"leaf", atPoints(TextArt::leaf(QStringLiteral("یواش یواش، عجله کار شیطونه")).image)});
        text.cells.append({"banner", atPoints(TextArt::banner(QStringLiteral("دانلود تموم شد!")).image)});
        rows.append(text);
    }

    // Wrapping has to happen before the height is summed, because each continuation row adds its
    // own height and the image cannot grow later.
    const QList<Row> laidOut = wrapped(rows);
    int height = kMargin;
    for (const Row &row : laidOut)
        height += rowHeight(row);
    height += kMargin;

    QImage sheet(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xD8, 0xDC, 0xE3));
    QPainter painter(&sheet);
    QFont labelFont = TextArt::font(10);
    // setPixelSize() replaces the size passed to font(), so labels stay 11 pixels high whatever
    // the screen resolution.
    labelFont.setPixelSize(11);
    QFont titleFont = TextArt::font(12);
    titleFont.setPixelSize(14);
    int y = kMargin;
    for (const Row &row : laidOut) {
        const int h = rowHeight(row);
        // Pen and font are set again for each row because the cell loop leaves the label settings
        // behind.
        painter.setPen(Qt::black);
        painter.setFont(titleFont);
        painter.drawText(QRect(kMargin, y, kWidth - 2 * kMargin, kTitle), Qt::AlignLeft | Qt::AlignVCenter,
                         row.title);
        int x = kMargin;
        // Undoes the sum in rowHeight(): 144 - 22 - 16 - 10 = 96. A term added there must be
        // subtracted here too.
        int tallest = h - kTitle - kLabel - kGap;
        for (const auto &[label, image] : row.cells) {
            const int w = qMax(image.width(), 60);
            // A light backdrop behind each cell shows the image's extent.
            painter.fillRect(QRect(x, y + kTitle, w, tallest), QColor(0xC4, 0xCB, 0xD6));
            // Centred across the cell and standing on its bottom edge, so frames of different
            // heights share a ground line. A 40 by 48 image in a cell 60 wide and 96 tall is
            // shifted 10 right and 48 down.
            painter.drawImage(QPoint(x + (w - image.width()) / 2, y + kTitle + tallest - image.height()),
                              image);
            painter.setFont(labelFont);
            painter.setPen(QColor(0x33, 0x33, 0x44));
            painter.drawText(QRect(x, y + kTitle + tallest, w, kLabel), Qt::AlignCenter, label);
            x += w + kGap;
        }
        y += h;
    }
    // Painting must be finished before the sheet is saved.
    painter.end();
    // No format is passed, so Qt picks it from the file suffix; a name without a known image
    // suffix fails here.
    if (!sheet.save(output)) {
        QTextStream(stderr) << "pet-sheet: could not write " << output << "\n";
        return 1;
    }
    QTextStream(stdout) << output << "\n";
    return 0;
}
