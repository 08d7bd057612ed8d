import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: "ریویزیز"
    font.family: "Vazirmatn"

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Label {
        objectName: "welcome"
        anchors.centerIn: parent
        text: "به ریویزیز خوش آمدید"
        font.pixelSize: 28
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
    }
}
