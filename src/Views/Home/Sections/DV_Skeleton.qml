import QtQuick
import Reveziz

// The store front's placeholder while the catalogue loads: the title, a hero banner, a row of
// banners, a section header and three rows of list entries, all shimmering; held a few seconds,
// it says under the title what it waits for.
Column {
    id: skeleton

    readonly property real bannerWidth: (skeleton.width - 32) / 3
    readonly property real listWidth: (skeleton.width - 64) / 3

    objectName: "discoverSkeleton"
    topPadding: 4
    spacing: 24

    // The narrow blocks stand at the leading (right) edge.
    Item {
        width: skeleton.width
        height: 50
        Column {
            anchors.left: parent.left
            spacing: 8
            SkeletonBlock { width: 90; blockHeight: 12; cornerRadius: 6 }
            SkeletonBlock { width: 130; blockHeight: 30; cornerRadius: 8 }
        }
    }
    SkeletonWaitWords {
        objectName: "discoverWaitWords"
        width: skeleton.width
        text: "در انتظار پاسخ سرور برای ویترین…"
    }
    SkeletonBlock { width: skeleton.width; blockHeight: 300; cornerRadius: 22 }
    Row {
        spacing: 16
        SkeletonBlock { width: skeleton.bannerWidth; blockHeight: 210; cornerRadius: 18 }
        SkeletonBlock { width: skeleton.bannerWidth; blockHeight: 210; cornerRadius: 18 }
        SkeletonBlock { width: skeleton.bannerWidth; blockHeight: 210; cornerRadius: 18 }
    }
    Item {
        width: skeleton.width
        height: 24
        SkeletonBlock { anchors.left: parent.left; width: 200; blockHeight: 24; cornerRadius: 6 }
    }
    Row {
        spacing: 32
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
    }
    Row {
        spacing: 32
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
    }
    Row {
        spacing: 32
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
        SkeletonBlock { width: skeleton.listWidth; blockHeight: 52; cornerRadius: 12 }
    }
}
