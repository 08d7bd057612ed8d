import QtQuick
import QtQuick.Layouts
import Reveziz

// A slim strip over the page while offline or while the service does not answer, with a retry
// and, when the service is unreachable, the connection diagnostics. Takes no room otherwise.
Rectangle {
    id: banner

    // The connection state shown; follows the network monitor.
    property string stateName: AppState.network.stateName
    readonly property var texts: ConnectionTexts.banner(banner.stateName)

    signal showHelp

    visible: banner.texts.visible
    implicitHeight: visible ? row.implicitHeight + 16 : 0
    color: Theme.alpha(Theme.warning, 0.12)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10

        SymbolIcon {
            name: banner.texts.symbol
            color: Theme.warning
            size: 15
        }
        Text {
            objectName: "bannerText"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            textFormat: Text.PlainText
            text: banner.texts.text
            font: AppFont.medium(12)
            color: Theme.mutedForeground
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            Layout.minimumWidth: 8
        }
        TextLink {
            objectName: "bannerHelp"
            visible: banner.texts.showsHelp
            title: "عیب‌یابی اتصال"
            onClicked: banner.showHelp()
        }
        TextLink {
            objectName: "bannerRetry"
            title: "تلاش دوباره"
            onClicked: AppState.network.recheck()
        }
    }
}
