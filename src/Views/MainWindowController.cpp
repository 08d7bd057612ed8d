/*
 * Turns changes in the shared AppState into what the main window shows: the search overlay, the
 * toast and the breadcrumb. It also sizes and centres the window. The constructor's connections
 * bring the state's signals in; the notice handler compares identities to decide what to announce
 * and when to clear, while the toast getters read the current notice afresh on each call. Delayed
 * work goes through one scheduler, and the state is held weakly because a task may run after it is
 * gone.
 */
#include "Views/MainWindowController.h"

#include "Services/ViewEnvironment.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

MainWindowController::MainWindowController(QObject *parent)
    : MainWindowController(*ViewEnvironment::current().appState, {}, parent) {}

MainWindowController::MainWindowController(AppState &state, Scheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_layers(new DetailLayerModel(state, this))
    , m_schedule(std::move(scheduler)) {
    // With no scheduler passed in, a single-shot timer with the controller as its context is used:
    // tasks still waiting when the controller is destroyed are dropped.
    if (!m_schedule)
        m_schedule = [this](int ms, std::function<void()> task) { QTimer::singleShot(ms, this, task); };
    // Read before connecting, so that the first signal is compared with the notice that stood at
    // construction.
    m_identity = noticeIdentity(state.notice());
    connect(&state, &AppState::noticeChanged, this, &MainWindowController::noticeChanged);
    connect(&state, &AppState::breadcrumbChanged, this, &MainWindowController::breadcrumbChanged);
    connect(&state, &AppState::requestOpenSearchChanged, this, &MainWindowController::openSearchRequested);
    // A request raised before this controller existed sent its signal to nobody here, so the flag
    // is looked at once by hand.
    openSearchRequested();
}

std::optional<QString> MainWindowController::noticeIdentity(const std::optional<Notice> &notice) {
    if (!notice)
        return std::nullopt;
    return notice->id();
}

// Five items A to E become A, "…", E: A is clickable, E is bold, the ellipsis is neither. A lone
// item is bold but not clickable, as it is already the root; an empty list stays empty.
QList<MainWindowController::BreadcrumbItem>
MainWindowController::collapseBreadcrumb(const QStringList &items) {
    QStringList shown = items;
    if (shown.size() > 3)
        shown = {items.first(), QStringLiteral("\u2026"), items.last()};
    QList<BreadcrumbItem> out;
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        BreadcrumbItem item;
        item.text = shown.at(i);
        item.clickable = i == 0 && n > 1;
        item.bold = i == n - 1;
        out.append(item);
    }
    return out;
}

// The frame comes off the free area before the preferred size caps it. With 1366 × 728 free and a
// 40-pixel title bar, the content gets 1366 × 688; with 1920 × 1040 free it gets the full 1400 ×
// 788. The minimum size is not applied here but by the caller.
QSize MainWindowController::targetContentSize(const QSize &available, const QMargins &frame) {
    const QSize area = available.isEmpty() ? QSize(1440, 900) : available;
    const QSize inner = area.shrunkBy(frame);
    return {std::min(inner.width(), preferredWidth), std::min(inner.height(), preferredHeight)};
}

QMargins MainWindowController::assumedFrame() {
    return {0, 40, 0, 0};
}

