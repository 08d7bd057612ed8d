#pragma once

// The small value records the pet manager, the pet controller and the agenda hand to one
// another beside the kind and the options (PetControl.h): the pet's settings keys and a
// pending update as the pet sees it.

#include "Services/Pet/AgendaVocabulary.h"
#include "Services/Pet/PetControl.h"
#include "Services/Pet/PetDate.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The pet's settings keys.
namespace PetDefaults {

inline constexpr const char *kind = "reveziz.pet.kind";
inline constexpr const char *lastTrash = "reveziz.pet.lastTrash";
// The colour variant stored for a kind: "reveziz.pet.<id>.variant".
QString variant(PetKind kind);

} // namespace PetDefaults

// One available update of an installed application, as the pet and its agenda see it.
struct PendingUpdate {
    // The installed application's id, "|", the remote version.
    QString id;
    // The installed application's display name.
    QString name;
    // File URL of the installed application bundle.
    QUrl appURL;
    std::optional<QString> localVersion;
    QString remoteVersion;
    // When the catalogue entry was last updated.
    std::optional<PetDate> releasedAt;
    // The bundle's icon file, as the installed-apps scan found it.
    std::optional<QString> iconPath;

    // The update crosses a major version: both versions have a leading number and the
    // local one is smaller.
    bool isMajorJump() const;

    // The leading number of a version text: its longest prefix of number characters read
    // as a base-10 integer; none when the prefix is empty or does not parse (a digit that
    // is not ASCII, a value past the 64-bit range).
    static std::optional<qint64> major(const std::optional<QString> &version);

    friend bool operator==(const PendingUpdate &, const PendingUpdate &) = default;
};

// The connection state as the pet sees it: the service is unreachable while the network is
// up (serverDown), or the network is gone (offline).
enum class PetConnection { online, offline, serverDown };

// The callbacks a pet controller gets into the application; both run on the main thread.
struct PetHost {
    // Carries out the action of a tapped line.
    std::function<void(const AgendaAction &)> route;
    // Switches the pet off: the kind becomes none, which closes the controller.
    std::function<void()> turnOff;
};
