#pragma once

// The one owner of the desktop pet for the whole process: the pet settings (read from the
// settings store at creation, written back on every assignment and handed to the pet and
// the agenda as one PetOptions), the agenda, and the pet on screen, which it builds for the
// chosen kind and feeds with the application's updates, sign-in state, pet signals and
// connection state. A tapped line's action comes back through route().

#include "Services/AppStateTypes.h"
#include "Services/InstalledApps/InstalledAppsRecords.h"
#include "Services/NetworkMonitor.h"
#include "Services/Pet/Agenda/PetAgenda.h"
#include "Services/Pet/DesktopPet.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AppDelegate;
class AppState;
class SessionEvents;
class UserDefaults;
class Workspace;

// The pet on screen as the manager drives it; the pet controller implements it.
class ShownPet {
public:
    virtual ~ShownPet() = default;
    virtual void setOptions(const PetOptions &options) = 0;
    // Runs the pet's reaction to the new list (the thanks line when it empties).
    virtual void setPending(const QList<PendingUpdate> &pending) = 0;
    virtual void connectionChanged(PetConnection connection) = 0;
    virtual void react(const PetSignal &signal) = 0;
    // Ends the pet for good; called before the manager drops it.
    virtual void close() = 0;
};

class PetManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY kindChanged)
    Q_PROPERTY(QVariantList kinds READ kindsVariant CONSTANT)
    Q_PROPERTY(qint64 variant READ variant WRITE setVariant NOTIFY variantChanged)
    Q_PROPERTY(int chase READ chase WRITE setChase NOTIFY chaseChanged)
    Q_PROPERTY(int trash READ trash WRITE setTrash NOTIFY trashChanged)
    Q_PROPERTY(int roaming READ roaming WRITE setRoaming NOTIFY roamingChanged)
    Q_PROPERTY(int talk READ talk WRITE setTalk NOTIFY talkChanged)
    Q_PROPERTY(
        bool announceUpdates READ announceUpdates WRITE setAnnounceUpdates NOTIFY announceUpdatesChanged)
    Q_PROPERTY(bool bubbles READ bubbles WRITE setBubbles NOTIFY bubblesChanged)
    Q_PROPERTY(bool perching READ perching WRITE setPerching NOTIFY perchingChanged)
    Q_PROPERTY(bool preciseDock READ preciseDock WRITE setPreciseDock NOTIFY preciseDockChanged)
    Q_PROPERTY(bool quietNights READ quietNights WRITE setQuietNights NOTIFY quietNightsChanged)

