#pragma once

// The records of the installed-apps service: installed bundles, their catalogue
// matches, available updates and the installed status of a catalogue title.

#include "Models/Software.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One installed application bundle.
struct LocalApp {
    // The bundle identifier when there is one, else the bundle's full path.
    QString id;
    std::optional<QString> bundleIdentifier;
    QString name;
    std::optional<QString> version;
    std::optional<QString> buildNumber;
    // Full path of the bundle's icon file, only when that file exists.
    std::optional<QString> iconPath;
    QUrl appURL;

    // The keyword the catalogue is searched with: the name without parenthesised
    // parts, edition words and free-standing numbers, lower-cased.
    QString searchableName() const;

    friend bool operator==(const LocalApp &, const LocalApp &) = default;
};
size_t qHash(const LocalApp &app, size_t seed = 0);

// An installed application matched to a catalogue entry. Every record made gets a new id.
struct KnownApp {
    KnownApp(LocalApp local, SoftwareItem remote, std::optional<QString> remoteVersion,
             std::optional<QString> remoteFileSize);

    QUuid id;
    LocalApp local;
    SoftwareItem remote;
    std::optional<QString> remoteVersion;
    std::optional<QString> remoteFileSize;

    friend bool operator==(const KnownApp &a, const KnownApp &b) {
        return a.id == b.id && a.local == b.local && a.remote == b.remote &&
               a.remoteVersion == b.remoteVersion && a.remoteFileSize == b.remoteFileSize;
    }
};

// An installed application for which the catalogue offers a newer version.
struct UpdateAvailable {
    LocalApp local;
    SoftwareItem remote;
    QString remoteVersion;
    std::optional<QString> remoteFileSize;

    // The notice id: the application's id, "|", the offered version.
    QString id() const { return local.id + QLatin1Char('|') + remoteVersion; }

    // Same application at the same offered version.
    friend bool operator==(const UpdateAvailable &a, const UpdateAvailable &b) {
        return a.local.id == b.local.id && a.remoteVersion == b.remoteVersion;
    }
};
size_t qHash(const UpdateAvailable &update, size_t seed = 0);

// Whether a catalogue title is installed and current.
struct InstalledStatus {
    enum class Kind { current, needsUpdate };

    Kind kind = Kind::current;
    // current: the installed version; needsUpdate: the installed version.
    std::optional<QString> localVersion;
    // needsUpdate: the catalogue's newer version (empty for current).
    QString remoteVersion;

    static InstalledStatus current(std::optional<QString> version) {
        return InstalledStatus{Kind::current, std::move(version), QString()};
    }
    static InstalledStatus needsUpdate(std::optional<QString> localVersion, QString remoteVersion) {
        return InstalledStatus{Kind::needsUpdate, std::move(localVersion), std::move(remoteVersion)};
    }

    friend bool operator==(const InstalledStatus &, const InstalledStatus &) = default;
};

// An installed version against a catalogue version: older means the installed one is below.
enum class Comparison { older, equal, newer };
