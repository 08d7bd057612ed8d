pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The categories of apps and of games as two grids of tiles; a tile opens its list. A load
// that left a list empty shows the connection placeholder, which also has the connection
// tested again, so the banner comes when the service does not answer.
Item {
    id: root
    objectName: "categoriesView"
    readonly property CategoriesViewModel vm: DataStore.categories
    // The load has ended: both lists are shown, or the placeholder that says why they are not.
    readonly property bool ready: !vm.isLoading && (vm.apps.count > 0 && vm.games.count > 0 || failed)
    readonly property bool serviceAway: ConnectionTexts.serviceAway(AppState.network.stateName)
    readonly property bool failed: CatalogueText.categoriesFailed(vm.failed, vm.isLoading,
                                                                  vm.apps.count > 0 && vm.games.count > 0,
                                                                  serviceAway, placeholder.holding)

    Component.onCompleted: vm.load(false)
    // The service answers again while the load still waits on calls it took when it did not: the
    // connection placeholder shown over that load goes as the page shows it loading again, so the
    // page starts the load over itself instead of waiting those calls out.
    onServiceAwayChanged: if (!serviceAway && vm && vm.isLoading) vm.reload()

    ConnectionPlaceholder {
        id: placeholder
        objectName: "categoriesPlaceholder"
        anchors.fill: parent
        anchors.margins: 16
        visible: root.failed
        pageShown: root.ready && !root.failed
        arrivalText: "دسته‌بندی‌ها"
        // Kept over the load it asks for.
        loading: root.vm.isLoading
        onRetry: root.vm.reload()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: !root.failed
        contentWidth: width
        contentHeight: column.implicitHeight + 104
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            x: 30
            y: 24
            width: scroller.width - 60
            spacing: 24

            CategorySection {
                objectName: "appsCategories"
                Layout.fillWidth: true
                title: "دسته‌بندی برنامه‌ها"
                items: root.vm.apps
                type: "apps"
                accent: Theme.primary
            }
            CategorySection {
                objectName: "gamesCategories"
                Layout.fillWidth: true
                title: "دسته‌بندی بازی‌ها"
                items: root.vm.games
                type: "games"
                accent: Theme.success
            }
        }
    }
}
