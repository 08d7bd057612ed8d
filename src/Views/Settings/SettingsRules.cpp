/*
 * Supplies the settings views with display texts and option lists, and links them to the pet
 * manager's colour variant. The lists and texts are built from constants and hold no state; the
 * variant is read from and written to the manager found in ViewEnvironment, whose change signal is
 * passed on as petVariantChanged. Pet kinds arrive as names: colour tiles and preview checks turn
 * the name into a PetKind and ask PetPreview, while descriptions and the pixel-art test compare
 * the text itself.
 */
#include "Views/Settings/SettingsRules.h"

#include "Services/Pet/Manager/PetManager.h"
#include "Services/Pet/PetControl.h"
#include "Services/ViewEnvironment.h"
#include "Views/Settings/PetPreview.h"

#include <QHash>

// The manager has to be in ViewEnvironment before this object is built, because the signal is
// connected only here. The getter and setter look it up again on each call.
SettingsRules::SettingsRules(QObject *parent)
    : QObject(parent) {
    if (PetManager *pets = ViewEnvironment::current().petManager)
        connect(pets, &PetManager::variantChanged, this, &SettingsRules::petVariantChanged);
}

int SettingsRules::petVariant() const {
    const PetManager *pets = ViewEnvironment::current().petManager;
    // Without a manager the views see variant 0. The manager's wider integer is narrowed to int
    // for the property.
    return pets ? int(pets->variant()) : 0;
}

// Emits nothing itself: petVariantChanged follows when the manager announces variantChanged, so a
// change made elsewhere reaches the views by the same path. Without a manager the write is
// dropped.
void SettingsRules::setPetVariant(int variant) {
    if (PetManager *pets = ViewEnvironment::current().petManager)
        pets->setVariant(variant);
}

QString SettingsRules::fontSizeLabel(int offset) {
    switch (offset) {
    case 0:
        return QStringLiteral("پیش‌فرض");
    case 1:
        return QStringLiteral("بزرگ");
    case 2:
        return QStringLiteral("بزرگ‌تر");
    case 3:
        return QStringLiteral("خیلی بزرگ");
    default:
        break;
    }
    // Steps without a name show their number in Latin digits: 4 gives "+4".
    return u'+' + QString::number(offset);
}

QString SettingsRules::blurb(const QString &kind) {
    // Built on the first call and shared by later ones. The keys are the kind names the views pass
    // in, so a new kind needs its own entry here to have a description.
    static const QHash<QString, QString> texts{
        {QStringLiteral("zezoz"),
         QStringLiteral(
             "گربه‌ی پارسی بی‌حوصله‌ای که روی پنل قدم می‌زند و "
             "آپدیت‌ها را با بی‌میلی "
             "خبر می‌دهد. برای جابه‌جایی بکشیدش؛ با کلیک راست "
             "می‌توانید پنهان یا خاموشش "
             "کنید.")},
        {QStringLiteral("hapoo"),
         QStringLiteral("شیبای پرانرژی که آپدیت‌ها را مثل چوب برایتان "
                        "می‌آورد. "
                        "برای "
                        "جابه‌جایی "
                        "بکشیدش؛ "
                        "با کلیک راست می‌توانید پنهان یا خاموشش کنید.")},
        {QStringLiteral("peyk"),
         QStringLiteral(
             "پهپاد پیکی که بالای پنل پرواز می‌کند و آپدیت‌ها را "
             "با "
             "بنر اعلام می‌کند. برای "
             "جابه‌جایی بکشیدش؛ با کلیک راست می‌توانید پنهان یا "
             "خاموشش "
             "کنید.")},
        {QStringLiteral("tanbal"),
         QStringLiteral(
             "تنبل آرامی که از لبه‌ی پنجره‌ها آویزان می‌شود و "
             "خیلی آهسته خبر می‌دهد. برای "
             "جابه‌جایی بکشیدش؛ با کلیک راست می‌توانید پنهان یا "
             "خاموشش "
             "کنید.")},
        {QStringLiteral("fox"),
         QStringLiteral(
             "روباه نارنجی که روی پنجره‌ها می‌پرد، موش شکار "
             "می‌کند "
             "و "
             "از سطل زباله جوراب "
             "می‌دزدد. برای جابه‌جایی بکشیدش؛ با کلیک راست "
             "می‌توانید "
             "پنهان یا خاموشش "
             "کنید.")},
        {QStringLiteral("rubah"),
         QStringLiteral(
             "روباه پیکسلی نئونی که از پنل روی پنجره‌ها می‌پرد و "
             "حشره‌های پیکسلی شکار "
             "می‌کند. برای جابه‌جایی بکشیدش؛ با کلیک راست "
             "می‌توانید پنهان یا خاموشش "
             "کنید.")},
        {QStringLiteral("jeleh"),
         QStringLiteral("ژله‌ی فنری که آیکون برنامه‌ها را قورت می‌دهد تا "
                        "آپدیتشان "
                        "کنید. "
                        "برای "
                        "جابه‌جایی بکشیدش؛ "
                        "با کلیک راست می‌توانید پنهان یا خاموشش کنید.")},
        {QStringLiteral("panda"),
         QStringLiteral(
             "پاندای خواب‌آلودی که بامبو می‌جود، غلت می‌زند و "
             "آپدیت‌ها را با دهان پر خبر "
             "می‌دهد. برای جابه‌جایی بکشیدش؛ با کلیک راست "
             "می‌توانید پنهان یا خاموشش "
             "کنید.")},
        {QStringLiteral("cow"),
         QStringLiteral(
             "گاو آرامی که نشخوار می‌کند، علف می‌چرد و آپدیت‌ها "
             "را "
             "با «ماااا» خبر می‌دهد. "
             "برای جابه‌جایی بکشیدش؛ با کلیک راست می‌توانید "
             "پنهان "
             "یا "
             "خاموشش "
             "کنید.")},
        {QStringLiteral("donkey"),
         QStringLiteral(
             "الاغ لجبازی که جفتک می‌اندازد، دنبال هویج می‌دود و "
             "سر "
             "هر چیزی «عرعر» می‌کند. "
             "برای جابه‌جایی بکشیدش؛ با کلیک راست می‌توانید "
             "پنهان "
             "یا خاموشش "
             "کنید.")},
        {QStringLiteral("chicken"),
         QStringLiteral(
             "مرغ پرسروصدایی که دانه برمی‌چیند، دنبال کرم "
             "می‌دود، "
             "تخم می‌گذارد و سر هر خبری "
             "«قدقد» می‌کند. برای جابه‌جایی بکشیدش؛ با کلیک راست "
             "می‌توانید پنهان یا خاموشش "
             "کنید.")},
        {QStringLiteral("sheep"),
         QStringLiteral(
             "گوسفند پشمالو و کمی ترسو که علف می‌خورد، گوسفند "
             "می‌شمرد و آپدیت‌ها را با "
             "«بععع» خبر می‌دهد. برای جابه‌جایی بکشیدش؛ با کلیک "
             "راست "
             "می‌توانید پنهان یا "
             "خاموشش کنید.")},
    };
    // A name without an entry gives an empty string, not an error.
    return texts.value(kind);
}

