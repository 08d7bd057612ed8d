#pragma once

// Value types shared through the app-wide state: sidebar sections, notices, the category
// request, the pet's event stream and a download waiting for sign-in.

#include "Models/Common.h"
#include "Models/Software.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The sections of the sidebar, in the order the sidebar and the Navigate menu show them, and
// their groups.
class Sidebar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("enumerations only")
public:
    enum Section { discover, apps, games, categories, downloads, installed, settings };
    Q_ENUM(Section)

    // The groups of sections; settings belongs to none.
    enum Group { store, library, none };
    Q_ENUM(Group)
};

using SidebarSection = Sidebar::Section;

namespace SidebarSections {
// Every section, in order.
QList<SidebarSection> all();
// The section's Persian title ("ویترین", "برنامه‌ها", ...).
QString title(SidebarSection section);
// The name of the section's symbol image ("sparkles", ...).
QString systemIcon(SidebarSection section);
Sidebar::Group group(SidebarSection section);
// The key pressed with Ctrl in the Navigate menu: "1" to "6", "," for settings.
QString navigateKey(SidebarSection section);
// The case's name ("discover", ...), and the section of a name. QML reaches the sections by
// these names: it cannot look up enumeration keys that begin with a lower-case letter.
QString name(SidebarSection section);
std::optional<SidebarSection> fromName(const QString &name);

// The groups shown in the sidebar, in order: store, library.
QList<Sidebar::Group> allGroups();
QString groupTitle(Sidebar::Group group);
QList<SidebarSection> sections(Sidebar::Group group);
} // namespace SidebarSections

// A toast shown at the top of the main window.
struct Notice {
    enum class Case { message, downloadQueued, loginRequired };
    enum class Kind { success, warning, danger, info };

    Case noticeCase = Case::loginRequired;
    QString text;           // message: the text; downloadQueued: the message; loginRequired: empty
    Kind kind = Kind::info; // meaningless for loginRequired
    // Its news was told to a screen reader already, in other words (a download's start, told as
    // it was asked for): the toast shows it, and a reader is not told it again.
    bool toldBefore = false;

    static Notice message(const QString &text, Kind kind) { return {Case::message, text, kind, false}; }
    static Notice downloadQueued(const QString &message, Kind kind) {
        return {Case::downloadQueued, message, kind, false};
    }
    static Notice loginRequired() { return {Case::loginRequired, QString(), Kind::info, false}; }

    // "msg-<text>", "dl-<message>" or "login": the case and the text only, never the kind.
    QString id() const;

    // Same case, text and kind; loginRequired equals only itself.
    friend bool operator==(const Notice &a, const Notice &b) {
        if (a.noticeCase != b.noticeCase)
            return false;
        if (a.noticeCase == Case::loginRequired)
            return true;
        return a.text == b.text && a.kind == b.kind;
    }

    // {"id", "case": "message"|"downloadQueued"|"loginRequired", "text", "kind": "success"|...}.
    QVariantMap toVariant() const;
    static QString kindName(Kind kind);
};

// A request to open a category in the list page of its content type.
struct CategoryNavigation {
    Category category;
    ContentType type = ContentType::apps;

    friend bool operator==(const CategoryNavigation &, const CategoryNavigation &) = default;
};

// An event for the desktop pet.
struct PetSignal {
    enum class Kind {
        loginGate,        // a signed-out user asked for a download (title)
        downloadStarted,  // a signed-in user asked for a download
        downloadFinished, // a download finished (title, folder)
        viewedApp,        // an item's page was opened
        openedUpdates,    // the installed-apps section was selected
    };

    Kind kind = Kind::downloadStarted;
    QString title;
    QUrl folder;

    static PetSignal loginGate(const QString &title) { return {Kind::loginGate, title, {}}; }
    static PetSignal downloadStarted() { return {Kind::downloadStarted, {}, {}}; }
    static PetSignal downloadFinished(const QString &title, const QUrl &folder) {
        return {Kind::downloadFinished, title, folder};
    }
    static PetSignal viewedApp() { return {Kind::viewedApp, {}, {}}; }
    static PetSignal openedUpdates() { return {Kind::openedUpdates, {}, {}}; }

    friend bool operator==(const PetSignal &, const PetSignal &) = default;
};

// A download asked for while signed out; it runs again after sign-in.
struct PendingDownload {
    SoftwareItem item;
    std::optional<qint64> versionId;
};

Q_DECLARE_METATYPE(Notice)
Q_DECLARE_METATYPE(PetSignal)
