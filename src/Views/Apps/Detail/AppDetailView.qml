pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The page of one catalogue entry: hero, facts, screenshots, texts, requirements, this
// machine, related items; the screenshot viewer and the versions modal are layers over it.
Item {
    id: root
    objectName: "appDetailView"
    property string slug
    property bool embedded: false
    readonly property alias page: detailPage
    readonly property alias viewModel: vm
    readonly property int inset: detailPage.horizontalInset
    readonly property var sections: detailPage.sections
    readonly property var hardWarning: detailPage.hardWarning
    // For the screenshot runner: the record is shown, or the connection placeholder.
    readonly property bool ready: !!vm.detail || vm.placeholderShown


    AppDetailViewModel {
        id: vm
        slug: root.slug
        network: AppState.network
        placeholderHeld: placeholder.holding
    }

    AppDetailPage {
        id: detailPage
        viewModel: vm
        appState: AppState
        embedded: root.embedded
        keyWindow: root.Window.window
        keyLayer: root
        // A reader is told what the page opened on.
        onArrived: text => arrival.say(text)
    }

    Announcer {
        id: arrival
        objectName: "arrivalAnnouncer"
        // Under a sheet or card that covers the page, what it last said is out of reach too.
        ScreenReader.hidden: OnScreen.underCover
    }

    Component.onCompleted: detailPage.appeared()
    Component.onDestruction: vm.cancel()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // --- The state layer -------------------------------------------------------------------
    // While the record is awaited: the arc, and after a few seconds the words saying what for.
    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 14
        visible: vm.spinnerShown
        Spinner {
            id: detailProgress
            objectName: "detailProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 28
            lineWidth: 3
            color: Theme.primary
        }
        WaitWords {
            objectName: "detailWaitWords"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            waiting: detailProgress.longWait
            text: "در انتظار پاسخ سرور برای صفحه‌ی برنامه…"
            font: AppFont.regular(13)
            color: Theme.mutedForeground
        }
    }

    ConnectionPlaceholder {
        id: placeholder
        objectName: "detailPlaceholder"
        anchors.fill: parent
        visible: vm.placeholderShown
        // An opened page tells its arrival itself (AppDetailPage.arrived); the apps list's own
        // one only once it comes back in its placeholder's place.
        pageShown: !!vm.detail
        arrivalText: root.embedded && vm.detail ? detailPage.arrivalText() : ""
        // Kept over the load it asks for.
        loading: vm.isLoading
        onRetry: vm.load()
    }

    Flickable {
        id: scroller
        objectName: "detailScroll"
        anchors.fill: parent
        visible: !!vm.detail
        // Not read under the screenshot viewer or the versions modal.
        ScreenReader.hidden: OnScreen.underCover
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            AppDetailHero {
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                Layout.topMargin: 24
                Layout.bottomMargin: 20
                z: 1
                page: detailPage
                detail: vm.detail ?? ({})
            }

            AppDetailMetaStrip {
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                Layout.bottomMargin: 24
                page: detailPage
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                implicitHeight: 1
                color: Theme.border
            }

            AppDetailScreenshots {
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                visible: screenshots.length > 0
                inset: root.inset
                screenshots: detailPage.screenshots
                onOpened: index => detailPage.openScreenshot(index)
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                implicitHeight: 1
                color: Theme.border
            }

            AppDetailTexts {
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                page: detailPage
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                implicitHeight: 1
                color: Theme.border
                visible: related.visible
            }

            AppDetailRelated {
                id: related
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                items: root.sections.related ?? []
                visible: items.length > 0
                onOpened: index => detailPage.openRelated(index)
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: 40
            }
        }
    }

    // --- The screenshot viewer: it fades in and out over 0.18 s --------------------------
    FadingLayer {
        objectName: "screenshotViewerLayer"
        anchors.fill: parent
        shown: detailPage.viewerOpen
        ScreenshotViewer {
            anchors.fill: parent
            page: detailPage
        }
    }

    // --- The versions modal: it fades in and out over 0.2 s ------------------------------
    FadingLayer {
        objectName: "versionsModalLayer"
        anchors.fill: parent
        shown: detailPage.versionsModalVisible
        duration: 200
        VersionsModal {
            anchors.fill: parent
            page: detailPage
        }
    }

    // --- The question before downloading a version this machine cannot run ----------------
    // Read as a dialog named by its title and described by its sentence; the focus starts on
    // "دانلود به هر حال", so Return answers it, and Escape or "انصراف" requests nothing.
    SheetPopup {
        id: hardWarningDialog
        objectName: "hardWarningDialog"
        title: root.hardWarning.title ?? ""
        message: root.hardWarning.message ?? ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 380
        padding: 20
        topPadding: 20
        bottomPadding: 20
        closePolicy: Popup.CloseOnEscape
        // Escape, or "انصراف": the question was left unanswered.
        onClosed: if (root.hardWarning.title !== undefined) detailPage.cancelHardWarning()

        Connections {
            target: detailPage
            function onHardWarningChanged() {
                if (root.hardWarning.title !== undefined)
                    hardWarningDialog.open()
                else
                    hardWarningDialog.close()
            }
        }

        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.color: Theme.border
            border.width: 1
        }
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        contentItem: ColumnLayout {
            // What lies under the question holds still while it is asked.
            OnScreen.covers: true
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            spacing: 8
            AppText {
                objectName: "hardWarningTitle"
                Layout.fillWidth: true
                text: hardWarningDialog.title
                Accessible.role: Accessible.Heading
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font: AppFont.bold(15)
                color: Theme.foreground
            }
            AppText {
                objectName: "hardWarningMessage"
                Layout.fillWidth: true
                text: hardWarningDialog.message
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font: AppFont.regular(13)
                color: Theme.mutedForeground
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                SheetButton {
                    objectName: "downloadAnywayButton"
                    title: "دانلود به هر حال"
                    isDefault: true
                    focus: true
                    onClicked: {
                        detailPage.confirmHardWarning()
                        hardWarningDialog.close()
                    }
                }
                SheetButton {
                    objectName: "cancelWarningButton"
                    title: "انصراف"
                    onClicked: hardWarningDialog.close()
                }
            }
        }
    }
}
