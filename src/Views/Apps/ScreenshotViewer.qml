pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The full-window screenshot viewer; its keys are taken by the page's key monitor.
Item {
    id: root
    objectName: "screenshotViewer"
    property AppDetailPage page: AppDetailPage {}
    readonly property int index: page.selectedScreenshotIndex
    readonly property var images: page.screenshotsForViewer

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.92)
        MouseArea {
            anchors.fill: parent
            onClicked: root.page.dismissScreenshotViewer()
        }
    }

    CatalogueImage {
        objectName: "viewerImage"
        anchors.centerIn: parent
        width: Math.min(1400, Math.max(0, root.width - 192))
        height: Math.min(860, Math.max(0, root.height - 224))
        url: root.index >= 0 && root.index < root.images.length ? root.images[root.index] : undefined
        fit: true
        showsLoadingIndicator: true
        MouseArea {
            anchors.fill: parent
            anchors.margins: -96
        }
    }

    RowLayout {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 24
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 12

        Rectangle {
            implicitWidth: counter.implicitWidth + 28
            implicitHeight: counter.implicitHeight + 16
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.12)
            border.color: Qt.rgba(1, 1, 1, 0.12)
            Text {
                id: counter
                objectName: "viewerCounter"
                anchors.centerIn: parent
                text: root.page.viewerCounter
                textFormat: Text.PlainText
                font.family: "Vazirmatn"
                font.weight: Font.Medium
                font.pixelSize: 13
                color: Qt.rgba(1, 1, 1, 0.9)
            }
        }
        Item { Layout.fillWidth: true }
        RoundButton {
            objectName: "viewerCloseButton"
            implicitWidth: 36
            implicitHeight: 36
            text: "✕"
            ToolTip.visible: hovered
            ToolTip.text: "بستن (Esc)"
            onClicked: root.page.dismissScreenshotViewer()
        }
    }

    // Previous and next follow the physical arrows: always left to right.
    RowLayout {
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        RoundButton {
            objectName: "viewerPreviousButton"
            implicitWidth: 48
            implicitHeight: 48
            text: "‹"
            enabled: root.index > 0
            opacity: enabled ? 1 : 0.5
            ToolTip.visible: hovered
            ToolTip.text: "تصویر قبلی"
            onClicked: root.page.goToScreenshot(-1)
        }
        Item { Layout.fillWidth: true }
        RoundButton {
            objectName: "viewerNextButton"
            implicitWidth: 48
            implicitHeight: 48
            text: "›"
            enabled: root.index < root.images.length - 1
            opacity: enabled ? 1 : 0.5
            ToolTip.visible: hovered
            ToolTip.text: "تصویر بعدی"
            onClicked: root.page.goToScreenshot(1)
        }
    }
}
