import QtQuick
import QtQuick.Controls
import Reveziz

// A section title, with the "مشاهده همه" link at the left edge when the section has one.
Item {
    id: header

    property string title
    property bool hasViewAll: false

    signal viewAll

    implicitHeight: Math.max(titleText.implicitHeight, link.implicitHeight)

    DV_Text {
        id: titleText
        anchors.left: parent.left
        anchors.right: header.hasViewAll ? link.left : parent.right
        anchors.rightMargin: header.hasViewAll ? 8 : 0
        size: 22
        weight: Font.Bold
        wrapMode: Text.Wrap
        text: header.title
    }

    AbstractButton {
        id: link
        objectName: "viewAll"
        visible: header.hasViewAll
        anchors.right: parent.right
        anchors.baseline: titleText.baseline
        implicitWidth: linkText.implicitWidth
        implicitHeight: linkText.implicitHeight
        DV_Text {
            anchors.centerIn: parent
            id: linkText
            size: 13
            weight: Font.Bold
            color: "#0a60ff" /* Theme.primary */
            text: "مشاهده همه"
        }
        background: null
        onClicked: header.viewAll()
    }
}
