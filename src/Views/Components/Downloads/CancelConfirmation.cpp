/*
 * Builds the wording of the cancel question and turns the sheet's answers into calls on the
 * download service. The pending request lives in AppState, so the model holds only the texts made
 * from it. A change of the request or of the task list runs refresh(), which rebuilds the texts or
 * withdraws the request. pause() and confirm() look the item up again by id before acting, because
 * the request carries the item as it was when the question was asked.
 */
#include "Views/Components/Downloads/CancelConfirmation.h"

#include "Services/AppState.h"
#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Components/Downloads/DownloadControls.h"

void DownloadCancelConfirmation::confirm(const DownloadItem &item, AppState &appState, bool removeAfter) {
    appState.setCancelConfirmation(CancelRequest{item, removeAfter});
}

bool DownloadCancelConfirmation::isCancellable(const DownloadItem &item) {
    return item.state.isQueued() || item.state.isDownloading() || item.state.isPaused();
}

// Three wordings: queued, started without any bytes, and partly downloaded. Queued is tested
// first, so a queued item that already holds bytes still gets the queue wording.
DownloadCancelConfirmation::Content DownloadCancelConfirmation::content(const DownloadItem &item) {
    // Isolated, so that a Latin title does not reorder the Persian sentence around it.
    const QString quoted =
        QStringLiteral("«") + QChar(0x2068) + item.title + QChar(0x2069) + QStringLiteral("»");
    Content out;
    out.title = QStringLiteral("دانلود لغو شود؟");
    if (item.state.isQueued())
        out.message = quoted + QStringLiteral(" از صف دانلود حذف می‌شود.");
    else if (item.receivedBytes <= 0)
        out.message = QStringLiteral("دانلود ") + quoted +
                      QStringLiteral(" متوقف و از فهرست فعال حذف می‌شود.");
    else {
        // With a total of 0 or less only the received amount can be named; otherwise the size text
        // of DownloadStats is used.
        const QString size =
            item.totalBytes <= 0 ? PersianFormatter::bytes(item.receivedBytes) : DownloadStats(item).size;
        out.message = size + QStringLiteral(" از ") + quoted +
                      QStringLiteral(" دانلود شده و با لغو، پاک می‌شود.");
    }
    out.offersPause = item.state.isDownloading();
    return out;
}

CancelConfirmationModel::CancelConfirmationModel(QObject *parent)
    : QObject(parent) {
    follow();
}

void CancelConfirmationModel::setAppState(AppState *appState) {
    m_appState = appState;
    follow();
}

// The QPointer turns null when the given state is destroyed, and the published one is used from
// then on.
AppState *CancelConfirmationModel::appState() const {
    return m_appState ? m_appState.data() : ViewEnvironment::current().appState.data();
}

// The old connections are dropped first, so a repeated call neither runs refresh() twice per
// signal nor keeps listening to the former state.
void CancelConfirmationModel::follow() {
    disconnect(m_requestConnection);
    disconnect(m_tasksConnection);
    AppState *state = appState();
    if (!state)
        return;
    m_requestConnection =
        connect(state, &AppState::cancelConfirmationChanged, this, &CancelConfirmationModel::refresh);
    m_tasksConnection =
        connect(state->downloads(), &DownloadService::tasksChanged, this, &CancelConfirmationModel::refresh);
    refresh();
}

// Empty both when nothing is asked and when the id is no longer in the list.
std::optional<DownloadItem> CancelConfirmationModel::currentItem() const {
    AppState *state = appState();
    if (!state || !state->cancelConfirmation())
        return std::nullopt;
    return state->downloads()->item(state->cancelConfirmation()->item.id);
}

void CancelConfirmationModel::refresh() {
    AppState *state = appState();
    if (state && state->cancelConfirmation()) {
        // An item that finished, failed or left the list meanwhile is no longer asked about.
        const std::optional<DownloadItem> now = currentItem();
        if (!now || !DownloadCancelConfirmation::isCancellable(*now)) {
            // Returns without emitting: the cleared request is expected to come back through
            // cancelConfirmationChanged, and that run empties the texts.
            state->setCancelConfirmation(std::nullopt);
            return;
        }
        // The texts keep the figures of the moment of asking.
        m_content = DownloadCancelConfirmation::content(state->cancelConfirmation()->item);
    } else
        m_content = {};
    emit changed();
}

bool CancelConfirmationModel::active() const {
    AppState *state = appState();
    return state && state->cancelConfirmation().has_value();
}

bool CancelConfirmationModel::removeAfter() const {
    AppState *state = appState();
    return state && state->cancelConfirmation() && state->cancelConfirmation()->removeAfter;
}

void CancelConfirmationModel::keepDownloading() {
    if (AppState *state = appState())
        state->setCancelConfirmation(std::nullopt);
}

void CancelConfirmationModel::pause() {
    AppState *state = appState();
    if (!state || !state->cancelConfirmation())
        return;
    const std::optional<DownloadItem> now = currentItem();
    if (now && now->state.isDownloading())
        state->downloads()->pause(now->id);
    state->setCancelConfirmation(std::nullopt);
}

void CancelConfirmationModel::confirm() {
    AppState *state = appState();
    if (!state || !state->cancelConfirmation())
        return;
    // Read before the service is called: cancelling or removing can change the list, and refresh()
    // may then clear the request this flag comes from.
    const bool remove = state->cancelConfirmation()->removeAfter;
    const std::optional<DownloadItem> now = currentItem();
    if (now && DownloadCancelConfirmation::isCancellable(*now)) {
        if (remove)
            state->downloads()->remove(now->id);
        else
            state->downloads()->cancel(now->id);
    }
    state->setCancelConfirmation(std::nullopt);
}
