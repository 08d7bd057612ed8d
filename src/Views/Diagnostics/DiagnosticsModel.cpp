/*
 * Turns the network monitor's state and the outcome of a DNS comparison into titles, tones and
 * rows for a QML screen. Two flows meet here: the monitor's change signal is passed on so that the
 * state-dependent getters are read again, and toggle() or run() starts a coroutine that brings in
 * new lookup results. The getters work out their values on each read and cache nothing, so a field
 * has to be set before the signal announcing it goes out.
 */
#include "Views/Diagnostics/DiagnosticsModel.h"

#include "Platform/System/ProcessRunner.h"
#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"

#include <QStandardPaths>

DiagnosticsModel::DiagnosticsModel(QObject *parent)
    : DiagnosticsModel(*ViewEnvironment::current().appState->network(), {}, parent) {}

DiagnosticsModel::DiagnosticsModel(NetworkMonitor &network, Resolver resolver, QObject *parent)
    : QObject(parent)
    , m_network(&network)
    , m_resolve(std::move(resolver)) {
    // Calling an empty std::function throws, so an empty resolver is replaced here by the real
    // lookup; the QML constructor relies on this by passing {}.
    if (!m_resolve)
        m_resolve = [] { return DNSDiagnostic::resolveAll(); };
    // Signal to signal: the model keeps no copy of the state, so QML rereads each property that
    // depends on it and the getters ask the monitor again.
    connect(&network, &NetworkMonitor::stateChanged, this, &DiagnosticsModel::stateChanged);
}

QString DiagnosticsModel::detailLine(const DNSDiagnostic::ProviderResult &result) {
    if (result.resolvedIP)
        return QStringLiteral("حل شد در ") + PersianFormatter::toPersian(QString::number(result.durationMs)) +
               QStringLiteral(" میلی‌ثانیه");
    return result.errorMessage.value_or(QStringLiteral("خطا"));
}

// The order of the list is the order of preference. The result carries the path that `find`
// returned, not the bare program name, together with that tool's own arguments.
std::optional<DiagnosticsModel::Launcher>
DiagnosticsModel::networkSettingsLauncher(const std::function<QString(const QString &)> &find) {
    const QList<Launcher> known{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("network")}},
        {QStringLiteral("nm-connection-editor"), {}},
        {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_networkmanagement")}},
    };
    for (const Launcher &candidate : known) {
        const QString path = find(candidate.program);
        if (!path.isEmpty())
            return Launcher{path, candidate.arguments};
    }
    return std::nullopt;
}

// With the monitor gone this is false, so the header and status lines then take the branch for a
// working connection and an unreachable server.
bool DiagnosticsModel::offline() const {
    return m_network && m_network->state() == NetworkMonitor::State::offline;
}

QString DiagnosticsModel::heroTitle() const {
    return offline() ? QStringLiteral("اینترنت در دسترس نیست") : QStringLiteral("اتصال به سرور برقرار نشد");
}

QString DiagnosticsModel::heroMessage() const {
    if (offline())
        return QStringLiteral("Wi-Fi شما خاموش است یا اتصال اینترنت ندارید. در همین حال می‌توانید از "
                              "بخش "
                              "«مدیریت برنامه‌ها» استفاده کنید.");
    return QStringLiteral("اینترنت وصل است ولی سرور ریوزیز از این شبکه قابل دسترسی نیست. شاید نیاز به تنظیم "
                          "DNS باشد.");
}

QString DiagnosticsModel::heroTone() const {
    return offline() ? QStringLiteral("warning") : QStringLiteral("danger");
}

