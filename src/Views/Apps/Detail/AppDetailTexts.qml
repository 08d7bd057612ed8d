pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// The description, the requirements (rows or free text), the change log and this machine.
ColumnLayout {
    id: root
    property AppDetailPage page: AppDetailPage {}
    readonly property var sections: page.sections
    spacing: 24

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16
        AppText {
            text: "درباره این برنامه"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.bold(20)
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: Theme.foreground
        }
        HTMLText {
            objectName: "descriptionText"
            // A reader meets what the app is by Tab, after the screenshots.
            readByTab: true
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.sections.content !== undefined
            html: root.sections.content ?? ""
            fontSize: 14
            color: Theme.mutedForeground
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: root.sections.specs !== undefined
        spacing: 12
        AppText {
            text: "نیازمندی‌ها"
            Accessible.role: Accessible.Heading
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.bold(18)
            color: Theme.foreground
        }
        CompatibilitySpecsView {
            Layout.fillWidth: true
            specs: root.sections.specs ?? ({})
        }
    }

    Repeater {
        model: [
            { key: "requirement", title: "نیازمندی‌ها" },
            { key: "changeLog", title: "تغییرات این نسخه" }
        ]
        delegate: ColumnLayout {
            id: block
            required property var modelData
            readonly property var text: root.sections[modelData.key]
            Layout.fillWidth: true
            visible: text !== undefined
            spacing: 12
            AppText {
                text: block.modelData.title
                Accessible.role: Accessible.Heading
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.bold(18)
                color: Theme.foreground
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: body.implicitHeight + 24
                color: Theme.surface
                radius: 12
                border.color: Theme.border
                border.width: 1
                HTMLText {
                    id: body
                    x: 16
                    y: 12
                    width: parent.width - 32
                    html: block.text ?? ""
                    fontSize: 13
                    color: Theme.mutedForeground
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12
        AppText {
            text: "اطلاعات دستگاه شما"
            Accessible.role: Accessible.Heading
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.bold(18)
            color: Theme.foreground
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: root.page.systemInfoCards
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: cardColumn.implicitHeight + 24
                    color: Theme.surface
                    radius: 10
                    border.color: Theme.border
                    border.width: 1
                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        RowLayout {
                            spacing: 6
                            SymbolIcon {
                                name: card.modelData.icon
                                color: Theme.primary
                                size: 14
                            }
                            AppText {
                                text: card.modelData.title
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                font: AppFont.medium(12)
                                color: Theme.mutedForeground
                            }
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: card.modelData.value
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.regular(13)
                            color: Theme.foreground
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
