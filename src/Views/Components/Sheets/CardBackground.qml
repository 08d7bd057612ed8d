import QtQuick
import Reveziz

// The card look: a rounded fill with a one-pixel border (`cardStyle()` of the views).
Rectangle {
    radius: 10
    color: Theme.card
    border.width: 1
    border.color: Theme.border
}
