// The rules that pick what the pet says, as tables.

#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/PetTalk.h"
#include "Services/Pet/Species/Species.h"

#include <gtest/gtest.h>

namespace {
// U+2068 and U+2069 are Unicode's first strong isolate and its closing mark. Around a Latin name
// they keep its direction from reordering the right-to-left sentence it stands in. They are
// invisible, so a failed comparison can print two strings that look alike.
const QChar isolate(0x2068);
const QChar popIsolate(0x2069);

QString u(const char *text) {
    return QString::fromUtf8(text);
}
// The expected form of a name short enough to be shown whole. It is built here by hand, so the
// tests don't check UpdateLines::display against itself.
QString isolated(const QString &text) {
    return isolate + text + popIsolate;
}
} // namespace

// The rows stand on both sides of each boundary: 4 and 5, 10 and 11, 14 and 15, 18 and 19. An hour
// below zero counts as night, part 0, like midnight.
TEST(RemarkRules, DayParts) {
    const struct {
        int hour;
        int part;
    } rows[] = {{-3, 0}, {0, 0},  {4, 0},  {5, 1},  {10, 1}, {11, 2},
                {14, 2}, {15, 3}, {18, 3}, {19, 4}, {23, 4}};
    for (const auto &row : rows) {
        EXPECT_EQ(PetTalk::dayPart(row.hour), row.part) << row.hour;
    }
}

// Midnight and noon are both written as 12, and 13 becomes 1. A full hour drops its minutes, so
// 13:00 is just "۱"; other minutes keep two digits (12:05), while the hour is never padded (9:30).
TEST(RemarkRules, ClockLinesUseTheTwelveHourClockInPersianDigits) {
    const PetTalk cat = PetVoice::talk(PetKind::zezoz);
    const struct {
        int hour;
        int minute;
        int part;
        const char *time;
    } rows[] = {
        {0, 0, 0, "۱۲"}, {12, 5, 2, "۱۲:۰۵"}, {13, 0, 2, "۱"}, {23, 59, 4, "۱۱:۵۹"}, {9, 30, 1, "۹:۳۰"}};
    for (const auto &row : rows) {
        // A copy, because replace changes the string in place and the template in cat has to stay
        // whole. Taking the template from the table leaves its wording free to change without
        // touching this test.
        QString expected = cat.clock.at(row.part);
        expected.replace("{time}", u(row.time));
        EXPECT_EQ(cat.clockLine(row.hour, row.minute), expected) << row.hour << ":" << row.minute;
    }
}

// Up to 28 characters a name stays whole. At 29 it becomes its first 27 and an ellipsis, 28
// characters in all. An empty name still gets its pair of isolates.
TEST(RemarkRules, DisplayFormCutsAtTwentyNineCharactersAndIsolatesTheName) {
    const QString twentyEight(28, 'a');
    const QString twentyNine(29, 'b');
    EXPECT_EQ(UpdateLines::display(twentyEight), isolated(twentyEight));
    EXPECT_EQ(UpdateLines::display(twentyNine), isolated(QString(27, 'b') + QChar(0x2026)));
    EXPECT_EQ(UpdateLines::display(""), isolated(""));
    // Characters are what a reader sees: 28 emoji of two code units each stay whole.
    QString emoji;
    // The string ends up with 28 characters but 56 UTF-16 units, so a limit counted with
    // QString::size would cut it.
    for (int i = 0; i < 28; ++i) {
        emoji += u("😀");
    }
    EXPECT_EQ(UpdateLines::display(emoji), isolated(emoji));
    // With 29 emoji, 27 are kept. At two units each that is left(54), and the cut never falls
    // inside a surrogate pair.
    const QString cut = UpdateLines::display(emoji + u("😀"));
    EXPECT_EQ(cut, isolated(emoji.left(54) + QChar(0x2026)));
}

