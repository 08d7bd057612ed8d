// The common contract of every species' art namespace, and pixels that pin each species' drawing:
// upright orientation, colour roles, and which parts a pose changes.

#include "ArtTestHelpers.h"

#include "Services/Pet/Art/ChickenArt.h"
#include "Services/Pet/Art/CowArt.h"
#include "Services/Pet/Art/DonkeyArt.h"
#include "Services/Pet/Art/FoxArt.h"
#include "Services/Pet/Art/HapooArt.h"
#include "Services/Pet/Art/JelehArt.h"
#include "Services/Pet/Art/PandaArt.h"
#include "Services/Pet/Art/PeykArt.h"
#include "Services/Pet/Art/RubahArt.h"
#include "Services/Pet/Art/SheepArt.h"
#include "Services/Pet/Art/TanbalArt.h"

#include <QSet>

#include <functional>

using namespace arttest;

namespace {

// Runs the species' art namespaces through one shared contract and then pins details of single
// drawings. The table below brings their names, frame functions and image sizes into one form, so
// that a loop can check keys, size, format and variant wrapping alike. Later tests sample pixels
// at points of a species' design box, which pixelOf() scales to the image, or compare two poses
// and limit where they may differ. The pixel fox is read by plain pixel coordinates instead.
struct Namespace {
    const char *name;
    QStringList frameNames;
    QStringList variantNames;
    std::function<PetFrames(int)> frames;
    QSize imageSize;
};

// A template, so that it accepts any list whose elements have a name, whatever type a species uses
// for its variants.
template <typename Variants>
QStringList namesOf(const Variants &variants) {
    QStringList out;
    for (const auto &v : variants)
        out << v.name;
    return out;
}

// A new species needs an entry here to come under the contract test. The size is the exact one in
// pixels that its frames must have.
QList<Namespace> allNamespaces() {
    return {
        {"PandaArt", PandaArt::frameNames(), namesOf(PandaArt::variants()), PandaArt::frames, {168, 112}},
        {"CowArt", CowArt::frameNames(), namesOf(CowArt::variants()), CowArt::frames, {168, 112}},
        {"DonkeyArt", DonkeyArt::frameNames(), namesOf(DonkeyArt::variants()), DonkeyArt::frames, {168, 112}},
        {"ChickenArt",
         ChickenArt::frameNames(),
         namesOf(ChickenArt::variants()),
         ChickenArt::frames,
         {112, 112}},
        {"SheepArt", SheepArt::frameNames(), namesOf(SheepArt::variants()), SheepArt::frames, {168, 112}},
        {"FoxArt", FoxArt::frameNames(), namesOf(FoxArt::variants()), FoxArt::frames, {168, 112}},
        {"HapooArt", HapooArt::frameNames(), namesOf(HapooArt::variants()), HapooArt::frames, {160, 128}},
        {"TanbalArt", TanbalArt::frameNames(), namesOf(TanbalArt::variants()), TanbalArt::frames, {128, 144}},
        {"PeykArt", PeykArt::frameNames(), namesOf(PeykArt::variants()), PeykArt::frames, {144, 128}},
        {"JelehArt", JelehArt::frameNames(), namesOf(JelehArt::variants()), JelehArt::frames, {128, 108}},
        {"RubahArt", RubahArt::frameNames(), namesOf(RubahArt::variants()), RubahArt::frames, {28, 18}},
    };
}

bool sameFrames(const PetFrames &a, const PetFrames &b) {
    // The loop looks up the keys of a in b, so extra frames in b would go unnoticed without this
    // check. With equal sizes, finding each key of a means that the key sets match.
    if (a.size() != b.size())
        return false;
    // QImage compares by content, so separately drawn images with the same pixels count as equal.
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            return false;
    return true;
}

} // namespace

