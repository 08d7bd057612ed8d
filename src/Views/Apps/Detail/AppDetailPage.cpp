/*
 * Turns one item's record and the app-wide state into maps and lists for the view to draw, and
 * carries out the actions the view sends back. A new record passes through detailChanged, which
 * tells the dependent properties to be read again; those are built afresh from the record on each
 * read, while the screenshot row and the modal's list are kept copies. Navigation titles, the
 * content type and the arrival text wait until appeared has run, so a record that comes early is
 * not announced before its page. Downloads started here go through request, after a held question
 * if the verdict is hard. The screenshot viewer works on its own copy of the image list and
 * filters its window's key events only while it is open.
 */
#include "Views/Apps/Detail/AppDetailPage.h"

#include "Utilities/PersianFormatter.h"
#include "ViewModels/RecordVariants.h"
#include "Views/Apps/Detail/AppDetailRules.h"
#include "Views/Apps/Detail/CompatibilityPresentation.h"
#include "Views/Apps/Detail/SystemInfoSection.h"
#include "Views/Components/Pictures/RemoteImageView.h"
#include "Views/Keyboard/KeyLayers.h"

#include <QKeyEvent>

using namespace AppDetailRules;

namespace {

// An absent text becomes an invalid QVariant, which QML sees as undefined, so the view can tell
// "no text" from an empty string.
QVariant optText(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant();
}

// Builds the block shared by the page's own specs section and by each version's panel, so both
// show the same rows and banners for the same data. The file size is passed in beside the
// compatibility because it belongs to the version, and may be absent.
QVariantMap specsMap(const Compatibility &compatibility, const std::optional<QString> &fileSize,
                     const SystemProfile &system) {
    QVariantList rows;
    for (const CompatibilitySpecs::Row &row : CompatibilitySpecs::rows(compatibility, fileSize))
        rows.append(CompatibilityVariants::toMap(row));
    QVariantList banners;
    for (const CompatibilityVerdict &verdict : CompatibilitySpecs::banners(compatibility, system))
        banners.append(CompatibilityVariants::toMap(CompatibilityBanner::style(verdict, system)));
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("banners"), banners}};
}

} // namespace

// The model's role names must match the keys that versionRows puts into its maps: a key added
// there needs its role here to reach the modal's list.
AppDetailPage::AppDetailPage(QObject *parent)
    : QObject(parent)
    , m_versionList(new RecordListModel(
          {QStringLiteral("id"), QStringLiteral("version"), QStringLiteral("versionLine"),
           QStringLiteral("slug"), QStringLiteral("current"), QStringLiteral("latest"),
           QStringLiteral("expanded"), QStringLiteral("loading"), QStringLiteral("panel")},
          this)) {
    // Every change rebuilds all rows, and syncByKey then matches them to the model's rows by id.
    // As this is connected in the constructor, before any outside listener can connect, the model
    // is already up to date when those listeners hear the same signal.
    connect(this, &AppDetailPage::versionRowsChanged, this, [this] {
        QList<QVariantMap> rows;
        for (const QVariant &row : versionRows())
            rows.append(row.toMap());
        m_versionList->syncByKey(rows, QStringLiteral("id"));
    });
    // The viewer's neighbours are fetched ahead, so stepping to them shows them at once.
    connect(this, &AppDetailPage::prefetchRequested, this, &RemoteImagePrefetcher::prefetch);
}

// The pointer is a QPointer, so a window destroyed before the page reads as null here and is not
// touched.
AppDetailPage::~AppDetailPage() {
    if (m_monitoredWindow)
        m_monitoredWindow->removeEventFilter(this);
}

// Returns a reference, into m_system when a profile was set, so callers should use it at once and
// not keep it across setSystemProfile.
const SystemProfile &AppDetailPage::system() const {
    return m_system ? *m_system : SystemProfile::current();
}

// The hero's verdict, the specs in the sections and the version panels are all judged against
// system(), hence the three signals.
void AppDetailPage::setSystemProfile(const SystemProfile &profile) {
    m_system = profile;
    emit heroChanged();
    emit contentChanged();
    emit versionRowsChanged();
}

