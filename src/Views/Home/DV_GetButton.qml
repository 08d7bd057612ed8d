import QtQuick
import QtQuick.Controls
import Reveziz

// The small "دریافت" pill of a list row; white on the games band.
AbstractButton {
    id: button

    property bool banded: false

    objectName: "getButton"
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 12
    DV_Text {
        anchors.centerIn: parent
        id: label
        size: 12
        weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.banded ? "white" : "#0a60ff" /* Theme.primary */
        text: "دریافت"
    }
    background: Rectangle {
        radius: height / 2
        color: button.banded ? Qt.rgba(1, 1, 1, 0.14) : "#290a60ff" /* Theme.primarySoft */
    }
}
