/*
 * Keeps the user's appearance mode, font family and size offset in the user defaults and turns
 * them into window colours and fonts. The constructor loads the settings without applying them;
 * start() begins to follow the desktop, and a change of mode, or of the desktop's scheme in the
 * system mode, ends in apply(), which sets the dark flag and tells the views. AppFont never asks a
 * manager instance: it reads the stored family and offset at each call, so the font setters must
 * store before they signal. Built fonts sit in a process-wide cache behind a mutex.
 */
#include "Services/AppearanceManager.h"

#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Storage/UserDefaults.h"
#include "Utilities/Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// --- Modes ------------------------------------------------------------------------------------

QList<AppearanceManager::ModeInfo> AppearanceManager::allModes() {
    // The ids are also what setMode() stores, so renaming one makes an earlier choice unreadable
    // and the constructor falls back to the system mode.
    return {
        {Mode::system, QStringLiteral("system"), QStringLiteral("خودکار"),
         QStringLiteral("circle.lefthalf.filled"), QStringLiteral("System")},
        {Mode::light, QStringLiteral("light"), QStringLiteral("روشن"), QStringLiteral("sun.max.fill"),
         QStringLiteral("Light")},
        {Mode::dark, QStringLiteral("dark"), QStringLiteral("تیره"), QStringLiteral("moon.fill"),
         QStringLiteral("Dark")},
    };
}

std::optional<AppearanceManager::Mode> AppearanceManager::modeFromName(const QString &name) {
    for (const ModeInfo &info : allModes())
        if (info.id == name)
            return info.mode;
    return std::nullopt;
}

QString AppearanceManager::modeName(Mode mode) {
    for (const ModeInfo &info : allModes())
        if (info.mode == mode)
            return info.id;
    // Reached only by a value outside the enumeration, since allModes() lists all three modes.
    return QStringLiteral("system");
}

QVariantList AppearanceManager::modesVariant() {
    QVariantList out;
    for (const ModeInfo &info : allModes())
        out.append(QVariantMap{{QStringLiteral("id"), info.id},
                               {QStringLiteral("label"), info.label},
                               {QStringLiteral("icon"), info.icon},
                               {QStringLiteral("englishLabel"), info.englishLabel}});
    return out;
}

// --- Stored settings --------------------------------------------------------------------------

QString AppearanceManager::defaultFontFamily() {
    const QString vazirmatn = FontLoader::familyName();
    // The bundled family is there once registered; otherwise the system may have it installed
    // (listing every family costs the first frame a few milliseconds).
    if (FontLoader::registerBundledFonts().contains(vazirmatn))
        return vazirmatn;
    // The sentinel is not a family name: matchingFont() answers it with no font, and font() then
    // builds on the application's or the platform's own.
    return QFontDatabase::families().contains(vazirmatn) ? vazirmatn : systemFontFamily;
}

QString AppearanceManager::selectedFontFamily() {
    return UserDefaults::standard().string(fontFamilyKey).value_or(defaultFontFamily());
}

int AppearanceManager::selectedFontSizeOffset() {
    UserDefaults &defaults = UserDefaults::standard();
    // A missing key gives the default of 1, while a stored 0 is a real choice and stays 0.
    if (!defaults.contains(fontSizeOffsetKey))
        return defaultFontSizeOffset;
    // Clamped while still 64 bits wide, so a huge stored number ends as 3 instead of wrapping in
    // the cast to int; a stored -2 gives 0.
    const qint64 stored = defaults.integer(fontSizeOffsetKey, defaultFontSizeOffset);
    return int(std::clamp<qint64>(stored, 0, maxFontSizeOffset));
}

// --- The manager ------------------------------------------------------------------------------

