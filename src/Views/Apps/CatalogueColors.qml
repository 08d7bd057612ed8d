pragma ComponentBehavior: Bound
import QtQuick
import Reveziz

// The colour tokens the catalogue screens use, in one place: the theme's, so they follow the
// appearance.
QtObject {
    readonly property color background: Theme.background
    readonly property color secondaryPane: Theme.secondaryPane
    readonly property color surface: Theme.surface
    readonly property color surfaceElevated: Theme.surfaceElevated
    readonly property color card: Theme.card
    readonly property color border: Theme.border
    readonly property color borderHover: Theme.borderHover
    readonly property color foreground: Theme.foreground
    readonly property color mutedForeground: Theme.mutedForeground
    readonly property color muted: Theme.muted
    readonly property color hover: Theme.hover
    readonly property color primary: Theme.primary
    readonly property color primarySofter: Theme.primarySofter
    readonly property color success: Theme.success
    readonly property color warning: Theme.warning
    readonly property color danger: Theme.danger

    // A token by its name ("success", "warning", "primary", "danger").
    function token(name: string): color {
        switch (name) {
        case "success": return success
        case "warning": return warning
        case "danger": return danger
        default: return primary
        }
    }
}
