pragma ComponentBehavior: Bound

import QtQuick
import Reveziz

// One row of the downloads list as the list draws it: the section's heading above its first row,
// then the row on its slice of the section's card, which is rounded at the section's first and
// last rows and has a hairline between two rows.
Column {
    id: entry

    // The row's fields one by one: a tick changes only those that moved.
    required property var model // the id: a property cannot be named so
    required property int index
    required property string title
    required property string version
    required property string logo
    required property string attemptsText
    required property string spokenName
    required property var nextRetryAt
    required property int retryCount
    required property var status
    required property string ringPhase
    required property real ringProgress
    required property var primary
    required property var secondary
    required property var menu
    required property string sectionId
    required property bool sectionStart
    required property bool sectionEnd
    property DownloadsPage page

    readonly property var heading: page ? page.headings[sectionId] || ({}) : ({})
    // A queued row's turn is its place below the queue's first row: the queue moving on changes
    // no row's fields.
    readonly property var shownStatus: entry.page && entry.model.state === "queued"
                                       ? Object.assign({}, entry.status, {
                                           text: entry.page.turnText(entry.index - entry.page.queueStart + 1)
                                       })
                                       : entry.status
    readonly property bool attention: heading.kind === "attention"

    // The row's control of `action` takes the focus (see DownloadListRow.takeFocus).
    function takeFocus(action: string) {
        row.takeFocus(action)
    }

    DownloadSectionHeading {
        visible: entry.sectionStart
        width: parent.width
        section: entry.sectionStart ? entry.heading : ({})
        page: entry.page
    }

    Item {
        width: parent.width
        height: row.y + row.implicitHeight
        clip: true

        // The card, reaching past the slice where the section goes on, so that only its first
        // and last rows show its rounded corners and its border closes there.
        Rectangle {
            readonly property real spill: 12
            y: entry.sectionStart ? 0 : -spill
            width: parent.width
            height: parent.height - y + (entry.sectionEnd ? 0 : spill)
            radius: 10
            color: entry.attention ? Theme.alpha(Theme.warning, 0.05) : Theme.background
            border.width: 0.5
            border.color: entry.attention ? Theme.alpha(Theme.warning, 0.35) : Theme.border
        }
        Rectangle {
            visible: !entry.sectionStart
            x: entry.LayoutMirroring.enabled ? 0 : 62
            width: parent.width - 62
            height: 1
            color: Theme.border
        }
        DownloadListRow {
            id: row
            y: entry.sectionStart ? 0 : 1
            width: parent.width
            itemId: entry.model.id
            title: entry.title
            version: entry.version
            logo: entry.logo
            attemptsText: entry.attemptsText
            spokenName: entry.spokenName
            nextRetryAt: entry.nextRetryAt
            retryCount: entry.retryCount
            status: entry.shownStatus
            ringPhase: entry.ringPhase
            ringProgress: entry.ringProgress
            primary: entry.primary
            secondary: entry.secondary
            menu: entry.menu
            page: entry.page
        }
    }
}