QVariantList SettingsRules::appearanceModes() {
    // The id and icon are plain ASCII and go through fromLatin1. The label comes in as a QString
    // because Persian text would be garbled by that conversion.
    auto mode = [](const char *id, const QString &label, const char *icon) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    return {mode("system", QStringLiteral("خودکار"), "circle.lefthalf.filled"),
            mode("light", QStringLiteral("روشن"), "sun.max.fill"),
            mode("dark", QStringLiteral("تیره"), "moon.fill")};
}

// The label lists differ in length: four for chase and talk, three for trash and roaming. A view
// should take the number of levels from the list and not assume a fixed one.
QVariantList SettingsRules::petLevels() {
    auto level = [](const char *setting, const QString &title, const QStringList &labels) {
        return QVariantMap{{QStringLiteral("setting"), QString::fromLatin1(setting)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("labels"), labels}};
    };
    // Shared by chase, trash and talk as their first label. Roaming has no "off": its lowest label
    // means calm.
    const QString off = QStringLiteral("خاموش");
    return {
        level("chase", QStringLiteral("شکار و بازی"),
              {off, QStringLiteral("کم"), QStringLiteral("گاهی"), QStringLiteral("زیاد")}),
        level("trash", QStringLiteral("سر زدن به سطل زباله"),
              {off, QStringLiteral("روزی یک بار"), QStringLiteral("چند بار در روز")}),
        level("roaming", QStringLiteral("جنب‌وجوش"),
              {QStringLiteral("آرام"), QStringLiteral("معمولی"), QStringLiteral("پرجنب‌وجوش")}),
        level("talk", QStringLiteral("پرحرفی"),
              {off, QStringLiteral("کم"), QStringLiteral("معمولی"), QStringLiteral("زیاد")})};
}

// Same shape as a petLevels entry but without labels. The "setting" text identifies the choice and
// the title is only for display, so a title can be reworded without touching the identifier.
QVariantList SettingsRules::petSwitches() {
    auto toggle = [](const char *setting, const QString &title) {
        return QVariantMap{{QStringLiteral("setting"), QString::fromLatin1(setting)},
                           {QStringLiteral("title"), title}};
    };
    return {toggle("announceUpdates", QStringLiteral("اعلام آپدیت برنامه‌ها")),
            toggle("quietNights", QStringLiteral("سکوت شبانه (۲۲ تا ۹ صبح)")),
            toggle("bubbles", QStringLiteral("حباب‌های گفتگو")),
            toggle("perching", QStringLiteral("بالا رفتن از پنجره‌ها"))};
}

// An unknown name stops here with an empty list; a known one is passed to PetPreview::variants,
// which also returns an empty list for the kind none.
QVariantList SettingsRules::petVariants(const QString &kind) {
    const std::optional<PetKind> k = PetKinds::fromRawValue(kind);
    return k ? PetPreview::variants(*k) : QVariantList();
}

// More than a lookup: the first call for a kind and colour draws the picture and caches it, so the
// image request that follows finds it ready. When there is no picture, each call tries the species
// again.
bool SettingsRules::hasPetPreview(const QString &kind, int variant) {
    const std::optional<PetKind> k = PetKinds::fromRawValue(kind);
    return k && PetPreview::image(*k, variant).has_value();
}

// Compares names directly, without PetKinds. A new pixel-art kind has to be added here, or the
// views will treat it as smooth artwork.
bool SettingsRules::isPixelArt(const QString &kind) {
    return kind == QStringLiteral("zezoz") || kind == QStringLiteral("rubah");
}
