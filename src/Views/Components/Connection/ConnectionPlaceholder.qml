import QtQuick
import Reveziz

// A full-page error view whose texts follow the connection state, and which asks the page to
// reload (`retry`) by itself when the connection comes back, or, for a page the service refused,
// after a wait (ConnectionWatch). Shown in place of a page's content when its loading failed. A
// screen reader is told its title and message as it takes the page's place, and the page's
// arrival (`arrivalText`, once `pageShown`) when the page comes back.
ErrorView {
    id: placeholder

    readonly property var texts: ConnectionTexts.placeholder(AppState.network.stateName)
    // Gone with the focus on its retry (its page shown in its place), it leaves the focus to the
    // page's heading, where a Return meant for the retry does nothing (see FrameFocus).
    readonly property bool focusGoesToHeading: true
    // The page it stands for is shown, and what a reader is told of it then.
    property bool pageShown: false
    property string arrivalText
    // The page came back in part, with a notice of its own where the rest is missing: that notice
    // is told, not the page's arrival.
    property bool pageInPart: false
    // The page's load runs while the placeholder stays shown (a page that keeps it over its
    // load): its next wait counts from the load's end. A page that says it keeps the placeholder
    // over the load it asked for while `holding`, so that the focus on the retry stays there.
    property bool loading: false
    readonly property alias holding: watch.holding
    // Where a reader can reach it: shown, and not under a card or sheet.
    readonly property bool reachable: placeholder.visible && !OnScreen.underCover

    tone: "info"
    title: placeholder.texts.title
    message: placeholder.texts.message
    systemImage: placeholder.texts.symbol
    showsRetry: true
    // It takes a page's place by itself once the service is found silent, often seconds after
    // the click: a user who has been still since sees its drawing at rest.
    restsUnasked: true

    // The person's retry: its failure is told. The watch's own reloads fail in silence: nothing
    // on the screen changes, and a listener left on the page would hear the same words at every
    // wait, for as long as the service refuses.
    onRetryAsked: {
        watch.asked()
        telling.retried()
    }

    // Gone, its page or section come in its place: an earlier reload's failure still waiting to
    // be told is dropped.
    onVisibleChanged: if (!placeholder.visible) telling.gaveWay()

    ConnectionWatch {
        id: watch
        network: AppState.network
        active: placeholder.visible
        loading: placeholder.loading
        onReloadDue: {
            watch.asked()
            placeholder.retry()
        }
    }

    PlaceholderTelling {
        id: telling
        shown: placeholder.reachable
        loading: placeholder.loading
        title: placeholder.title
        message: placeholder.message
        pageShown: placeholder.pageShown
        arrivalText: placeholder.arrivalText
        pageInPart: placeholder.pageInPart
        retryFocused: placeholder.retryFocused
        announcer: placeholderAnnouncer
        onTell: text => placeholderAnnouncer.say(text)
        onArrived: text => ConnectionTexts.tellArrival(text)
    }

    Announcer {
        id: placeholderAnnouncer
        objectName: "placeholderAnnouncer"
    }
}
