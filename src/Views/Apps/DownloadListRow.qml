pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One download: icon, title line with version and attempts, status line, progress bar, the
// primary control, the controls shown while hovered, and the context menu.
Rectangle {
    id: rowView
    objectName: "downloadRow_" + row.id

    required property var row
    property DownloadsPage page

    readonly property var status: row.status
    readonly property bool dimmed: status.dimmed
    readonly property color warningColor: "#d97706"
    readonly property color mutedColor: palette.placeholderText

    implicitHeight: 58
    color: hover.hovered ? palette.alternateBase : "transparent"

    HoverHandler { id: hover }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.popup()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 8
            clip: true
            color: palette.alternateBase
            opacity: rowView.dimmed ? 0.5 : 1
            Image {
                anchors.fill: parent
                source: rowView.row.logo
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "rowTitle"
                    text: rowView.row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.maximumWidth: 260
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: rowView.dimmed ? rowView.mutedColor : palette.text
                }
                Label {
                    visible: text.length > 0
                    text: rowView.row.version
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: rowView.mutedColor
                }
                Label {
                    visible: text.length > 0
                    text: rowView.row.attemptsText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: rowView.mutedColor
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                Label {
                    id: statusLabel
                    objectName: "rowStatus"
                    Layout.maximumWidth: 320
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: rowView.status.warning ? rowView.warningColor : rowView.mutedColor
                    text: rowView.status.countdown
                          ? rowView.page.retryCountdownText(rowView.row.nextRetryAt, rowView.row.retryCount)
                          : rowView.status.text

                    // The countdown ticks once a second while it shows.
                    Timer {
                        running: rowView.status.countdown
                        repeat: true
                        interval: 1000
                        onTriggered: statusLabel.text = rowView.page.retryCountdownText(rowView.row.nextRetryAt,
                                                                                        rowView.row.retryCount)
                    }
                }
            }

            Item {
                id: track
                objectName: "rowProgress"
                visible: rowView.status.bar !== "none"
                Layout.fillWidth: true
                Layout.preferredHeight: 3

                Rectangle {
                    anchors.fill: parent
                    radius: 1.5
                    color: palette.alternateBase
                }
                Rectangle {
                    visible: rowView.status.bar === "fill"
                    height: parent.height
                    radius: 1.5
                    width: track.width * rowView.status.fill
                    anchors.left: parent.left // the leading edge once mirrored
                    color: rowView.status.barColor === "warning" ? rowView.warningColor
                         : rowView.status.barColor === "paused" ? Qt.rgba(0.5, 0.5, 0.5, 0.6)
                         : palette.highlight
                    Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                }
                // A segment sliding back and forth while the progress cannot be measured.
                Rectangle {
                    id: segment
                    objectName: "indeterminateBar"
                    visible: rowView.status.bar === "indeterminate"
                    property real phase
                    width: track.width * 0.25
                    height: parent.height
                    radius: 1.5
                    color: palette.highlight
                    x: track.width - width - phase * 0.75 * track.width
                    SequentialAnimation {
                        running: segment.visible
                        loops: Animation.Infinite
                        NumberAnimation {
                            target: segment; property: "phase"
                            from: 0; to: 1; duration: 1100; easing.type: Easing.InOutQuad
                        }
                        NumberAnimation {
                            target: segment; property: "phase"
                            from: 1; to: 0; duration: 1100; easing.type: Easing.InOutQuad
                        }
                    }
                }
            }
        }

        Repeater {
            model: hover.hovered ? rowView.row.secondary : []
            delegate: DownloadRowButton {
                required property var modelData
                control: modelData
                onActivated: rowView.page.perform(rowView.row.id, modelData.action)
            }
        }
        Repeater {
            model: rowView.row.primary
            delegate: DownloadRowButton {
                required property var modelData
                control: modelData
                progress: rowView.status.fill
                onActivated: rowView.page.perform(rowView.row.id, modelData.action)
            }
        }
    }

    Menu {
        id: contextMenu
        Repeater {
            model: rowView.row.menu
            delegate: MenuItem {
                required property var modelData
                text: modelData.title
                visible: modelData.type !== "divider"
                height: visible ? implicitHeight : 0
                onTriggered: rowView.page.perform(rowView.row.id, modelData.action)
            }
        }
    }
}