// Swapping the model does not load it: load is called only from appeared. A null model is accepted
// and leaves the page publishing empty values.
void AppDetailPage::setViewModel(AppDetailViewModel *vm) {
    if (vm == m_vm)
        return;
    // The null signal and slot act as wildcards, so every connection from the old model to this
    // page goes at once and its late answers can no longer refresh the page.
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = vm;
    if (m_vm) {
        connect(m_vm, &AppDetailViewModel::detailChanged, this, &AppDetailPage::detailChanged);
        connect(m_vm, &AppDetailViewModel::versionDetailsChanged, this, &AppDetailPage::versionRowsChanged);
        connect(m_vm, &AppDetailViewModel::loadingVersionsChanged, this, &AppDetailPage::versionRowsChanged);
    }
    emit viewModelChanged();
    // Called by hand because a model that already holds a record may not signal again; without it
    // the page would go on showing the previous record.
    detailChanged();
}

void AppDetailPage::setAppState(AppState *state) {
    if (state == m_appState)
        return;
    // Must run while m_appState still points to the old state, since the service to disconnect
    // from is reached through it.
    if (m_appState && m_appState->installed())
        disconnect(m_appState->installed(), nullptr, this, nullptr);
    m_appState = state;
    if (m_appState && m_appState->installed()) {
        // The hero's resting label depends on the installed status, so both signals of the service
        // lead to a new reading of the hero.
        connect(m_appState->installed(), &InstalledAppsService::installedChanged, this,
                &AppDetailPage::heroChanged);
        connect(m_appState->installed(), &InstalledAppsService::knownAppsChanged, this,
                &AppDetailPage::heroChanged);
    }
    emit appStateChanged();
    emit heroChanged();
}

void AppDetailPage::setEmbedded(bool embedded) {
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    emit embeddedChanged();
}

void AppDetailPage::setKeyWindow(QObject *window) {
    if (window == m_keyWindow)
        return;
    m_keyWindow = window;
    emit keyWindowChanged();
    // Moves the event filter to the new window if the viewer is open at this moment; otherwise
    // there is nothing to install yet.
    updateKeyMonitor();
}

void AppDetailPage::setKeyLayer(QQuickItem *layer) {
    if (layer == m_keyLayer)
        return;
    // No update of the key monitor is needed, because eventFilter reads the layer afresh for each
    // event.
    m_keyLayer = layer;
    emit keyLayerChanged();
}

// --- Record ---------------------------------------------------------------------------------

void AppDetailPage::detailChanged() {
    emit heroChanged();
    emit contentChanged();
    tellArrival();
    QStringList shots;
    if (m_vm && m_vm->detail())
        for (const SoftwareDetail::Screenshot &shot :
             m_vm->detail()->screenshots.value_or(QList<SoftwareDetail::Screenshot>()))
            shots.append(shot.image);
    // Only the row's list is replaced here. A viewer that is open keeps m_screenshotsForViewer, so
    // its index and counter still fit the images it was opened with.
    if (shots != m_screenshots) {
        m_screenshots = shots;
        emit screenshotsChanged();
    }
    emit versionRowsChanged();
    // Visibility is derived from the request and the record, so a new record can open or close the
    // modal without a call to setShowVersionsModal. m_modalVisible holds the value last told,
    // which keeps the signal to real changes.
    const bool visible = versionsModalVisible();
    if (visible != m_modalVisible) {
        m_modalVisible = visible;
        emit versionsModalVisibleChanged();
    }
    // Before the page has appeared nothing is told to the app-wide state; appeared does that
    // itself for a record that is already there.
    if (!m_appeared || !m_appState || !m_vm)
        return;
    const std::optional<SoftwareDetail> &detail = m_vm->detail();
    const std::optional<QString> title = detail ? std::optional<QString>(detail->title) : std::nullopt;
    const std::optional<ContentType> type = detail ? std::optional(contentType(*detail)) : std::nullopt;
    // A record that comes twice with the same title names the navigation entry once. The last
    // title is stored even when it becomes empty, so if the record goes and the same title
    // returns, it is told again.
    if (title != m_lastTitle) {
        m_lastTitle = title;
        if (title && detail)
            m_appState->setNavigationTitle(*title, detail->slug);
    }
    // The type is remembered for an embedded page too, but only a page of its own may change the
    // app's active content type.
    if (type != m_lastType) {
        m_lastType = type;
        if (type && !m_embedded)
            m_appState->updateActiveContentType(*type);
    }
}

