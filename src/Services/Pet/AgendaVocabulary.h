#pragma once

// The words the pet's agenda and the pet controller share: which line the pet says and what a tap on
// that line does. They carry no text: the species' voices word the lines.

#include <QString>

#include <optional>

// What the pet says for the agenda or for a connection reaction.
struct AgendaLine {
    enum class Kind {
        updatesDigest,  // name, total
        updatesFresh,   // name, total
        updatesNudge,   // name, total
        login,          // variant (0, 1 or 2)
        loginRecall,    // title
        ping,           // ms, absent when the measurement failed
        upgradeQuiet,   //
        networkWeather, //
        visitSite,      //
        offline,        //
        revezizDown,    //
        revezizBack,    //
    };

    Kind kind = Kind::offline;
    QString name;          // updates*: the application's name; loginRecall: the item's title
    int total = 0;         // updates*: the number of all pending updates
    int variant = 0;       // login
    std::optional<int> ms; // ping

    static AgendaLine updatesDigest(const QString &name, int total) {
        return {Kind::updatesDigest, name, total, 0, {}};
    }
    static AgendaLine updatesFresh(const QString &name, int total) {
        return {Kind::updatesFresh, name, total, 0, {}};
    }
    static AgendaLine updatesNudge(const QString &name, int total) {
        return {Kind::updatesNudge, name, total, 0, {}};
    }
    static AgendaLine login(int variant) { return {Kind::login, {}, 0, variant, {}}; }
    static AgendaLine loginRecall(const QString &title) { return {Kind::loginRecall, title, 0, 0, {}}; }
    static AgendaLine ping(std::optional<int> ms) { return {Kind::ping, {}, 0, 0, ms}; }
    static AgendaLine upgradeQuiet() { return {Kind::upgradeQuiet, {}, 0, 0, {}}; }
    static AgendaLine networkWeather() { return {Kind::networkWeather, {}, 0, 0, {}}; }
    static AgendaLine visitSite() { return {Kind::visitSite, {}, 0, 0, {}}; }
    static AgendaLine offline() { return {Kind::offline, {}, 0, 0, {}}; }
    static AgendaLine revezizDown() { return {Kind::revezizDown, {}, 0, 0, {}}; }
    static AgendaLine revezizBack() { return {Kind::revezizBack, {}, 0, 0, {}}; }

    friend bool operator==(const AgendaLine &, const AgendaLine &) = default;
};

// What a tap on a line does; the pet manager carries it out.
struct AgendaAction {
    enum class Kind { openSite, launchHelp, openUpdates, login, connectionHelp, none };

    Kind kind = Kind::none;
    QString ref; // openSite, launchHelp

    static AgendaAction openSite(const QString &ref) { return {Kind::openSite, ref}; }
    static AgendaAction launchHelp(const QString &ref) { return {Kind::launchHelp, ref}; }
    static AgendaAction openUpdates() { return {Kind::openUpdates, {}}; }
    static AgendaAction login() { return {Kind::login, {}}; }
    static AgendaAction connectionHelp() { return {Kind::connectionHelp, {}}; }
    static AgendaAction none() { return {Kind::none, {}}; }

    friend bool operator==(const AgendaAction &, const AgendaAction &) = default;
};
