pragma ComponentBehavior: Bound
import QtQuick
import Reveziz

// An HTML snippet of the service as right-to-left text in one font and colour. Links open
// through the link router (item pages of the website inside the application).
Item {
    id: htmlText

    property string html
    property real fontSize: 14
    property color color: Theme.foreground
    // The snippet's words without the markup.
    readonly property string plainText: view.plainText
    // A stop for the keyboard, where a screen reader user must meet the text by Tab (an item's
    // description): read whole as the focus comes, ringed as a control is.
    property bool readByTab: false

    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight

    HTMLTextView {
        id: view
        width: htmlText.width
        height: implicitHeight
        html: htmlText.html
        fontSize: htmlText.fontSize + AppearanceManager.fontSizeOffset
        fontFamily: AppearanceManager.fontFamily === "__system__" ? "" : AppearanceManager.fontFamily
        color: htmlText.color
        lineSpacing: 6
        activeFocusOnTab: htmlText.readByTab && view.plainText.length > 0
        // Read as its words, without the markup; each link is read after it, by its own words.
        Accessible.role: Accessible.StaticText
        Accessible.name: view.plainText
    }
    // Each link is a stop for the keyboard over its own words, named by them: Return or Space
    // opens it as a click does.
    Repeater {
        model: view.links
        delegate: Item {
            id: link
            required property var modelData
            required property int index
            objectName: "htmlLink_" + index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            activeFocusOnTab: true
            Accessible.role: Accessible.Link
            Accessible.name: modelData.text.length > 0 ? modelData.text : modelData.href
            Accessible.onPressAction: LinkRouter.open(link.modelData.href)
            Keys.onSpacePressed: LinkRouter.open(link.modelData.href)
            Keys.onReturnPressed: LinkRouter.open(link.modelData.href)
            Keys.onEnterPressed: LinkRouter.open(link.modelData.href)
        }
    }
    TapHandler {
        onTapped: eventPoint => {
            const link = view.linkAt(eventPoint.position.x, eventPoint.position.y);
            if (link.length > 0)
                LinkRouter.open(link);
        }
    }
    HoverHandler {
        cursorShape: Qt.ArrowCursor
    }
}
