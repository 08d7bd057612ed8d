import QtQuick
import QtQuick.Controls

// Placeholder until its screen lands: the main window hosts this file by name.
Item {
    id: page
    objectName: "settingsView"

    Label {
        anchors.centerIn: parent
        text: "تنظیمات"
        textFormat: Text.PlainText
        font.pixelSize: 20
    }
}
