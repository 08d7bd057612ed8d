import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// A centred state view for empty results and load failures: a laptop with a wrench, a bolt and a
// ring of sparkles that move for a few seconds when the view comes on screen, a title, an
// optional message and an optional retry button. `tone` colours the sparkles: "danger", "warning", "info" or "empty".
Item {
    id: view

    property string title
    property string message
    property string systemImage: "laptopcomputer"
    property string tone: "danger"
    property bool showsRetry: false
    // Come by itself long after the user's last input, the drawing stands still (see SteppedMotion).
    property bool restsUnasked: false

    // The drawing's pose, moved in steps while the view is on screen (see ErrorMotion).
    readonly property real sparkPhase: motion.sparkPhase
    readonly property real wrenchTilt: motion.wrenchTilt
    readonly property real bolt: motion.bolt
    readonly property real floatY: motion.floatY
    // Drawn at all: on screen in a window that is shown, so nothing moves unseen.
    readonly property bool onScreen: OnScreen.shown

    readonly property color sparkleColor: tone === "warning" ? Theme.warning
                                        : tone === "info" ? Theme.primary
                                        : tone === "empty" ? Theme.mutedForeground : Theme.danger

    // The keyboard's focus is on the retry (read with the message as its description).
    readonly property bool retryFocused: retryButton.activeFocus

    signal retry
    // Said just before `retry`, for what must know of a reload before the page starts it.
    signal retryAsked

    // One of the eight sparkles on an ellipse around the laptop.
    component Sparkle: SymbolIcon {
        id: sparkle
        property int index
        property real phase
        readonly property real angle: sparkle.index * Math.PI / 4 + sparkle.phase
        readonly property real r: Math.sin(0.7 * sparkle.angle)
        name: "sparkle"
        size: 11
        x: 110 - 5.5 + 78 * Math.cos(sparkle.angle)
        y: 75 - 5.5 + 36 * Math.sin(sparkle.angle)
        scale: 0.6 + 0.4 * Math.abs(sparkle.r)
        opacity: 0.85 * Math.max(0, Math.min(1, 0.45 + 0.55 * sparkle.r))
    }

    // Without its drawing and with less room around it (a notice inside a page, which must show
    // in the window as the page opens).
    property bool compact: false

    implicitWidth: column.implicitWidth + 80
    implicitHeight: column.implicitHeight + (view.compact ? 32 : 80)

    // Plays a few cycles each time the view comes on screen, then rests; never while unseen,
    // with reduced motion or with nobody at the screen.
    ErrorMotion {
        id: motion
        active: view.onScreen && !view.compact
        reduceMotion: AppearanceManager.reduceMotion
        restsUnasked: view.restsUnasked
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, view.width - 80)
        spacing: view.compact ? 14 : 22

        // The illustration, 220 x 150, drawn from its centre.
        Item {
            id: illustration
            objectName: "errorIllustration"
            visible: !view.compact
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 220
            Layout.preferredHeight: 150
            LayoutMirroring.enabled: false

            Rectangle {
                width: 130
                height: 130
                radius: 65
                x: (illustration.width - width) / 2
                y: (illustration.height - height) / 2 + 6
                color: Theme.primarySoft
                opacity: 0.7
            }
            Sparkle {
                index: 0
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 1
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 2
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 3
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 4
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 5
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 6
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            Sparkle {
                index: 7
                phase: view.sparkPhase
                color: view.sparkleColor
            }
            SymbolIcon {
                name: "bolt.fill"
                color: Theme.warning
                size: 14
                opacity: view.bolt
                scale: 0.7 + 0.6 * view.bolt
                x: illustration.width / 2 - 7 + 36
                y: illustration.height / 2 - 7 - 36
            }
            SymbolIcon {
                name: "laptopcomputer"
                color: Theme.foreground
                size: 64
                x: illustration.width / 2 - 32
                y: illustration.height / 2 - 32 + view.floatY
            }
            SymbolIcon {
                name: "wrench.adjustable.fill"
                color: Theme.primary
                size: 22
                x: illustration.width / 2 - 11 - 32
                y: illustration.height / 2 - 11 + view.floatY - 8
                transform: Rotation {
                    origin.x: 22
                    origin.y: 22
                    angle: view.wrenchTilt - 25
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 460
            spacing: 6
            AppText {
                objectName: "errorTitle"
                Layout.fillWidth: true
                text: view.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: AppFont.bold(16)
                color: Theme.foreground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            AppText {
                objectName: "errorMessage"
                Layout.fillWidth: true
                visible: view.message.length > 0
                text: view.message
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: AppFont.regular(12)
                color: Theme.mutedForeground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }

        AbstractButton {
            id: retryButton
            objectName: "errorRetry"
            Accessible.name: "تلاش مجدد"
            // What failed, read with the button.
            Accessible.description: view.message
            visible: view.showsRetry
            Layout.alignment: Qt.AlignHCenter
            hoverEnabled: true
            leftPadding: 18
            rightPadding: 18
            topPadding: 8
            bottomPadding: 8
            onClicked: {
                view.retryAsked()
                view.retry()
            }
            contentItem: RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "arrow.clockwise"
                    color: "white"
                    size: 11
                }
                AppText {
                    text: "تلاش مجدد"
                    font: AppFont.medium(12)
                    color: "white"
                }
            }
            background: Rectangle {
                radius: height / 2
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Theme.primary
                    }
                    GradientStop {
                        position: 1
                        color: Theme.alpha(Theme.primary, 0.85)
                    }
                }
            }
        }
    }
}
