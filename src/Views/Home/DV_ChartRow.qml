import QtQuick
import QtQuick.Controls
import Reveziz

// One ranked row: the rank, the logo, the title and meta line, and the "دریافت" pill, over a
// hairline; its background turns at once under the pointer. `banded` draws it in white for the
// games band.
AbstractButton {
    id: row

    required property var record
    required property int index
    property bool banded: false

    signal download

    readonly property int rank: index + 1
    readonly property string metaText: DiscoverLayout.meta(row.record, row.banded ? "بازی" : "برنامه")
    readonly property real logoSize: row.banded ? 48 : 52

    objectName: "chartRow"
    hoverEnabled: true
    implicitHeight: Math.max(logoSize, texts.implicitHeight, get.implicitHeight) + 22
    Accessible.name: DiscoverLayout.rankedLabel(row.rank, row.record.title, DiscoverLayout.meta(row.record, ""))

    background: Rectangle {
        color: row.hovered ? (row.banded ? Qt.rgba(1, 1, 1, 0.04) : "#0d000000" /* Theme.hover */) : "transparent"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: row.banded ? Qt.rgba(1, 1, 1, 0.1) : "#e0e0e3" /* Theme.border */
        }
    }

    Item {
        anchors.fill: parent
        DV_Text {
            id: rankText
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            horizontalAlignment: Text.AlignHCenter
            size: 15
            weight: Font.Bold
            color: row.banded ? Qt.rgba(1, 1, 1, 0.65) : "#6e6e73" /* Theme.mutedForeground */
            text: DiscoverLayout.persianDigits(String(row.rank))
        }
        DV_Logo {
            id: logo
            anchors.left: rankText.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            url: row.record.logo || ""
            size: row.logoSize
            radius: row.banded ? 11 : 12
        }
        Column {
            id: texts
            anchors.left: logo.right
            anchors.leftMargin: 12
            anchors.right: get.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            DV_Text {
                width: parent.width
                size: 14
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                color: row.banded ? "white" : "#1d1d1f" /* Theme.foreground */
                text: row.record.title
            }
            DV_Text {
                width: parent.width
                size: 12
                maximumLineCount: 1
                elide: Text.ElideRight
                color: row.banded ? Qt.rgba(1, 1, 1, 0.65) : "#6e6e73" /* Theme.mutedForeground */
                text: row.metaText
            }
        }
        DV_GetButton {
            id: get
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            banded: row.banded
            onClicked: row.download()
        }
    }
}