AppearanceManager::AppearanceManager(DesktopSettings *desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop ? desktop : &DesktopSettings::system()) {
    UserDefaults &defaults = UserDefaults::standard();
    // A missing or unknown name matches no mode and ends as system.
    m_mode = modeFromName(defaults.string(appearanceKey).value_or(QString())).value_or(Mode::system);
    m_fontFamily = defaults.string(fontFamilyKey).value_or(defaultFontFamily());
    m_fontSizeOffset = selectedFontSizeOffset();
    if (defaults.contains(retiredGlassIntensityKey))
        defaults.remove(retiredGlassIntensityKey);
    // Passed on from construction, unlike the colour scheme, which waits for start(). No copy is
    // kept here: reduceMotion() asks the desktop each time.
    connect(m_desktop, &DesktopSettings::reduceMotionChanged, this, &AppearanceManager::reduceMotionChanged);
    connect(&m_fontOptionsReading, &QFutureWatcher<QList<FontLoader::FontOption>>::finished, this,
            [this] { takeFontOptions(m_fontOptionsReading.result()); });
}

AppearanceManager::~AppearanceManager() = default;

void AppearanceManager::start() {
    // start() may run many times; the flag prevents a second connection, which would run apply()
    // twice for one desktop change.
    if (!m_following && m_desktop) {
        m_following = true;
        // Handled on a later turn of the event loop, like every other change from outside.
        connect(
            m_desktop, &DesktopSettings::colorSchemeChanged, this,
            [this] {
                // The mode is read when the queued call runs, so a switch to light or dark made in
                // between wins.
                if (m_mode == Mode::system)
                    apply();
            },
            Qt::QueuedConnection);
    }
    // Done at each call, so windows created since the last one get their clear colour too.
    apply();
}

bool AppearanceManager::isSystemDark() const {
    // The pointer turns null if the desktop object is destroyed; the answer is then light.
    return m_desktop && m_desktop->prefersDark();
}

bool AppearanceManager::reduceMotion() const {
    return m_desktop && m_desktop->reduceMotion();
}