TEST(SpeciesArt, EveryNamespaceKeepsTheFrameContract) {
    for (const Namespace &ns : allNamespaces()) {
        SCOPED_TRACE(ns.name);
        const int n = int(ns.variantNames.size());
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 4);
        for (const char *needed : {"stand", "blink", "happy", "sleep"})
            EXPECT_TRUE(ns.frameNames.contains(QString::fromLatin1(needed))) << needed;
        // A set drops duplicates, so a repeated frame name shows up as a smaller size than the
        // list's.
        const QSet<QString> expectedKeys(ns.frameNames.begin(), ns.frameNames.end());
        EXPECT_EQ(expectedKeys.size(), ns.frameNames.size()); // no name twice

        // Each variant is drawn once and kept as the reference for the wrapped numbers.
        QList<PetFrames> base;
        for (int v = 0; v < n; ++v)
            base << ns.frames(v);
        // Running up to 2 * n inclusive covers a second wrap: with three variants, 3 and 6 both
        // have to give variant 0.
        for (int v = 0; v <= 2 * n; ++v) {
            const PetFrames drawn = v < n ? base.at(v) : ns.frames(v);
            EXPECT_EQ(QSet<QString>(drawn.keyBegin(), drawn.keyEnd()), expectedKeys) << "variant " << v;
            for (const QImage &image : drawn) {
                EXPECT_EQ(image.size(), ns.imageSize) << "variant " << v;
                EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
            }
            // Below n the frames are the reference itself, so comparing them would prove nothing.
            if (v >= n) {
                EXPECT_TRUE(sameFrames(drawn, base.at(v % n))) << "variant " << v << " wraps to " << v % n;
            }
        }
        // Variants are told apart by their pictures.
        EXPECT_FALSE(sameFrames(base.at(0), base.at(1)));
        // A stored number that went negative still picks a variant, counting from the end.
        EXPECT_TRUE(sameFrames(ns.frames(-1), base.at(n - 1)));
        // Each call draws anew: equal pictures, separate images.
        const PetFrames again = ns.frames(0);
        EXPECT_TRUE(sameFrames(again, base.at(0)));
        // The cache key tells apart images with the same pixels. A shared copy of one stored image
        // would carry the same key and fail here.
        EXPECT_NE(again.value("stand").cacheKey(), base.at(0).value("stand").cacheKey());
    }
}

// U+200C has no visible shape but keeps neighbouring letters from joining. An edit can drop it
// without the change standing out in the source, so the names that need it are listed by variant
// index.
TEST(SpeciesArt, VariantNamesKeepTheirZeroWidthNonJoiner) {
    const QChar zwnj(0x200C);
    struct Case {
        QStringList names;
        int index;
    };
    for (const Case &c : {Case{namesOf(PandaArt::variants()), 1}, Case{namesOf(CowArt::variants()), 0},
                          Case{namesOf(CowArt::variants()), 1}, Case{namesOf(DonkeyArt::variants()), 1},
                          Case{namesOf(ChickenArt::variants()), 1}, Case{namesOf(FoxArt::variants()), 2},
                          Case{namesOf(HapooArt::variants()), 2}, Case{namesOf(TanbalArt::variants()), 0},
                          Case{namesOf(JelehArt::variants()), 0}, Case{namesOf(RubahArt::variants()), 0}})
        EXPECT_TRUE(c.names.at(c.index).contains(zwnj)) << c.names.at(c.index).toStdString();
}

