/*
 * Turns the constant rows of PetTalkData into QString tables, then picks and fills the line to
 * say. On first use PetVoice::talk() and PetVoice::lines() each convert the rows listed in
 * kindData and keep the result in a function static; callers receive copies. PetTalk's methods
 * choose from such a table by day part, mood or signal. The zezoz() and standard() voices word
 * agenda lines and hand the kinds they have no wording for to shared(). UpdateLines::display()
 * shortens and isolates an application's name before it enters a sentence.
 */
#include "Services/Pet/Species/PetTalk.h"

#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/PetTalkData.h"
#include "Utilities/PersianFormatter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
// A null pointer, as left in the unused tail of a row, becomes an empty QString, so a row's field
// can be passed unchecked.
QString text(const char *utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Replaces every occurrence of the placeholder and returns a pattern without it unchanged, so a
// template may leave it out. The pattern is taken by value because replace() edits in place, and
// the stored template must survive for the next call.
QString fill(QString pattern, const QString &placeholder, const QString &value) {
    return pattern.replace(placeholder, value);
}

QString persianNumber(qint64 n) {
    return PersianFormatter::toPersian(QString::number(n));
}

// The first `count` user-perceived characters of a text.
QString leftCharacters(const QString &value, int count) {
    // Boundaries are offsets in UTF-16 units while `count` counts graphemes, so an emoji or a
    // letter with its combining marks is kept whole. Cutting at `count` units could leave half a
    // surrogate pair.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text holds fewer characters than asked for; `end` already stands at its last
        // boundary, so the whole text is returned.
        if (next == -1) {
            break;
        }
        end = next;
        ++seen;
    }
    return value.left(end);
}

// Development builds of this program: `AppMood::of` tests both, `appLine` only the second.
const char *const devToolNames[2] = {"ir.reveziz", "reveziz"};

// Copies one row into a PetTalk that owns its strings. Lists looked up by day part keep their
// positions, while null entries in the lists of interchangeable lines are dropped.
PetTalk tableFrom(const PetTalkData::TalkRow &row) {
    PetTalk talk;
    for (const auto &part : row.time) {
        QStringList lines;
        for (const char *line : part) {
            if (line) {
                lines.append(text(line));
            }
        }
        // Appended even when empty: the position in `time` is the day part, so skipping one would
        // shift all later parts.
        talk.time.append(lines);
    }
    const QString updates = text(row.updates);
    // The template is captured by value because the function outlives this local variable.
    talk.updates = [updates](const QString &count) { return fill(updates, "{count}", count); };
    talk.noUpdates = text(row.noUpdates);
    for (const char *line : row.lines) {
        if (line) {
            talk.lines.append(text(line));
        }
    }
    talk.viewedApp = text(row.viewedApp);
    talk.downloadStarted = text(row.downloadStarted);
    const QString finished = text(row.downloadFinished);
    talk.downloadFinished = [finished](const QString &title) { return fill(finished, "{title}", title); };
    talk.openedUpdates = text(row.openedUpdates);
    // Entry i of the row belongs to the i-th mood of AppMoods::all(), so both must keep the same
    // length and order. A null entry stays out of the hash, which lets appLine() fall back to the
    // `other` template.
    for (int i = 0; i < AppMoods::all().size(); ++i) {
        if (row.apps[i]) {
            talk.apps.insert(AppMoods::all().at(i), text(row.apps[i]));
        }
    }
    // A null becomes an empty string here instead of being skipped, so the index still equals the
    // day part that clockLine() looks up.
    for (const char *line : row.clock) {
        talk.clock.append(text(line));
    }
    for (const char *line : row.stung) {
        talk.stung.append(text(line));
    }
    for (const char *line : row.launching) {
        talk.launching.append(text(line));
    }
    for (const char *line : row.opened) {
        talk.opened.append(text(line));
    }
    return talk;
}