public:
    // Builds the pet of a kind; nothing for a kind it cannot show.
    using PetBuilder = std::function<std::unique_ptr<ShownPet>(PetKind kind, const PetOptions &options,
                                                               PetAgenda &agenda, PetHost host)>;

    struct Dependencies {
        UserDefaults *defaults = nullptr; // none: UserDefaults::standard()
        PetClock clock;                   // none: the wall clock (the agenda's too)
        std::function<double()> random;   // the agenda's draws; none: the system's
        PetBuilder builder;               // none: no pet is shown
        Workspace *workspace = nullptr;   // none: Workspace::system()
        SessionEvents *session = nullptr; // none: SessionEvents::shared()
        // Whether an application bundle runs now; none: a bundle runs while a process's
        // executable lies in it (BundleUsage::runningBundles, read once per lookup).
        std::function<bool(const QUrl &bundle)> isRunning;
        // The last use of an application bundle; none: BundleUsage::lastUsed.
        std::function<std::optional<PetDate>(const QUrl &bundle)> lastUsed;
    };

    static constexpr double profileRefreshAge = 21600; // seconds
    static constexpr int profileTimerMs = 86400 * 1000;

    PetManager();
    explicit PetManager(Dependencies dependencies, QObject *parent = nullptr);
    ~PetManager() override;

    // Wires the pet and the agenda to the application, then builds the pet. Only the first
    // call acts.
    void start(AppState *appState, AppDelegate *appDelegate);

    PetAgenda &agenda() { return *m_agenda; }
    ShownPet *pet() const { return m_pet.get(); }
    // Whether a pet is on the desktop now.
    bool petShown() const { return m_pet != nullptr; }
    std::optional<PetConnection> connection() const { return m_connection; }
    // The ten current option values, unchanged.
    PetOptions options() const;

    PetKind kind() const { return m_kind; }
    void setKind(PetKind kind);
    qint64 variant() const { return m_variant; }
    void setVariant(qint64 variant);
    int chase() const { return m_chase; }
    void setChase(int value);
    int trash() const { return m_trash; }
    void setTrash(int value);
    int roaming() const { return m_roaming; }
    void setRoaming(int value);
    int talk() const { return m_talk; }
    void setTalk(int value);
    bool announceUpdates() const { return m_announceUpdates; }
    void setAnnounceUpdates(bool value);
    bool bubbles() const { return m_bubbles; }
    void setBubbles(bool value);
    bool perching() const { return m_perching; }
    void setPerching(bool value);
    bool preciseDock() const { return m_preciseDock; }
    void setPreciseDock(bool value);
    bool quietNights() const { return m_quietNights; }
    void setQuietNights(bool value);

    QString kindName() const { return PetKinds::rawValue(m_kind); }
    // A raw value that names no kind changes nothing.
    void setKindName(const QString &name);
    // [{id, label}] in the settings' order.
    static QVariantList kindsVariant();

    // The variant to start a kind from: its own stored variant, else for the cat the
    // position of the older coat setting, else 0.
    static qint64 storedVariant(PetKind kind, UserDefaults &defaults);
    // An ISO 8601 date-time with or without fractional seconds, else "yyyy-MM-dd HH:mm:ss"
    // in the local time zone; none when nothing reads.
    static std::optional<PetDate> parseDate(const QString &text);
    // The pending updates of a list of available updates, in order.
    static QList<PendingUpdate> pendingUpdates(const QList<UpdateAvailable> &updates);

    // What the wiring delivers (tests call them directly).
    void deliverUpdates(const QList<UpdateAvailable> &updates);
    void deliverSignal(const PetSignal &signal);
    void deliverNetworkState(NetworkMonitor::State state);
    // The agenda's account from the sign-in session.
    void refreshAccount();
    // Fetches the profile when the last fetch is more than six hours old.
    QCoro::Task<void> refreshProfile();
    // Carries out a tapped line's action.
    void route(const AgendaAction &action);
    // Whether each pending update's application runs and when it was last used.
    QHash<QString, AppUsage> usage(const QList<PendingUpdate> &pending) const;

signals:
    void kindChanged();
    void variantChanged();
    void chaseChanged();
    void trashChanged();
    void roamingChanged();
    void talkChanged();
    void announceUpdatesChanged();
    void bubblesChanged();
    void perchingChanged();
    void preciseDockChanged();
    void quietNightsChanged();
    // A pet was put on the desktop or taken off it.
    void petShownChanged();

private:
    void readSettings();
    void save(const char *name, const QVariant &value);
    void passOptions();
    // Builds the pet when started, none is shown and the kind has one.
    void refresh();
    void closePet();

    UserDefaults *m_defaults;
    PetClock m_clock;
    PetBuilder m_builder;
    Workspace *m_workspace;
    SessionEvents *m_session;
    std::function<bool(const QUrl &)> m_isRunning;
    std::function<std::optional<PetDate>(const QUrl &)> m_lastUsed;

    PetKind m_kind = PetKind::zezoz;
    qint64 m_variant = 0;
    int m_chase = 2;
    int m_trash = 1;
    int m_roaming = 1;
    int m_talk = 3;
    bool m_announceUpdates = true;
    bool m_bubbles = true;
    bool m_perching = true;
    bool m_preciseDock = false;
    bool m_quietNights = true;

    std::unique_ptr<PetAgenda> m_agenda;
    std::unique_ptr<ShownPet> m_pet;
    std::optional<PetConnection> m_connection;
    QPointer<AppState> m_appState;
    QPointer<AppDelegate> m_appDelegate;
    bool m_started = false;
    std::optional<QList<PendingUpdate>> m_lastDelivered;
    QTimer m_refreshTimer;
};
