#pragma once

// Which desktop application a window belongs to: its process and its class (WM_CLASS) matched to
// an installed desktop entry, whose file id stands for the application's identity, with its Name,
// Categories and NoDisplay. The process is the client that made the window, as the X server knows
// it from the client's local socket (the X Resource extension); what the window names itself
// (_NET_WM_PID) is believed only where the server cannot tell, and only when it is a living program
// of the user's own: a sandboxed program names its process as the sandbox numbers it (2 or so),
// which on the host is another process, often one that never ends.
//
// `X11AppWatch` follows the applications of the session: the one the user activates
// (_NET_ACTIVE_WINDOW), the ones that start and the ends of those processes (a pidfd per
// process, read on the event loop). A start is told by the launcher through startup
// notification (_NET_STARTUP_INFO messages on the root window: "new:" when it starts the
// application, with its desktop entry, and "remove:" when the sequence is over, which the
// launcher also sends when it gives up); the first window of a process not seen before stands
// in for a start only when the process has a desktop entry shown in launchers and no open
// startup sequence told of it.
//
// A sequence has finished when the application showed itself: a window carrying the sequence's
// startup id (_NET_STARTUP_ID), the first window of its process, or a new window of its entry
// from any process, known or not (a program whose one process shows several entries, a browser
// opening an installed web application, answers the launch of one of them so). A "remove:"
// says nothing of the outcome, early or late: launchers also send it when they give up on a
// process that never shows a window, some after a few seconds. A sequence closes when it
// finished, when its process crashed or ended after showing itself, or when it has been open for
// `staleAfterMs` (the pet's time-out has long decided by then); a new window is matched only to
// the newest open sequence of its process or entry.
//
// Many launched processes hand the start to another process and leave with status 0 before any
// window: a program that forks into the background, an entry whose command is a script, a client
// that has a server started for it, and a copy of a program that runs only once (a browser, a
// terminal server, a file manager), which hands the request to the copy already running. Such a
// leaving (status 0, or one no longer told, as for a process the launcher collected before its
// "new:" was read) is no end of the launch: no `terminated`, and the sequence stays open for a
// window of the entry or one naming its startup id, or for the time-out. A crash (a signal or
// another status) ends it, and is told.
//
// The running copy of a program that runs only once opens a new window or only raises the one it
// has. A program runs while a window of its entry is shown, or while a process that showed one
// lives on with no window listed at all (a program kept in the background with its windows
// closed); a process that shows windows of another entry keeps none of its other entries running
// (an office suite's one process with its writer open and its sheet closed). So a sequence for an entry
// that ran when it began (`alreadyRan`) also finishes with a further window of a process of that
// entry, and with its "remove:" once a
// window of the entry became active since the launch, or is in front (it was the active one as
// the launch began, and no other window became active since, nor none), and the launched process
// has left. A window already active is not made active again (nor told as such), so the program
// in front that answers a launch of itself, with a raise or with nothing, shows nothing more than
// its "remove:" and the launched copy's leaving. Without a launched process named, only a raise
// tells the answer: a "remove:" with the program in front is as much a launcher giving up. A
// "remove:" with the program's windows in the background and nothing raised is a launcher giving
// up; a live launched process keeps a "remove:" from counting (a hung start the launcher gave up
// on).
//
// The copy of a program that runs leaves once it handed the launch to the running copy, with
// status 0 or with another (many tell their caller so that they handed over): its leaving, with
// any status, waits for the running copy's answer, before or after it; only a copy killed before
// that answer is a crash. Whether it answered at all is not always told (a raise the window
// manager refused, the user's next click before the launcher's "remove:"): such a launch stays
// open until it goes stale, and says nothing of a failure.
//
// A launched process that leaves with another status before any window, its program not running
// as far as the watch knows, may have handed over to a copy running hidden since before the watch
// began (a program in the tray alone, whose copy tells its caller so with 1): its sequence waits
// `crashAfterMs` for a window of the entry from any process before its end is told.
//
// Once another process answered the launch (its window, the running copy's raise), the launched
// process's end, however it ends, is no part of it: what quits at once is the process that
// showed the window, and its end is told as the launch's (`startupEnded`).
//
// The process the server names for a window is the one that made the connection; a program that
// daemonizes leaves it to a process it started, which keeps the window. A window still listed is
// evidence the program did not quit: the end of that process counts once its windows have left
// the list (or the server no longer has them: they went with their connection), also when it
// ended before the window was seen (a maker not yet collected, or collected already).