UpdateLines linesFrom(const PetTalkData::LinesRow &row) {
    UpdateLines lines;
    const QString one = text(row.one);
    const QString many = text(row.many);
    lines.one = [one](const QString &name) { return fill(one, "{name}", name); };
    lines.many = [many](const QString &name, const QString &others) {
        // The number goes in first. If the name did, a name that itself contained "{others}" would
        // have that text replaced as well. With name A and others ۲, "{name}+{others}" becomes
        // "{name}+۲" and then "A+۲".
        return fill(fill(many, "{others}", others), "{name}", name);
    };
    lines.reminder = text(row.reminder);
    lines.thanks = text(row.thanks);
    return lines;
}

// Ties a kind to its two data rows. The pointers refer to constants at namespace scope, so nothing
// here owns or frees them.
struct KindData {
    PetKind kind;
    const PetTalkData::TalkRow *talk;
    const PetTalkData::LinesRow *lines;
};

// Both talk() and lines() build their hashes from this list. A kind without an entry gets a
// default-constructed result: empty texts and unset functions, which is why the functions are
// tested before they are called.
const KindData kindData[] = {
    {PetKind::zezoz, &PetTalkData::zezoz, &PetTalkData::zezozLines},
    {PetKind::hapoo, &PetTalkData::hapoo, &PetTalkData::hapooLines},
    {PetKind::peyk, &PetTalkData::peyk, &PetTalkData::peykLines},
    {PetKind::tanbal, &PetTalkData::tanbal, &PetTalkData::tanbalLines},
    {PetKind::fox, &PetTalkData::fox, &PetTalkData::foxLines},
    {PetKind::rubah, &PetTalkData::rubah, &PetTalkData::rubahLines},
    {PetKind::jeleh, &PetTalkData::jeleh, &PetTalkData::jelehLines},
    {PetKind::panda, &PetTalkData::panda, &PetTalkData::pandaLines},
    {PetKind::cow, &PetTalkData::cow, &PetTalkData::cowLines},
    {PetKind::donkey, &PetTalkData::donkey, &PetTalkData::donkeyLines},
    {PetKind::chicken, &PetTalkData::chicken, &PetTalkData::chickenLines},
    {PetKind::sheep, &PetTalkData::sheep, &PetTalkData::sheepLines},
};

// Identifier prefixes per mood, tested in this order.
struct PrefixRow {
    AppMood mood;
    // Compared with a lowercased id, so an entry with a capital letter would never match.
    QStringList prefixes;
};

const QList<PrefixRow> &prefixTable() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid.
    static const QList<PrefixRow> table = {
        {AppMood::files, {"com.apple.finder"}},
        {AppMood::browser,
         {"com.apple.safari", "com.google.chrome", "org.mozilla.firefox", "com.microsoft.edgemac",
          "company.thebrowser", "com.brave.browser", "com.operasoftware", "com.vivaldi"}},
        {AppMood::code,
         {"com.apple.dt.xcode", "com.microsoft.vscode", "com.apple.terminal", "com.googlecode.iterm2",
          "com.jetbrains", "dev.zed", "com.todesktop.230313mzl4w4u92", "dev.warp", "com.sublimetext",
          "com.panic.nova", "com.github.githubclient"}},
        {AppMood::chat,
         {"ru.keepcoder.telegram", "org.telegram", "net.whatsapp", "desktop.whatsapp", "com.apple.mobilesms",
          "com.tinyspeck.slackmacgap", "com.hnc.discord", "us.zoom.xos", "com.microsoft.teams",
          "com.apple.facetime", "com.skype"}},
        {AppMood::music,
         {"com.apple.music", "com.spotify.client", "com.apple.podcasts", "com.colliderli.iina",
          "org.videolan.vlc", "com.apple.tv", "com.apple.quicktimeplayerx"}},
        {AppMood::design,
         {"com.adobe", "com.figma", "com.bohemiancoding.sketch", "com.pixelmatorteam", "com.seriflabs",
          "com.apple.preview", "com.apple.photos"}},
        {AppMood::mail, {"com.apple.mail", "com.microsoft.outlook", "com.readdle.smartemail"}},
    };
    return table;
}

