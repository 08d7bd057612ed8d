/*
 * Keeps the pet's settings, owns the shown pet and its agenda, and feeds both from the
 * application. The constructor loads the settings and sets up the agenda; start then connects
 * updates, account, signals, network and wake events, and a pet can be built only after that. Each
 * setter stores its value and hands a fresh set of options to pet and agenda. Incoming events go
 * to the agenda first and then to the pet, if one is shown. The pet talks back through two
 * callbacks, which lead to route and setKind.
 */
#include "Services/Pet/Manager/PetManager.h"

#include "Platform/Desktop/SessionEvents.h"
#include "Platform/Storage/BundleUsage.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Storage/Workspace.h"
#include "Services/AppDelegate.h"
#include "Services/AppState.h"
#include "Services/AuthService.h"
#include "Services/InstalledApps/InstalledAppsService.h"
#include "Services/ViewEnvironment.h"

#include "Models/Common.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString prefix = QStringLiteral("reveziz.pet.");
// The position in this list is the variant number that storedVariant returns for a stored coat
// name, so reordering it would change the look of those pets.
const QStringList coats{QStringLiteral("smoke"), QStringLiteral("white"), QStringLiteral("cream"),
                        QStringLiteral("black"), QStringLiteral("ginger")};

// A whole number as the settings store keeps it: a number without a fraction, or its
// decimal text (the settings file keeps no types, so text and numbers read alike).
std::optional<qint64> wholeNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The bound lies just under the largest 64-bit integer (about 9.22e18), so the cast below
        // cannot overflow. Infinities, NaN and fractions such as 2.5 count as no number.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return Json::parseDecimalInteger(value.toString());
    default:
        return std::nullopt;
    }
}

} // namespace

PetManager::PetManager()
    : PetManager(Dependencies{}) {}

PetManager::PetManager(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults ? dependencies.defaults : &UserDefaults::standard())
    , m_clock(dependencies.clock ? dependencies.clock : PetClock(&PetDate::now))
    , m_builder(std::move(dependencies.builder))
    , m_workspace(dependencies.workspace ? dependencies.workspace : &Workspace::system())
    , m_session(dependencies.session)
    , m_isRunning(std::move(dependencies.isRunning))
    , m_lastUsed(std::move(dependencies.lastUsed)) {
    // m_lastUsed is filled in here so that usage() can call it without a check. m_isRunning may
    // stay empty, because usage() then takes one snapshot of the running programs per call.
    if (!m_lastUsed)
        m_lastUsed = [](const QUrl &bundle) -> std::optional<PetDate> {
            if (const std::optional<QDateTime> used = BundleUsage::lastUsed(bundle.toLocalFile()))
                return PetDate::fromDateTime(*used);
            return std::nullopt;
        };
    m_agenda = std::make_unique<PetAgenda>(PetAgenda::Dependencies{m_defaults, m_clock, dependencies.random});
    // The settings must be read before options() is taken for the agenda, or the agenda would
    // start with values that were never loaded.
    readSettings();
    m_agenda->setOptions(options());
    m_agenda->setUsage([this](const QList<PendingUpdate> &pending) { return usage(pending); });
}

PetManager::~PetManager() {
    // Nobody is told of a pet that goes with its manager.
    blockSignals(true);
    // Closing here runs the pet's close() while the agenda it was built with and the manager's
    // other members still exist.
    closePet();
}

PetOptions PetManager::options() const {
    // The values are matched to the fields of PetOptions by position. Two flags or two levels
    // swapped here would still compile, so a change to that struct's order must be repeated in
    // this list.
    return PetOptions{m_variant,         m_chase,   m_trash,    m_roaming,     m_talk,
                      m_announceUpdates, m_bubbles, m_perching, m_preciseDock, m_quietNights};
}

// --- Settings ------------------------------------------------------------------------------