TEST(RemarkRules, FrontmostApplicationRemarks) {
    const PetTalk cat = PetVoice::talk(PetKind::zezoz);
    QString browser = cat.apps.value(AppMood::browser);
    EXPECT_EQ(cat.appLine(AppMood::browser, "Firefox"), browser.replace("{app}", isolated("Firefox")));
    // Compared with the bare template: the line for a code editor doesn't name the application.
    EXPECT_EQ(cat.appLine(AppMood::code, "Kate"), cat.apps.value(AppMood::code));
    // This program's development builds are named by its own Persian name, without isolation.
    QString other = cat.apps.value(AppMood::other);
    EXPECT_EQ(cat.appLine(AppMood::other, "REVEZIZ Beta"), other.replace("{app}", u("ریوزیز")));

    // A mood without a template borrows the one for other. When that is gone too, the plain name
    // comes back, without isolates.
    PetTalk partial = cat;
    partial.apps.remove(AppMood::mail);
    QString fallback = cat.apps.value(AppMood::other);
    EXPECT_EQ(partial.appLine(AppMood::mail, "Mail"), fallback.replace("{app}", isolated("Mail")));
    partial.apps.clear();
    EXPECT_EQ(partial.appLine(AppMood::mail, "Mail"), "Mail");
}

TEST(RemarkRules, MoodsFromBundleIdentifiersAndDesktopCategories) {
    using C = QStringList;
    // Columns are the bundle or desktop identifier, the bundle category, whether it is this
    // program itself, the desktop categories, and the expected mood. isSelf outranks a known
    // identifier, and a known identifier outranks the desktop categories: the browser listed with
    // "Email" is still a browser. Identifiers match in any letter case, but
    // "public.app-category.Games" with a capital falls to other.
    const struct {
        std::optional<QString> id;
        std::optional<QString> category;
        bool isSelf;
        C categories;
        AppMood mood;
    } rows[] = {
        {"com.apple.Safari", {}, true, {}, AppMood::reveziz},
        {AppMoods::selfId, {}, false, {}, AppMood::reveziz},
        {"ir.reveziz.Reveziz.dev", {}, false, {}, AppMood::reveziz},
        {"COM.APPLE.SAFARI", {}, false, {}, AppMood::browser},
        {"com.apple.tv.player", {}, false, {}, AppMood::music},
        {{}, "public.app-category.games", false, {}, AppMood::games},
        {{}, {}, false, {}, AppMood::other},
        {{}, "public.app-category.Games", false, {}, AppMood::other},
        {"com.valvesoftware.steam", {}, false, {}, AppMood::games},
        {"com.epicgames.launcher", {}, false, {}, AppMood::games},
        {"com.apple.finder", {}, false, {}, AppMood::files},
        {"com.jetbrains.clion", {}, false, {}, AppMood::code},
        {"org.telegram.desktop", {}, false, {}, AppMood::chat},
        {"com.figma.desktop", {}, false, {}, AppMood::design},
        {"com.apple.mail", {}, false, {}, AppMood::mail},
        {"org.mozilla.firefox", {}, false, {"Network", "Email"}, AppMood::browser},
        // Desktop entries known only by their categories.
        {"firefox-esr.desktop", {}, false, {"Network", "WebBrowser"}, AppMood::browser},
        {"code.desktop", {}, false, {"TextEditor", "Development", "IDE"}, AppMood::code},
        {"org.gnome.Console", {}, false, {"System", "TerminalEmulator"}, AppMood::code},
        {"supertux2", {}, false, {"Game", "ArcadeGame"}, AppMood::games},
        {"org.gnome.Nautilus", {}, false, {"GNOME", "Utility", "Core", "FileManager"}, AppMood::files},
        {"thunderbird", {}, false, {"Network", "Email"}, AppMood::mail},
        {"signal-desktop", {}, false, {"Network", "InstantMessaging", "Chat"}, AppMood::chat},
        {"vlc", {}, false, {"AudioVideo", "Player", "Video"}, AppMood::music},
        {"gimp", {}, false, {"Graphics", "2DGraphics", "RasterGraphics"}, AppMood::design},
        {"org.gnome.Calculator", {}, false, {"Utility", "Calculator"}, AppMood::other},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(AppMoods::of(row.id, row.category, row.isSelf, row.categories), row.mood)
            << row.id.value_or("(none)").toStdString();
    }
}

