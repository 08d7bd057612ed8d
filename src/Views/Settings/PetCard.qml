pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The pet settings: which pet lives on the screen (or none), its colour, four graded behaviours
// and five switches, with a sentence about the chosen pet. Every control writes straight into
// the pet manager, which stores the value and hands it to the pet at once.
ColumnLayout {
    id: card
    objectName: "petSettings"
    spacing: 16

    readonly property string kind: PetManager.kind
    readonly property bool hasSpecies: kind !== "none" && variantsList.length > 0
    readonly property var variantsList: SettingsRules.petVariants(kind)

    // The pet grid: as many columns as fit at 96 or wider, sharing the width, filled from the
    // right. A plain item holds it, so the grid's own width never feeds back into the card's.
    Item {
        Layout.fillWidth: true
        implicitHeight: grid.height
        Grid {
            id: grid
            objectName: "petGrid"
            width: parent.width
            columnSpacing: 10
            rowSpacing: 10
            columns: Math.max(1, Math.floor((width + columnSpacing) / (96 + columnSpacing)))
            Accessible.role: Accessible.Grouping
            Accessible.name: "حیوان خانگی دسکتاپ"
            readonly property real tileWidth: (width - columnSpacing * (columns - 1)) / columns

            Repeater {
                model: PetManager.kinds
                delegate: SelectionTile {
                    id: petTile
                    required property var modelData
                    readonly property bool chosen: card.kind === modelData.id
                    readonly property int shownVariant: chosen ? SettingsRules.petVariant : 0
                    readonly property bool hasPicture: SettingsRules.hasPetPreview(modelData.id, shownVariant)
                    objectName: "pet_" + modelData.id
                    width: grid.tileWidth
                    tileHeight: 92
                    isSelected: chosen
                    Accessible.name: modelData.label
                    onClicked: PetManager.kind = modelData.id

                    Item {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 56
                        implicitHeight: 42
                        Image {
                            anchors.fill: parent
                            visible: petTile.hasPicture
                            source: petTile.hasPicture ? "image://petpreview/" + petTile.modelData.id + "/" + petTile.shownVariant : ""
                            fillMode: Image.PreserveAspectFit
                            smooth: !SettingsRules.isPixelArt(petTile.modelData.id)
                            mipmap: smooth
                        }
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: !petTile.hasPicture
                            name: "nosign"
                            size: 18
                            color: petTile.tint
                        }
                    }
                    Label {
                        Accessible.ignored: ScreenReader.saidAround
                        Layout.alignment: Qt.AlignHCenter
                        textFormat: Text.PlainText
                        text: petTile.modelData.label
                        font: AppFont.medium(12)
                        color: petTile.tint
                    }
                }
            }
        }
    }

    // The chosen pet: its description, colours, behaviours and switches.
    Label {
        Accessible.ignored: ScreenReader.saidAround
        objectName: "petBlurb"
        visible: card.hasSpecies
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: SettingsRules.blurb(card.kind)
        font: AppFont.regular(12)
        color: Theme.mutedForeground
    }

    // A row of equal tiles. A positioner, not a row layout: a layout that was hidden while its
    // tiles were made lays them out at no width once it shows again.
    Row {
        id: colours
        objectName: "petColours"
        visible: card.hasSpecies
        Layout.fillWidth: true
        spacing: 10
        Accessible.role: Accessible.Grouping
        Accessible.name: "رنگ"
        Repeater {
            id: colourTiles
            model: card.variantsList
            delegate: SelectionTile {
                id: colourTile
                required property var modelData
                required property int index
                objectName: "colour_" + index
                width: (colours.width - colours.spacing * (colourTiles.count - 1)) / Math.max(1, colourTiles.count)
                tileHeight: 64
                isSelected: SettingsRules.petVariant === index
                Accessible.name: modelData.name
                onClicked: SettingsRules.petVariant = index
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 20
                    implicitHeight: 20
                    radius: 10
                    color: colourTile.modelData.color
                    // A ring that stands out on the card in both appearances, so a black or
                    // white coat's swatch still shows.
                    border.width: 1.5
                    border.color: Theme.alpha(Theme.foreground, 0.4)
                }
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: colourTile.modelData.name
                    font: AppFont.medium(12)
                    color: colourTile.tint
                }
            }
        }
    }

    ColumnLayout {
        objectName: "petLevels"
        visible: card.hasSpecies
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: SettingsRules.petLevels
            delegate: RowLayout {
                id: level
                required property var modelData
                readonly property int value: PetManager[modelData.setting]
                spacing: 12
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    Layout.preferredWidth: 170
                    textFormat: Text.PlainText
                    text: level.modelData.title
                    font: AppFont.medium(12)
                    color: Theme.mutedForeground
                    elide: Text.ElideLeft
                }
                // The segmented choice: one segment per label, the setting's value selected.
                Rectangle {
                    objectName: "level_" + level.modelData.setting
                    Layout.preferredWidth: Math.min(360, segments.implicitWidth + 4)
                    implicitHeight: 26
                    radius: 7
                    color: Theme.muted
                    // A named group of radio buttons, one per segment.
                    Accessible.role: Accessible.Grouping
                    Accessible.name: level.modelData.title
                    RowLayout {
                        id: segments
                        anchors.fill: parent
                        anchors.margins: 2
                        spacing: 2
                        Repeater {
                            model: level.modelData.labels
                            delegate: RadioButton {
                                id: segment
                                required property string modelData
                                required property int index
                                readonly property bool chosen: level.value === index
                                objectName: "segment_" + index
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                implicitWidth: implicitContentWidth + 20
                                // A radio button of the row's group: choosing the chosen one again
                                // keeps it chosen.
                                checked: chosen
                                Accessible.name: modelData
                                // The row is one Tab stop, its chosen segment; the arrows choose
                                // the segment beside it.
                                focusPolicy: segment.chosen || segment.activeFocus ? Qt.StrongFocus : Qt.ClickFocus
                                Keys.onPressed: event => {
                                    const step = RadioGroupKeys.step(event.key, event.modifiers, segment.mirrored)
                                    const next = RadioGroupKeys.neighbour(segment, step) as RadioButton
                                    if (!next)
                                        return
                                    event.accepted = true
                                    next.clicked()
                                    next.forceActiveFocus(Qt.TabFocusReason)
                                }
                                padding: 0
                                indicator: null
                                onClicked: PetManager[level.modelData.setting] = index
                                background: Rectangle {
                                    radius: 5
                                    color: segment.chosen ? Theme.background : "transparent"
                                    border.width: segment.chosen ? 1 : 0
                                    border.color: Theme.border
                                }
                                contentItem: Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    textFormat: Text.PlainText
                                    text: segment.modelData
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font: AppFont.regular(12)
                                    color: segment.chosen ? Theme.foreground : Theme.mutedForeground
                                }
                            }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    ColumnLayout {
        objectName: "petSwitches"
        visible: card.hasSpecies
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: SettingsRules.petSwitches
            // The title at the reading edge, the switch at the far edge, on in the theme's
            // primary colour with its knob towards the far edge.
            delegate: Switch {
                id: toggle
                required property var modelData
                objectName: "switch_" + modelData.setting
                Accessible.name: modelData.title
                Layout.fillWidth: true
                checked: PetManager[modelData.setting]
                onToggled: PetManager[modelData.setting] = checked
                text: modelData.title
                font: AppFont.medium(12)
                padding: 0
                spacing: 12
                leftPadding: mirrored ? indicator.width + spacing : 0
                rightPadding: mirrored ? 0 : indicator.width + spacing
                indicator: Rectangle {
                    implicitWidth: 36
                    implicitHeight: 20
                    x: toggle.mirrored ? 0 : toggle.width - width
                    y: (toggle.height - height) / 2
                    radius: 10
                    color: toggle.checked ? Theme.primary : Theme.muted
                    border.width: toggle.checked ? 0 : 1
                    border.color: Theme.border
                    Rectangle {
                        width: 16
                        height: 16
                        radius: 8
                        y: 2
                        x: toggle.checked !== toggle.mirrored ? parent.width - width - 2 : 2
                        color: "white"
                        border.width: 1
                        border.color: Theme.alpha("black", 0.08)
                        Behavior on x {
                            NumberAnimation { duration: 120 }
                        }
                    }
                }
                contentItem: Label {
                    Accessible.ignored: ScreenReader.saidAround
                    textFormat: Text.PlainText
                    text: toggle.text
                    font: toggle.font
                    color: Theme.mutedForeground
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                }
            }
        }
        Label {
            Accessible.ignored: ScreenReader.saidAround
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "حیوان روی پنل پایین صفحه راه می‌رود، و اگر پنلی نباشد روی لبه‌ی پایین صفحه."
            font: AppFont.regular(11)
            color: Theme.mutedForeground
        }
    }
}
