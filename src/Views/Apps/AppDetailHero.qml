pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The top of an item's page: logo, title, subtitle and the action row.
RowLayout {
    id: root
    property AppDetailPage page: AppDetailPage {}
    property var detail: ({})
    readonly property var hero: page.hero
    CatalogueColors { id: colors }
    spacing: 18

    CatalogueImage {
        Layout.preferredWidth: 96
        Layout.preferredHeight: 96
        Layout.alignment: Qt.AlignVCenter
        url: root.detail.logo
        placeholderColor: colors.surfaceElevated
        radius: 22
        border.color: colors.border
        border.width: 0.5
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 4

        Text {
            Layout.fillWidth: true
            objectName: "heroTitle"
            text: root.detail.title ?? ""
            textFormat: Text.PlainText
            font.family: "Vazirmatn"
            font.bold: true
            font.pixelSize: 24
            color: colors.foreground
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 17
        }
        Text {
            Layout.fillWidth: true
            text: root.hero.subtitle ?? ""
            textFormat: Text.PlainText
            font.family: "Vazirmatn"
            font.pixelSize: 13
            color: colors.mutedForeground
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.topMargin: 8
            spacing: 8

            Button {
                id: downloadButton
                objectName: "heroDownloadButton"
                text: root.hero.restingTitle ?? ""
                font.family: "Vazirmatn"
                enabled: !(root.hero.installedCurrent ?? false)
                onClicked: root.page.startDownload()
            }
            CompatibilityPill {
                objectName: "heroPill"
                shown: root.hero.showPill ?? false
                style: root.hero.verdictStyle ?? ({})
            }
            Button {
                objectName: "otherVersionsButton"
                visible: root.hero.hasOtherVersions ?? false
                text: "نسخه‌های دیگر"
                font.family: "Vazirmatn"
                font.weight: Font.Medium
                font.pixelSize: 13
                onClicked: root.page.showVersionsModal = true
            }
        }
    }
}
