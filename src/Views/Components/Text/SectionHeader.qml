import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The title row of a content section, with an optional link at the far end.
RowLayout {
    id: header

    property string title
    // The link's label; empty: no link.
    property string actionLabel

    signal actionTriggered

    AppText {
        text: header.title
        Accessible.role: Accessible.Heading
        font: AppFont.bold(16)
        color: Theme.foreground
        textFormat: Text.PlainText
        elide: Text.ElideRight
        Layout.fillWidth: false
    }
    Item {
        Layout.fillWidth: true
    }
    AbstractButton {
        objectName: "sectionHeaderAction"
        Accessible.name: header.actionLabel
        visible: header.actionLabel.length > 0
        hoverEnabled: true
        padding: 0
        onClicked: header.actionTriggered()
        contentItem: RowLayout {
            spacing: 4
            SymbolIcon {
                name: "chevron.left"
                color: Theme.primary
                size: 11
            }
            AppText {
                text: header.actionLabel
                font: AppFont.medium(12)
                color: Theme.primary
                textFormat: Text.PlainText
            }
        }
        background: Item {}
    }
}