void AppDetailPage::appeared() {
    if (m_appState) {
        emit m_appState->petSignal(PetSignal::viewedApp());
        // A record that is already present is told on each appearance, whether or not it differs
        // from the last one, since another page may have set the title and type in between.
        if (m_vm && m_vm->detail()) {
            const SoftwareDetail &detail = *m_vm->detail();
            if (!m_embedded)
                m_appState->updateActiveContentType(contentType(detail));
            m_appState->setNavigationTitle(detail.title, detail.slug);
        }
    }
    // Set before load, so that a record arriving from it, even during the call, gets through the
    // gate in detailChanged. The last title and type are filled in first for the same reason:
    // detailChanged then reports only what differs from what was just told.
    m_appeared = true;
    if (m_vm && m_vm->detail()) {
        m_lastTitle = m_vm->detail()->title;
        m_lastType = contentType(*m_vm->detail());
    } else {
        m_lastTitle.reset();
        m_lastType.reset();
    }
    if (m_vm)
        m_vm->load();
    // Covers a record that was there before the page appeared. If load has already led to the
    // announcement, m_arrivalTold stops a second one.
    tellArrival();
}

// The subtitle is joined on only if something is left after trimming, so an item without one is
// read as its title alone, with no trailing separator.
QString AppDetailPage::arrivalText() const {
    if (!m_vm || !m_vm->detail())
        return {};
    const SoftwareDetail &detail = *m_vm->detail();
    QStringList parts{detail.title.trimmed()};
    if (const QString subtitle = heroSubtitle(detail).trimmed(); !subtitle.isEmpty())
        parts.append(subtitle);
    return parts.join(PersianFormatter::listSeparator());
}

// Both detailChanged and appeared call this, because either the record or the appearance can come
// last; the call that finds both in place does the telling. The flag is set before the signal, so
// a listener that causes another call cannot make it sound twice.
void AppDetailPage::tellArrival() {
    if (m_arrivalTold || !m_appeared || m_embedded || !m_vm || !m_vm->detail())
        return;
    m_arrivalTold = true;
    emit arrived(arrivalText());
}

// --- Hero -----------------------------------------------------------------------------------

CompatibilityVerdict AppDetailPage::headlineVerdict() const {
    // Stays empty without a record, a current version or compatibility data, and the checker is
    // then asked with no data.
    std::optional<Compatibility> compatibility;
    if (m_vm && m_vm->detail() && m_vm->detail()->version)
        compatibility = m_vm->detail()->version->compatibility;
    return CompatibilityChecker::headline(compatibility, system());
}

QVariantMap AppDetailPage::hero() const {
    if (!m_vm || !m_vm->detail())
        return {};
    const SoftwareDetail &detail = *m_vm->detail();
    // The status stays empty without an installed-apps service, and the remote version stays empty
    // when the record has no current version; restingLabel has to cope with the first, status with
    // the second.
    std::optional<InstalledStatus> status;
    if (m_appState && m_appState->installed()) {
        std::optional<QString> remote;
        if (detail.version)
            remote = detail.version->version;
        status = m_appState->installed()->status(detail.title, remote);
    }
    const RestingLabel label = restingLabel(status);
    const CompatibilityVerdict verdict = headlineVerdict();
    return {{QStringLiteral("subtitle"), heroSubtitle(detail)},
            {QStringLiteral("restingTitle"), label.title},
            {QStringLiteral("restingIcon"), label.icon},
            {QStringLiteral("installedCurrent"), label.installedCurrent},
            {QStringLiteral("verdict"), CompatibilityVariants::toMap(verdict)},
            {QStringLiteral("verdictStyle"),
             CompatibilityVariants::toMap(CompatibilityBanner::style(verdict, system()))},
            {QStringLiteral("showPill"), verdict.kind != CompatibilityVerdict::Kind::compatible},
            // Said by the download button after its name, so that a reader hears it before
            // pressing, as a sighted user sees the pill beside the button.
            {QStringLiteral("spokenVerdict"),
             verdict.kind == CompatibilityVerdict::Kind::compatible
                 ? QString()
                 : CompatibilityBanner::spoken(CompatibilityBanner::style(verdict, system()))},
            {QStringLiteral("hasOtherVersions"), detail.otherVersions && !detail.otherVersions->isEmpty()},
            {QStringLiteral("slug"), detail.slug},
            {QStringLiteral("version"), detail.version ? QVariant(detail.version->version) : QVariant()}};
}

