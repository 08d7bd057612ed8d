pragma ComponentBehavior: Bound
import QtQuick

// The colour tokens the catalogue screens use, in one place.
QtObject {
    readonly property color background: "#ffffff"
    readonly property color secondaryPane: "#f6f6f8"
    readonly property color surface: "#f7f7f9"
    readonly property color surfaceElevated: "#ececf0"
    readonly property color card: "#ffffff"
    readonly property color border: "#e3e3e8"
    readonly property color borderHover: "#cfcfd6"
    readonly property color foreground: "#1c1c1e"
    readonly property color mutedForeground: "#6e6e76"
    readonly property color muted: "#efeff2"
    readonly property color hover: "#ededf1"
    readonly property color primary: "#2f6df6"
    readonly property color primarySofter: "#e3ecfe"
    readonly property color success: "#1f9d55"
    readonly property color warning: "#c77700"
    readonly property color danger: "#d93a3a"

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
