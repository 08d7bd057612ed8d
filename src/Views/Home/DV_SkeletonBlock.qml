import QtQuick
import Reveziz

// A shimmering placeholder block.
Rectangle {
    color: "#ededf0" /* Theme.muted */
}
