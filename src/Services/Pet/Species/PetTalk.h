#pragma once

// What the pet says: each kind's remark table (`PetTalk`) with the rules that pick a remark, the
// class of the frontmost application (`AppMood`), each kind's wording of update news
// (`UpdateLines`) and the voices that word the agenda's lines (`PetVoice`).

#include "Services/AppStateTypes.h"
#include "Services/Pet/AgendaVocabulary.h"
#include "Services/Pet/PetControl.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The class of the frontmost application.
enum class AppMood { reveziz, browser, code, chat, music, design, files, games, mail, other };

namespace AppMoods {
// The ten moods in their fixed order.
const QList<AppMood> &all();

// This program's own application id (its desktop entry id).
inline constexpr const char *selfId = "ir.reveziz.Reveziz";

// The mood of an application, by the first rule that applies: this program itself; an id naming
// this program's development builds; a category containing "games"; a games store's id; the table
// of id prefixes (the id lowercased); the desktop entry's Categories (WebBrowser, Development, Game,
// …); otherwise `other`.
AppMood of(const std::optional<QString> &bundleID, const std::optional<QString> &category, bool isSelf,
           const QStringList &desktopCategories = {});
// The mood that a desktop entry's Categories give, if any.
std::optional<AppMood> fromDesktopCategories(const QStringList &categories);
} // namespace AppMoods

// A kind's wording of update news.
struct UpdateLines {
    // The line for one pending update; receives the application's name in display form.
    std::function<QString(const QString &name)> one;
    // The line for several; receives the first name in display form and the number of further
    // updates in Persian digits.
    std::function<QString(const QString &name, const QString &others)> many;
    QString reminder;
    // Said when the list of pending updates empties.
    QString thanks;

    // A name as remarks show it: 29 characters or more are cut to the first 27 plus "…", and the
    // result is wrapped in the first-strong isolate U+2068 … U+2069.
    static QString display(const QString &name);
};

// One kind's remark table.
struct PetTalk {
    QList<QStringList> time; // per day part 0..4
    std::function<QString(const QString &count)> updates;
    QString noUpdates;
    QStringList lines;
    QString viewedApp;
    QString downloadStarted;
    std::function<QString(const QString &title)> downloadFinished;
    QString openedUpdates;
    QHash<AppMood, QString> apps; // templates holding "{app}"
    QStringList clock;            // templates holding "{time}", per day part
    QStringList stung;
    QStringList launching;
    QStringList opened;

    // The day part of an hour: 0 night (below 5), 1 morning (5–10), 2 midday (11–14),
    // 3 afternoon (15–18), 4 evening (19 and later).
    static int dayPart(int hour);

    // The candidates of idle small talk: one random line of the hour's day part, the update line
    // for the count, then every general line.
    QStringList smallTalk(int pending, int hour) const;
    // The clock remark: the template of the time of day with the 12-hour time in Persian digits.
    QString clockLine(int hour, int minute) const;
    // The frontmost-application remark for a mood and an application name.
    QString appLine(AppMood mood, const QString &name) const;
    // The line for an event of the application, if the pet has one.
    std::optional<QString> aside(const PetSignal &signal) const;
};

namespace PetVoice {
// The remark table of a kind (the cat's for `none`); a copy of a table built once.
PetTalk talk(PetKind kind);
// The update lines of a kind (the cat's for `none`); a copy of lines built once.
UpdateLines lines(PetKind kind);

// The cat's own wording of agenda lines.
QString zezoz(const AgendaLine &line);
// The standard voice of every other kind, built from its update lines.
std::function<QString(const AgendaLine &)> standard(const UpdateLines &lines);
// The lines both voices share: ping, networkWeather, visitSite, revezizDown; empty for any other.
QString shared(const AgendaLine &line);

extern const QString launchFailed;
extern const QString launchSlow;
// Said when a program that was open already gave no sign that it answered its launch.
QString launchAlreadyOpen(const QString &name);
} // namespace PetVoice