void AppDetailPage::request(const SoftwareItem &item, std::optional<qint64> versionId) {
    if (!m_appState)
        return;
    // Started here and not awaited; the app-wide state reports the outcome.
    QCoro::Task<void> task = m_appState->requestDownload(item, versionId);
    Q_UNUSED(task);
}

void AppDetailPage::startDownload() {
    if (!m_vm || !m_vm->detail())
        return;
    const SoftwareDetail &detail = *m_vm->detail();
    // Item and version are taken from the record now, so a record that is refreshed while the
    // question is open does not change what a "yes" downloads.
    HeldDownload held{requestItem(detail), requestVersionId(detail)};
    const CompatibilityVerdict verdict = headlineVerdict();
    if (verdict.isHard()) {
        // Both members are set before the signal, because hardWarning reads the verdict when the
        // view reacts, and the view may answer at once.
        m_pendingDownload = held;
        m_hardWarning = verdict;
        emit hardWarningChanged();
        return;
    }
    request(held.item, held.versionId);
}

QVariantMap AppDetailPage::hardWarning() const {
    if (!m_hardWarning)
        return {};
    // The verdict is the one fixed at the press, but its wording is worked out at each read
    // against the current system().
    const CompatibilityBanner::Style style = CompatibilityBanner::style(*m_hardWarning, system());
    return {{QStringLiteral("title"), style.title},
            {QStringLiteral("message"), style.detail.value_or(QString())},
            {QStringLiteral("verdict"), CompatibilityVariants::toMap(*m_hardWarning)}};
}

void AppDetailPage::confirmHardWarning() {
    // The held download is copied out and both members are cleared before the signal and the
    // request, so the question is closed by the time the download starts. A second confirmation
    // finds nothing held and requests nothing.
    const std::optional<HeldDownload> held = m_pendingDownload;
    m_pendingDownload.reset();
    m_hardWarning.reset();
    emit hardWarningChanged();
    if (held)
        request(held->item, held->versionId);
}

void AppDetailPage::cancelHardWarning() {
    m_pendingDownload.reset();
    m_hardWarning.reset();
    emit hardWarningChanged();
}

// --- Meta strip and related items -----------------------------------------------------------

QVariantList AppDetailPage::metaCells() const {
    if (!m_vm || !m_vm->detail())
        return {};
    QVariantList out;
    // The namespace is spelled out because the member of the same name hides the function that
    // using namespace brings in.
    for (const MetaCell &cell : AppDetailRules::metaCells(*m_vm->detail())) {
        const char *action = cell.action == MetaCell::Action::category  ? "category"
                             : cell.action == MetaCell::Action::creator ? "creator"
                                                                        : "none";
        out.append(QVariantMap{{QStringLiteral("title"), cell.title},
                               {QStringLiteral("value"), cell.value},
                               {QStringLiteral("action"), QString::fromLatin1(action)}});
    }
    return out;
}

void AppDetailPage::openMetaCell(int index) {
    if (!m_vm || !m_vm->detail() || !m_appState)
        return;
    const SoftwareDetail &detail = *m_vm->detail();
    // The cells are worked out again from the current record, in the same order as metaCells
    // publishes them, so the view's index fits; an index outside the list is ignored.
    const QList<MetaCell> cells = AppDetailRules::metaCells(detail);
    if (index < 0 || index >= cells.size())
        return;
    switch (cells.at(index).action) {
    case MetaCell::Action::category:
        m_appState->navigate(*detail.category, categoryListKind(contentType(detail)));
        break;
    case MetaCell::Action::creator:
        m_appState->navigateToCreator(detail.creators.first().slug);
        break;
    case MetaCell::Action::none:
        break;
    }
}