TEST(RemarkRules, SmallTalkCandidates) {
    const PetTalk cat = PetVoice::talk(PetKind::zezoz);
    // Fixes the random roll at 0.0, so the time remark drawn below is the first of its day part.
    PetRandom::ScopedSource first({0.0});
    const QStringList pending = cat.smallTalk(3, 9);
    // The candidates are one remark for the time of day, one about updates, then all general lines
    // in table order. Hour 9 is day part 1.
    ASSERT_EQ(pending.size(), 2 + cat.lines.size());
    EXPECT_EQ(pending.at(0), cat.time.at(1).at(0));
    EXPECT_EQ(pending.at(1), cat.updates(u("۳")));
    // Checks the digit literally, since the line above compares two results of the same function.
    EXPECT_TRUE(pending.at(1).startsWith(u("۳ ")));
    EXPECT_EQ(pending.mid(2), cat.lines);
    // With nothing pending, noUpdates takes the second place, so the list keeps its order.
    const QStringList none = cat.smallTalk(0, 23);
    EXPECT_EQ(none.at(0), cat.time.at(4).at(0));
    EXPECT_EQ(none.at(1), cat.noUpdates);
    EXPECT_TRUE(PetVoice::talk(PetKind::peyk).updates(u("۳")).startsWith(u("گزارش: ۳ ")));

    const Species dog = Species::record(PetKind::hapoo);
    // The two calls draw their time remark separately; the fixed roll keeps them on the same one.
    EXPECT_TRUE(dog.talk().smallTalk(0, 12).contains(dog.smallTalk(0, 12)));
}

TEST(RemarkRules, EveryTableHasItsShape) {
    for (PetKind kind : PetKinds::all()) {
        const PetTalk t = PetVoice::talk(kind);
        const std::string name = PetKinds::rawValue(kind).toStdString();
        // One entry for each day part from 0 to 4, the range dayPart returns and that time and
        // clock are indexed by.
        ASSERT_EQ(t.time.size(), 5) << name;
        for (const QStringList &part : t.time) {
            EXPECT_EQ(part.size(), 3) << name;
        }
        EXPECT_EQ(t.lines.size(), kind == PetKind::zezoz || kind == PetKind::none ? 10 : 8) << name;
        EXPECT_EQ(t.apps.size(), 10) << name;
        // Without its placeholder a template would silently lose the name, as replace does nothing
        // when it finds no match.
        EXPECT_TRUE(t.apps.value(AppMood::browser).contains("{app}")) << name;
        EXPECT_TRUE(t.apps.value(AppMood::other).contains("{app}")) << name;
        EXPECT_EQ(t.clock.size(), 5) << name;
        for (const QString &c : t.clock) {
            EXPECT_TRUE(c.contains("{time}")) << name;
        }
        EXPECT_EQ(t.stung.size(), 2) << name;
        EXPECT_EQ(t.launching.size(), 3) << name;
        EXPECT_EQ(t.opened.size(), 2) << name;
        EXPECT_TRUE(t.downloadFinished("X").contains(u("«X»"))) << name;
    }
    EXPECT_EQ(PetVoice::talk(PetKind::none).lines, PetVoice::talk(PetKind::zezoz).lines);
    EXPECT_EQ(Species::record(PetKind::zezoz).talk().lines, PetVoice::talk(PetKind::zezoz).lines);
}

TEST(RemarkRules, AsidesForAppEvents) {
    const PetTalk dog = PetVoice::talk(PetKind::hapoo);
    {
        // The remark is made only for a roll below the threshold: 0.29 speaks, 0.3 is silent. The
        // block ends the fixed rolls before the thousand draws further down.
        PetRandom::ScopedSource rolls({0.29, 0.3});
        EXPECT_EQ(dog.aside(PetSignal::viewedApp()), dog.viewedApp);
        EXPECT_FALSE(dog.aside(PetSignal::viewedApp()));
    }
    EXPECT_EQ(dog.aside(PetSignal::downloadStarted()), dog.downloadStarted);
    EXPECT_EQ(dog.aside(PetSignal::openedUpdates()), dog.openedUpdates);
    EXPECT_EQ(dog.aside(PetSignal::downloadFinished("Blender", QUrl())),
              dog.downloadFinished(isolated("Blender")));
    EXPECT_FALSE(dog.aside(PetSignal::loginGate("Blender")));
    int said = 0;
    for (int i = 0; i < 1000; ++i) {
        said += dog.aside(PetSignal::viewedApp()) ? 1 : 0;
    }
    // A chance of three in ten gives about 300 remarks in 1000, with a standard deviation near
    // 14.5, so these bounds leave almost seven deviations on either side.
    EXPECT_GT(said, 200);
    EXPECT_LT(said, 400);
}

