#pragma once

// The user's look settings: the appearance mode (follow the desktop, always light, always dark),
// the font family of the interface and a font-size offset of 0 to 3 points. Kept in the user
// defaults, applied to the views (the `Theme` singleton follows `isDark`), and, in the system
// mode, following the desktop's preference. One instance lives for the process; main thread.
//
// AppFont builds the fonts of every text from the stored family and offset, read at each call.

#include "Utilities/FontLoader.h"

#include <QFont>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DesktopSettings;
class QJSEngine;
class QQmlEngine;

class AppearanceManager : public QObject {
    Q_OBJECT
    // "system", "light" or "dark"; any other text is ignored.
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(int fontSizeOffset READ fontSizeOffset WRITE setFontSizeOffset NOTIFY fontSizeOffsetChanged)
    // [{id, familyName, displayName}], sorted by display name. Read from the font files in the
    // background the first time it is asked for: empty until then, told when it is in.
    Q_PROPERTY(QVariantList fontOptions READ fontOptionsVariant NOTIFY fontOptionsChanged)
    // [{id, label, icon, englishLabel}] in the order of the modes.
    Q_PROPERTY(QVariantList modes READ modesVariant CONSTANT)
    // The applied appearance.
    Q_PROPERTY(bool isDark READ isDark NOTIFY appearanceChanged)
    Q_PROPERTY(QString colorScheme READ colorScheme NOTIFY appearanceChanged)
    // The desktop asks for less motion: no endless or shaking animations.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // The family and the offset ("Vazirmatn#1"): the main window rebuilds its content when it changes.
    Q_PROPERTY(QString fontIdentity READ fontIdentity NOTIFY fontIdentityChanged)

public:
    enum class Mode { system, light, dark };

    struct ModeInfo {
        Mode mode;
        QString id;
        QString label;
        QString icon;
        QString englishLabel;
    };
    static QList<ModeInfo> allModes();
    static std::optional<Mode> modeFromName(const QString &name);
    static QString modeName(Mode mode);

    static inline const QString systemFontFamily = QStringLiteral("__system__");
    static constexpr int defaultFontSizeOffset = 1;
    static constexpr int maxFontSizeOffset = 3;
    static inline const QString appearanceKey = QStringLiteral("reveziz.appearance");
    static inline const QString fontFamilyKey = QStringLiteral("reveziz.fontFamily");
    static inline const QString fontSizeOffsetKey = QStringLiteral("reveziz.fontSizeOffset");
    static inline const QString retiredGlassIntensityKey = QStringLiteral("reveziz.glassIntensity");

    // "Vazirmatn" when that family is available to the process, else the system sentinel.
    static QString defaultFontFamily();
    // The stored family, else defaultFontFamily(); read from the user defaults at every call.
    static QString selectedFontFamily();
    // The stored offset clamped to 0...3, else 1; read from the user defaults at every call.
    static int selectedFontSizeOffset();

    // Reads the settings without writing or applying anything; removes the retired key.
    // `desktop` none: DesktopSettings::system().
    explicit AppearanceManager(DesktopSettings *desktop = nullptr, QObject *parent = nullptr);
    ~AppearanceManager() override;

    // Follows the desktop from now on (once) and applies the mode; every showing of the main
    // window calls it.
    Q_INVOKABLE void start();
    // Applies the mode to the views and the application's windows.
    void apply();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString modeName() const { return modeName(m_mode); }
    void setModeName(const QString &name);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family);
    int fontSizeOffset() const { return m_fontSizeOffset; }
    void setFontSizeOffset(int offset);
    // The bundled families as options; read from the font files at the first call (waiting for
    // a reading already under way).
    QList<FontLoader::FontOption> fontOptions();

    // The desktop prefers dark.
    bool isSystemDark() const;
    bool isDark() const { return m_appliedDark; }
    // "light" or "dark": the mode, or in the system mode the desktop's preference.
    QString colorScheme() const;
    bool reduceMotion() const;
    QString fontIdentity() const;
    bool isFollowingDesktop() const { return m_following; }

signals:
    void modeChanged();
    void fontFamilyChanged();
    void fontSizeOffsetChanged();
    void appearanceChanged();
    void reduceMotionChanged();
    void fontIdentityChanged();
    void fontOptionsChanged();

private:
    QVariantList fontOptionsVariant();
    void takeFontOptions(QList<FontLoader::FontOption> options);
    static QVariantList modesVariant();

    QPointer<DesktopSettings> m_desktop;
    Mode m_mode = Mode::system;
    QString m_fontFamily;
    int m_fontSizeOffset = defaultFontSizeOffset;
    // Absent until the font files were read; only the settings screen needs them.
    std::optional<QList<FontLoader::FontOption>> m_fontOptions;
    QFutureWatcher<QList<FontLoader::FontOption>> m_fontOptionsReading;
    bool m_fontOptionsRead = false; // the reading was started
    bool m_appliedDark = false;
    bool m_following = false;
};

// The fonts of every text: the nominal size plus the user's offset, in the chosen family (the
// system font when the family is the system sentinel or cannot be found). Sizes are logical
// pixels.
class AppFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppFont(QObject *parent = nullptr);
    static AppFont *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QFont regular(double size);
    Q_INVOKABLE static QFont medium(double size);
    Q_INVOKABLE static QFont bold(double size);

    // The font for a nominal size and weight.
    static QFont font(double size, QFont::Weight weight);
    // The family's font at an effective size and weight; none for the system sentinel or a
    // family that cannot be found. Found fonts are cached per family, weight and size.
    static std::optional<QFont> matchingFont(double size, QFont::Weight weight);
    // "family|weight|size" as the cache keys it (weight 5, 6 or 9; size as "14.0").
    static QString cacheKey(const QString &family, QFont::Weight weight, double size);
    // How often a family was looked up in the font database (tests).
    static int lookups();
};
