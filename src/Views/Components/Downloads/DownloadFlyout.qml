import QtQuick
import QtQuick.Layouts
import Reveziz

// The statistics panel under a download button: percent and status, a thin progress bar, the
// sizes and the speed (on a line of its own when they do not fit on one). 210 wide.
Rectangle {
    id: flyout

    property var stats: ({ percent: "", size: "", speed: "", eta: "" })
    property real progress: 0
    property bool isPaused: false
    property bool waitingForNetwork: false

    width: 210
    implicitHeight: column.implicitHeight + 20
    height: implicitHeight
    radius: 10
    color: Theme.popover
    border.width: 0.5
    border.color: Theme.border

    // The shadow: black at 14 %, 12 soft and 6 down.
    SoftShadow {
        radius: flyout.radius
        blur: 12
        offsetY: 6
        strength: 0.14
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            AppText {
                objectName: "flyoutPercent"
                textFormat: Text.PlainText
                text: flyout.stats.percent
                font: AppFont.bold(15)
                color: Theme.foreground
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }
            AppText {
                objectName: "flyoutStatus"
                // The panel keeps its width: a line longer than it shortens its texts.
                Layout.maximumWidth: implicitWidth
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: flyout.isPaused ? "متوقف"
                    : flyout.waitingForNetwork ? "منتظر اینترنت"
                    : flyout.stats.eta.length > 0 ? flyout.stats.eta : "…"
                font: AppFont.regular(11)
                color: Theme.mutedForeground
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 3
            radius: 1.5
            color: Theme.muted
            Rectangle {
                // The leading edge: the right one in the right-to-left window.
                anchors.left: parent.left
                height: parent.height
                radius: 1.5
                width: parent.width * Math.max(0, Math.min(1, flyout.progress))
                color: Theme.primary
            }
        }
        // The sizes and the speed share a line when both fit on it, the speed at the far end;
        // otherwise the speed goes under the sizes, at the leading edge. Neither is shortened, so
        // no unit is lost.
        Item {
            id: figures
            readonly property bool showsSpeed: !flyout.isPaused && flyout.stats.speed.length > 0
            readonly property bool oneLine: !showsSpeed
                || size.implicitWidth + 8 + speed.implicitWidth <= width
            Layout.fillWidth: true
            implicitHeight: !showsSpeed ? size.height
                : oneLine ? Math.max(size.height, speed.height)
                : size.height + 2 + speed.height

            AppText {
                id: size
                objectName: "flyoutSize"
                // The leading edge: the right one in the right-to-left window.
                anchors.left: parent.left
                width: Math.min(implicitWidth, parent.width)
                // Words that still do not fit go on to another line rather than past the edge.
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: flyout.stats.size
                font: AppFont.regular(11)
                color: Theme.mutedForeground
            }
            AppText {
                id: speed
                objectName: "flyoutSpeed"
                anchors.left: figures.oneLine ? undefined : parent.left
                anchors.right: figures.oneLine ? parent.right : undefined
                y: figures.oneLine ? 0 : size.height + 2
                width: Math.min(implicitWidth, parent.width)
                wrapMode: Text.Wrap
                visible: figures.showsSpeed
                textFormat: Text.PlainText
                text: flyout.stats.speed
                font: AppFont.regular(11)
                color: Theme.mutedForeground
            }
        }
    }
}
