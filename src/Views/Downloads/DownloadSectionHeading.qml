import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The heading of a section of the downloads page: its title with the list-wide action, above the
// section's card of rows.
Item {
    id: heading
    objectName: "downloadSection_" + (section.id || "")

    // The section's heading fields (DownloadsPage.headings).
    property var section: ({})
    property DownloadsPage page

    implicitHeight: 18 + titleRow.implicitHeight + 6

    RowLayout {
        id: titleRow
        y: 18
        x: 4
        width: parent.width - 8

        AppText {
            objectName: "sectionTitle"
            text: heading.section.title || ""
            textFormat: Text.PlainText
            font: AppFont.bold(12)
            color: Theme.mutedForeground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "sectionAction_" + heading.section.id
            Accessible.name: heading.section.actionLabel || ""
            visible: (heading.section.actionLabel || "").length > 0
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            onClicked: heading.page.runSectionAction(heading.section.id)
            contentItem: AppText {
                text: heading.section.actionLabel || ""
                textFormat: Text.PlainText
                font: AppFont.regular(12)
                color: Theme.primary
            }
        }
    }
}
