/*
 * Maps colour tokens to pairs of a light and a dark colour and picks one side by the current
 * appearance. A token goes through value to a Dual, and resolve turns the chosen half into a
 * QColor with hex. Theme holds the dark flag, copied from the AppearanceManager at construction
 * and again on its change signal, and emits darkChanged when the flag really changes.
 */
#include "Utilities/Theme.h"

#include "Services/AppearanceManager.h"
#include "Services/ViewEnvironment.h"

namespace ThemeTokens {

Dual dual(quint32 light, quint32 dark, double alpha) {
    return {light, dark, alpha, alpha};
}

Dual dual(quint32 light, quint32 dark, double lightAlpha, double darkAlpha) {
    return {light, dark, lightAlpha, darkAlpha};
}

QColor hex(quint32 rgb, double alpha) {
    // The value is read as 0xRRGGBB: 0x0A60FF gives red 10, green 96 and blue 255. Bits above the
    // lowest 24 are ignored.
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return c;
}

QColor resolve(const Dual &colour, bool dark) {
    return dark ? hex(colour.dark, colour.darkAlpha) : hex(colour.light, colour.lightAlpha);
}

namespace {
// The desktop colours the tokens name, as fixed pairs.
const Dual controlBackground = dual(0xFFFFFF, 0x1E1E1E);
// These pairs are built by function calls at start-up, so value must not be used from a static
// initialiser in another source file, which may run first.
const Dual label = dual(0x000000, 0xFFFFFF, 0.85);
const Dual separator = dual(0x000000, 0xFFFFFF, 0.1);
const Dual systemGreen = dual(0x34C759, 0x30D158);
const Dual systemOrange = dual(0xFF9500, 0xFF9F0A);
const Dual systemRed = dual(0xFF3B30, 0xFF453A);
} // namespace

// A new token needs a case here and an entry in all. Tokens listed under one case share a pair, so
// changing that pair changes each of them.
Dual value(Token token) {
    switch (token) {
    case Token::background:
    case Token::popover:
        return controlBackground;
    case Token::secondaryPane:
        return dual(0xF5F5F7, 0x232325);
    case Token::card:
    case Token::surface:
        return dual(0xF5F5F7, 0x2A2A2D);
    case Token::surfaceElevated:
        return dual(0xEDEDF0, 0x323235);
    case Token::foreground:
        return label;
    case Token::mutedForeground:
        return dual(0x6E6E73, 0x98989D);
    case Token::grayForeground:
        return dual(0x48484A, 0xC7C7CC);
    case Token::muted:
    case Token::secondary:
    case Token::accent:
    case Token::skeleton:
        return dual(0xEDEDF0, 0x2C2C2F);
    case Token::border:
    case Token::input:
        return separator;
    case Token::borderHover:
        return dual(0xC9C9CF, 0x4A4A4E);
    case Token::hover:
        // A thin layer of black or white darkens a light surface and lightens a dark one, whatever
        // colour lies below.
        return dual(0x000000, 0xFFFFFF, 0.05);
    case Token::selection:
        return dual(0x000000, 0xFFFFFF, 0.09);
    case Token::shimmer:
        // White on both sides, but far fainter in dark mode, where it stands out much more.
        return dual(0xFFFFFF, 0xFFFFFF, 0.6, 0.07);
    case Token::primary:
        return dual(0x0A60FF, 0x3B8CFF);
    case Token::primaryForeground:
        return dual(0xFFFFFF, 0xFFFFFF);
    case Token::success:
        return systemGreen;
    case Token::warning:
        return systemOrange;
    case Token::danger:
        return systemRed;
    // The two soft tokens repeat the hues of primary with less opacity; a change to primary has to
    // be made here too.
    case Token::primarySoft:
        return dual(0x0A60FF, 0x3B8CFF, 0.16);
    case Token::primarySofter:
        return dual(0x0A60FF, 0x3B8CFF, 0.09);
    }
    // Reached only by a value that has no case above.
    return {};
}

QColor color(Token token, bool dark) {
    return resolve(value(token), dark);
}

QList<QPair<QString, Token>> all() {
    return {
        {QStringLiteral("background"), Token::background},
        {QStringLiteral("secondaryPane"), Token::secondaryPane},
        {QStringLiteral("card"), Token::card},
        {QStringLiteral("popover"), Token::popover},
        {QStringLiteral("surface"), Token::surface},
        {QStringLiteral("surfaceElevated"), Token::surfaceElevated},
        {QStringLiteral("foreground"), Token::foreground},
        {QStringLiteral("mutedForeground"), Token::mutedForeground},
        {QStringLiteral("grayForeground"), Token::grayForeground},
        {QStringLiteral("muted"), Token::muted},
        {QStringLiteral("secondary"), Token::secondary},
        {QStringLiteral("accent"), Token::accent},
        {QStringLiteral("skeleton"), Token::skeleton},
        {QStringLiteral("border"), Token::border},
        {QStringLiteral("input"), Token::input},
        {QStringLiteral("borderHover"), Token::borderHover},
        {QStringLiteral("hover"), Token::hover},
        {QStringLiteral("selection"), Token::selection},
        {QStringLiteral("shimmer"), Token::shimmer},
        {QStringLiteral("primary"), Token::primary},
        {QStringLiteral("primaryForeground"), Token::primaryForeground},
        {QStringLiteral("success"), Token::success},
        {QStringLiteral("warning"), Token::warning},
        {QStringLiteral("danger"), Token::danger},
        {QStringLiteral("primarySoft"), Token::primarySoft},
        {QStringLiteral("primarySofter"), Token::primarySofter},
    };
}

} // namespace ThemeTokens

Theme::Theme(QObject *parent)
    : QObject(parent) {}

Theme::Theme(AppearanceManager *appearance, QObject *parent)
    : QObject(parent)
    , m_appearance(appearance) {
    if (!appearance)
        return;
    // Set directly, not through setDark, since nothing can be connected to the new object yet.
    m_dark = appearance->isDark();
    // With this as the context, the connection ends when the Theme is destroyed.
    connect(appearance, &AppearanceManager::appearanceChanged, this,
            [this] { setDark(m_appearance ? m_appearance->isDark() : false); });
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    return new Theme(ViewEnvironment::current().appearance.data());
}

void Theme::setDark(bool dark) {
    // An unchanged value emits nothing, so repeated appearance signals cause no needless colour
    // updates.
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

QColor Theme::dual(quint32 light, quint32 dark, double lightAlpha, double darkAlpha) const {
    // A negative darkAlpha means "same as light": 0.5 and -1 give 0.5 on both sides. Zero is a
    // real value and makes the dark side fully transparent.
    return ThemeTokens::resolve(
        ThemeTokens::dual(light, dark, lightAlpha, darkAlpha < 0 ? lightAlpha : darkAlpha), m_dark);
}

QColor Theme::alpha(const QColor &colour, double alpha) {
    QColor c = colour;
    // Scales the opacity the colour already has instead of replacing it: 0.5 times 0.5 gives 0.25.
    // A factor above 1 strengthens it, up to opaque.
    c.setAlphaF(float(qBound(0.0, colour.alphaF() * alpha, 1.0)));
    return c;
}
