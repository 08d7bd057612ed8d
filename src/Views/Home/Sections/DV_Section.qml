import QtQuick

// A section of the store front: its header over its content, 14 apart.
Column {
    id: section

    property alias title: header.title
    property alias hasViewAll: header.hasViewAll

    signal viewAll

    spacing: 14

    DV_SectionHeader {
        id: header
        width: section.width
        onViewAll: section.viewAll()
    }
}
