#pragma once

// The colour tokens of the light and dark appearance, the standard corner radii and the
// window metrics. Every token has a light and a dark value; the views read the tokens from the
// QML singleton `Theme`, whose `dark` flag follows the appearance manager, so switching the
// appearance repaints every view in the other side's colours without recreating anything.
//
// The desktop colours the tokens name (the control background, the label and separator
// colours, the system green, orange and red) are fixed pairs here: Linux desktops have no
// common palette for them.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppearanceManager;
class QJSEngine;
class QQmlEngine;

namespace ThemeTokens {

// In declaration order; aliases are not tokens of their own (see alias()).
enum class Token {
    background,
    secondaryPane,
    card,
    popover,
    surface,
    surfaceElevated,
    foreground,
    mutedForeground,
    grayForeground,
    muted,
    secondary,
    accent,
    skeleton,
    border,
    input,
    borderHover,
    hover,
    selection,
    shimmer,
    primary,
    primaryForeground,
    success,
    warning,
    danger,
    primarySoft,
    primarySofter,
};

// A two-sided colour: 0xRRGGBB for each side (bits above the lowest 24 are ignored) and the
// alpha of each side.
struct Dual {
    quint32 light = 0;
    quint32 dark = 0;
    double lightAlpha = 1;
    double darkAlpha = 1;
};

Dual dual(quint32 light, quint32 dark, double alpha = 1);
Dual dual(quint32 light, quint32 dark, double lightAlpha, double darkAlpha);
// The side of a two-sided colour for one appearance.
QColor resolve(const Dual &colour, bool dark);
// A fixed colour from 0xRRGGBB (bits above 23 ignored) and an alpha.
QColor hex(quint32 rgb, double alpha = 1);

Dual value(Token token);
QColor color(Token token, bool dark);
// Every token with its name, in declaration order.
QList<QPair<QString, Token>> all();

// Metrics, in logical pixels.
inline constexpr double cornerCard = 10;
inline constexpr double cornerSmall = 6;
inline constexpr double cornerLarge = 14;
inline constexpr double toolbarHeight = 52;
inline constexpr double trafficLightInset = 76;

} // namespace ThemeTokens

// The QML singleton. A new one per engine; it follows the appearance manager published for
// the views (light while there is none).
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

    Q_PROPERTY(QColor background READ background NOTIFY darkChanged)
    Q_PROPERTY(QColor secondaryPane READ secondaryPane NOTIFY darkChanged)
    Q_PROPERTY(QColor card READ card NOTIFY darkChanged)
    Q_PROPERTY(QColor popover READ popover NOTIFY darkChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY darkChanged)
    Q_PROPERTY(QColor surfaceElevated READ surfaceElevated NOTIFY darkChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY darkChanged)
    Q_PROPERTY(QColor mutedForeground READ mutedForeground NOTIFY darkChanged)
    Q_PROPERTY(QColor grayForeground READ grayForeground NOTIFY darkChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY darkChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY darkChanged)
    Q_PROPERTY(QColor skeleton READ skeleton NOTIFY darkChanged)
    Q_PROPERTY(QColor border READ border NOTIFY darkChanged)
    Q_PROPERTY(QColor input READ input NOTIFY darkChanged)
    Q_PROPERTY(QColor borderHover READ borderHover NOTIFY darkChanged)
    Q_PROPERTY(QColor hover READ hover NOTIFY darkChanged)
    Q_PROPERTY(QColor selection READ selection NOTIFY darkChanged)
    Q_PROPERTY(QColor shimmer READ shimmer NOTIFY darkChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY darkChanged)
    Q_PROPERTY(QColor primaryForeground READ primaryForeground NOTIFY darkChanged)
    Q_PROPERTY(QColor success READ success NOTIFY darkChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY darkChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY darkChanged)
    Q_PROPERTY(QColor primarySoft READ primarySoft NOTIFY darkChanged)
    Q_PROPERTY(QColor primarySofter READ primarySofter NOTIFY darkChanged)

    // Aliases of other tokens.
    Q_PROPERTY(QColor backgroundDeep READ background NOTIFY darkChanged)
    Q_PROPERTY(QColor backgroundPanel READ background NOTIFY darkChanged)
    Q_PROPERTY(QColor textPrimary READ foreground NOTIFY darkChanged)
    Q_PROPERTY(QColor textSecondary READ mutedForeground NOTIFY darkChanged)
    Q_PROPERTY(QColor textTertiary READ mutedForeground NOTIFY darkChanged)
    Q_PROPERTY(QColor stroke READ border NOTIFY darkChanged)
    Q_PROPERTY(QColor strokeStrong READ borderHover NOTIFY darkChanged)
    Q_PROPERTY(QColor accentSoft READ primarySoft NOTIFY darkChanged)

    Q_PROPERTY(double cornerCard READ cornerCard CONSTANT)
    Q_PROPERTY(double cornerSmall READ cornerSmall CONSTANT)
    Q_PROPERTY(double cornerLarge READ cornerLarge CONSTANT)
    Q_PROPERTY(double toolbarHeight READ toolbarHeight CONSTANT)
    Q_PROPERTY(double trafficLightInset READ trafficLightInset CONSTANT)

