import QtQuick
import Reveziz

// A ranked chart: as many columns of at least 300 as the width holds (never more than the
// items), whole rows only, at most `maxRows`; ranks run along the rows from the right. Only the
// rows shown are made, however long the list.
Grid {
    id: chart

    property var model
    property real fitWidth: width
    property int maxRows: 4
    property bool banded: false

    signal tapped(var record)
    signal download(var record)

    readonly property int itemCount: model ? model.count : 0
    readonly property int fitColumns: DiscoverLayout.chartColumns(fitWidth, itemCount, maxRows)
    readonly property int shownCount: DiscoverLayout.chartCount(fitWidth, itemCount, maxRows)

    columns: fitColumns
    columnSpacing: 32
    rowSpacing: 0

    Repeater {
        model: LeadingRows {
            source: chart.model
            limit: chart.shownCount
        }
        delegate: DV_ChartRow {}
        onItemAdded: (index, item) => {
            const row = item as DV_ChartRow
            row.width = Qt.binding(() => Math.max(10, (chart.width - (chart.fitColumns - 1) * 32) / chart.fitColumns))
            row.banded = Qt.binding(() => chart.banded)
            row.clicked.connect(() => chart.tapped(row.record))
            row.download.connect(() => chart.download(row.record))
        }
    }
}
