/*
 * Maps sidebar sections to their titles, icons, groups, keys and names, and turns notices into
 * maps for QML. The section list in all() drives the reverse lookup by name and the listing by
 * group, each of which filters it through the matching switch. A new section therefore needs an
 * entry in that list as well as a case in the switches. Nothing here holds state, so the calls may
 * come in any order.
 */
#include "Services/AppStateTypes.h"

namespace SidebarSections {

QList<SidebarSection> all() {
    // The order here is the order in which sections() returns the members of a group. A section
    // left out of this list can't be found by fromName() and appears in no group.
    return {Sidebar::discover,  Sidebar::apps,      Sidebar::games,   Sidebar::categories,
            Sidebar::downloads, Sidebar::installed, Sidebar::settings};
}

QString title(SidebarSection section) {
    switch (section) {
    case Sidebar::discover:
        return QStringLiteral("ویترین");
    case Sidebar::apps:
        return QStringLiteral("برنامه‌ها");
    case Sidebar::games:
        return QStringLiteral("بازی‌ها");
    case Sidebar::categories:
        return QStringLiteral("دسته‌بندی‌ها");
    case Sidebar::downloads:
        return QStringLiteral("دانلود‌ها");
    case Sidebar::installed:
        return QStringLiteral("مدیریت برنامه‌ها");
    case Sidebar::settings:
        return QStringLiteral("تنظیمات");
    }
    // Reached only for a value outside the listed cases. With no default label, a compiler can
    // warn when a new enumerator is not handled.
    return {};
}

QString systemIcon(SidebarSection section) {
    switch (section) {
    case Sidebar::discover:
        return QStringLiteral("sparkles");
    case Sidebar::apps:
        return QStringLiteral("square.grid.2x2");
    case Sidebar::games:
        return QStringLiteral("gamecontroller");
    case Sidebar::categories:
        return QStringLiteral("rectangle.3.group");
    case Sidebar::downloads:
        return QStringLiteral("arrow.down.circle");
    case Sidebar::installed:
        return QStringLiteral("app.badge");
    case Sidebar::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

Sidebar::Group group(SidebarSection section) {
    switch (section) {
    case Sidebar::discover:
    case Sidebar::apps:
    case Sidebar::games:
    case Sidebar::categories:
        return Sidebar::store;
    case Sidebar::downloads:
    case Sidebar::installed:
        return Sidebar::library;
    case Sidebar::settings:
        // Settings stands outside the titled groups, so neither group returned by allGroups()
        // contains it.
        return Sidebar::none;
    }
    return Sidebar::none;
}

QString navigateKey(SidebarSection section) {
    if (section == Sidebar::settings)
        return QStringLiteral(",");
    // The key comes from the enumerator's number plus one, so the value 0 gives "1". Reordering
    // the enumerators changes the keys.
    return QString::number(int(section) + 1);
}

QString name(SidebarSection section) {
    switch (section) {
    case Sidebar::discover:
        return QStringLiteral("discover");
    case Sidebar::apps:
        return QStringLiteral("apps");
    case Sidebar::games:
        return QStringLiteral("games");
    case Sidebar::categories:
        return QStringLiteral("categories");
    case Sidebar::downloads:
        return QStringLiteral("downloads");
    case Sidebar::installed:
        return QStringLiteral("installed");
    case Sidebar::settings:
        return QStringLiteral("settings");
    }
    return {};
}

// The reverse of name(), found by trying each section in turn. The match is exact and
// case-sensitive: "apps" is found, "Apps" gives nullopt.
std::optional<SidebarSection> fromName(const QString &text) {
    for (SidebarSection section : all())
        if (name(section) == text)
            return section;
    return std::nullopt;
}

QList<Sidebar::Group> allGroups() {
    // Leaves out none, which has no title and for which sections() returns an empty list.
    return {Sidebar::store, Sidebar::library};
}

QString groupTitle(Sidebar::Group g) {
    switch (g) {
    case Sidebar::store:
        return QStringLiteral("فروشگاه");
    case Sidebar::library:
        return QStringLiteral("کتابخانه");
    case Sidebar::none:
        break;
    }
    return {};
}

QList<SidebarSection> sections(Sidebar::Group g) {
    QList<SidebarSection> out;
    // Without this early return the loop would yield settings, whose group is none.
    if (g == Sidebar::none)
        return out;
    // For library this gives downloads, then installed, following the order of all().
    for (SidebarSection s : all())
        if (group(s) == g)
            out.append(s);
    return out;
}

} // namespace SidebarSections

// The id is built from the case and its text, not from the kind: two messages with the same text
// share an id even when one is a success and the other a warning. The prefixes keep a message and
// a queued download with equal text apart, and every sign-in notice has the same id.
QString Notice::id() const {
    switch (noticeCase) {
    case Case::message:
        return QStringLiteral("msg-") + text;
    case Case::downloadQueued:
        return QStringLiteral("dl-") + text;
    case Case::loginRequired:
        return QStringLiteral("login");
    }
    return {};
}

QString Notice::kindName(Kind kind) {
    switch (kind) {
    case Kind::success:
        return QStringLiteral("success");
    case Kind::warning:
        return QStringLiteral("warning");
    case Kind::danger:
        return QStringLiteral("danger");
    case Kind::info:
        return QStringLiteral("info");
    }
    return {};
}

QVariantMap Notice::toVariant() const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), id());
    switch (noticeCase) {
    case Case::message:
        map.insert(QStringLiteral("case"), QStringLiteral("message"));
        break;
    case Case::downloadQueued:
        map.insert(QStringLiteral("case"), QStringLiteral("downloadQueued"));
        break;
    case Case::loginRequired:
        map.insert(QStringLiteral("case"), QStringLiteral("loginRequired"));
        break;
    }
    map.insert(QStringLiteral("text"), text);
    // A sign-in notice carries no "kind" key at all, so a reader of the map must cope with its
    // absence; "text" is present in every case.
    if (noticeCase != Case::loginRequired)
        map.insert(QStringLiteral("kind"), kindName(kind));
    return map;
}