void PetManager::readSettings() {
    const std::optional<QString> kindText = m_defaults->string(QString::fromLatin1(PetDefaults::kind));
    // Missing or unknown text gives zezoz. The variant on the next line is stored per kind, so
    // m_kind has to be settled first.
    m_kind = kindText ? PetKinds::fromRawValue(*kindText).value_or(PetKind::zezoz) : PetKind::zezoz;
    m_variant = storedVariant(m_kind, *m_defaults);
    // Clamping happens in 64 bits before the narrowing to int, so a huge stored number ends at top
    // instead of wrapping. For chase, a stored 7 reads as 3 and -1 as 0, while text that is no
    // number gives the fallback 2.
    auto level = [this](const char *name, int fallback, int top) {
        const std::optional<qint64> v = wholeNumber(m_defaults->value(prefix + QLatin1String(name)));
        return v ? int(std::clamp<qint64>(*v, 0, top)) : fallback;
    };
    m_chase = level("chase", 2, 3);
    m_trash = level("trash", 1, 2);
    m_roaming = level("roaming", 1, 2);
    m_talk = level("talk", 3, 3);
    auto flag = [this](const char *name, bool fallback) {
        return m_defaults->boolean(prefix + QLatin1String(name), fallback);
    };
    m_announceUpdates = flag("announceUpdates", true);
    m_bubbles = flag("bubbles", true);
    m_perching = flag("perching", true);
    m_preciseDock = flag("preciseDock", false);
    m_quietNights = flag("quietNights", true);
}

// A number under the kind's own key wins, with negatives raised to 0. Failing that, zezoz alone
// looks at the stored coat name: "cream" gives 2, and an unknown name gives indexOf's -1, raised
// to 0. No upper limit is applied.
qint64 PetManager::storedVariant(PetKind kind, UserDefaults &defaults) {
    if (const std::optional<qint64> stored = wholeNumber(defaults.value(PetDefaults::variant(kind))))
        return std::max<qint64>(0, *stored);
    if (kind == PetKind::zezoz) {
        if (const std::optional<QString> coat = defaults.string(prefix + QStringLiteral("coat")))
            return std::max<qsizetype>(0, coats.indexOf(*coat));
    }
    return 0;
}

// The member has to be assigned before this call, because passOptions builds the options from the
// members and not from the value written here.
void PetManager::save(const char *name, const QVariant &value) {
    m_defaults->setValue(prefix + QLatin1String(name), value);
    passOptions();
}

void PetManager::passOptions() {
    const PetOptions current = options();
    if (m_pet)
        m_pet->setOptions(current);
    m_agenda->setOptions(current);
}

// The order matters. m_kind changes first because setVariant writes under the current kind's key,
// and the old pet closes before setVariant so that it never receives the new kind's variant.
// refresh builds only when no pet is left, and builds nothing for none. Setting the same kind
// again still closes and rebuilds the pet, but emits no kindChanged.
void PetManager::setKind(PetKind kind) {
    const bool changed = kind != m_kind;
    m_kind = kind;
    m_defaults->setValue(QString::fromLatin1(PetDefaults::kind), PetKinds::rawValue(kind));
    closePet();
    // Besides loading the variant this writes it back, so a zezoz that had only a coat name gets a
    // number under its variant key from then on.
    setVariant(storedVariant(kind, *m_defaults));
    refresh();
    if (changed)
        emit kindChanged();
}

void PetManager::setKindName(const QString &name) {
    // A name that matches no kind is ignored and the current pet stays.
    if (const std::optional<PetKind> kind = PetKinds::fromRawValue(name))
        setKind(*kind);
}

// Each entry's id is the raw value that setKindName accepts back.
QVariantList PetManager::kindsVariant() {
    QVariantList out;
    for (PetKind kind : PetKinds::all())
        out.append(QVariantMap{{QStringLiteral("id"), PetKinds::rawValue(kind)},
                               {QStringLiteral("label"), PetKinds::label(kind)}});
    return out;
}

void PetManager::setVariant(qint64 variant) {
    const qint64 value = std::max<qint64>(0, variant);
    const bool changed = value != m_variant;
    m_variant = value;
    m_defaults->setValue(PetDefaults::variant(m_kind), m_variant);
    passOptions();
    if (changed)
        emit variantChanged();
}

namespace {
// Tells whether the value differs, so a setter can store and pass on the options first and emit
// its signal last, when listeners already find the new state everywhere.
template <typename T>
bool assign(T &member, T value) {
    const bool changed = member != value;
    member = value;
    return changed;
}
} // namespace