TEST(SpeciesArt, VectorFiguresStandUprightInTheirColours) {
    // x and y are in units of the species' design box and not in pixels, so a probe does not
    // depend on the image size.
    struct Probe {
        const char *what;
        QImage image;
        QSizeF box;
        double x, y;
        qint64 rgb; // -1: transparent
    };
    const PetFrames panda = PandaArt::frames(0);
    const PetFrames cow = CowArt::frames(0);
    const PetFrames donkey = DonkeyArt::frames(0);
    const PetFrames hen = ChickenArt::frames(0);
    const PetFrames sheep = SheepArt::frames(0);
    const PetFrames fox = FoxArt::frames(0);
    const PetFrames dog = HapooArt::frames(0);
    const PetFrames sloth = TanbalArt::frames(0);
    const PetFrames drone = PeykArt::frames(1);
    // Several probes work in pairs. The fox's lower leg is coloured at 30,60 when standing and
    // gone when crouched; the cow's patch is there at y 26 but cut off at y 20.5, above the body.
    // Feet and hooves at large y values would fail if a figure were drawn upside down.
    const QList<Probe> probes{
        {"panda leg near the bottom", panda["stand"], PandaArt::box, 36.5, 58, 0x2B2A2E},
        {"panda top edge", panda["stand"], PandaArt::box, 2, 1, -1},
        {"panda head", panda["stand"], PandaArt::box, 60, 18, 0xF7F5F0},
        {"panda crouched leg still on the ground", panda["crouch"], PandaArt::box, 36.5, 59, 0x2B2A2E},
        {"cow hoof", cow["stand"], CowArt::box, 30, 58, 0x3A3438},
        {"cow coat", cow["stand"], CowArt::box, 45, 30, 0xFBFAF6},
        {"cow patch inside the body", cow["stand"], CowArt::box, 33, 26, 0x2B2A2E},
        {"cow patch cut off above the body", cow["stand"], CowArt::box, 33, 20.5, -1},
        {"donkey hoof", donkey["stand"], DonkeyArt::box, 31, 58.5, 0x2E2A27},
        {"donkey belly", donkey["stand"], DonkeyArt::box, 46, 45, 0xEDE8E1},
        {"donkey belly clipped to the body", donkey["stand"], DonkeyArt::box, 46, 49.8, -1},
        {"hen leg", hen["stand"], ChickenArt::box, 27, 55, 0xF2A12E},
        {"hen comb above the head", hen["stand"], ChickenArt::box, 45.5, 13, 0xE53935},
        {"sheep leg", sheep["stand"], SheepArt::box, 35, 55, 0x2E2A2C},
        {"fox lower leg", fox["stand"], FoxArt::box, 30, 60, 0x2B1D16},
        {"fox crouched lower leg ends higher", fox["crouch"], FoxArt::box, 30, 60, -1},
        {"dog leg", dog["stand"], HapooArt::box, 28, 64, 0xE8873A},
        {"sloth foot", sloth["stand"], TanbalArt::box, 34, 88, 0x674A31},
        {"sloth arm reaching up", sloth["stand"], TanbalArt::box, 31.7, 10.2, 0x94704C},
        {"sloth bottom corner", sloth["stand"], TanbalArt::box, 2, 98, -1},
        {"drone hull", drone["stand"], PeykArt::box, 45, 48, 0x4A4F5C},
        {"drone skid", drone["stand"], PeykArt::box, 30, 56, 0x2B3A55},
        {"drone asleep dims its bulb", drone["sleep"], PeykArt::box, 45, 17, 0x7A6A20},
        {"drone bulb", drone["stand"], PeykArt::box, 45, 17, 0xFFD34D},
    };
    for (const Probe &p : probes) {
        const QPoint at = pixelOf(p.image, p.box, p.x, p.y);
        // Transparent points are checked through alpha, because rgbAt() also returns -1 for a
        // half-covered pixel, which must not pass as empty.
        if (p.rgb < 0) {
            EXPECT_EQ(alphaAt(p.image, at.x(), at.y()), 0) << p.what;
        } else {
            // The match is exact and needs full opacity, so a probe point has to lie clear of
            // blended edges.
            EXPECT_EQ(rgbAt(p.image, at.x(), at.y()), p.rgb) << p.what;
        }
    }
}

