import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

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

    readonly property color tint: kind === "success" ? "#16a34a"
                                : kind === "warning" ? "#d97706"
                                : kind === "danger" ? "#dc2626" : "#2563eb"

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: "#ffffff"
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.35)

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
            visible: toast.actionTitle.length > 0
            onClicked: toast.action()
            contentItem: Label {
                text: toast.actionTitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.bold: true
                color: toast.tint
            }
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(toast.tint.r, toast.tint.g, toast.tint.b, 0.14)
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
            font.pixelSize: 12
            font.weight: Font.Medium
            color: "#111827"
        }
        Rectangle {
            implicitWidth: 14
            implicitHeight: 14
            radius: 7
            color: toast.tint
        }
    }
}