TEST(RemarkRules, PingTexts) {
    const QString good = u("پینگ %1 میلی‌ثانیه… هففف، خوبه.");
    const QString fair = u("پینگ %1 میلی‌ثانیه… بدک نیست…");
    const QString poor =
        u("پینگ %1 میلی‌ثانیه… وضعیت اینترنت رو ببین 😞");
    const QString bad = u("اینترنت وصله؟ چه نت بدی داریم… ما از اینترنتم شانس نیاوردیم.");
    // Both sides of each limit: 59 and 60, 99 and 100, 200 and 201. No measurement at all reads
    // like the worst one, and a negative value keeps its sign before the Persian digit.
    const struct {
        std::optional<int> ms;
        QString text;
    } rows[] = {{59, good.arg(u("۵۹"))},
                {-4, good.arg(u("-۴"))},
                {60, fair.arg(u("۶۰"))},
                {99, fair.arg(u("۹۹"))},
                {100, poor.arg(u("۱۰۰"))},
                {200, poor.arg(u("۲۰۰"))},
                {201, bad},
                {std::nullopt, bad}};
    for (const auto &row : rows) {
        EXPECT_EQ(PetVoice::shared(AgendaLine::ping(row.ms)), row.text) << row.ms.value_or(-999);
        EXPECT_EQ(PetVoice::zezoz(AgendaLine::ping(row.ms)), row.text);
        // standard turns a set of lines into a callable voice, which is called here at once.
        EXPECT_EQ(PetVoice::standard(PetVoice::lines(PetKind::cow))(AgendaLine::ping(row.ms)), row.text);
    }
    EXPECT_EQ(PetVoice::shared(AgendaLine::offline()), QString());
}

TEST(RemarkRules, Voices) {
    const Species cow = Species::record(PetKind::cow);
    const auto voice = cow.voice();
    EXPECT_EQ(voice(AgendaLine::updatesFresh("Krita", 1)), cow.lines.one(isolated("Krita")));
    // The digest names one application and counts the others, so 3 updates give "۲".
    EXPECT_EQ(voice(AgendaLine::updatesDigest("Krita", 3)), cow.lines.many(isolated("Krita"), u("۲")));
    EXPECT_EQ(voice(AgendaLine::updatesNudge("Krita", 3)), cow.lines.reminder);
    EXPECT_EQ(voice(AgendaLine::login(2)), u("وارد حسابت شو تا بیشتر با هم آشنا شیم!"));
    EXPECT_EQ(voice(AgendaLine::loginRecall("Krita")),
              u("برای گرفتن «") + isolated("Krita") + u("» اول وارد حسابت شو!"));
    EXPECT_EQ(voice(AgendaLine::revezizDown()), u("یا خدا! ریوزیز قطع شده!"));

    // Changing a record's lines changes its standard voice; the cat's voice never reads them.
    Species changed = cow;
    // The voice is asked for after the change, so it speaks with the new line; cow is a separate
    // copy and keeps its own.
    changed.lines.reminder = "!!";
    EXPECT_EQ(changed.voice()(AgendaLine::updatesNudge("Krita", 3)), "!!");
    Species cat = Species::record(PetKind::zezoz);
    const QString before = cat.voice()(AgendaLine::updatesFresh("Krita", 1));
    cat.lines.one = [](const QString &) { return QString("changed"); };
    EXPECT_EQ(cat.voice()(AgendaLine::updatesFresh("Krita", 1)), before);
    EXPECT_EQ(before, u("«") + isolated("Krita") + u("» آپدیت شده… خب آپدیتش کن دیگه."));
    // Unlike the digest, this sentence gives the whole count, 4, with the named application
    // included.
    EXPECT_EQ(PetVoice::zezoz(AgendaLine::updatesFresh("Krita", 4)),
              u("«") + isolated("Krita") + u("» هم آپدیت شد… حالا شدن ۴ تا."));
    // The cat has one login line for the first request and another for later ones; 1 and 4 share
    // the latter.
    EXPECT_EQ(PetVoice::zezoz(AgendaLine::login(4)), PetVoice::zezoz(AgendaLine::login(1)));
    EXPECT_NE(PetVoice::zezoz(AgendaLine::login(0)), PetVoice::zezoz(AgendaLine::login(1)));
    EXPECT_FALSE(PetVoice::zezoz(AgendaLine::upgradeQuiet()).isEmpty());
    EXPECT_EQ(Species::record(PetKind::zezoz).lines.thanks, u("بالاخره!"));
}
