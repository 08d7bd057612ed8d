pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The full-window screenshot viewer; its keys are taken by the page's key monitor, Tab stays
// among its buttons.
ModalCard {
    id: root
    objectName: "screenshotViewer"
    title: "پیش‌نمایش " + root.shownCounter
    closesOnEscape: false
    property AppDetailPage page: AppDetailPage {}
    readonly property int index: page.selectedScreenshotIndex
    readonly property var images: page.screenshotsForViewer

    // A round translucent button of the viewer: a symbol on a dark glass circle.
    component RoundGlassButton: AbstractButton {
        id: glass
        Accessible.name: glass.tip.replace(" (Esc)", "")
        property string symbol
        property real diameter: 48
        property real symbolSize: 18
        property string tip
        implicitWidth: diameter
        implicitHeight: diameter
        hoverEnabled: true
        opacity: enabled ? 1 : 0.5
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: glass.symbol
                size: glass.symbolSize
                color: Qt.rgba(1, 1, 1, glass.enabled ? 0.95 : 0.25)
            }
        }
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(0.35, 0.35, 0.38, 0.55)
            border.color: Qt.rgba(1, 1, 1, 0.12)
            border.width: 1
        }
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.92)
        TapHandler {
            onTapped: root.page.dismissScreenshotViewer()
        }
    }

    // The screenshot on show stays while the viewer fades out, as does its counter.
    property int shownIndex: -1
    property string shownCounter
    onIndexChanged: root.showScreenshot()
    onImagesChanged: root.showScreenshot()
    Component.onCompleted: root.showScreenshot()

    // Each screenshot comes in from 0.98 of its size as it fades in, and the one it replaces
    // leaves the same way, over 0.18 s easing in and out; at once with reduced motion.
    property Slide front: slideA
    function showScreenshot() {
        if (root.index < 0 || root.index >= root.images.length)
            return
        root.shownCounter = root.page.viewerCounter
        const url = root.images[root.index]
        if (root.shownIndex === root.index && root.front.url === url)
            return
        // Another picture while the viewer is open (the arrows, its buttons): a reader hears which
        // of how many, as the viewer's title says it; the keyboard stays where it is. Its first
        // picture is told with the viewer as it opens.
        if (root.visible && root.enabled && root.shownIndex >= 0)
            pictureTelling.say(root.title)
        root.shownIndex = root.index
        const entering = root.front === slideA ? slideB : slideA
        const leaving = root.front
        swap.stop()
        if (entering.url !== url) {
            entering.url = url
            entering.presence = 0
        }
        if (AppearanceManager.reduceMotion) {
            entering.presence = 1
            leaving.presence = 0
        }
        root.front = entering
        if (AppearanceManager.reduceMotion)
            return
        swap.entering = entering
        swap.leaving = leaving
        swap.start()
    }
    ParallelAnimation {
        id: swap
        property Item entering: slideA
        property Item leaving: slideB
        NumberAnimation {
            target: swap.entering
            property: "presence"
            to: 1
            duration: 180
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: swap.leaving
            property: "presence"
            to: 0
            duration: 180
            easing.type: Easing.InOutQuad
        }
    }

    component Slide: RemoteImage {
        property real presence: 0
        anchors.fill: parent
        visible: presence > 0
        opacity: presence
        scale: 0.98 + 0.02 * presence
        contentMode: "fit"
        placeholderColor: "transparent"
        showsLoadingIndicator: true
    }

    Item {
        // The image with its margin, which takes taps so that they never reach the backdrop.
        anchors.centerIn: parent
        width: image.width + 192
        height: image.height + 224
        MouseArea {
            objectName: "viewerMargin"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Item {
            id: image
            objectName: "viewerImage"
            anchors.centerIn: parent
            width: Math.min(1400, Math.max(0, root.width - 192))
            height: Math.min(860, Math.max(0, root.height - 224))
            Slide {
                id: slideA
                objectName: "viewerSlideA"
            }
            Slide {
                id: slideB
                objectName: "viewerSlideB"
            }
        }
    }

    RowLayout {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 24
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 12

        Rectangle {
            implicitWidth: counter.implicitWidth + 28
            implicitHeight: counter.implicitHeight + 16
            radius: height / 2
            color: Qt.rgba(0.35, 0.35, 0.38, 0.55)
            border.color: Qt.rgba(1, 1, 1, 0.12)
            border.width: 1
            AppText {
                id: counter
                objectName: "viewerCounter"
                anchors.centerIn: parent
                text: root.shownCounter
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.medium(13)
                color: Qt.rgba(1, 1, 1, 0.9)
            }
        }
        Item {
            Layout.fillWidth: true
        }
        RoundGlassButton {
            objectName: "viewerCloseButton"
            diameter: 36
            symbol: "xmark"
            symbolSize: 14
            tip: "بستن (Esc)"
            onClicked: root.page.dismissScreenshotViewer()
        }
    }

    // Previous and next follow the physical arrows: always left to right.
    RowLayout {
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        RoundGlassButton {
            objectName: "viewerPreviousButton"
            symbol: "chevron.left"
            tip: "تصویر قبلی"
            enabled: root.index > 0
            onClicked: root.page.goToScreenshot(-1)
        }
        Item {
            Layout.fillWidth: true
        }
        RoundGlassButton {
            objectName: "viewerNextButton"
            symbol: "chevron.right"
            tip: "تصویر بعدی"
            enabled: root.index < root.images.length - 1
            onClicked: root.page.goToScreenshot(1)
        }
    }

    // Says the picture moved to. Declared last: nothing of the viewer is drawn over it.
    Announcer {
        id: pictureTelling
        objectName: "viewerPictureAnnouncer"
    }
}
