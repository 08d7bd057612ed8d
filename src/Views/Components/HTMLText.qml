import QtQuick
import Reveziz

// An HTML snippet of the service as right-to-left text in one font and colour. Links open
// through the link router (item pages of the website inside the application).
Item {
    id: htmlText

    property string html
    property real fontSize: 14
    property color color: Theme.foreground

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
