import QtQuick
import Reveziz

// The downloads row's icon: its symbol, or a small ring over every queued and running
// download; the symbol hops once when a download completes, and a green dot stays on it while
// a completion has not been seen on the downloads page.
Item {
    id: icon
    objectName: "downloadsSidebarIcon"

    property SidebarModel sidebarModel
    property string symbol: "arrow.down.circle"
    property real bounce: 0

    implicitWidth: 18
    implicitHeight: 18

    SymbolIcon {
        objectName: "downloadsSymbol"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: icon.bounce
        visible: icon.sidebarModel !== null && !icon.sidebarModel.ringVisible
        name: icon.symbol
        size: 13
        color: Theme.primary
    }

    DownloadRing {
        objectName: "downloadsRing"
        anchors.centerIn: parent
        visible: icon.sidebarModel !== null && icon.sidebarModel.ringVisible
        phase: icon.sidebarModel !== null && icon.sidebarModel.ringIndeterminate ? "connecting" : "downloading"
        progress: icon.sidebarModel ? icon.sidebarModel.ringProgress : 0
        size: 14
        lineWidth: 2
        showsGlyph: false
    }

    Rectangle {
        objectName: "unseenDot"
        x: (icon.width - 13) / 2 - 2 + 13 - width
        y: (icon.height - 13) / 2 - 1
        width: 6
        height: 6
        radius: 3
        color: Theme.success
        visible: icon.sidebarModel !== null && icon.sidebarModel.dotVisible
    }

    SequentialAnimation {
        id: hop
        NumberAnimation { target: icon; property: "bounce"; to: -4; duration: 180; easing.type: Easing.OutBack }
        NumberAnimation { target: icon; property: "bounce"; to: 0; duration: 260; easing.type: Easing.OutBack }
    }

    Connections {
        target: icon.sidebarModel
        function onHop() {
            if (!AppearanceManager.reduceMotion)
                hop.restart()
        }
    }
}
