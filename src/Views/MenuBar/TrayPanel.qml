import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The panel opened from the tray icon: open the main window or quit for real.
Rectangle {
    id: panel
    objectName: "trayPanel"
    width: 340
    height: 500
    color: palette.window
    border.color: palette.mid
    radius: 10

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            text: AppInfo.name
            font.family: "Vazirmatn"
            font.pixelSize: 20
            font.weight: Font.Bold
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "openButton"
            text: "باز کردن پنجره"
            font.family: "Vazirmatn"
            Layout.fillWidth: true
            onClicked: MenuBarController.openMainWindow()
        }

        Button {
            objectName: "quitButton"
            text: "خروج کامل"
            font.family: "Vazirmatn"
            Layout.fillWidth: true
            onClicked: MenuBarController.quitForReal()
        }
    }

    Keys.onEscapePressed: MenuBarController.closePanel()
}