// Freedesktop categories per mood, in the same order of moods as the prefix table.
const QList<std::pair<AppMood, QStringList>> &categoryTable() {
    // Unlike the id prefixes, these are compared whole and with their letter case, so they must be
    // spelled exactly as desktop entries write them.
    static const QList<std::pair<AppMood, QStringList>> table = {
        {AppMood::files, {"FileManager"}},
        {AppMood::browser, {"WebBrowser"}},
        {AppMood::code,
         {"Development", "IDE", "TerminalEmulator", "TextEditor", "Debugger", "RevisionControl",
          "GUIDesigner"}},
        {AppMood::chat, {"InstantMessaging", "Chat", "IRCClient", "VideoConference", "Telephony"}},
        {AppMood::music, {"Audio", "Music", "Player", "Video", "AudioVideo", "TV", "Recorder"}},
        {AppMood::design,
         {"Graphics", "2DGraphics", "3DGraphics", "RasterGraphics", "VectorGraphics", "Photography",
          "Viewer"}},
        {AppMood::mail, {"Email"}},
    };
    return table;
}
} // namespace

namespace AppMoods {
// tableFrom() pairs this list with the `apps` texts by index. Moving a mood here without moving
// its text in every row would give remarks to the wrong kind of application.
const QList<AppMood> &all() {
    static const QList<AppMood> moods = {AppMood::reveziz, AppMood::browser, AppMood::code,  AppMood::chat,
                                         AppMood::music,   AppMood::design,  AppMood::files, AppMood::games,
                                         AppMood::mail,    AppMood::other};
    return moods;
}

// Games win over everything else; after that the order of the table decides, not the order of the
// entry. An entry listing "Graphics" and then "Development" gives `code`, because the code row
// stands before the design row.
std::optional<AppMood> fromDesktopCategories(const QStringList &categories) {
    if (categories.contains("Game")) {
        return AppMood::games;
    }
    for (const auto &[mood, names] : categoryTable()) {
        for (const QString &name : names) {
            if (categories.contains(name)) {
                return mood;
            }
        }
    }
    return std::nullopt;
}

// Id prefixes are tried before desktop categories, so "org.mozilla.firefox" stays `browser` even
// if its entry also lists "Game". A missing id becomes an empty string, which matches no prefix
// and leaves the choice to the categories.
AppMood of(const std::optional<QString> &bundleID, const std::optional<QString> &category, bool isSelf,
           const QStringList &desktopCategories) {
    if (isSelf) {
        return AppMood::reveziz;
    }
    const QString id = bundleID.value_or(QString()).toLower();
    for (const char *name : devToolNames) {
        if (id.contains(QLatin1String(name))) {
            return AppMood::reveziz;
        }
    }
    // A substring test, so subcategories such as "public.app-category.action-games" count as well
    // as the plain games category.
    if (category && category->contains("games")) {
        return AppMood::games;
    }
    if (id.startsWith("com.valvesoftware") || id.contains("epicgames")) {
        return AppMood::games;
    }
    for (const PrefixRow &row : prefixTable()) {
        for (const QString &prefix : row.prefixes) {
            if (id.startsWith(prefix)) {
                return row.mood;
            }
        }
    }
    if (const auto mood = fromDesktopCategories(desktopCategories)) {
        return *mood;
    }
    return AppMood::other;
}
} // namespace AppMoods

// A name of 28 characters stays whole, while one of 29 becomes 27 plus the ellipsis, 28 in all.
// The isolate marks go on after the cut, so the closing one can't be cut off. They keep a Latin
// name from disturbing the order of the Persian text around it.
QString UpdateLines::display(const QString &name) {
    QString shown = name;
    if (PetControl::characters(name) >= 29) {
        shown = leftCharacters(name, 27) + QChar(0x2026);
    }
    return QChar(0x2068) + shown + QChar(0x2069);
}