#include "Platform/X11/X11Connection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

// A desktop entry, reduced to what the pet asks of it.
struct X11DesktopEntry {
    QString id; // the file id: "org.gnome.Terminal" for org.gnome.Terminal.desktop
    QString name;
    QStringList categories;
    bool noDisplay = false;
    QString startupWMClass;
};

// The desktop entries of the applications folders, read once and again when a window names
// a class that no entry known so far matches (at most once a minute).
class X11DesktopEntries {
public:
    // The folders, most important first; none given: $XDG_DATA_HOME/applications, then each
    // folder of $XDG_DATA_DIRS (by default /usr/local/share and /usr/share) + /applications.
    explicit X11DesktopEntries(QStringList folders = {});

    static QStringList defaultFolders();
    // One entry file; none when it is no application or is hidden.
    static std::optional<X11DesktopEntry> read(const QString &path, const QString &id);

    // The entry of a window class: the entry whose StartupWMClass is the class or the
    // instance, else the one whose id is either of them (ignoring case) or ends with
    // "." and either of them.
    std::optional<X11DesktopEntry> match(const QString &instance, const QString &windowClass);
    // The entry with that file id.
    std::optional<X11DesktopEntry> byId(const QString &id);

private:
    void scan();
    std::optional<X11DesktopEntry> find(const QString &instance, const QString &windowClass) const;

    QStringList m_folders;
    QList<X11DesktopEntry> m_entries;
    qint64 m_scannedAt = -1; // monotonic milliseconds
};

// One startup-notification message: "new:", "change:" or "remove:" and its keys (ID, NAME,
// APPLICATION_ID, PID, WMCLASS, ...), values unquoted.
struct X11StartupMessage {
    QString kind;
    QHash<QString, QString> keys;

    // None when the text is no such message.
    static std::optional<X11StartupMessage> parse(const QByteArray &text);
};

struct X11Application {
    quint32 window = 0;
    std::optional<qint64> pid;
    QString instance;
    QString windowClass;
    std::optional<X11DesktopEntry> entry;

    // The entry's id, else none.
    std::optional<QString> id() const { return entry ? std::optional(entry->id) : std::nullopt; }
    // The entry's name, else the window's class.
    QString name() const { return entry ? entry->name : windowClass; }
};

class X11AppWatch final : public QObject {
    Q_OBJECT
public:
    explicit X11AppWatch(std::shared_ptr<X11Connection> connection, QStringList applicationFolders = {},
                         QObject *parent = nullptr);
    ~X11AppWatch() override;

    // The application of the active window; none when no window is active.
    std::optional<X11Application> active();
    // Whether the process has shown a window and not ended since (its end counting once the windows
    // it made have left the list).
    bool knows(qint64 pid) const { return m_pids.contains(pid); }
    // The startup sequences still open (none finished, ended or stale).
    int openStartups() const;
    // Whether the sequence's program ran when the sequence began (a window of it shown, or a process
    // that showed one alive): the copy already running answers the launch, or nothing tells that
    // it did.
    bool alreadyRan(const QString &startupId) const;

