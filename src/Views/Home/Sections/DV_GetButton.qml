import QtQuick
import QtQuick.Controls
import Reveziz

// The small "دریافت" pill of a list row; white on the games band.
AbstractButton {
    id: button
    Accessible.name: "دریافت"

    property bool banded: false

    objectName: "getButton"
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 12
    AppText {
        id: label
        font: AppFont.bold(12)
        textFormat: Text.PlainText
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.banded ? "white" : Theme.primary
        text: "دریافت"
    }
    background: Rectangle {
        radius: height / 2
        color: button.banded ? Qt.rgba(1, 1, 1, 0.14) : Theme.primarySoft
    }
}