QVariantList DiagnosticsModel::statusLines() const {
    auto line = [](const QString &icon, const QString &color, const QString &text) {
        return QVariantMap{
            {QStringLiteral("icon"), icon}, {QStringLiteral("color"), color}, {QStringLiteral("text"), text}};
    };
    if (offline())
        return {line(QStringLiteral("wifi.slash"), QStringLiteral("danger"),
                     QStringLiteral("اتصال اینترنت قطع است"))};
    return {
        line(QStringLiteral("wifi"), QStringLiteral("success"), QStringLiteral("اتصال اینترنت برقرار است")),
        line(QStringLiteral("exclamationmark.shield"), QStringLiteral("warning"),
             QStringLiteral("سرور ریوزیز پاسخ نمی‌دهد"))};
}

QString DiagnosticsModel::toggleTitle() const {
    return m_showDiagnostic ? QStringLiteral("بستن تشخیص DNS") : QStringLiteral("تشخیص خودکار DNS");
}

QString DiagnosticsModel::toggleIcon() const {
    return m_showDiagnostic ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

QVariantList DiagnosticsModel::rows() const {
    QVariantList out;
    for (const DNSDiagnostic::ProviderResult &r : m_results)
        out.append(QVariantMap{
            {QStringLiteral("id"), r.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("provider"), r.provider},
            {QStringLiteral("ok"), r.succeeded()},
            {QStringLiteral("detail"), detailLine(r)},
            {QStringLiteral("badge"), r.succeeded() ? QStringLiteral("موفق") : QStringLiteral("ناموفق")}});
    return out;
}

// False for an empty list, so the tip stays away before the first run has finished.
bool DiagnosticsModel::hasAnyWorking() const {
    return std::any_of(m_results.begin(), m_results.end(),
                       [](const DNSDiagnostic::ProviderResult &r) { return r.succeeded(); });
}

// Goes through the PATH on every call, as does openNetworkSettings(). The property is CONSTANT, so
// a tool installed later is not announced to QML.
bool DiagnosticsModel::canOpenNetworkSettings() const {
    return networkSettingsLauncher([](const QString &name) { return QStandardPaths::findExecutable(name); })
        .has_value();
}

QString DiagnosticsModel::tipText() {
    return QStringLiteral("برخی از DNSها سرور ریوزیز را پیدا می‌کنند. می‌توانید DNS سیستم را به یکی از "
                          "موارد موفق "
                          "بالا (مثلاً شکن یا بگذر) تغییر دهید تا اتصال برقرار شود.");
}

void DiagnosticsModel::retry() {
    if (m_network)
        m_network->recheck();
}

// The flag changes before the signal because title and icon are derived from it. Rows survive
// closing, so reopening the card shows them again without a new lookup.
void DiagnosticsModel::toggle() {
    m_showDiagnostic = !m_showDiagnostic;
    emit showDiagnosticChanged();
    if (m_showDiagnostic && m_results.isEmpty())
        run();
}

// A QCoro task starts running when it is called and goes on after its Task object is destroyed, so
// dropping it here does not cancel the lookup.
void DiagnosticsModel::run() {
    QCoro::Task<void> task = runDiagnostic();
    Q_UNUSED(task);
}

QCoro::Task<void> DiagnosticsModel::runDiagnostic() {
    // The model can be destroyed while the coroutine is suspended; the guarded pointer is the one
    // thing that may be looked at after the co_await until it proves to be set.
    QPointer<DiagnosticsModel> self(this);
    m_isRunning = true;
    // Announces the running flag only: the rows of an earlier run stay in place until the new ones
    // arrive.
    emit resultsChanged();
    QCoro::Task<QList<DNSDiagnostic::ProviderResult>> lookup = m_resolve();
    const QList<DNSDiagnostic::ProviderResult> results = co_await std::move(lookup);
    if (!self)
        co_return;
    // Rows and running flag are both set before the one signal they share, so QML never sees new
    // rows next to a stale running flag.
    m_results = results;
    m_isRunning = false;
    emit resultsChanged();
}

void DiagnosticsModel::openNetworkSettings() {
    const std::optional<Launcher> launcher =
        networkSettingsLauncher([](const QString &name) { return QStandardPaths::findExecutable(name); });
    if (launcher)
        ProcessRunner::startDetached(launcher->program, launcher->arguments);
}
