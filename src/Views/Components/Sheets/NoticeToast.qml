import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// A notice as a capsule: the action button (when there is one), the message in at most two
// lines, and the kind's icon at the left end, outlined in the kind's colour.
Rectangle {
    id: toast

    property string message
    // "success", "warning", "danger" or "info".
    property string kind: "info"
    property string icon
    property string actionTitle
    signal action()

    readonly property color tint: kind === "success" ? Theme.success
                                : kind === "warning" ? Theme.warning
                                : kind === "danger" ? Theme.danger : Theme.primary

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: Theme.background
    border.width: 1
    border.color: Theme.alpha(tint, 0.35)

    // The shadow: black, blurred 16, 8 down (a soft band of two layers).
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.margins: -3
        anchors.topMargin: 3
        anchors.bottomMargin: -11
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.07)
    }
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -6
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 9

        AbstractButton {
            objectName: "toastAction"
            Accessible.name: toast.actionTitle
            visible: toast.actionTitle.length > 0
            onClicked: toast.action()
            contentItem: Label {
                text: toast.actionTitle
                textFormat: Text.PlainText
                font: AppFont.bold(12)
                color: toast.tint
            }
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            background: Rectangle {
                radius: height / 2
                color: Theme.alpha(toast.tint, 0.14)
            }
        }
        Label {
            objectName: "toastMessage"
            Layout.fillWidth: true
            Layout.maximumWidth: 520
            text: toast.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: AppFont.medium(12)
            color: Theme.foreground
        }
        SymbolIcon {
            objectName: "toastIcon"
            name: toast.icon
            color: toast.tint
            size: 14
        }
    }
}
