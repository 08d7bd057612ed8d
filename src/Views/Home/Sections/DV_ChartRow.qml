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
        color: row.hovered ? (row.banded ? Qt.rgba(1, 1, 1, 0.04) : Theme.hover) : "transparent"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: row.banded ? Qt.rgba(1, 1, 1, 0.1) : Theme.border
        }
    }

    Item {
        anchors.fill: parent
        AppText {
            id: rankText
            font: AppFont.bold(15)
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            horizontalAlignment: Text.AlignHCenter
            color: row.banded ? Qt.rgba(1, 1, 1, 0.65) : Theme.mutedForeground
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
            AppText {
                font: AppFont.bold(14)
                textFormat: Text.PlainText
                width: parent.width
                maximumLineCount: 1
                elide: Text.ElideRight
                color: row.banded ? "white" : Theme.foreground
                text: row.record.title
            }
            // The category may shorten; the size is always whole ("۱۵۶ مگابایت", never "۱۵۶ مگا…").
            Row {
                objectName: "chartMeta"
                width: parent.width
                AppText {
                    objectName: "chartCategory"
                    font: AppFont.regular(12)
                    textFormat: Text.PlainText
                    width: Math.min(implicitWidth, parent.width - chartSize.implicitWidth)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    color: row.banded ? Qt.rgba(1, 1, 1, 0.65) : Theme.mutedForeground
                    text: DiscoverLayout.metaCategoryPart(row.record, row.banded ? "بازی" : "برنامه")
                }
                AppText {
                    id: chartSize
                    objectName: "chartSize"
                    font: AppFont.regular(12)
                    textFormat: Text.PlainText
                    color: row.banded ? Qt.rgba(1, 1, 1, 0.65) : Theme.mutedForeground
                    text: DiscoverLayout.metaSizePart(row.record)
                }
            }
        }
        DV_GetButton {
            id: get
            Accessible.name: "دریافت " + (row.record.title ?? "")
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            banded: row.banded
            onClicked: row.download()
        }
    }
}