    // A sequence open this long is dropped; one closed is forgotten this long after.
    static constexpr qint64 staleAfterMs = 60'000;
    // A launched process that left with another status than 0 before any window, its program not
    // running, is told ended this long after it left, unless a window of the entry came meanwhile.
    static constexpr qint64 crashAfterMs = 2'000;

signals:
    // Another application's window became the active one.
    void activated(const X11Application &application);
    // A process not seen before showed its first window, and no startup sequence told of it.
    void launched(const X11Application &application);
    // A launcher started an application (startup notification); `application` has the desktop
    // entry and the process id when the launcher gave them.
    void startupBegan(const QString &startupId, const X11Application &application);
    // The application of the startup sequence showed itself: its first window, or, for a program
    // that ran already, the running copy's answer.
    void startupFinished(const QString &startupId);
    // A process seen with a window has ended (once its windows left the list), or a launched
    // process that had shown none, unless it left in order, handing its start to another process,
    // or another process answered its launch; one that left with another status is told
    // `crashAfterMs` later, unless a window of its entry came meanwhile.
    void terminated(qint64 pid);
    // The process whose window answered the sequence, another than the one the launcher named,
    // has ended.
    void startupEnded(const QString &startupId);

private:
    void onEvent(const xcb_generic_event_t *event);
    void activeChanged();
    void clientsChanged(bool announce);
    // Reads the window list now where a change of it was told and is still to be read.
    void readPendingClients();
    X11Application describe(quint32 window, std::optional<qint64> pid);
    // The window's process: the client that made it, where the server tells; else the process the
    // window names, where that is a program of the user's own; none for a remote client's window.
    std::optional<qint64> processOf(quint32 window);
    // Follows the process to its end; false when it is gone already.
    bool watchExit(qint64 pid);
    // How the process ended, when that is still told. Its end waits while windows it made are
    // listed.
    void processEnded(qint64 pid, std::optional<int> status);
    // Whether windows the process made are listed still and the server has them; drops those it
    // no longer has.
    bool stillShows(qint64 pid);
    // Tells the ends of processes that ended with windows listed, once none is.
    void endedShowingNoMore();
    // Tells the end of launched processes that left with another status than 0 and whose wait
    // for a window is over.
    void crashesWithoutWindow();
    void startupMessage(const QByteArray &text);
    // The newest open startup sequence that told of the application's start, when there is one.
    std::optional<QString> startupOf(const X11Application &application) const;
    // The newest open sequence of a program that ran already, of which the process is a copy.
    std::optional<QString> answeredBy(qint64 pid) const;
    // Whether a window of the entry is shown, or a process that showed one lives on with no window
    // listed.
    bool entryRuns(const QString &entryId) const;
    // Whether a window of the process is listed.
    bool showsWindows(qint64 pid) const;
    // The sequence has finished; `shownBy` is the process whose window answered it, when one did
    // and named its process.
    void finish(const QString &startupId, std::optional<qint64> shownBy = std::nullopt);
    // Drops stale sequences and forgets closed ones; the purge timer runs while any are kept.
    void purgeStartups();

    std::shared_ptr<X11Connection> m_connection;
    X11DesktopEntries m_entries;
    QSet<quint32> m_clients;
    // Each listed window with an entry or a known process: the entry (empty for none), and the
    // window's process where known.
    struct Shown {
        QString entryId;
        std::optional<qint64> pid;
    };
    QHash<quint32, Shown> m_shown;
    bool m_serverTellsProcesses = false; // the server has the X Resource extension's client ids
    QSet<qint64> m_pids;
    QHash<qint64, QSet<QString>> m_entriesOf; // the entries of each process's windows
    QHash<qint64, QSocketNotifier *> m_exits;
    // Processes that ended while windows they made are listed, and how (when told): their end is
    // told once the windows have left the list.
    QHash<qint64, std::optional<int>> m_endedShowing;
    std::optional<qint64> m_activePid;
    std::optional<quint32> m_activeWindow;
    std::optional<QString> m_frontEntry; // the entry of the window active now, if any
    bool m_clientsPending = false;
    QHash<xcb_window_t, QByteArray> m_startupParts; // messages in pieces, by sending window
    struct Startup {
        QString entryId;
        std::optional<qint64> pid;
        qint64 startedAt = 0;          // monotonic milliseconds
        qint64 closedAt = -1;          // finished, its process ended, or stale; -1 while open
        bool ranBefore = false;        // the entry ran when it began (a window shown, or its process alive)
        bool removed = false;          // "remove:" came
        bool handedOver = false;       // its process left without a window, not killed (a program
                                       // that ran already: any status; else status 0)
        bool raised = false;           // a window of the entry became active since it began
        bool inFront = false;          // a window of the entry was active as it began, and still is
        bool finished = false;         // the application showed itself
        qint64 leftFailingAt = -1;     // its process left with another status than 0 before any
                                       // window, the program not running: it waits for a window
        std::optional<qint64> shownBy; // the process whose window finished it
        bool open() const { return closedAt < 0; }
        // A program that ran already answered by raising its window, or by leaving the one in
        // front where it is: "remove:" came, and the process the launcher started has handed over
        // (one that names none answers only with a raise).
        bool answered() const {
            return ranBefore && removed && (pid ? handedOver && (raised || inFront) : raised);
        }
        // Another process than the launched one answered: the launched process's end is no
        // part of the launch.
        bool answeredElsewhere() const { return finished && (!pid || shownBy != pid); }
    };
    QHash<QString, Startup> m_startups;
    QTimer *m_purge = nullptr;
    QTimer *m_crashes = nullptr; // ends the wait of launched processes that left with another status
};
