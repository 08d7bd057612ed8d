import QtQuick
import Reveziz

// A full-page error view whose texts follow the connection state, and which asks the page to
// reload (`retry`) by itself when the connection comes back. Shown in place of a page's
// content when its loading failed.
ErrorView {
    id: placeholder

    readonly property var texts: ConnectionTexts.placeholder(AppState.network.stateName)
    // Gone with the focus on its retry (its page shown in its place), it leaves the focus to the
    // page's heading, where a Return meant for the retry does nothing (see FrameFocus).
    readonly property bool focusGoesToHeading: true

    tone: "info"
    title: placeholder.texts.title
    message: placeholder.texts.message
    systemImage: placeholder.texts.symbol
    showsRetry: true
    // It takes a page's place by itself once the service is found silent, often seconds after
    // the click: a user who has been still since sees its drawing at rest.
    restsUnasked: true

    ConnectionWatch {
        network: AppState.network
        active: placeholder.visible
        onReturned: placeholder.retry()
    }
}
