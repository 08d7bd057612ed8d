/*
 * Checks the colour tokens, the QML Theme singleton built on them, and the provider that draws
 * tinted symbols. The token tests call the colour functions directly, passing false for the light
 * side and true for the dark one. The singleton is tested through a small QML object whose
 * properties are bound to Theme: it is created once in light mode, then read again after the
 * appearance changes. The icon tests parse an id, render images and inspect their pixels.
 */
#include "Utilities/Theme.h"
#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "TestSupport.h"
#include "Utilities/IconProvider.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

using namespace ThemeTokens;

TEST(Theme, TokensHaveTheirLightAndDarkSides) {
    struct Case {
        Token token;
        QColor light;
        QColor dark;
    };
    // Some tokens differ on one side only, so both are listed: card and secondaryPane share F5F5F7
    // in light but part in dark, as surfaceElevated and muted do from EDEDF0.
    const QList<Case> cases = {
        {Token::secondaryPane, QColor(0xF5, 0xF5, 0xF7), QColor(0x23, 0x23, 0x25)},
        {Token::card, QColor(0xF5, 0xF5, 0xF7), QColor(0x2A, 0x2A, 0x2D)},
        {Token::surfaceElevated, QColor(0xED, 0xED, 0xF0), QColor(0x32, 0x32, 0x35)},
        {Token::mutedForeground, QColor(0x6E, 0x6E, 0x73), QColor(0x98, 0x98, 0x9D)},
        {Token::grayForeground, QColor(0x48, 0x48, 0x4A), QColor(0xC7, 0xC7, 0xCC)},
        {Token::muted, QColor(0xED, 0xED, 0xF0), QColor(0x2C, 0x2C, 0x2F)},
        {Token::borderHover, QColor(0xC9, 0xC9, 0xCF), QColor(0x4A, 0x4A, 0x4E)},
        {Token::primary, QColor(0x0A, 0x60, 0xFF), QColor(0x3B, 0x8C, 0xFF)},
        {Token::primaryForeground, Qt::white, Qt::white},
    };
    for (const Case &c : cases) {
        // One loop covers the whole table, so the token's number is printed to tell which row
        // failed.
        EXPECT_EQ(color(c.token, false), c.light) << int(c.token);
        EXPECT_EQ(color(c.token, true), c.dark) << int(c.token);
    }
}

TEST(Theme, WashesAndShimmerKeepTheirAlphas) {
    // hover and selection: black washes in light, white washes in dark, same alpha.
    for (const auto &[token, alpha] : {std::pair{Token::hover, 0.05}, std::pair{Token::selection, 0.09}}) {
        // rgb() reports the colour as opaque, so this compares the base colour alone; the alpha is
        // checked separately below.
        EXPECT_EQ(color(token, false).rgb(), QColor(Qt::black).rgb());
        EXPECT_EQ(color(token, true).rgb(), QColor(Qt::white).rgb());
        // The tolerance is about one step of an 8-bit alpha (1/255): 0.05 stored as 13/255 reads
        // back as 0.051 and still passes.
        EXPECT_NEAR(color(token, false).alphaF(), alpha, 0.004);
        EXPECT_NEAR(color(token, true).alphaF(), alpha, 0.004);
    }
    EXPECT_NEAR(color(Token::shimmer, false).alphaF(), 0.6, 0.004);
    EXPECT_NEAR(color(Token::shimmer, true).alphaF(), 0.07, 0.004);
    EXPECT_NEAR(color(Token::primarySoft, true).alphaF(), 0.16, 0.004);
    EXPECT_NEAR(color(Token::primarySofter, false).alphaF(), 0.09, 0.004);
}

TEST(Theme, CopiedTokensEqualTheirSourceOnBothSides) {
    for (bool dark : {false, true}) {
        EXPECT_EQ(color(Token::surface, dark), color(Token::card, dark));
        EXPECT_EQ(color(Token::input, dark), color(Token::border, dark));
        for (Token grey : {Token::accent, Token::secondary, Token::skeleton})
            EXPECT_EQ(color(grey, dark), color(Token::muted, dark));
        // Despite its name, accent is one of the greys and must not turn into the primary blue.
        EXPECT_NE(color(Token::accent, dark), color(Token::primary, dark));
        EXPECT_EQ(color(Token::popover, dark), color(Token::background, dark));
    }
}

