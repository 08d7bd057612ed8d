import QtQuick
import QtQuick.Layouts
import Reveziz

// A strip at the top of the main window while the settings file cannot be written: the settings
// and the download list are not being kept, and it names the folder that takes nothing. It goes
// once a write goes through. Takes no room otherwise. It comes and goes as the connection banner
// does, saying what it said until it has gone.
Rectangle {
    id: strip

    readonly property string current: SettingsWarning.text
    property string shown: strip.current
    onCurrentChanged: {
        if (strip.current.length > 0)
            strip.shown = strip.current
    }
    // From 0 (gone) to 1 (all there).
    property real presence: strip.current.length > 0 ? 1 : 0
    Behavior on presence {
        enabled: !AppearanceManager.reduceMotion
        NumberAnimation {
            duration: 180
            easing.type: Easing.InOutQuad
        }
    }

    visible: strip.presence > 0
    implicitHeight: (row.implicitHeight + 16) * strip.presence
    opacity: strip.presence
    clip: true
    color: Theme.alpha(Theme.danger, 0.12)

    // A click on the strip stays on it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    RowLayout {
        id: row
        // Slides in from above: its bottom edge follows the strip's.
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.bottomMargin: 8
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle.fill"
            color: Theme.danger
            size: 15
        }
        AppText {
            objectName: "settingsWarningText"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            textFormat: Text.PlainText
            text: strip.shown
            font: AppFont.medium(12)
            color: Theme.foreground
            // The folder's whole path is the point: the text wraps rather than cut it.
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            // An announcement: a screen reader reads it when it comes.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
