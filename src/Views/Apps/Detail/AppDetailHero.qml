pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The top of an item's page: logo, title, subtitle and the action row (the download control of
// the current version, the verdict pill and the other-versions button).
RowLayout {
    id: root
    property AppDetailPage page: AppDetailPage {}
    property var detail: ({})
    readonly property var hero: page.hero
    spacing: 18

    Item {
        Layout.preferredWidth: 96
        Layout.preferredHeight: 96
        Layout.alignment: Qt.AlignVCenter

        Rectangle {
            // The shadow under the logo.
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        RemoteImage {
            objectName: "heroLogo"
            anchors.fill: parent
            url: root.detail.logo ?? ""
            placeholderColor: Theme.surfaceElevated
            radius: 22
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: "transparent"
            border.color: Theme.border
            border.width: 0.5
        }
    }

    // A positioner, not a layout: the title's height follows its width (it wraps and shrinks
    // to fit) and the action row's follows its lines, and a column layout would keep the
    // heights it read while it was setting those widths.
    Column {
        id: texts
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 4

        AppText {
            width: texts.width
            objectName: "heroTitle"
            text: root.detail.title ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.bold(24)
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: Theme.foreground
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(font.pixelSize * 0.7)
        }
        AppText {
            objectName: "heroSubtitle"
            width: texts.width
            text: root.hero.subtitle ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.regular(13)
            color: Theme.mutedForeground
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 4
        }
        // The download control, the verdict's pill and the other-versions button, on as many
        // lines as the page's width needs, each in the middle of its line's height; a pill wider
        // than the line is cut short with an ellipsis.
        Flow {
            id: actions
            objectName: "heroActions"
            width: texts.width
            spacing: 8
            readonly property real lineHeight: Math.max(heroDownload.implicitHeight,
                                                        otherVersions.visible ? otherVersions.implicitHeight : 0)

            Item {
                width: heroDownload.implicitWidth
                height: actions.lineHeight
                DownloadControl {
                    id: heroDownload
                    objectName: "heroDownloadButton"
                    anchors.verticalCenter: parent.verticalCenter
                    slug: root.hero.slug ?? ""
                    version: root.hero.version
                    idleTitle: root.hero.restingTitle ?? ""
                    idleIcon: root.hero.restingIcon ?? ""
                    installedCurrent: root.hero.installedCurrent ?? false
                    verdict: root.hero.spokenVerdict ?? ""
                    onStart: root.page.startDownload()
                }
            }
            Item {
                visible: root.hero.showPill ?? false
                width: pill.width
                height: actions.lineHeight
                CompatibilityPill {
                    id: pill
                    objectName: "heroPill"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 300, actions.width)
                    shown: root.hero.showPill ?? false
                    style: root.hero.verdictStyle ?? ({})
                }
            }
            GhostButton {
                id: otherVersions
                objectName: "otherVersionsButton"
                visible: root.hero.hasOtherVersions ?? false
                title: "نسخه‌های دیگر"
                iconName: "clock.arrow.circlepath"
                onClicked: root.page.showVersionsModal = true
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
