/*
 * Builds the text warning that settings cannot be saved, computed afresh from the watched
 * UserDefaults at each read. That object's writabilityChanged is passed on as textChanged, so
 * bindings read text() again.
 */
#include "Views/Components/Connection/SettingsWarning.h"

#include "Platform/Storage/UserDefaults.h"

SettingsWarning::SettingsWarning(QObject *parent)
    : SettingsWarning(UserDefaults::standard(), parent) {}

SettingsWarning::SettingsWarning(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(&defaults) {
    connect(&defaults, &UserDefaults::writabilityChanged, this, &SettingsWarning::textChanged);
}

QString SettingsWarning::text() const {
    // A destroyed UserDefaults leaves the QPointer null, which reads as no folder and so gives no
    // warning.
    const QString folder = m_defaults ? m_defaults->unwritableFolder() : QString();
    // An empty folder must not reach textFor(), which would put an empty name in the sentence.
    return folder.isEmpty() ? QString() : textFor(folder);
}

QString SettingsWarning::textFor(const QString &folder) {
    static const QString before = QStringLiteral(
        "تنظیمات و فهرست دانلود‌ها ذخیره نمی‌شوند: پوشه‌ی «");
    static const QString after =
        QStringLiteral("» قابل نوشتن نیست (شاید دیسک پر است یا اجازه‌ی نوشتن در آن نیست). "
                       "دانلود‌های تازه و ادامه‌یافته تا ذخیره‌ی فهرست منتظر "
                       "می‌مانند.");
    // The path is embedded left to right, so that its slashes and names keep their order inside
    // the Persian sentence.
    return before + QChar(0x202A) + folder + QChar(0x202C) + after;
}
