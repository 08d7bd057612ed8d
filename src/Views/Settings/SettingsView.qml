pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The settings screen: the appearance mode, the desktop pet, the interface font with a live
// preview, and the font-size step. Every control writes straight into the appearance manager
// or the pet manager, which store each change themselves.
Flickable {
    id: page
    objectName: "settingsView"

    contentWidth: width
    contentHeight: column.implicitHeight + 24 + 60
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }

    // The font menu's rows: the system font, then each bundled family.
    function fontRows(): var {
        let rows = [{ displayName: "فونت سیستم", familyName: "__system__" }]
        const options = AppearanceManager.fontOptions
        for (let i = 0; i < options.length; ++i)
            rows.push(options[i])
        return rows
    }

    // A titled card: a badge with the symbol, the title, then the content.
    component SettingPanel: Rectangle {
        id: panel
        property string title
        property string icon
        default property alias content: body.data

        Layout.fillWidth: true
        implicitHeight: panelColumn.implicitHeight + 36
        radius: 16
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: panelColumn
            x: 18
            y: 18
            width: panel.width - 36
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    implicitWidth: 30
                    implicitHeight: 30
                    radius: 15
                    color: Theme.primarySofter
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: panel.icon
                        size: 14
                        color: Theme.primary
                    }
                }
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    textFormat: Text.PlainText
                    text: panel.title
                    font: AppFont.bold(17)
                    color: Theme.foreground
                }
                Item { Layout.fillWidth: true }
            }
            ColumnLayout {
                id: body
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }

    ColumnLayout {
        id: column
        x: 34
        y: 24
        width: page.width - 68
        spacing: 24

        // The header.
        ColumnLayout {
            spacing: 4
            Label {
                Accessible.ignored: ScreenReader.saidAround
                text: "تنظیمات"
                font: AppFont.bold(30)
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: Theme.foreground
            }
            Label {
                Accessible.ignored: ScreenReader.saidAround
                text: "ظاهر برنامه و فونت رابط کاربری"
                font: AppFont.regular(13)
                color: Theme.mutedForeground
            }
        }

        SettingPanel {
            objectName: "appearanceCard"
            title: "ظاهر"
            icon: "circle.lefthalf.filled"

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Accessible.role: Accessible.Grouping
                Accessible.name: "ظاهر"
                Repeater {
                    model: SettingsRules.appearanceModes
                    delegate: SelectionTile {
                        id: modeTile
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        objectName: "mode_" + modelData.id
                        tileHeight: 88
                        isSelected: AppearanceManager.mode === modelData.id
                        Accessible.name: modelData.label
                        onClicked: AppearanceManager.mode = modelData.id
                        SymbolIcon {
                            Layout.alignment: Qt.AlignHCenter
                            name: modeTile.modelData.icon
                            size: 18
                            color: modeTile.tint
                        }
                        Label {
                            Accessible.ignored: ScreenReader.saidAround
                            Layout.alignment: Qt.AlignHCenter
                            textFormat: Text.PlainText
                            text: modeTile.modelData.label
                            font: AppFont.medium(12)
                            color: modeTile.tint
                        }
                    }
                }
            }
        }

        SettingPanel {
            objectName: "petCard"
            title: "حیوان خانگی دسکتاپ"
            icon: "pawprint.fill"

            PetCard {
                Layout.fillWidth: true
            }
        }

        SettingPanel {
            objectName: "fontCard"
            title: "فونت"
            icon: "textformat"

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12

                ComboBox {
                    id: fontMenu
                    objectName: "fontMenu"
                    Accessible.name: "قلم"
                    Layout.preferredWidth: 280
                    textRole: "displayName"
                    valueRole: "familyName"
                    model: page.fontRows()
                    // From the rows themselves: indexOfValue() is not asked again once the
                    // model arrives, which left the menu showing nothing. A stored family that no
                    // row offers marks no row (the system font is not what was chosen).
                    currentIndex: {
                        const rows = model
                        for (let i = 0; i < rows.length; ++i)
                            if (rows[i].familyName === AppearanceManager.fontFamily)
                                return i
                        return -1
                    }
                    font: AppFont.regular(13)
                    onActivated: AppearanceManager.fontFamily = currentValue
                    // The theme's colours, for the menu and its list alike.
                    palette.button: Theme.surfaceElevated
                    palette.buttonText: Theme.foreground
                    palette.text: Theme.foreground
                    palette.window: Theme.background
                    palette.base: Theme.background
                    palette.light: Theme.surfaceElevated
                    palette.mid: Theme.border
                    palette.dark: Theme.mutedForeground
                    palette.highlight: Theme.primary
                    palette.highlightedText: "white"
                    background: Rectangle {
                        implicitWidth: 140
                        implicitHeight: 32
                        radius: 8
                        color: Theme.surfaceElevated
                        border.width: 1
                        border.color: fontMenu.visualFocus ? Theme.primary : Theme.border
                    }
                    // The chosen family as text, not the style's read-only field: a screen reader
                    // reads it by its name, after the box's own.
                    contentItem: AppText {
                        objectName: "fontMenuText"
                        leftPadding: 8
                        rightPadding: 8
                        textFormat: Text.PlainText
                        text: fontMenu.displayText
                        font: fontMenu.font
                        color: Theme.foreground
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: fontMenu.displayText
                    }
                    // The list's rows in the theme's colours: the highlighted one white on the
                    // primary colour in light and dark alike.
                    delegate: ItemDelegate {
                        id: fontRow
                        required property var modelData
                        required property int index
                        objectName: "fontRow_" + index
                        width: fontMenu.width
                        highlighted: fontMenu.highlightedIndex === index
                        font: fontMenu.font
                        Accessible.name: fontRow.modelData.displayName
                        contentItem: AppText {
                            text: fontRow.modelData.displayName
                            textFormat: Text.PlainText
                            font: fontRow.font
                            color: fontRow.highlighted ? "white" : Theme.foreground
                            horizontalAlignment: Text.AlignLeft
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        background: Rectangle {
                            radius: 6
                            color: fontRow.highlighted ? Theme.primary : "transparent"
                        }
                    }
                }
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "فونت‌های این فهرست همراه ریوزیز نصب شده‌اند."
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
                Rectangle {
                    objectName: "fontPreview"
                    Layout.fillWidth: true
                    implicitHeight: previewColumn.implicitHeight + 32
                    radius: 12
                    color: Theme.surfaceElevated
                    border.width: 1
                    border.color: Theme.border
                    ColumnLayout {
                        id: previewColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8
                        Label {
                            Accessible.ignored: ScreenReader.saidAround
                            text: "پیش‌نمایش فونت"
                            font: AppFont.bold(16)
                            color: Theme.foreground
                        }
                        Label {
                            Accessible.ignored: ScreenReader.saidAround
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: "ریوزیز برای برنامه‌ها، بازی‌ها، دانلود‌ها و مدیریت برنامه‌های نصب‌شده"
                            font: AppFont.regular(13)
                            color: Theme.mutedForeground
                        }
                    }
                }
            }
        }

        SettingPanel {
            objectName: "fontSizeCard"
            title: "اندازه فونت"
            icon: "textformat.size"

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "اندازه فونت"
                    Repeater {
                        model: [0, 1, 2, 3]
                        delegate: SelectionTile {
                            id: sizeTile
                            required property int modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            objectName: "fontSize_" + modelData
                            tileHeight: 80
                            isSelected: AppearanceManager.fontSizeOffset === modelData
                            Accessible.name: SettingsRules.fontSizeLabel(modelData)
                            onClicked: AppearanceManager.fontSizeOffset = modelData
                            // A sample of the size, drawn only: the tile's name says it.
                            Label {
                                Accessible.ignored: ScreenReader.saidAround
                                Layout.alignment: Qt.AlignHCenter
                                ScreenReader.hidden: true
                                text: "آ"
                                font.pixelSize: 13 + sizeTile.modelData + 6
                                font.bold: true
                                color: sizeTile.tint
                            }
                            Label {
                                Accessible.ignored: ScreenReader.saidAround
                                Layout.alignment: Qt.AlignHCenter
                                textFormat: Text.PlainText
                                text: SettingsRules.fontSizeLabel(sizeTile.modelData)
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: sizeTile.tint
                            }
                        }
                    }
                }
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "می‌توانید اندازه فونت رابط کاربری را تا سه پله بزرگ‌تر کنید. تغییر بلافاصله روی همه بخش‌های برنامه اعمال می‌شود."
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
            }
        }
    }
}