// The tests run upwards, so each needs only its upper bound. Hours outside 0–23 aren't rejected: a
// negative one gives 0 and 24 or more gives 4, so the result stays within 0..4.
int PetTalk::dayPart(int hour) {
    if (hour < 5) {
        return 0;
    }
    if (hour <= 10) {
        return 1;
    }
    if (hour <= 14) {
        return 2;
    }
    if (hour <= 18) {
        return 3;
    }
    return 4;
}

// The first two positions are fixed: the day part's line, then the update line. Either is an empty
// string when the table has no text for it, so the list can hold empty candidates. The general
// lines follow from index 2.
QStringList PetTalk::smallTalk(int pending, int hour) const {
    QStringList candidates;
    const int part = dayPart(hour);
    const QStringList partLines = part < time.size() ? time.at(part) : QStringList();
    // A random index is drawn only when the day part has lines to choose from.
    candidates.append(partLines.isEmpty() ? QString()
                                          : partLines.at(PetRandom::index(int(partLines.size()))));
    if (pending != 0) {
        candidates.append(updates ? updates(persianNumber(pending)) : QString());
    } else {
        candidates.append(noUpdates);
    }
    candidates.append(lines);
    return candidates;
}

// For 15:05 the day part is 3 and the time reads 3:05; a full hour drops the minutes, so 15:00
// reads 3. Half past midnight gives 12:30, since hour 0 is shown as 12.
QString PetTalk::clockLine(int hour, int minute) const {
    const int part = dayPart(hour);
    const QString pattern = part < clock.size() ? clock.at(part) : QString();
    // C++ keeps the dividend's sign in a remainder, so −1 % 12 is −1; adding 12 and reducing again
    // gives 11.
    int h = ((hour % 12) + 12) % 12;
    if (h == 0) {
        h = 12;
    }
    const QString timeText = minute == 0 ? QString::number(h) : QString::asprintf("%d:%02d", h, minute);
    return fill(pattern, "{time}", PersianFormatter::toPersian(timeText));
}

// Tries the mood's template, then the one for `other`. With neither, the raw name becomes the
// whole remark, without the cut and the isolates of display().
QString PetTalk::appLine(AppMood mood, const QString &name) const {
    // A name containing "reveziz" in any letter case is replaced by the fixed Persian spelling,
    // which bypasses display().
    const QString shown = name.contains(QLatin1String(devToolNames[1]), Qt::CaseInsensitive)
                              ? QString::fromUtf8("ریوزیز")
                              : UpdateLines::display(name);
    QString pattern;
    if (apps.contains(mood)) {
        pattern = apps.value(mood);
    } else if (apps.contains(AppMood::other)) {
        pattern = apps.value(AppMood::other);
    } else {
        pattern = name;
    }
    return fill(pattern, "{app}", shown);
}

