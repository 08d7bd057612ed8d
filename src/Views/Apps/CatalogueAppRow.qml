pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One item of a collection or creator card: logo tile, title, subtitle pieces and a download
// pill; a click anywhere else opens the item.
Item {
    id: root
    property var item: ({})
    // The subtitle's pieces; every piece after the first stands after a separator.
    property var pieces: []
    property bool showDivider: false
    signal tapped()
    signal download()

    objectName: "catalogueRow_" + (item.slug ?? "")
    implicitHeight: content.implicitHeight + 28 + (showDivider ? 1 : 0)
    Accessible.role: Accessible.Button
    Accessible.name: CatalogueText.accessibilityLabel(item)
    // The keyboard reaches the row and opens it as a button would.
    activeFocusOnTab: true
    Accessible.onPressAction: root.tapped()
    Keys.onSpacePressed: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()

    Rectangle {
        id: background
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: content.implicitHeight + 28
        color: hover.hovered ? Theme.alpha(Theme.muted, 0.4) : "transparent"
        Behavior on color {
            ColorAnimation {
                duration: 120
                easing.type: Easing.OutQuad
            }
        }
        HoverHandler { id: hover }
        MouseArea {
            anchors.fill: parent
            onClicked: root.tapped()
        }
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 14
        spacing: 14

        Item {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            Rectangle {
                // The tile's shadow.
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: -2
                radius: 14
                color: Qt.rgba(0, 0, 0, 0.06)
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.muted
            }
            RemoteImage {
                anchors.fill: parent
                url: root.item.logo ?? ""
                placeholderColor: Theme.surfaceElevated
                radius: 14
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppText {
                Layout.fillWidth: true
                text: root.item.title ?? ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.bold(15)
                color: Theme.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: root.pieces
                    delegate: RowLayout {
                        id: piece
                        required property string modelData
                        required property int index
                        spacing: 6
                        AppText {
                            visible: piece.index > 0
                            text: "•"
                            Accessible.ignored: true
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.regular(12)
                            color: Theme.alpha(Theme.mutedForeground, 0.6)
                        }
                        AppText {
                            text: piece.modelData
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.regular(12)
                            color: Theme.mutedForeground
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }
        Rectangle {
            objectName: "rowDownloadPill"
            implicitWidth: pillText.implicitWidth + 32
            implicitHeight: pillText.implicitHeight + 12
            radius: height / 2
            color: Theme.primarySofter
            AppText {
                id: pillText
                anchors.centerIn: parent
                text: "دریافت"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.bold(11)
                color: Theme.primary
            }
            // The keyboard reaches it and presses it as a button.
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "دریافت " + (root.item.title ?? "")
            Accessible.onPressAction: root.download()
            Keys.onSpacePressed: root.download()
            Keys.onReturnPressed: root.download()
            Keys.onEnterPressed: root.download()
            MouseArea {
                anchors.fill: parent
                onClicked: root.download()
            }
        }
    }

    Rectangle {
        visible: root.showDivider
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        // The divider begins under the texts, on the leading side (anchors mirror).
        anchors.leftMargin: 88
        height: 1
        color: Theme.border
    }
}
