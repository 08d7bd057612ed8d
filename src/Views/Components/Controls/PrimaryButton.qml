import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The full-width accent button of a sheet or card: white text on the primary colour, a spinner
// in place of the icon while its action runs, half transparent when switched off.
AbstractButton {
    id: control

    property string title
    // A symbol name shown before the title; empty: none.
    property string iconName
    property bool loading: false
    property bool disabled: false

    text: title
    Accessible.name: title
    enabled: !disabled && !loading
    hoverEnabled: true
    topPadding: 12
    bottomPadding: 12
    leftPadding: 12
    rightPadding: 12

    contentItem: RowLayout {
        opacity: control.disabled ? 0.5 : 1
        spacing: 8
        Item {
            Layout.fillWidth: true
        }
        Spinner {
                visible: control.loading
                size: 16
                color: "white"
            }
            SymbolIcon {
                visible: !control.loading && control.iconName.length > 0
                name: control.iconName
                color: "white"
                size: 15
            }
        AppText {
            text: control.title
            font: AppFont.medium(14)
            color: "white"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.maximumWidth: control.availableWidth
        }
        Item {
            Layout.fillWidth: true
        }
    }
    background: Rectangle {
        radius: 10
        color: Theme.primary
        opacity: control.disabled ? 0.5 : 1
    }
}
