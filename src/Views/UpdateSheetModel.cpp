/*
 * Turns the app-wide state's optional release into strings, flags and note rows for QML, and
 * passes the sheet's actions back to that state. Nothing is cached: the getters read the state
 * again at each call, and `changed` tells the bindings when to do so. hasRelease() must hold
 * before the optional release is dereferenced. The state is held by a QPointer, so once it is
 * destroyed the getters give empty or default values and the actions do nothing.
 */
#include "Views/UpdateSheetModel.h"

#include "Services/InstalledApps/AppUpdateFlow.h"
#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"
#include "Utilities/ReleaseNotesFormatter.h"

namespace {

// An absent field and an empty one both count as nothing to show; callers dereference the optional
// only after this has returned true.
bool present(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

// There is no default case, so a compiler can warn when a new kind is left out; paragraph shares
// the final return.
QString kindName(ReleaseNotesFormatter::Item::Kind kind) {
    switch (kind) {
    case ReleaseNotesFormatter::Item::Kind::heading:
        return QStringLiteral("heading");
    case ReleaseNotesFormatter::Item::Kind::bullet:
        return QStringLiteral("bullet");
    case ReleaseNotesFormatter::Item::Kind::paragraph:
        break;
    }
    return QStringLiteral("paragraph");
}

} // namespace

// For QML, which creates the object without arguments: the current environment must already hold
// its state, as it is dereferenced here.
UpdateSheetModel::UpdateSheetModel(QObject *parent)
    : UpdateSheetModel(*ViewEnvironment::current().appState, parent) {}

UpdateSheetModel::UpdateSheetModel(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(&state) {
    // One signal serves three sources because some values mix them: canClose() depends on the
    // release, the downloading flag and the status.
    connect(&state, &AppState::appUpdateChanged, this, &UpdateSheetModel::changed);
    connect(&state, &AppState::isDownloadingAppUpdateChanged, this, &UpdateSheetModel::changed);
    connect(&state, &AppState::appUpdateStatusChanged, this, &UpdateSheetModel::changed);
}

bool UpdateSheetModel::hasRelease() const {
    return m_state && m_state->appUpdate().has_value();
}

QString UpdateSheetModel::currentVersionText() const {
    return QStringLiteral("نسخه فعلی: ") + PersianFormatter::toPersian(AppUpdateFlow::currentAppVersion());
}

QString UpdateSheetModel::versionText() const {
    if (!hasRelease())
        return {};
    return QStringLiteral("نسخه ") + PersianFormatter::toPersian(m_state->appUpdate()->latestVersion);
}

QString UpdateSheetModel::buildText() const {
    if (!hasRelease() || !present(m_state->appUpdate()->build))
        return {};
    return u'(' + PersianFormatter::toPersian(*m_state->appUpdate()->build) + u')';
}

QString UpdateSheetModel::sizeText() const {
    if (!hasRelease() || !present(m_state->appUpdate()->fileSize))
        return {};
    return PersianFormatter::serviceSize(*m_state->appUpdate()->fileSize);
}

QString UpdateSheetModel::minimumSystemText() const {
    if (!hasRelease() || !present(m_state->appUpdate()->minimumSystemVersion))
        return {};
    return QStringLiteral("حداقل macOS مورد نیاز: ") +
           PersianFormatter::toPersian(*m_state->appUpdate()->minimumSystemVersion);
}

bool UpdateSheetModel::mandatory() const {
    return hasRelease() && m_state->appUpdate()->mandatory;
}

// Parts are gathered in a list so that a missing one leaves no stray separator: with neither size
// nor mandatory flag, the version is followed directly by ". " and the current version.
QString UpdateSheetModel::message() const {
    QStringList release;
    if (hasRelease()) {
        const QString build = buildText();
        release << (build.isEmpty() ? versionText() : versionText() + u' ' + build);
        if (const QString size = sizeText(); !size.isEmpty())
            release << size;
        if (mandatory())
            release << QStringLiteral("به‌روزرسانی ضروری");
    }
    const QString current = currentVersionText();
    return release.isEmpty() ? current : release.join(QStringLiteral("، ")) + QStringLiteral(". ") + current;
}

QVariantList UpdateSheetModel::notes() const {
    QVariantList out;
    if (!hasRelease())
        return out;
    const QString text = m_state->appUpdate()->releaseNotes.value_or(QString());
    const QList<ReleaseNotesFormatter::Item> items = ReleaseNotesFormatter::items(text);
    for (const ReleaseNotesFormatter::Item &item : items) {
        // Tested before appending, so exactly 200 notes get no ellipsis, while a 201st is replaced
        // by it, giving 201 rows.
        if (out.size() == maximumNotes) {
            out.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("more")},
                                   {QStringLiteral("kind"), QStringLiteral("paragraph")},
                                   {QStringLiteral("text"), QStringLiteral("…")}});
            break;
        }
        out.append(QVariantMap{{QStringLiteral("id"), item.id()},
                               {QStringLiteral("kind"), kindName(item.kind)},
                               {QStringLiteral("text"), PersianFormatter::toPersian(item.text)}});
    }
    return out;
}

bool UpdateSheetModel::isDownloading() const {
    return m_state && m_state->isDownloadingAppUpdate();
}

// A status wins whenever one is set, whether or not a download is running.
QString UpdateSheetModel::installTitle() const {
    if (m_state && m_state->appUpdateStatus())
        return *m_state->appUpdateStatus();
    return QStringLiteral("دانلود و نصب");
}

void UpdateSheetModel::install() {
    if (!m_state || isDownloading())
        return;
    // A QCoro task starts at the call and goes on after its handle is destroyed, so dropping it
    // here does not cancel the update.
    QCoro::Task<void> task = m_state->downloadApplicationUpdate();
    Q_UNUSED(task);
}

// While downloading, only an exact match with the fetching status allows closing; an unset status
// compares unequal and keeps the sheet open.
bool UpdateSheetModel::canClose() const {
    if (!m_state || mandatory())
        return false;
    // The file may be given up while it comes; an installation under way runs to its end.
    return !isDownloading() || m_state->appUpdateStatus() == AppUpdateFlow::downloadingStatusText();
}

void UpdateSheetModel::later() {
    // A true canClose() also guarantees that m_state is not null.
    if (canClose())
        m_state->setShowAppUpdateSheet(false);
}

void UpdateSheetModel::dismiss() {
    if (canClose())
        m_state->setShowAppUpdateSheet(false);
}