void AppDetailPage::openRelated(int index) {
    if (!m_vm || !m_vm->detail() || !m_appState || !m_vm->detail()->related)
        return;
    // The index counts the record's own list, which sections publishes in full and in the same
    // order. Filtering or sorting there would make a tile open the wrong item.
    const QList<SoftwareDetail::RelatedItem> &related = *m_vm->detail()->related;
    if (index < 0 || index >= related.size())
        return;
    m_appState->push(relatedPath(related.at(index)));
}

// --- Sections -------------------------------------------------------------------------------

QVariantMap AppDetailPage::sections() const {
    if (!m_vm || !m_vm->detail())
        return {};
    const SoftwareDetail &detail = *m_vm->detail();
    QVariantMap out;
    out.insert(QStringLiteral("content"), optText(detail.content));
    if (const std::optional<SoftwareVersion> &v = detail.version) {
        // Structured compatibility data wins over the free requirement text, so at most one of the
        // two keys is present. Compatibility without data counts as missing and lets the text
        // through.
        if (v->compatibility && v->compatibility->hasData())
            out.insert(QStringLiteral("specs"), specsMap(*v->compatibility, v->displayFileSize(), system()));
        else if (v->requirement && !v->requirement->isEmpty())
            out.insert(QStringLiteral("requirement"), *v->requirement);
        if (v->changeLog && !v->changeLog->isEmpty())
            out.insert(QStringLiteral("changeLog"), *v->changeLog);
    }
    QVariantList related;
    // The related key is inserted even when there are no items, so the view can take its length
    // without a check.
    for (const SoftwareDetail::RelatedItem &item :
         detail.related.value_or(QList<SoftwareDetail::RelatedItem>()))
        related.append(QVariantMap{{QStringLiteral("id"), item.id()},
                                   {QStringLiteral("title"), item.title},
                                   {QStringLiteral("logo"), optText(item.logo)}});
    out.insert(QStringLiteral("related"), related);
    return out;
}

QVariantList AppDetailPage::systemInfoCards() const {
    return SystemInfoSection::cards();
}

// --- Versions modal -------------------------------------------------------------------------

void AppDetailPage::setShowVersionsModal(bool show) {
    // The request is kept even if there is nothing to show yet: set to true before the record has
    // come, the modal becomes visible once detailChanged finds other versions.
    m_showVersionsModal = show;
    emit showVersionsModalChanged();
    const bool visible = versionsModalVisible();
    if (visible != m_modalVisible) {
        m_modalVisible = visible;
        emit versionsModalVisibleChanged();
    }
}

bool AppDetailPage::versionsModalVisible() const {
    return m_showVersionsModal && m_vm && m_vm->detail() && m_vm->detail()->otherVersions &&
           !m_vm->detail()->otherVersions->isEmpty();
}

QVariantMap AppDetailPage::versionPanel(const SoftwareVersion &version) const {
    QVariantMap panel;
    // The block key tells the view which part to draw: specs first, then the requirement text,
    // else none. The toggle and expanded keys exist only for the requirement block.
    if (version.compatibility && version.compatibility->hasData()) {
        panel.insert(QStringLiteral("block"), QStringLiteral("specs"));
        panel.insert(QStringLiteral("specs"),
                     specsMap(*version.compatibility, version.displayFileSize(), system()));
    } else if (version.requirement && !version.requirement->isEmpty()) {
        const bool expanded = m_expandedRequirements.contains(version.id);
        panel.insert(QStringLiteral("block"), QStringLiteral("requirement"));
        panel.insert(QStringLiteral("requirement"), *version.requirement);
        panel.insert(QStringLiteral("hasToggle"), requirementNeedsToggle(*version.requirement));
        panel.insert(QStringLiteral("expanded"), expanded);
    } else {
        panel.insert(QStringLiteral("block"), QStringLiteral("none"));
    }
    // An absent size leaves the key out, while a size that is present but empty shows a dash.
    if (const std::optional<QString> size = version.displayFileSize())
        panel.insert(QStringLiteral("size"),
                     size->isEmpty() ? QStringLiteral("—") : PersianFormatter::serviceSize(*size));
    if (version.createdAt)
        panel.insert(QStringLiteral("date"), PersianFormatter::relativeJalali(version.createdAt));
    return panel;
}

