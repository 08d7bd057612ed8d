import QtQuick
import QtQuick.Layouts
import Reveziz

// A slim strip over the page while offline or while the service does not answer, with a retry
// and, when the service is unreachable, the connection diagnostics. Takes no room otherwise.
// It comes down from the top edge as it fades in, and goes back up as it fades out (at once when
// the desktop asks for reduced motion), saying what it said until it has gone.
Rectangle {
    id: banner

    // The connection state shown; follows the network monitor.
    property string stateName: AppState.network.stateName
    readonly property var current: ConnectionTexts.banner(banner.stateName)
    // What the strip says: the state's texts while there is something to say, else the last.
    property var texts: current
    onCurrentChanged: {
        if (banner.current.visible)
            banner.texts = banner.current
    }
    // From 0 (gone) to 1 (all there).
    property real presence: banner.current.visible ? 1 : 0
    Behavior on presence {
        enabled: !AppearanceManager.reduceMotion
        NumberAnimation {
            duration: 180
            easing.type: Easing.InOutQuad
        }
    }

    signal showHelp
    // Words for a screen reader as the banner comes and as it goes, once each (see
    // ConnectionTexts.bannerTelling); the frame tells them, the banner being gone for the second.
    signal tell(string text)
    // The state whose banner a reader was told last; empty: none, or told gone.
    property string toldState
    onStateNameChanged: {
        const telling = ConnectionTexts.bannerTelling(banner.toldState, banner.stateName)
        banner.toldState = telling.told
        if (telling.text.length > 0)
            banner.tell(telling.text)
    }

    visible: banner.presence > 0
    implicitHeight: (row.implicitHeight + 16) * banner.presence
    opacity: banner.presence
    clip: true
    color: Theme.alpha(Theme.warning, 0.12)

    // Drawn over the page's top edge while the pointer rests on the page (the frame keeps the
    // page in place): a click on the strip stays on it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    RowLayout {
        id: row
        // Slides in from above: its bottom edge follows the strip's.
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.bottomMargin: 8
        spacing: 10

        SymbolIcon {
            name: banner.texts.symbol
            color: Theme.warning
            size: 15
        }
        AppText {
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
            // What the strip says is an announcement: a screen reader reads it when it comes.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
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
