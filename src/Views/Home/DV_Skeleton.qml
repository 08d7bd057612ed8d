import QtQuick
import Reveziz

// The store front's placeholder while the catalogue loads: the title, a hero banner, a row of
// banners, a section header and three rows of list entries, all shimmering.
Column {
    id: skeleton

    readonly property real bannerWidth: (skeleton.width - 32) / 3
    readonly property real listWidth: (skeleton.width - 64) / 3

    objectName: "discoverSkeleton"
    topPadding: 4
    spacing: 24

    Column {
        spacing: 8
        DV_SkeletonBlock { width: 90; height: 12; radius: 6 }
        DV_SkeletonBlock { width: 130; height: 30; radius: 8 }
    }
    DV_SkeletonBlock { width: skeleton.width; height: 300; radius: 22 }
    Row {
        spacing: 16
        DV_SkeletonBlock { width: skeleton.bannerWidth; height: 210; radius: 18 }
        DV_SkeletonBlock { width: skeleton.bannerWidth; height: 210; radius: 18 }
        DV_SkeletonBlock { width: skeleton.bannerWidth; height: 210; radius: 18 }
    }
    DV_SkeletonBlock { width: 200; height: 24; radius: 6 }
    Row {
        spacing: 32
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
    }
    Row {
        spacing: 32
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
    }
    Row {
        spacing: 32
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
        DV_SkeletonBlock { width: skeleton.listWidth; height: 52; radius: 12 }
    }
}