// A value of 5 is stored as 3. Saving and passing on the options happen even when nothing changed;
// only the signal depends on a change. The setters below work alike, and the limits of the levels
// must agree with those in readSettings.
void PetManager::setChase(int value) {
    const bool changed = assign(m_chase, std::clamp(value, 0, 3));
    save("chase", m_chase);
    if (changed)
        emit chaseChanged();
}

void PetManager::setTrash(int value) {
    const bool changed = assign(m_trash, std::clamp(value, 0, 2));
    save("trash", m_trash);
    if (changed)
        emit trashChanged();
}

void PetManager::setRoaming(int value) {
    const bool changed = assign(m_roaming, std::clamp(value, 0, 2));
    save("roaming", m_roaming);
    if (changed)
        emit roamingChanged();
}

void PetManager::setTalk(int value) {
    const bool changed = assign(m_talk, std::clamp(value, 0, 3));
    save("talk", m_talk);
    if (changed)
        emit talkChanged();
}

void PetManager::setAnnounceUpdates(bool value) {
    const bool changed = assign(m_announceUpdates, value);
    save("announceUpdates", value);
    if (changed)
        emit announceUpdatesChanged();
}

void PetManager::setBubbles(bool value) {
    const bool changed = assign(m_bubbles, value);
    save("bubbles", value);
    if (changed)
        emit bubblesChanged();
}

void PetManager::setPerching(bool value) {
    const bool changed = assign(m_perching, value);
    save("perching", value);
    if (changed)
        emit perchingChanged();
}

void PetManager::setPreciseDock(bool value) {
    // The desktop has no Dock to read exactly, so there is no permission to ask for; the
    // choice is kept as it is.
    const bool changed = assign(m_preciseDock, value);
    save("preciseDock", value);
    if (changed)
        emit preciseDockChanged();
}

void PetManager::setQuietNights(bool value) {
    const bool changed = assign(m_quietNights, value);
    save("quietNights", value);
    if (changed)
        emit quietNightsChanged();
}

// --- Wiring --------------------------------------------------------------------------------

void PetManager::start(AppState *appState, AppDelegate *appDelegate) {
    // A call without an application state leaves m_started unset, so a later call can still do the
    // wiring. After a successful one, further calls return here and nothing is connected twice.
    if (m_started || !appState)
        return;
    m_started = true;
    m_appState = appState;
    m_appDelegate = appDelegate;

    InstalledAppsService *installed = appState->installed();
    connect(installed, &InstalledAppsService::updatesChanged, this,
            [this, installed] { deliverUpdates(installed->updates()); });
    // The first list goes out at once.
    deliverUpdates(installed->updates());

    AuthService *auth = appState->auth();
    // Queued, so refreshAccount runs from the event loop after the emitting code has returned, and
    // reads the account as it stands then. The first reading below is queued as well.
    connect(auth, &AuthService::stageChanged, this, &PetManager::refreshAccount, Qt::QueuedConnection);
    connect(auth, &AuthService::profileFetchedAtChanged, this, &PetManager::refreshAccount,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &PetManager::refreshAccount, Qt::QueuedConnection);

    connect(appState, &AppState::petSignal, this, &PetManager::deliverSignal);

    NetworkMonitor *network = appState->network();
    // The state is read when the queued call runs, not when the signal is sent, so after several
    // quick changes the calls deliver the latest one.
    connect(
        network, &NetworkMonitor::stateChanged, this,
        [this, network] { deliverNetworkState(network->state()); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this, network] { deliverNetworkState(network->state()); }, Qt::QueuedConnection);

    m_refreshTimer.setInterval(profileTimerMs);
    m_refreshTimer.setTimerType(Qt::VeryCoarseTimer);
    // The lambda drops the task that refreshProfile returns; a QCoro task starts at once and runs
    // to its end without its handle.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refreshProfile(); });
    m_refreshTimer.start();
    SessionEvents *session = m_session ? m_session : &SessionEvents::shared();
    connect(session, &SessionEvents::didWake, this, [this] { refreshProfile(); });

    // Comes last because refresh needs m_started and m_appState. The queued account and network
    // readings arrive after it, so they also reach a pet built here.
    refresh();
}

