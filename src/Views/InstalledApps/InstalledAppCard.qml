import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One installed application: icon, name and versions, and its actions (update when there is
// one, open, show in the file manager, move to the Trash).
Rectangle {
    id: card
    objectName: "installedCard_" + entry.appId

    required property var entry
    required property bool hasUpdate
    property InstalledAppsPage page

    implicitHeight: 76
    radius: 14
    color: palette.alternateBase
    border.color: palette.mid

    RowLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 10
            color: palette.base
            border.color: palette.mid
            Image {
                anchors.fill: parent
                anchors.margins: 4
                source: card.entry.iconPath ? "file://" + card.entry.iconPath : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                Layout.fillWidth: true
                text: card.entry.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: palette.placeholderText
                text: card.hasUpdate
                      ? "نسخه " + (card.entry.localVersion || "نامشخص") + " ← " + card.entry.remoteVersion
                      : "نسخه " + (card.entry.localVersion || "نامشخص")
            }
        }

        Button {
            objectName: "cardUpdate"
            visible: card.hasUpdate
            highlighted: true
            text: "به‌روزرسانی"
            font.pixelSize: 12
            onClicked: card.page.update(card.entry.id)
        }
        Button {
            objectName: "cardMore"
            text: "…"
            implicitWidth: 30
            onClicked: cardMenu.popup()
            Menu {
                id: cardMenu
                MenuItem { text: "باز کردن"; onTriggered: card.page.open(card.entry.appId) }
                MenuItem { text: "نمایش در Finder"; onTriggered: card.page.reveal(card.entry.appId) }
                MenuSeparator {}
                MenuItem { text: "حذف برنامه..."; onTriggered: card.page.uninstall(card.entry.appId) }
            }
        }
    }
}
