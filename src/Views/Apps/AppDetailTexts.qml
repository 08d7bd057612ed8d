pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// The description, the requirements (rows or free text), the change log and this machine.
ColumnLayout {
    id: root
    property AppDetailPage page: AppDetailPage {}
    readonly property var sections: page.sections
    CatalogueColors { id: colors }
    spacing: 24

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16
        Text {
            text: "درباره این برنامه"
            textFormat: Text.PlainText
            font.family: "Vazirmatn"
            font.bold: true
            font.pixelSize: 20
            color: colors.foreground
        }
        CatalogueHtml {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.sections.content !== undefined
            html: root.sections.content ?? ""
            fontSize: 14
            color: colors.mutedForeground
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: root.sections.specs !== undefined
        spacing: 12
        Text {
            text: "نیازمندی‌ها"
            textFormat: Text.PlainText
            font.family: "Vazirmatn"
            font.bold: true
            font.pixelSize: 18
            color: colors.foreground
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
            Text {
                text: block.modelData.title
                textFormat: Text.PlainText
                font.family: "Vazirmatn"
                font.bold: true
                font.pixelSize: 18
                color: colors.foreground
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: body.implicitHeight + 24
                color: colors.surface
                radius: 12
                border.color: colors.border
                border.width: 1
                CatalogueHtml {
                    id: body
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 12
                    anchors.bottomMargin: 12
                    html: block.text ?? ""
                    fontSize: 13
                    color: colors.mutedForeground
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12
        Text {
            text: "اطلاعات دستگاه شما"
            textFormat: Text.PlainText
            font.family: "Vazirmatn"
            font.bold: true
            font.pixelSize: 18
            color: colors.foreground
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
                    color: colors.surface
                    radius: 10
                    border.color: colors.border
                    border.width: 1
                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        RowLayout {
                            spacing: 6
                            CatalogueIcon {
                                name: card.modelData.icon
                                color: colors.primary
                                size: 14
                            }
                            Text {
                                text: card.modelData.title
                                textFormat: Text.PlainText
                                font.family: "Vazirmatn"
                                font.weight: Font.Medium
                                font.pixelSize: 12
                                color: colors.mutedForeground
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.modelData.value
                            textFormat: Text.PlainText
                            font.family: "Vazirmatn"
                            font.pixelSize: 13
                            color: colors.foreground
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