QList<PendingUpdate> PetManager::pendingUpdates(const QList<UpdateAvailable> &updates) {
    QList<PendingUpdate> out;
    out.reserve(updates.size());
    for (const UpdateAvailable &u : updates) {
        // The version is part of the id, so a newer release of the same application counts as a
        // new entry: "abc|2.0" and "abc|2.1" differ. A missing or unreadable date leaves
        // releasedAt empty.
        out.append(PendingUpdate{u.local.id + QLatin1Char('|') + u.remoteVersion, u.local.name,
                                 u.local.appURL, u.local.version, u.remoteVersion,
                                 u.remote.updatedAt ? parseDate(*u.remote.updatedAt) : std::nullopt,
                                 u.local.iconPath});
    }
    return out;
}

void PetManager::deliverUpdates(const QList<UpdateAvailable> &updates) {
    const QList<PendingUpdate> pending = pendingUpdates(updates);
    // m_lastDelivered is optional so that a first empty list still goes out. The comparison
    // includes the order, so the same updates in another order are delivered again.
    if (m_lastDelivered && *m_lastDelivered == pending)
        return;
    m_lastDelivered = pending;
    m_agenda->setPending(pending);
    if (m_pet)
        m_pet->setPending(pending);
}

void PetManager::deliverSignal(const PetSignal &signal) {
    m_agenda->signal(signal);
    if (m_pet)
        m_pet->react(signal);
}

void PetManager::deliverNetworkState(NetworkMonitor::State state) {
    PetConnection connection = PetConnection::online;
    switch (state) {
    case NetworkMonitor::State::checking:
        // While a check is running the last known connection stands, so pet and agenda do not
        // flicker between states.
        return;
    case NetworkMonitor::State::online:
        connection = PetConnection::online;
        break;
    case NetworkMonitor::State::offline:
        connection = PetConnection::offline;
        break;
    case NetworkMonitor::State::apiUnreachable:
        connection = PetConnection::serverDown;
        break;
    }
    // Kept for a pet built later, which refresh tells before showing it. The agenda learns only
    // online or not, so offline and serverDown look the same to it.
    m_connection = connection;
    m_agenda->setOnline(connection == PetConnection::online);
    if (m_pet)
        m_pet->connectionChanged(connection);
}

void PetManager::refreshAccount() {
    if (!m_appState)
        return;
    m_agenda->setAccount(m_appState->auth()->currentUser() ? PetAccount::free : PetAccount::loggedOut);
}

QCoro::Task<void> PetManager::refreshProfile() {
    QPointer<PetManager> self(this);
    if (!m_appState)
        co_return;
    QPointer<AuthService> auth = m_appState->auth();
    if (!auth->currentUser())
        co_return;
    const std::optional<QDateTime> fetched = auth->profileFetchedAt();
    // A profile that was never fetched counts as infinitely old and so is always refreshed.
    const double age =
        fetched ? m_clock() - PetDate::fromDateTime(*fetched) : std::numeric_limits<double>::infinity();
    // Nothing follows the await, so no member is touched after resuming, when the manager may
    // already be gone.
    if (age > profileRefreshAge)
        co_await auth->refreshProfile();
}

void PetManager::refresh() {
    // Builds a pet only when wiring is done, none is shown, the kind is not none and a builder was
    // given. Otherwise the call does nothing, so it can be repeated freely.
    if (!m_started || !m_appState || m_pet || m_kind == PetKind::none || !m_builder)
        return;
    PetHost host;
    // The callbacks hold a guarded pointer, so a pet that outlives the manager calls into nothing.
    QPointer<PetManager> self(this);
    host.route = [self](const AgendaAction &action) {
        if (self)
            self->route(action);
    };
    host.turnOff = [self] {
        if (self)
            self->setKind(PetKind::none);
    };
    m_pet = m_builder(m_kind, options(), *m_agenda, host);
    if (!m_pet)
        return;
    if (m_connection)
        m_pet->connectionChanged(*m_connection);
    // Goes around deliverUpdates, which would return early on an unchanged list and leave the new
    // pet without its updates. Recording the list here also stops the next identical signal from
    // delivering it twice.
    const QList<PendingUpdate> pending = pendingUpdates(m_appState->installed()->updates());
    m_lastDelivered = pending;
    m_agenda->setPending(pending);
    m_pet->setPending(pending);
    emit petShownChanged();
}