QString MainWindowController::noticeIcon(Notice::Kind kind) {
    switch (kind) {
    case Notice::Kind::success:
        return QStringLiteral("checkmark.circle.fill");
    case Notice::Kind::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Notice::Kind::danger:
        return QStringLiteral("xmark.octagon.fill");
    case Notice::Kind::info:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

void MainWindowController::setSearchPresented(bool presented) {
    if (m_searchPresented == presented)
        return;
    m_searchPresented = presented;
    emit searchPresentedChanged();
}

void MainWindowController::openSearchRequested() {
    if (!m_state || !m_state->requestOpenSearch())
        return;
    setSearchPresented(true);
    // Lowered once served, so that the next request is a change again; a signal from this reset
    // ends at the check above.
    m_state->setRequestOpenSearch(false);
}

void MainWindowController::noticeChanged() {
    // Sent even when the identity stays the same, since the kind, and with it the icon, can differ
    // under one identity.
    emit toastChanged();
    const std::optional<QString> identity = noticeIdentity(m_state->notice());
    if (identity == m_identity)
        return;
    m_identity = identity;
    emit toastIdentityChanged();
    // A visible toast implies a notice, which makes the dereference valid.
    if (toastVisible() && !m_state->notice()->toldBefore)
        emit toastTold(toastText());
    // A sign-in notice stays until something replaces it; the card is shown with it.
    if (!identity || *identity == Notice::loginRequired().id())
        return;
    // An injected scheduler knows nothing of this object's lifetime, so the task checks that the
    // controller and the state both still exist.
    QPointer<MainWindowController> self(this);
    m_schedule(noticeLifetimeMs, [self, identity] {
        if (!self || !self->m_state)
            return;
        // Cleared only when the same notice is still up; a newer one keeps its own time.
        if (noticeIdentity(self->m_state->notice()) == identity)
            self->m_state->setNotice(std::nullopt);
    });
}

// The other toast getters rely on this check: true means that both the state and a notice exist,
// so they dereference without testing again.
bool MainWindowController::toastVisible() const {
    const std::optional<Notice> notice = m_state ? m_state->notice() : std::nullopt;
    return notice && notice->noticeCase != Notice::Case::loginRequired;
}

QString MainWindowController::toastText() const {
    return toastVisible() ? m_state->notice()->text : QString();
}

QString MainWindowController::toastKind() const {
    return toastVisible() ? Notice::kindName(m_state->notice()->kind) : QString();
}

QString MainWindowController::toastIcon() const {
    return toastVisible() ? noticeIcon(m_state->notice()->kind) : QString();
}

QString MainWindowController::toastActionTitle() const {
    if (!toastVisible() || m_state->notice()->noticeCase != Notice::Case::downloadQueued)
        return {};
    return QStringLiteral("مشاهده");
}

QVariantList MainWindowController::breadcrumbItems() const {
    QVariantList out;
    if (!m_state)
        return out;
    for (const BreadcrumbItem &item : collapseBreadcrumb(m_state->breadcrumb()))
        out.append(QVariantMap{{QStringLiteral("text"), item.text},
                               {QStringLiteral("clickable"), item.clickable},
                               {QStringLiteral("bold"), item.bold}});
    return out;
}

void MainWindowController::toastAction() {
    if (!m_state)
        return;
    m_state->select(Sidebar::downloads);
    // Clearing by hand leaves the scheduled task waiting; when it runs, it finds another identity
    // or none and does nothing.
    m_state->setNotice(std::nullopt);
}

void MainWindowController::breadcrumbRootClicked() {
    if (m_state)
        m_state->clearNavigation();
}

void MainWindowController::setFirstFrameShown(bool shown) {
    if (shown == m_firstFrameShown)
        return;
    m_firstFrameShown = shown;
    emit firstFrameShownChanged();
}

void MainWindowController::windowShown(QQuickWindow *window) {
    shapeWindow(window);
    // The task needs only the state, so it holds that weakly and not the controller.
    QPointer<AppState> state = m_state;
    m_schedule(autoUpdateDelayMs, [state] {
        if (state)
            state->performAutoUpdateCheckIfNeeded();
    });
}

void MainWindowController::shapeWindow(QQuickWindow *window) {
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize();
    window->setMinimumSize(QSize(minimumWidth, minimumHeight));
    window->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
    // The frame is known once the window manager has framed the window; until then a title
    // bar is assumed, so the window's bottom never falls off a screen it is sized to.
    const QMargins frame = window->frameMargins().isNull() ? assumedFrame() : window->frameMargins();
    const QSize target = targetContentSize(available, frame);
    // The minimum wins over the fitted size, so on a very small screen the window can be larger
    // than the free area.
    window->resize(target.expandedTo(QSize(minimumWidth, minimumHeight)));
    if (screen) {
        const QRect free = screen->availableGeometry();
        const QSize outer = window->size().grownBy(frame);
        // The framed window is centred, and the offset is kept from going negative so that its top
        // left corner stays on screen. With 1920 × 1040 free from (0, 0) and a 40-pixel title bar,
        // the outer size is 1400 × 828 and the corner (260, 106).
        const QPoint corner(free.left() + std::max(0, (free.width() - outer.width()) / 2),
                            free.top() + std::max(0, (free.height() - outer.height()) / 2));
        // The position is that of the content, without the frame, so the frame's left and top are
        // added: (260, 146) in that case.
        window->setPosition(corner + QPoint(frame.left(), frame.top()));
    }
}
