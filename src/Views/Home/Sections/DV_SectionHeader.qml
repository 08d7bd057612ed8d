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

    AppText {
        id: titleText
        font: AppFont.bold(22)
        Accessible.role: Accessible.Heading
        Accessible.name: text
        color: Theme.foreground
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.right: header.hasViewAll ? link.left : parent.right
        anchors.rightMargin: header.hasViewAll ? 8 : 0
        wrapMode: Text.Wrap
        text: header.title
    }

    AbstractButton {
        id: link
        objectName: "viewAll"
        Accessible.name: "مشاهده همه " + titleText.text
        visible: header.hasViewAll
        anchors.right: parent.right
        anchors.baseline: titleText.baseline
        implicitWidth: linkText.implicitWidth
        implicitHeight: linkText.implicitHeight
        AppText {
            id: linkText
            font: AppFont.bold(13)
            textFormat: Text.PlainText
            anchors.centerIn: parent
            color: Theme.primary
            text: "مشاهده همه"
        }
        background: null
        onClicked: header.viewAll()
    }
}
