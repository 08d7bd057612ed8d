import QtQuick
import QtQuick.Controls
import Reveziz

// A grid of whole rows: as many columns of at least `minItemWidth` as `fitWidth` holds (fewer
// and wider when there are fewer items), and only the items of whole rows, at most `maxRows`.
// The cells are made by `delegate` from the rows of `model` (each gets `record` and `index`),
// only for the items shown however long the list, and share the grid's width; a cell's press and
// its download come out as `itemClicked` and `itemDownload` with the cell's record.
Grid {
    id: grid

    property var model
    property Component delegate
    property real fitWidth: width
    property real minItemWidth: 150
    property int maxRows: 1

    signal itemClicked(var record)
    signal itemDownload(var record)

    readonly property int itemCount: model ? model.count : 0
    readonly property int fitColumns: DiscoverLayout.gridColumns(fitWidth, minItemWidth, spacing, itemCount, maxRows)
    readonly property int shownCount: DiscoverLayout.gridCount(fitWidth, minItemWidth, spacing, itemCount, maxRows)
    readonly property real cellWidth: Math.max(10, (width - (fitColumns - 1) * spacing) / fitColumns)

    columns: fitColumns

    Repeater {
        model: LeadingRows {
            source: grid.model
            limit: grid.shownCount
        }
        delegate: grid.delegate
        onItemAdded: (index, item) => {
            item.width = Qt.binding(() => grid.cellWidth)
            const button = item as AbstractButton
            if (button)
                button.clicked.connect(() => grid.itemClicked(item["record"]))
            const download = item["download"]
            if (download)
                download.connect(() => grid.itemDownload(item["record"]))
        }
    }
}