void PetManager::closePet() {
    if (!m_pet)
        return;
    // Taking the pet out first leaves m_pet null while close() runs and while the signal is sent,
    // so a nested closePet returns at once and listeners find no pet. The object itself is
    // destroyed when this function ends.
    std::unique_ptr<ShownPet> pet = std::move(m_pet);
    pet->close();
    emit petShownChanged();
}

// --- Routing and usage ---------------------------------------------------------------------

void PetManager::route(const AgendaAction &action) {
    if (!m_appState)
        return;
    auto restore = [this] {
        if (m_appDelegate)
            m_appDelegate->restoreMainWindow();
    };
    auto openWithRef = [this](const QString &path, const QString &ref) {
        // Nothing is opened when the site address is invalid or has no host.
        QUrl url = AppInfo::websiteURL();
        if (!url.isValid() || url.host().isEmpty())
            return;
        url.setPath(path);
        QUrlQuery query;
        // Encoding keeps reserved characters inside the value: a ref of "a&b" is sent as ref=a%26b
        // instead of splitting into two items.
        query.addQueryItem(QStringLiteral("ref"), QString::fromUtf8(QUrl::toPercentEncoding(ref)));
        url.setQuery(query);
        m_workspace->openUrl(url);
    };
    switch (action.kind) {
    case AgendaAction::Kind::openUpdates:
        restore();
        m_appState->select(Sidebar::installed);
        break;
    case AgendaAction::Kind::login:
        restore();
        m_appState->auth()->setLoginPresented(true);
        break;
    case AgendaAction::Kind::connectionHelp:
        restore();
        m_appState->setShowConnectionHelp(true);
        break;
    case AgendaAction::Kind::openSite:
        openWithRef(QStringLiteral("/"), action.ref);
        break;
    case AgendaAction::Kind::launchHelp:
        openWithRef(QStringLiteral("/tickets/new"), action.ref);
        break;
    case AgendaAction::Kind::none:
        break;
    }
}

QHash<QString, AppUsage> PetManager::usage(const QList<PendingUpdate> &pending) const {
    QHash<QString, AppUsage> out;
    // An empty list returns before the system is asked for its running programs.
    if (pending.isEmpty())
        return out;
    std::function<bool(const QUrl &)> isRunning = m_isRunning;
    if (!isRunning) {
        // The running programs, asked once for the whole list.
        isRunning = [running = BundleUsage::runningBundles()](const QUrl &bundle) {
            return BundleUsage::isRunning(running, bundle.toLocalFile());
        };
    }
    for (const PendingUpdate &u : pending) {
        AppUsage usage;
        usage.lastUsed = m_lastUsed(u.appURL);
        usage.running = isRunning(u.appURL);
        // Keyed by PendingUpdate::id, so if two entries share an id the later one replaces the
        // earlier.
        out.insert(u.id, usage);
    }
    return out;
}

std::optional<PetDate> PetManager::parseDate(const QString &text) {
    static const QRegularExpression isoWithFraction(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d+(Z|[+-]\d{2}:?\d{2})$)"));
    static const QRegularExpression isoPlain(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2})$)"));
    // ISO text must carry a zone, Z or an offset, with or without a colon. "2024-05-01T10:00:00"
    // has none, so it skips this branch, and the T keeps it from matching the format below: the
    // result is empty.
    if (isoWithFraction.match(text).hasMatch() || isoPlain.match(text).hasMatch()) {
        const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (date.isValid())
            return PetDate::fromDateTime(date);
    }
    // Text like "2024-05-01 10:00:00" names no zone and is read as local time. The C locale keeps
    // the result independent of the user's language settings.
    const QDateTime local = QLocale::c().toDateTime(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (local.isValid())
        return PetDate::fromDateTime(local);
    return std::nullopt;
}