TEST(SpeciesArt, PosesChangeOnlyTheirOwnParts) {
    struct Case {
        // a and b are two poses of the same variant, and their differences must lie inside the
        // allowed rectangle. An accidental shift of some other part widens the changed area and
        // fails.
        const char *what;
        QImage a, b;
        QSizeF box;
        QRectF allowed; // in box units
    };
    const PetFrames panda = PandaArt::frames(0);
    const PetFrames cow = CowArt::frames(0);
    const PetFrames sloth = TanbalArt::frames(0);
    const PetFrames dog = HapooArt::frames(0);
    const PetFrames drone = PeykArt::frames(0);
    const PetFrames jelly = JelehArt::frames(0);
    // The held dog is compared with the happy one and not the standing one, to single out the
    // tail. The sloth's two arms share the border x = 45, so a reach on one side must not touch
    // the other.
    const QList<Case> cases{
        {"panda blink: eyes", panda["stand"], panda["blink"], PandaArt::box, QRectF(53, 20, 15, 5.5)},
        {"panda step: legs", panda["stand"], panda["step"], PandaArt::box, QRectF(27, 47, 42, 14)},
        {"cow step: legs", cow["stand"], cow["step"], CowArt::box, QRectF(23, 41, 50, 20)},
        {"sloth reachL: left arm", sloth["stand"], sloth["reachL"], TanbalArt::box, QRectF(0, 0, 45, 50)},
        {"sloth reachR: right arm", sloth["stand"], sloth["reachR"], TanbalArt::box, QRectF(45, 0, 45, 50)},
        {"dog held: tail", dog["happy"], dog["held"], HapooArt::box, QRectF(0, 10, 40, 40)},
        {"drone spin: rotors", drone["stand"], drone["spin"], PeykArt::box, QRectF(6, 9.5, 78, 7)},
        {"jelly blink: eyes", jelly["stand"], jelly["blink"], JelehArt::box, QRectF(31.5, 40, 29.5, 12)},
    };
    for (const Case &c : cases) {
        // The result reaches to the outer edges of the changed pixels, so the allowed rectangle
        // needs room for whole pixels, softened edges included.
        const QRectF changed = differingBox(c.a, c.b, c.box);
        // An empty rectangle means that both poses came out the same, so the pose had no effect.
        EXPECT_FALSE(changed.isEmpty()) << c.what;
        EXPECT_TRUE(c.allowed.contains(changed))
            << c.what << ": changed " << changed.x() << "," << changed.y() << " " << changed.width() << "x"
            << changed.height();
    }
}

TEST(SpeciesArt, JellyIsTranslucentGlowsAndSquashesAboutItsBase) {
    const PetFrames jelly = JelehArt::frames(0);
    const QSizeF box = JelehArt::box;
    const QPoint body = pixelOf(jelly["stand"], box, 45, 65);
    // 0.8 * 255 = 204, with a tolerance of 2.
    EXPECT_NEAR(alphaAt(jelly["stand"], body.x(), body.y()), 204, 2); // alpha 0.8

    const QPoint centre = pixelOf(jelly["glow"], box, 45, 52);
    const QRgb glow = jelly["glow"].pixel(centre.x(), centre.y());
    // Stored colours are premultiplied by alpha. At full opacity they equal the plain colour, so
    // the channels below can be compared directly.
    EXPECT_EQ(qAlpha(glow), 255);
    EXPECT_NEAR(qRed(glow), 0xFF, 4);
    EXPECT_NEAR(qGreen(glow), 0xF3, 4);
    EXPECT_NEAR(qBlue(glow), 0xA0, 6);

    // The shadow row below the base is the same in every frame, squashed or stretched.
    const int shadowRow = pixelOf(jelly["stand"], box, 0, 74).y();
    // Compares the row across its full width, so a shadow that scaled with the body would fail at
    // its ends.
    for (const QString &name : JelehArt::frameNames())
        for (int x = 0; x < jelly["stand"].width(); ++x)
            ASSERT_EQ(jelly[name].pixel(x, shadowRow), jelly["stand"].pixel(x, shadowRow))
                << name.toStdString();

    // Held, the dome reaches above the standing top (y 18); asleep, it stays below y 45.
    const QPoint above = pixelOf(jelly["held"], box, 45, 13);
    // The point was worked out from the held frame but serves the standing one too, as the frames
    // share one size.
    EXPECT_GT(alphaAt(jelly["held"], above.x(), above.y()), 0);
    EXPECT_EQ(alphaAt(jelly["stand"], above.x(), above.y()), 0);
    const QPoint low = pixelOf(jelly["sleep"], box, 45, 42);
    // The same point is empty asleep and covered when standing, which shows that the dome sinks.
    EXPECT_EQ(alphaAt(jelly["sleep"], low.x(), low.y()), 0);
    EXPECT_GT(alphaAt(jelly["stand"], low.x(), low.y()), 0);
}