QVariantList AppDetailPage::versionRows() const {
    if (!m_vm || !m_vm->detail() || !m_vm->detail()->otherVersions)
        return {};
    const SoftwareDetail &detail = *m_vm->detail();
    QVariantList out;
    for (const SoftwareDetail::OtherVersion &entry : *detail.otherVersions) {
        // The current row is found by its slug, whereas the expanded and loading marks go by the
        // version's id.
        QVariantMap row{{QStringLiteral("id"), entry.id},
                        {QStringLiteral("version"), entry.version},
                        {QStringLiteral("versionLine"), versionLine(entry.version)},
                        {QStringLiteral("slug"), entry.slug},
                        {QStringLiteral("current"), entry.slug == detail.slug},
                        {QStringLiteral("latest"), entry.isLatest.value_or(false)},
                        {QStringLiteral("expanded"), m_expandedVersions.contains(entry.id)},
                        {QStringLiteral("loading"), m_vm->loadingVersions().contains(entry.id)}};
        // The panel is added only when the version's record has arrived, so a row that has just
        // been expanded can be expanded with no panel yet.
        const auto record = m_vm->versionDetails().constFind(entry.id);
        if (record != m_vm->versionDetails().constEnd())
            row.insert(QStringLiteral("panel"), versionPanel(*record));
        out.append(row);
    }
    return out;
}

void AppDetailPage::toggleVersion(qint64 versionId) {
    if (!m_vm || !m_vm->detail() || !m_vm->detail()->otherVersions)
        return;
    for (const SoftwareDetail::OtherVersion &entry : *m_vm->detail()->otherVersions) {
        if (entry.id != versionId)
            continue;
        // QSet::remove returns false if the id was not in the set, so one call both tests and
        // collapses, and the insert runs only for a collapsed row. An id that the record does not
        // list never gets this far.
        if (!m_expandedVersions.remove(versionId))
            m_expandedVersions.insert(versionId);
        // Told before the load, so the row opens at once; the version's details and loading state
        // come through the view model's own signals, connected in setViewModel.
        emit versionRowsChanged();
        m_vm->loadVersionDetail(entry.slug, entry.id);
        return;
    }
}

void AppDetailPage::downloadVersion(qint64 versionId) {
    if (!m_vm || !m_vm->detail() || !m_vm->detail()->otherVersions || !m_appState)
        return;
    for (const SoftwareDetail::OtherVersion &entry : *m_vm->detail()->otherVersions) {
        if (entry.id != versionId)
            continue;
        // Resolved before the modal is closed: a failure shows a notice and leaves the modal open
        // for another choice, while a success closes it and then starts the request.
        const std::optional<AppDetailViewModel::Downloadable> pair = m_vm->resolveDownloadable(entry);
        if (!pair) {
            m_appState->setNotice(Notice::message(versionFailureText(entry.version), Notice::Kind::danger));
            return;
        }
        setShowVersionsModal(false);
        request(pair->item, pair->versionId);
        return;
    }
}

void AppDetailPage::toggleRequirement(qint64 versionId) {
    // The same remove-or-insert toggle as for the rows, in a set of its own, so collapsing a
    // version row does not forget whether its requirement box was open.
    if (!m_expandedRequirements.remove(versionId))
        m_expandedRequirements.insert(versionId);
    emit versionRowsChanged();
}

// --- Screenshot viewer ----------------------------------------------------------------------

bool AppDetailPage::viewerOpen() const {
    // The index is checked against the viewer's own list, not the row's, so a selection that does
    // not fit that list counts as closed.
    return m_selectedScreenshot && *m_selectedScreenshot >= 0 &&
           *m_selectedScreenshot < m_screenshotsForViewer.size();
}

QString AppDetailPage::viewerCounter() const {
    return viewerOpen() ? counterText(*m_selectedScreenshot, int(m_screenshotsForViewer.size())) : QString();
}