// An empty optional means that there is no remark for the signal. An unset `downloadFinished`
// yields an empty string instead, so a caller can meet both.
std::optional<QString> PetTalk::aside(const PetSignal &signal) const {
    switch (signal.kind) {
    case PetSignal::Kind::viewedApp:
        // Each such signal draws afresh, and a roll of 0.3 or more leaves the pet silent.
        if (PetRandom::unit() < 0.3) {
            return viewedApp;
        }
        return std::nullopt;
    case PetSignal::Kind::downloadStarted:
        return downloadStarted;
    case PetSignal::Kind::downloadFinished:
        return downloadFinished ? downloadFinished(UpdateLines::display(signal.title)) : QString();
    case PetSignal::Kind::openedUpdates:
        return openedUpdates;
    case PetSignal::Kind::loginGate:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace PetVoice {
PetTalk talk(PetKind kind) {
    // Each table is built once, on first use; callers get a copy.
    static const QHash<PetKind, PetTalk> tables = [] {
        QHash<PetKind, PetTalk> built;
        for (const KindData &d : kindData) {
            built.insert(d.kind, tableFrom(*d.talk));
        }
        return built;
    }();
    return tables.value(kind == PetKind::none ? PetKind::zezoz : kind);
}

UpdateLines lines(PetKind kind) {
    // The initialiser runs once, and the language makes concurrent first callers wait until it has
    // finished.
    static const QHash<PetKind, UpdateLines> all = [] {
        QHash<PetKind, UpdateLines> built;
        for (const KindData &d : kindData) {
            built.insert(d.kind, linesFrom(*d.lines));
        }
        return built;
    }();
    return all.value(kind == PetKind::none ? PetKind::zezoz : kind);
}

QString shared(const AgendaLine &line) {
    switch (line.kind) {
    case AgendaLine::Kind::ping: {
        // Must come first, because the tests below read the value of `ms`. A missing time gets the
        // same answer as one above 200. The later bounds are inclusive: 59 is the best class, 60
        // to 99 the middle one, 100 to 200 the last.
        if (!line.ms || *line.ms > 200) {
            return QString::fromUtf8("اینترنت وصله؟ چه نت بدی داریم… ما از اینترنتم شانس نیاوردیم.");
        }
        const QString ms = persianNumber(*line.ms);
        if (*line.ms <= 59) {
            return QString::fromUtf8("پینگ ") + ms +
                   QString::fromUtf8(" میلی‌ثانیه… هففف، خوبه.");
        }
        if (*line.ms <= 99) {
            return QString::fromUtf8("پینگ ") + ms +
                   QString::fromUtf8(" میلی‌ثانیه… بدک نیست…");
        }
        return QString::fromUtf8("پینگ ") + ms +
               QString::fromUtf8(" میلی‌ثانیه… وضعیت اینترنت رو ببین 😞");
    }
    case AgendaLine::Kind::networkWeather:
        return QString::fromUtf8("یه لحظه، اینترنتو چک کنم…");
    case AgendaLine::Kind::visitSite:
        return QString::fromUtf8("حداقل سایت ریوزیز رو باز کن ببینیم چه خبره تو دنیای اپل.");
    case AgendaLine::Kind::revezizDown:
        return QString::fromUtf8("یا خدا! ریوزیز قطع شده!");
    default:
        return QString();
    }
}

// `total` includes the named update, and these sentences state it as it is: a total of 3 is worded
// as ۳, where standard() passes ۲ to its template.
QString zezoz(const AgendaLine &line) {
    const QString name = UpdateLines::display(line.name);
    const QString total = persianNumber(line.total);
    switch (line.kind) {
    case AgendaLine::Kind::updatesDigest:
        return total + QString::fromUtf8(" تا آپدیت جمع شده… یکیش «") + name +
               QString::fromUtf8("»ه. خب آپدیتشون کن دیگه.");
    case AgendaLine::Kind::updatesFresh:
        if (line.total == 1) {
            return QString::fromUtf8("«") + name + QString::fromUtf8("» آپدیت شده… خب آپدیتش کن دیگه.");
        }
        return QString::fromUtf8("«") + name + QString::fromUtf8("» هم آپدیت شد… حالا شدن ") + total +
               QString::fromUtf8(" تا.");
    case AgendaLine::Kind::updatesNudge:
        if (line.total == 1) {
            return QString::fromUtf8("هنوز «") + name +
                   QString::fromUtf8("» رو آپدیت نکردی؟ باشه… به من چه.");
        }
        return QString::fromUtf8("هنوز ") + total + QString::fromUtf8(" تا آپدیت منتظرن… مثلاً «") + name +
               QString::fromUtf8("».");
    case AgendaLine::Kind::login: {
        static const char *const wordings[3] = {
            "هنوز حتی وارد حسابت هم نشدی؟ وارد شو ببینم چیا داری…",
            "بدون حساب کاربری فقط می‌تونیم با هم ویترین‌گردی "
            "کنیم… "
            "وارد "
            "شو "
            "دیگه.",
            "من حتی اسمتو نمی‌دونم. وارد شو، قول می‌دم یادم نره… "
            "شاید.",
        };
        // Brings any variant into 0..2: 3 gives 0, 4 gives 1, and −1 gives 2, so a negative value
        // can't index before the array.
        return QString::fromUtf8(wordings[((line.variant % 3) + 3) % 3]);
    }
    case AgendaLine::Kind::loginRecall:
        return QString::fromUtf8("می‌خواستی «") + name +
               QString::fromUtf8("» رو بگیری؟ اول باید وارد حسابت بشی… من که "
                                 "نمی‌تونم "
                                 "برات "
                                 "بگیرم.");
    case AgendaLine::Kind::upgradeQuiet:
        return QString::fromUtf8("باشه… دیگه نمی‌گم. خودت می‌دونی.");
    case AgendaLine::Kind::offline:
        return QString::fromUtf8("اینترنت رفت… خب، حداقل من هنوز اینجام.");
    case AgendaLine::Kind::revezizBack:
        return QString::fromUtf8("آخیش… ریوزیز برگشت. نه که ترسیده بودم.");
    default:
        return shared(line);
    }
}

// The returned function holds its own copy of `lines`, so it stays usable after the caller's
// object is gone.
std::function<QString(const AgendaLine &)> standard(const UpdateLines &lines) {
    return [lines](const AgendaLine &line) -> QString {
        switch (line.kind) {
        case AgendaLine::Kind::updatesDigest:
        case AgendaLine::Kind::updatesFresh: {
            const QString name = UpdateLines::display(line.name);
            if (line.total == 1) {
                return lines.one ? lines.one(name) : QString();
            }
            // The template speaks of further updates beside the named one, hence the subtraction:
            // a total of 3 passes "۲".
            return lines.many ? lines.many(name, persianNumber(line.total - 1)) : QString();
        }
        case AgendaLine::Kind::updatesNudge:
            return lines.reminder;
        case AgendaLine::Kind::login:
            return QString::fromUtf8("وارد حسابت شو تا بیشتر با هم آشنا شیم!");
        case AgendaLine::Kind::loginRecall:
            return QString::fromUtf8("برای گرفتن «") + UpdateLines::display(line.name) +
                   QString::fromUtf8("» اول وارد حسابت شو!");
        case AgendaLine::Kind::upgradeQuiet:
            return QString::fromUtf8("باشه، دیگه نمی‌گم!");
        case AgendaLine::Kind::offline:
            return QString::fromUtf8("اینترنت قطع شد!");
        case AgendaLine::Kind::revezizBack:
            return QString::fromUtf8("آخیش، ریوزیز برگشت!");
        default:
            return shared(line);
        }
    };
}

// The header's extern declarations give these constants external linkage. They are built during
// static initialisation, so another file's static initialiser must not read them: it may run
// first.
const QString launchFailed = QString::fromUtf8("یه بررسی کن، ریوزیز توضیح داده چطوری رفعش کنی! اگر نشد تیکت "
                                               "بذار. 🛠️");
const QString launchSlow = QString::fromUtf8("اِ، باز شد! فقط یه کم طول کشید. ببخشید که نگران شدم!");

QString launchAlreadyOpen(const QString &name) {
    // A name made only of blanks would leave the sentence without a visible subject, so a wording
    // that needs none is used.
    if (name.trimmed().isEmpty())
        return QString::fromUtf8("از قبل باز بود.");
    return fill(QString::fromUtf8("{app} از قبل باز بود."), "{app}", UpdateLines::display(name));
}
} // namespace PetVoice