// These frames are 28 by 18 pixels, so the coordinates are plain pixel positions and need no
// scaling from a design box.
TEST(RubahArt, PixelFoxMatchesItsRectangleTables) {
    const PetFrames fox = RubahArt::frames(0);
    const qint64 neon = 0x41F0FF, eye = 0xFF4FD8, ink = 0x101A2F;
    EXPECT_EQ(rgbAt(fox["stand"], 21, 6), eye);
    EXPECT_EQ(rgbAt(fox["stand"], 22, 6), eye);
    // Closing the eye fills its cell with ink and puts a neon lid one row below.
    EXPECT_EQ(rgbAt(fox["blink"], 21, 6), ink);
    EXPECT_EQ(rgbAt(fox["blink"], 21, 7), neon);
    EXPECT_EQ(rgbAt(fox["blink"], 22, 7), neon);
    EXPECT_EQ(rgbAt(fox["happy"], 23, 8), eye);

    // Crouching: ear tip one row lower, dark inside rows 9-13, legs on rows 15-17.
    EXPECT_EQ(alphaAt(fox["crouch"], 18, 1), 0);
    EXPECT_EQ(rgbAt(fox["crouch"], 18, 2), neon);
    // Row 8 tells the poses apart: standing it is already dark inside, while crouched it still
    // belongs to the neon outline, because the body sits lower.
    EXPECT_EQ(rgbAt(fox["stand"], 8, 8), ink);
    EXPECT_EQ(rgbAt(fox["crouch"], 8, 8), neon);
    EXPECT_EQ(rgbAt(fox["crouch"], 8, 13), ink);
    EXPECT_EQ(rgbAt(fox["crouch"], 8, 15), neon);
    EXPECT_EQ(rgbAt(fox["stand"], 8, 14), neon);
    EXPECT_EQ(rgbAt(fox["crouch"], 9, 14), neon); // body outline moved down over the leg's old top
    // The step puts a foot at column 7 of the bottom row, which is empty when standing.
    EXPECT_EQ(rgbAt(fox["step"], 7, 17), neon);
    EXPECT_EQ(alphaAt(fox["stand"], 7, 17), 0);

    // Asleep the lower band is dim with an ink line; glowing, neon with a glint line.
    for (int x = 5; x <= 18; ++x)
        for (int y = 14; y <= 16; ++y) {
            // The line runs from column 6 to 17 in row 15. Columns 5 and 18 and the rows above and
            // below it keep the band's colour.
            const bool line = y == 15 && x >= 6 && x <= 17;
            EXPECT_EQ(rgbAt(fox["sleep"], x, y), line ? ink : 0x216477) << x << "," << y;
            EXPECT_EQ(rgbAt(fox["sleepGlow"], x, y), line ? 0xEAFDFF : neon) << x << "," << y;
        }
    // Dimming also reaches parts outside the lower band.
    EXPECT_EQ(rgbAt(fox["sleep"], 17, 7), 0x216477);

    // The top right corner stays clear in each frame, so no pose spills into it.
    for (const QImage &frame : fox)
        EXPECT_EQ(alphaAt(frame, 27, 0), 0);
}

TEST(RubahArt, DimColourAndVariantWrapping) {
    // The dim colours in variant order. The first fits 35 % of neon 0x41F0FF over the ink
    // 0x101A2F, rounded down: red is 16 + 0.35 * 49 = 33, or 0x21.
    const QList<quint32> dims{0x216477, 0x632C6A, 0x1F4177, 0x634E1E};
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(RubahArt::dim(RubahArt::variants().at(v).neon), dims.at(v)) << v;
    // With four variants, 5 wraps to variant 1.
    const PetFrames five = RubahArt::frames(5);
    // Variant 1 swaps the two colours of variant 0, which has a cyan body line and a pink eye, so
    // a wrong wrap to 0 would fail on both checks.
    EXPECT_EQ(rgbAt(five["stand"], 18, 4), 0xFF4FD8); // pink neon
    EXPECT_EQ(rgbAt(five["stand"], 21, 6), 0x41F0FF); // cyan eye
}
