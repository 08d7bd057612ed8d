import QtQuick
import QtQuick.Controls
import Reveziz

// The page's connection placeholder: what went wrong and a retry.
Column {
    id: placeholder

    signal retry

    objectName: "connectionPlaceholder"
    spacing: 12
    topPadding: 80
    bottomPadding: 80

    DV_Text {
        width: placeholder.width
        horizontalAlignment: Text.AlignHCenter
        size: 18
        weight: Font.Bold
        text: "یک لحظه…"
    }
    DV_Text {
        width: placeholder.width
        horizontalAlignment: Text.AlignHCenter
        size: 13
        wrapMode: Text.Wrap
        color: "#6e6e73" /* Theme.mutedForeground */
        text: "این صفحه هنوز نرسیده است. دوباره امتحان کنید."
    }
    Item {
        width: placeholder.width
        height: retryButton.implicitHeight
        AbstractButton {
            id: retryButton
            objectName: "retry"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: retryText.implicitWidth + 40
            implicitHeight: retryText.implicitHeight + 16
            background: Rectangle {
                radius: height / 2
                color: "#0a60ff" /* Theme.primary */
            }
            DV_Text {
                anchors.centerIn: parent
                id: retryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                size: 13
                weight: Font.Bold
                color: "white"
                text: "تلاش دوباره"
            }
            onClicked: placeholder.retry()
        }
    }
}
