import QtQuick
import QtQuick.Layouts

// A grid of card placeholders: `columns` flexible columns, `rows` rows.
GridLayout {
    id: grid

    property int rowCount: 4

    columns: 3
    columnSpacing: 14
    rowSpacing: 8

    Repeater {
        model: Math.max(0, grid.columns) * Math.max(0, grid.rowCount)
        AppCardSkeleton {
            Layout.fillWidth: true
            Layout.minimumWidth: 10
        }
    }
}
