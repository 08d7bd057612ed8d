pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One section of the downloads page: its title with the list-wide action, and a card of rows.
ColumnLayout {
    id: sectionView
    objectName: "downloadSection_" + (section.id || "")

    required property var section
    // The section's rows, kept by item id: a row's delegate lives as long as its item stays.
    property QtObject rowsModel
    property DownloadsPage page

    readonly property bool attention: section.kind === "attention"

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4

        Text {
            objectName: "sectionTitle"
            text: sectionView.section.title
            textFormat: Text.PlainText
            font: AppFont.bold(12)
            color: Theme.mutedForeground
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "sectionAction_" + sectionView.section.id
            Accessible.name: sectionView.section.actionLabel
            visible: sectionView.section.actionLabel.length > 0
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            onClicked: sectionView.page.runSectionAction(sectionView.section.id)
            contentItem: Text {
                text: sectionView.section.actionLabel
                textFormat: Text.PlainText
                font: AppFont.regular(12)
                color: Theme.primary
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight
        radius: 10
        clip: true
        color: sectionView.attention ? Theme.alpha(Theme.warning, 0.05) : Theme.background
        border.width: 0.5
        border.color: sectionView.attention ? Theme.alpha(Theme.warning, 0.35) : Theme.border

        Column {
            id: rows
            width: parent.width

            Repeater {
                model: sectionView.rowsModel
                delegate: Column {
                    id: rowBox
                    // The row's fields one by one: a tick changes only those that moved.
                    required property var model // the id: a property cannot be named so
                    required property string title
                    required property string version
                    required property string logo
                    required property string attemptsText
                    required property string spokenName
                    required property var nextRetryAt
                    required property int retryCount
                    required property var status
                    required property string ringPhase
                    required property real ringProgress
                    required property var primary
                    required property var secondary
                    required property var menu
                    required property int index
                    width: rows.width

                    Rectangle {
                        visible: rowBox.index > 0
                        x: rowBox.LayoutMirroring.enabled ? 0 : 62
                        width: parent.width - 62
                        height: 1
                        color: Theme.border
                    }
                    DownloadListRow {
                        width: parent.width
                        itemId: rowBox.model.id
                        title: rowBox.title
                        version: rowBox.version
                        logo: rowBox.logo
                        attemptsText: rowBox.attemptsText
                        spokenName: rowBox.spokenName
                        nextRetryAt: rowBox.nextRetryAt
                        retryCount: rowBox.retryCount
                        status: rowBox.status
                        ringPhase: rowBox.ringPhase
                        ringProgress: rowBox.ringProgress
                        primary: rowBox.primary
                        secondary: rowBox.secondary
                        menu: rowBox.menu
                        page: sectionView.page
                    }
                }
            }
        }
    }
}