QString AppearanceManager::colorScheme() const {
    const bool dark = m_mode == Mode::dark || (m_mode == Mode::system && isSystemDark());
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

void AppearanceManager::apply() {
    if (!QCoreApplication::instance())
        return;
    // isDark() returns this copy, which changes only here, while colorScheme() is worked out at
    // each call. Between a desktop change and the queued apply() the two can differ.
    m_appliedDark = colorScheme() == QStringLiteral("dark");
    // The windows' own clear colour, under the views.
    const QColor background = ThemeTokens::color(ThemeTokens::Token::background, m_appliedDark);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            quick->setColor(background);
    emit appearanceChanged();
}

void AppearanceManager::setMode(Mode mode) {
    m_mode = mode;
    // Sent before the mode is stored and before the dark flag is updated; a handler that needs the
    // new colours has to wait for appearanceChanged.
    emit modeChanged();
    UserDefaults::standard().setValue(appearanceKey, modeName(mode));
    apply();
}

void AppearanceManager::setModeName(const QString &name) {
    if (const auto mode = modeFromName(name))
        setMode(*mode);
}

void AppearanceManager::setFontFamily(const QString &family) {
    m_fontFamily = family;
    // Stored before the signals, because views rebuilding on them get their fonts through AppFont,
    // which reads the defaults.
    UserDefaults::standard().setValue(fontFamilyKey, family);
    emit fontFamilyChanged();
    emit fontIdentityChanged();
}

void AppearanceManager::setFontSizeOffset(int offset) {
    // An out-of-range value is corrected at once and never stored.
    m_fontSizeOffset = std::clamp(offset, 0, maxFontSizeOffset);
    // Stores the corrected value: an offset of 9 is kept as 3, and -1 as 0.
    UserDefaults::standard().setValue(fontSizeOffsetKey, m_fontSizeOffset);
    emit fontSizeOffsetChanged();
    emit fontIdentityChanged();
}

QString AppearanceManager::fontIdentity() const {
    return m_fontFamily + QLatin1Char('#') + QString::number(m_fontSizeOffset);
}

QList<FontLoader::FontOption> AppearanceManager::fontOptions() {
    if (!m_fontOptions)
        takeFontOptions(m_fontOptionsRead ? m_fontOptionsReading.result() : FontLoader::availableFonts());
    return *m_fontOptions;
}

void AppearanceManager::takeFontOptions(QList<FontLoader::FontOption> options) {
    // One background reading can arrive twice: through fontOptions() waiting for its result, and
    // through the watcher's finished signal later. The first list wins and the signal is sent
    // once.
    if (m_fontOptions)
        return;
    m_fontOptions = std::move(options);
    emit fontOptionsChanged();
}

QVariantList AppearanceManager::fontOptionsVariant() {
    if (!m_fontOptions) {
        // Reading every font file takes a while; the views are told once the list is in.
        if (!m_fontOptionsRead) {
            // Set before the reading starts and not reset, so asking again before the list is in
            // starts no second one.
            m_fontOptionsRead = true;
            m_fontOptionsReading.setFuture(QtConcurrent::run(&FontLoader::availableFonts));
        }
        return {};
    }
    QVariantList out;
    for (const FontLoader::FontOption &option : *m_fontOptions)
        out.append(QVariantMap{{QStringLiteral("id"), option.id},
                               {QStringLiteral("familyName"), option.familyName},
                               {QStringLiteral("displayName"), option.displayName}});
    return out;
}

// --- Fonts ------------------------------------------------------------------------------------

namespace {
QMutex g_fontCacheLock;
QHash<QString, QFont> g_fontCache;
int g_lookups = 0;

// Folds Qt's weights into three steps: 700 and up gives 9, 500 up to 699 gives 6 (so DemiBold,
// 600, counts as medium), and lighter ones give 5.
int managerWeight(QFont::Weight weight) {
    if (weight >= QFont::Bold)
        return 9;
    if (weight >= QFont::Medium)
        return 6;
    return 5;
}

QFont::Weight qtWeight(int managerWeight) {
    return managerWeight == 9 ? QFont::Bold : managerWeight == 6 ? QFont::Medium : QFont::Normal;
}

// 14 prints as "14" and becomes "14.0"; 14.5 stays as it is, and a text with an exponent gets no
// suffix.
QString sizeText(double size) {
    QString text = QString::number(size, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

AppFont::AppFont(QObject *parent)
    : QObject(parent) {}

AppFont *AppFont::create(QQmlEngine *, QJSEngine *) {
    return new AppFont;
}

QString AppFont::cacheKey(const QString &family, QFont::Weight weight, double size) {
    return family + QLatin1Char('|') + QString::number(managerWeight(weight)) + QLatin1Char('|') +
           sizeText(size);
}

int AppFont::lookups() {
    QMutexLocker lock(&g_fontCacheLock);
    return g_lookups;
}

std::optional<QFont> AppFont::matchingFont(double size, QFont::Weight weight) {
    const QString family = AppearanceManager::selectedFontFamily();
    // Tested before the lock, so the sentinel is neither counted as a lookup nor cached.
    if (family == AppearanceManager::systemFontFamily)
        return std::nullopt;
    const QString key = cacheKey(family, weight, size);
    // Held to the end, the font database lookup included, so two threads asking for the same new
    // font build it once.
    QMutexLocker lock(&g_fontCacheLock);
    if (const auto found = g_fontCache.constFind(key); found != g_fontCache.constEnd())
        return *found;
    ++g_lookups;
    // A miss is not cached: a family installed later is found on the next call.
    if (!FontLoader::registerBundledFonts().contains(family) && !QFontDatabase::families().contains(family))
        return std::nullopt;
    QFont font(family);
    // The key holds the exact size but the font a whole pixel size: 14.0 and 14.4 are two entries,
    // both of 14 pixels. The lower bound of 1 is there because Qt accepts only positive pixel
    // sizes.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(qtWeight(managerWeight(weight)));
    g_fontCache.insert(key, font);
    return font;
}

QFont AppFont::font(double nominal, QFont::Weight weight) {
    // With the default offset of 1, a nominal 13 asks for 14.
    const double size = nominal + AppearanceManager::selectedFontSizeOffset();
    if (const auto found = matchingFont(size, weight))
        return *found;
    QFont system = QGuiApplication::font();
    // The application font may itself be the bundled family; without this step, choosing the
    // system font would show that family again.
    if (system.family() == FontLoader::familyName() || system.family().isEmpty())
        system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    system.setPixelSize(qMax(1, qRound(size)));
    system.setWeight(qtWeight(managerWeight(weight)));
    return system;
}

QFont AppFont::regular(double size) {
    return font(size, QFont::Normal);
}

QFont AppFont::medium(double size) {
    return font(size, QFont::Medium);
}

QFont AppFont::bold(double size) {
    return font(size, QFont::Bold);
}