void AppDetailPage::setSelectedScreenshot(std::optional<int> index) {
    // Every change of the selection goes through here. The index is stored first, because the
    // signal's readers, the key monitor and the prefetch all depend on viewerOpen; clearing it
    // thus removes the event filter and asks for no images.
    m_selectedScreenshot = index;
    emit selectedScreenshotIndexChanged();
    updateKeyMonitor();
    if (viewerOpen())
        emit prefetchRequested(neighbours(*m_selectedScreenshot, m_screenshotsForViewer));
}

void AppDetailPage::openScreenshot(int index) {
    // The row's images, as the row shows them.
    const QStringList &images = m_screenshots;
    if (index < 0 || index >= images.size())
        return;
    // The first screenshot with the same address, as the row finds it.
    const int first = int(images.indexOf(images.at(index)));
    // The viewer's list must be in place before the selection is set, since viewerOpen measures
    // the index against it; the other way round, the first opening would find an empty list and
    // install no key monitor.
    m_screenshotsForViewer = images;
    emit screenshotsForViewerChanged();
    setSelectedScreenshot(first);
}

void AppDetailPage::goToScreenshot(int offset) {
    if (!m_selectedScreenshot)
        return;
    // Stepping stops at the ends and does not wrap: with 5 images, a step of 1 from index 4 gives
    // 5 and is ignored.
    const int target = *m_selectedScreenshot + offset;
    if (target >= 0 && target < m_screenshotsForViewer.size())
        setSelectedScreenshot(target);
}

void AppDetailPage::goToScreenshotAt(int index) {
    if (!m_selectedScreenshot)
        return;
    if (index >= 0 && index < m_screenshotsForViewer.size())
        setSelectedScreenshot(index);
}

void AppDetailPage::dismissScreenshotViewer() {
    // Only the selection is cleared; the viewer's image list stays until the next opening replaces
    // it.
    setSelectedScreenshot(std::nullopt);
}

bool AppDetailPage::handleViewerKey(int qtKey) {
    if (!m_selectedScreenshot)
        return false;
    const ViewerKey key = viewerKey(qtKey);
    if (key == ViewerKey::passOn)
        return false;
    if (key == ViewerKey::close) {
        dismissScreenshotViewer();
        return true;
    }
    // A key of the viewer's that leads to no new selection is still consumed, so it does not act
    // on the page underneath.
    if (const std::optional<int> target =
            selectionAfter(key, *m_selectedScreenshot, int(m_screenshotsForViewer.size())))
        setSelectedScreenshot(*target);
    return true;
}

void AppDetailPage::updateKeyMonitor() {
    QObject *wanted = viewerOpen() ? static_cast<QObject *>(m_keyWindow.data()) : nullptr;
    // The second test matters when the monitored window has been destroyed: its QPointer is null
    // and so equals a null wanted, yet m_monitorInstalled is still true. The method then goes on,
    // clears the flag and tells the change.
    if (wanted == m_monitoredWindow && m_monitorInstalled == (wanted != nullptr))
        return;
    if (m_monitoredWindow)
        m_monitoredWindow->removeEventFilter(this);
    m_monitoredWindow = wanted;
    if (wanted)
        wanted->installEventFilter(this);
    const bool installed = wanted != nullptr;
    if (installed != m_monitorInstalled) {
        m_monitorInstalled = installed;
        emit keyMonitorInstalledChanged();
    }
}

bool AppDetailPage::eventFilter(QObject *watched, QEvent *event) {
    // False lets the event go on to its window as usual; true ends it here.
    if (watched != m_monitoredWindow || !m_selectedScreenshot)
        return false;
    // Asked before both kinds of key event, so that while something covers the page the viewer
    // neither claims a shortcut nor acts on a press.
    if (KeyLayers::coveredFor(m_keyLayer))
        return false;
    // Qt sends this event before it tries shortcuts. Accepting it makes the key come back as an
    // ordinary KeyPress, which the branch below handles; no action is taken here, or one press
    // would count twice.
    if (event->type() == QEvent::ShortcutOverride) {
        // Our keys are not taken by shortcuts while the viewer is open.
        auto *key = static_cast<QKeyEvent *>(event);
        if (viewerKey(key->key()) != ViewerKey::passOn) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return handleViewerKey(static_cast<QKeyEvent *>(event)->key());
    return false;
}
