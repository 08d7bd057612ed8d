import QtQuick
import Reveziz

// Said in the place of a part of the store front that did not come while the rest shows (the
// banners, the catalogue's lists or the collections): what is missing, with a retry; like the
// page's connection placeholder it is told to a reader, and asks for the missing parts again by
// itself after its wait or on the service's return, the page staying as it is meanwhile.
ConnectionPlaceholder {
    id: part

    property DiscoverPage discover: null
    // "banners", "catalogue" or "collections": shown while the first missing part is this one.
    property string place

    readonly property var partTexts: part.discover && part.discover.missingPlace !== undefined
                                     ? part.discover.missingTexts(AppState.network.stateName) : ({})

    objectName: "missingPart_" + part.place
    visible: !!part.discover && part.discover.missingPlace === part.place
    height: visible ? implicitHeight : 0
    title: part.partTexts.title ?? ""
    message: part.partTexts.message ?? ""
    loading: part.discover?.missingLoading ?? false
    pageShown: !!part.discover && part.discover.missingPlace === ""
    arrivalText: "ویترین"
    // Short, so that it shows with the section above it in the window as the page opens (the
    // catalogue's under the top banners at the window's first size).
    compact: true
    onRetry: part.discover.retryMissing()
}