TEST(Theme, HexIgnoresBitsAboveTheColour) {
    EXPECT_EQ(hex(0x0A60FF), color(Token::primary, false));
    EXPECT_EQ(hex(0xFF0A60FF), hex(0x0A60FF));
    // Each side takes its own colour and alpha, and the top byte is dropped: 0x12345678 gives
    // 0x345678 at alpha 1, not an alpha of 0x12.
    EXPECT_EQ(resolve(dual(0x01000000, 0x12345678, 0.5, 1), false), hex(0x000000, 0.5));
    EXPECT_EQ(resolve(dual(0x01000000, 0x12345678, 0.5, 1), true), hex(0x345678));
}

// The QML singleton follows the published appearance manager, token by token and alias by alias.
TEST(Theme, TheViewsThemeFollowsTheAppearance) {
    RevezizApp::configureApplication(*qGuiApp);
    // Declared before the engine and the probe, so it is destroyed after them and outlives the
    // bindings that follow its appearance.
    ViewHarness objects;
    objects.appearance.setMode(AppearanceManager::Mode::light);
    QQmlEngine engine;
    // Must come before setData, which compiles source that imports the module.
    registerRevezizQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Reveziz\nQtObject {"
                      " property color primary: Theme.primary; property color text: Theme.textPrimary;"
                      " property color accentSoft: Theme.accentSoft; property real card: Theme.cornerCard;"
                      " property real inset: Theme.trafficLightInset; property bool dark: Theme.dark }",
                      QUrl(QStringLiteral("qrc:/probe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(probe->property("primary").value<QColor>(), color(Token::primary, false));
    EXPECT_EQ(probe->property("text").value<QColor>(), color(Token::foreground, false));
    // The QML accentSoft is an alias of primarySoft; it has nothing to do with the grey accent
    // token.
    EXPECT_EQ(probe->property("accentSoft").value<QColor>(), color(Token::primarySoft, false));
    EXPECT_EQ(probe->property("card").toDouble(), 10);
    EXPECT_EQ(probe->property("inset").toDouble(), 76);

    // The probe is not created again: its bindings must update through change notifications alone.
    objects.appearance.setMode(AppearanceManager::Mode::dark);
    EXPECT_TRUE(probe->property("dark").toBool());
    EXPECT_EQ(probe->property("primary").value<QColor>(), color(Token::primary, true));
    EXPECT_EQ(probe->property("text").value<QColor>(), color(Token::foreground, true));
}

TEST(IconProvider, DrawsTheSymbolTintedAtTheAskedSize) {
    QString symbol;
    QColor tint;
    // The colour's # is written %23 in the id and has to be decoded before the tint is read.
    IconProvider::parseId(QStringLiteral("arrow.clockwise?color=%230a60ff"), &symbol, &tint);
    EXPECT_EQ(symbol, QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(tint, QColor(0x0A, 0x60, 0xFF));

    IconImageProvider provider;
    QSize size;
    const QImage image =
        provider.requestImage(QStringLiteral("arrow.clockwise?color=%230a60ff"), &size, QSize(32, 32));
    EXPECT_EQ(size, QSize(32, 32));
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            // Only opaque pixels are compared, because partly transparent edge pixels can lose
            // colour precision.
            if (px.alpha() == 255) {
                ++drawn;
                EXPECT_EQ(px.rgb(), QColor(0x0A, 0x60, 0xFF).rgb());
            }
        }
    // Without this a blank image would pass, since the loop would have compared nothing.
    EXPECT_GT(drawn, 50);

    // Every symbol the views may name is bundled.
    for (const QString &name : {"laptopcomputer", "wifi.slash", "checkmark", "xmark.octagon.fill", "sparkle"})
        EXPECT_TRUE(IconProvider::hasSymbol(name)) << name.toStdString();
}

TEST(IconProvider, UnknownOrOddNamesGiveAnEmptyImage) {
    for (const QString &name :
         {QStringLiteral("no.such.symbol"), QStringLiteral("../Fonts/Vazirmatn-Bold"), QStringLiteral("")}) {
        const QImage image = IconProvider::render(name, QSize(), Qt::black);
        // An unknown name still gives a 24 × 24 image when no size is asked for; a null image
        // would fail here, before the pixel loop could pass on having nothing to read.
        EXPECT_EQ(image.size(), QSize(24, 24));
        bool empty = true;
        for (int y = 0; y < image.height() && empty; ++y)
            for (int x = 0; x < image.width() && empty; ++x)
                empty = image.pixelColor(x, y).alpha() == 0;
        EXPECT_TRUE(empty) << name.toStdString();
    }
}