public:
    // Not default-constructible on purpose: the QML engine would then build the singleton with
    // the default constructor and never call `create`, and the views would stay light.
    explicit Theme(QObject *parent);
    // Follows the manager's appearance; none: stays as set.
    explicit Theme(AppearanceManager *appearance, QObject *parent = nullptr);
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return m_dark; }

    QColor background() const { return ThemeTokens::color(ThemeTokens::Token::background, m_dark); }
    QColor secondaryPane() const { return ThemeTokens::color(ThemeTokens::Token::secondaryPane, m_dark); }
    QColor card() const { return ThemeTokens::color(ThemeTokens::Token::card, m_dark); }
    QColor popover() const { return ThemeTokens::color(ThemeTokens::Token::popover, m_dark); }
    QColor surface() const { return ThemeTokens::color(ThemeTokens::Token::surface, m_dark); }
    QColor surfaceElevated() const { return ThemeTokens::color(ThemeTokens::Token::surfaceElevated, m_dark); }
    QColor foreground() const { return ThemeTokens::color(ThemeTokens::Token::foreground, m_dark); }
    QColor mutedForeground() const { return ThemeTokens::color(ThemeTokens::Token::mutedForeground, m_dark); }
    QColor grayForeground() const { return ThemeTokens::color(ThemeTokens::Token::grayForeground, m_dark); }
    QColor muted() const { return ThemeTokens::color(ThemeTokens::Token::muted, m_dark); }
    QColor secondary() const { return ThemeTokens::color(ThemeTokens::Token::secondary, m_dark); }
    QColor accent() const { return ThemeTokens::color(ThemeTokens::Token::accent, m_dark); }
    QColor skeleton() const { return ThemeTokens::color(ThemeTokens::Token::skeleton, m_dark); }
    QColor border() const { return ThemeTokens::color(ThemeTokens::Token::border, m_dark); }
    QColor input() const { return ThemeTokens::color(ThemeTokens::Token::input, m_dark); }
    QColor borderHover() const { return ThemeTokens::color(ThemeTokens::Token::borderHover, m_dark); }
    QColor hover() const { return ThemeTokens::color(ThemeTokens::Token::hover, m_dark); }
    QColor selection() const { return ThemeTokens::color(ThemeTokens::Token::selection, m_dark); }
    QColor shimmer() const { return ThemeTokens::color(ThemeTokens::Token::shimmer, m_dark); }
    QColor primary() const { return ThemeTokens::color(ThemeTokens::Token::primary, m_dark); }
    QColor primaryForeground() const {
        return ThemeTokens::color(ThemeTokens::Token::primaryForeground, m_dark);
    }
    QColor success() const { return ThemeTokens::color(ThemeTokens::Token::success, m_dark); }
    QColor warning() const { return ThemeTokens::color(ThemeTokens::Token::warning, m_dark); }
    QColor danger() const { return ThemeTokens::color(ThemeTokens::Token::danger, m_dark); }
    QColor primarySoft() const { return ThemeTokens::color(ThemeTokens::Token::primarySoft, m_dark); }
    QColor primarySofter() const { return ThemeTokens::color(ThemeTokens::Token::primarySofter, m_dark); }
    void setDark(bool dark);

    static double cornerCard() { return ThemeTokens::cornerCard; }
    static double cornerSmall() { return ThemeTokens::cornerSmall; }
    static double cornerLarge() { return ThemeTokens::cornerLarge; }
    static double toolbarHeight() { return ThemeTokens::toolbarHeight; }
    static double trafficLightInset() { return ThemeTokens::trafficLightInset; }

    // Views building colours of their own: a two-sided colour resolved for this appearance.
    Q_INVOKABLE QColor dual(quint32 light, quint32 dark, double lightAlpha = 1, double darkAlpha = -1) const;
    // A colour with another alpha (the views' "token at 14 % opacity").
    Q_INVOKABLE static QColor alpha(const QColor &colour, double alpha);

signals:
    void darkChanged();

private:
    bool m_dark = false;
    QPointer<AppearanceManager> m_appearance;
};
