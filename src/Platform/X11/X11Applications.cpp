#include "Platform/X11/X11Applications.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/res.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

qint64 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QByteArray localHost() {
    static const QByteArray name = [] {
        char host[256] = {};
        return ::gethostname(host, sizeof host - 1) == 0 ? QByteArray(host) : QByteArray();
    }();
    return name;
}

bool isTrue(const QString &value) {
    return value.trimmed() == QLatin1String("true");
}

QString unescape(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(ch);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        default:
            out.append(next);
            break; // "\\" and "\;"
        }
    }
    return out;
}

std::optional<uint32_t> cardinalOf(xcb_connection_t *c, xcb_get_property_cookie_t cookie) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    std::optional<uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

// Whether the server tells the process of each of its local clients (the X Resource extension, 1.2
// and later).
bool serverTellsProcesses(xcb_connection_t *c) {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_res_id);
    if (!extension || !extension->present)
        return false;
    xcb_res_query_version_reply_t *reply =
        xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr);
    const bool tells =
        reply && (reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2));
    free(reply);
    return tells;
}

// One client the server is asked about (a window, and what to tell of its maker), as the query
// takes it.
template <typename Result, typename... Arguments>
auto lastArgumentOf(Result (*)(Arguments...)) -> std::remove_cv_t<
    std::remove_pointer_t<std::tuple_element_t<sizeof...(Arguments) - 1, std::tuple<Arguments...>>>>;
using ClientId = decltype(lastArgumentOf(&xcb_res_query_client_ids));

// The process of the client that made the window, as the server knows it from the client's local
// socket; none for a client of another machine or of a network connection.
std::optional<qint64> creatorOf(xcb_connection_t *c, xcb_res_query_client_ids_cookie_t cookie) {
    xcb_res_query_client_ids_reply_t *reply = xcb_res_query_client_ids_reply(c, cookie, nullptr);
    std::optional<qint64> pid;
    if (reply) {
        for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
             xcb_res_client_id_value_next(&it)) {
            const auto &[asked, length] = *it.data;
            if ((asked.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(it.data) >= 1 &&
                *xcb_res_client_id_value_value(it.data) > 0)
                pid = qint64(*xcb_res_client_id_value_value(it.data));
        }
    }
    free(reply);
    return pid;
}

// Whether the process is one of the user's own programs: it lives, runs as the user and is no
// thread of the kernel. What a window names in _NET_WM_PID, where the server cannot tell, is
// believed only then: a sandboxed program names its process as the sandbox numbers it, which on
// the host is another process (often one of the kernel's, alive all along).
bool ownProgram(qint64 pid) {
    if (pid <= 0)
        return false;
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    QFile stat(QString::fromLatin1(folder + "/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // After the name in parentheses: state, parent, group, session, terminal, its group, flags.
    const QByteArray line = stat.readAll().trimmed();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).trimmed().split(' ');
    constexpr quint64 kernelThread = 0x00200000; // PF_KTHREAD
    bool ok = false;
    const quint64 flags = fields.size() > 6 ? fields.at(6).toULongLong(&ok) : 0;
    return ok && !(flags & kernelThread);
}

// What the kernel tells of a process through its pidfd (the first, fixed part of the answer).
struct PidfdInfo {
    uint64_t mask = 0;
    uint64_t cgroupId = 0;
    uint32_t ids[11] = {}; // pid, tgid, ppid and the credentials
    int32_t exitCode = 0;
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr uint64_t pidfdInfoExit = 1u << 3;
constexpr unsigned long pidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);

// How an ended process ended, as waitpid() tells it, while it can still be learnt: from the
// kernel once the process's parent has collected it (Linux 6.15 and later), else from /proc while
// it has not. None when neither tells.
std::optional<int> exitStatus(int pidfd, qint64 pid) {
    const auto fromKernel = [pidfd]() -> std::optional<int> {
        PidfdInfo info;
        info.mask = pidfdInfoExit;
        if (::ioctl(pidfd, pidfdGetInfo, &info) == 0 && (info.mask & pidfdInfoExit))
            return info.exitCode;
        return std::nullopt;
    };
    if (const std::optional<int> status = fromKernel())
        return status;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The name in parentheses may hold anything; the state follows it, the exit code ends it.
        const QByteArray line = stat.readAll().trimmed();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).trimmed().split(' ');
        bool ok = false;
        const int code = fields.last().toInt(&ok);
        if (fields.size() > 1 && fields.first() == "Z" && ok)
            return code;
    }
    return fromKernel(); // collected meanwhile
}

} // namespace

// ---- desktop entries -------------------------------------------------------------------------

X11DesktopEntries::X11DesktopEntries(QStringList folders)
    : m_folders(folders.isEmpty() ? defaultFolders() : std::move(folders)) {}

QStringList X11DesktopEntries::defaultFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home + QStringLiteral("/applications");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    folders.removeDuplicates();
    return folders;
}

std::optional<X11DesktopEntry> X11DesktopEntries::read(const QString &path, const QString &id) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inMain)
                break; // the main group is over
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") ||
        isTrue(keys.value(QStringLiteral("Hidden"))))
        return std::nullopt;
    X11DesktopEntry entry;
    entry.id = id;
    // The application speaks Persian: a Persian name first.
    entry.name = unescape(keys.value(QStringLiteral("Name[fa]"), keys.value(QStringLiteral("Name"))));
    for (const QString &category : keys.value(QStringLiteral("Categories")).split(QLatin1Char(';'))) {
        if (!category.trimmed().isEmpty())
            entry.categories << category.trimmed();
    }
    entry.noDisplay = isTrue(keys.value(QStringLiteral("NoDisplay")));
    entry.startupWMClass = keys.value(QStringLiteral("StartupWMClass"));
    return entry;
}

void X11DesktopEntries::scan() {
    m_entries.clear();
    QSet<QString> seen;
    for (const QString &folder : m_folders) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        std::vector<QString> paths;
        while (it.hasNext())
            paths.push_back(it.next());
        std::sort(paths.begin(), paths.end());
        for (const QString &path : paths) {
            QString id = root.relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The first folder that holds an id decides it, hidden or not.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (auto entry = read(path, id))
                m_entries.append(*entry);
        }
    }
    m_scannedAt = monotonicMs();
}

std::optional<X11DesktopEntry> X11DesktopEntries::find(const QString &instance,
                                                       const QString &windowClass) const {
    for (const QString &name : {windowClass, instance}) {
        if (name.isEmpty())
            continue;
        for (const X11DesktopEntry &entry : m_entries) {
            if (entry.startupWMClass == name)
                return entry;
        }
    }
    for (const QString &name : {windowClass, instance}) {
        if (name.isEmpty())
            continue;
        const QString suffix = QLatin1Char('.') + name;
        for (const X11DesktopEntry &entry : m_entries) {
            if (entry.id.compare(name, Qt::CaseInsensitive) == 0 ||
                entry.id.endsWith(suffix, Qt::CaseInsensitive))
                return entry;
        }
    }
    return std::nullopt;
}

std::optional<X11DesktopEntry> X11DesktopEntries::byId(const QString &id) {
    if (m_scannedAt < 0 || monotonicMs() - m_scannedAt >= 60'000)
        scan();
    for (const X11DesktopEntry &entry : m_entries)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

std::optional<X11DesktopEntry> X11DesktopEntries::match(const QString &instance, const QString &windowClass) {
    if (m_scannedAt < 0)
        scan();
    if (auto found = find(instance, windowClass))
        return found;
    // Perhaps installed since the last look.
    if (monotonicMs() - m_scannedAt < 60'000)
        return std::nullopt;
    scan();
    return find(instance, windowClass);
}

// ---- startup notification --------------------------------------------------------------------

std::optional<X11StartupMessage> X11StartupMessage::parse(const QByteArray &text) {
    const QString all = QString::fromUtf8(text);
    const qsizetype colon = all.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    X11StartupMessage message;
    message.kind = all.left(colon);
    if (message.kind != QLatin1String("new") && message.kind != QLatin1String("change") &&
        message.kind != QLatin1String("remove"))
        return std::nullopt;
    // KEY=VALUE pairs apart by spaces; a value may be quoted, and a backslash escapes the next
    // character.
    qsizetype i = colon + 1;
    const qsizetype n = all.size();
    while (i < n) {
        while (i < n && all.at(i) == QLatin1Char(' '))
            ++i;
        const qsizetype eq = all.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = all.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value;
        bool quoted = false;
        while (i < n) {
            const QChar ch = all.at(i);
            if (ch == QLatin1Char('\\') && i + 1 < n) {
                value.append(all.at(i + 1));
                i += 2;
                continue;
            }
            if (ch == QLatin1Char('"')) {
                quoted = !quoted;
                ++i;
                continue;
            }
            if (ch == QLatin1Char(' ') && !quoted)
                break;
            value.append(ch);
            ++i;
        }
        if (!key.isEmpty() && !key.contains(QLatin1Char(' ')))
            message.keys.insert(key, value);
    }
    if (message.keys.value(QStringLiteral("ID")).isEmpty())
        return std::nullopt;
    return message;
}

// ---- the session's applications --------------------------------------------------------------

X11AppWatch::X11AppWatch(std::shared_ptr<X11Connection> connection, QStringList applicationFolders,
                         QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_entries(std::move(applicationFolders)) {
    connect(m_connection.get(), &X11Connection::received, this, &X11AppWatch::onEvent);
    m_connection->listenOnRoot(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_serverTellsProcesses = serverTellsProcesses(m_connection->xcb());
    // What runs already is no launch.
    clientsChanged(false);
    if (auto app = active()) {
        m_activeWindow = app->window;
        m_activePid = app->pid;
        m_frontEntry = app->id();
    }
}

X11AppWatch::~X11AppWatch() {
    for (QSocketNotifier *notifier : std::as_const(m_exits)) {
        ::close(int(notifier->socket()));
        delete notifier;
    }
}

void X11AppWatch::onEvent(const xcb_generic_event_t *event) {
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        // Startup notification: 20 bytes a message, the first marked as the beginning, until
        // the text's terminating zero.
        const auto *e = reinterpret_cast<const xcb_client_message_event_t *>(event);
        const xcb_atom_t begin = m_connection->atom("_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = m_connection->atom("_NET_STARTUP_INFO");
        if (e->format != 8 || (e->type != begin && e->type != more))
            return;
        if (e->type == begin)
            m_startupParts.insert(e->window, QByteArray());
        else if (!m_startupParts.contains(e->window))
            return; // the beginning was missed
        QByteArray &text = m_startupParts[e->window];
        const QByteArray piece(reinterpret_cast<const char *>(e->data.data8), 20);
        const qsizetype end = piece.indexOf('\0');
        text.append(end < 0 ? piece : piece.left(end));
        if (text.size() > 4096) {
            m_startupParts.remove(e->window); // no launcher sends that much
            return;
        }
        if (end >= 0)
            startupMessage(m_startupParts.take(e->window));
        return;
    }
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (e->window != m_connection->root())
        return;
    if (e->atom == m_connection->ewmh()->_NET_ACTIVE_WINDOW) {
        activeChanged();
    } else if (e->atom == m_connection->ewmh()->_NET_CLIENT_LIST_STACKING && !m_clientsPending) {
        // The list changes in bursts; its answer is read once they are over.
        m_clientsPending = true;
        QTimer::singleShot(0, this, &X11AppWatch::readPendingClients);
    }
}

void X11AppWatch::readPendingClients() {
    if (!m_clientsPending)
        return;
    m_clientsPending = false;
    clientsChanged(true);
}

std::optional<X11Application> X11AppWatch::active() {
    m_connection->repliesRead();
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_ewmh_connection_t *ewmh = m_connection->ewmh();
    if (!ewmh->_NET_ACTIVE_WINDOW ||
        !xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, 0), &window, nullptr) ||
        window == XCB_WINDOW_NONE)
        return std::nullopt;
    return describe(window, processOf(window));
}

void X11AppWatch::activeChanged() {
    const std::optional<X11Application> app = active();
    m_frontEntry = app ? app->id() : std::nullopt;
    if (!app) {
        // Nothing active (the program's window closed): the program no longer stands in front.
        for (Startup &sequence : m_startups)
            sequence.inFront = false;
        return; // the last application stays the last
    }
    // A window of a program that ran already, made active since a launch of it: the running copy
    // raised it (its "remove:" may have come first). Another window put the program in front
    // behind it.
    const std::optional<QString> entry = app->id();
    QStringList answered;
    for (auto it = m_startups.begin(); it != m_startups.end(); ++it) {
        if (!it->open() || !it->ranBefore)
            continue;
        if (it->entryId != entry) {
            it->inFront = false;
            continue;
        }
        it->raised = true;
        if (it->answered())
            answered << it.key();
    }
    for (const QString &id : std::as_const(answered))
        finish(id);
    // Another window of the same process is the same application.
    const bool same = app->pid ? app->pid == m_activePid : m_activeWindow == app->window;
    m_activeWindow = app->window;
    m_activePid = app->pid;
    if (!same)
        emit activated(*app);
}

X11Application X11AppWatch::describe(quint32 window, std::optional<qint64> pid) {
    xcb_connection_t *c = m_connection->xcb();
    X11Application app;
    app.window = window;
    app.pid = pid;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    if (reply && reply->format == 8) {
        const QList<QByteArray> parts = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                                   xcb_get_property_value_length(reply))
                                            .split('\0');
        app.instance = parts.size() > 0 ? QString::fromLocal8Bit(parts.at(0)) : QString();
        app.windowClass = parts.size() > 1 ? QString::fromLocal8Bit(parts.at(1)) : QString();
    }
    free(reply);
    app.entry = m_entries.match(app.instance, app.windowClass);
    return app;
}

void X11AppWatch::clientsChanged(bool announce) {
    m_connection->repliesRead();
    xcb_ewmh_connection_t *ewmh = m_connection->ewmh();
    xcb_connection_t *c = m_connection->xcb();
    xcb_ewmh_get_windows_reply_t list;
    // The stacking list, as the window list reads it: both see a new window at the same time.
    if (!ewmh->_NET_CLIENT_LIST_STACKING ||
        !xcb_ewmh_get_client_list_stacking_reply(ewmh, xcb_ewmh_get_client_list_stacking(ewmh, 0), &list,
                                                 nullptr))
        return;
    QList<quint32> fresh;
    QSet<quint32> now;
    for (uint32_t i = 0; i < list.windows_len; ++i) {
        now.insert(list.windows[i]);
        if (!m_clients.contains(list.windows[i]))
            fresh.append(list.windows[i]);
    }
    xcb_ewmh_get_windows_reply_wipe(&list);
    m_clients = now;

    // Windows no longer listed no longer show their entries. The active window gone (the window
    // manager need not say that none is active now): its program no longer stands in front.
    m_shown.removeIf([&now](const auto &it) { return !now.contains(it.key()); });
    if (m_activeWindow && !now.contains(*m_activeWindow) && m_frontEntry) {
        m_frontEntry.reset();
        for (Startup &sequence : m_startups)
            sequence.inFront = false;
    }

    for (quint32 window : std::as_const(fresh)) {
        const std::optional<qint64> pid = processOf(window);
        QString startupId;
        xcb_get_property_reply_t *named =
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, window, m_connection->atom("_NET_STARTUP_ID"),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                   nullptr);
        if (named && named->format == 8)
            startupId = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(named)),
                                          xcb_get_property_value_length(named));
        free(named);
        const bool known = pid && m_pids.contains(*pid);
        const X11Application app = describe(window, pid);
        if (app.entry || pid)
            m_shown.insert(window, {app.entry ? app.entry->id : QString(), pid});
        if (pid) {
            m_pids.insert(*pid);
            // The process that made the window may have gone already (a program that daemonized,
            // its maker collected): its end is told once the window has left the list.
            if (!watchExit(*pid) && !m_endedShowing.contains(*pid))
                m_endedShowing.insert(*pid, std::nullopt);
            if (app.entry)
                m_entriesOf[*pid].insert(app.entry->id);
        }
        if (!announce || (!pid && startupId.isEmpty() && !app.entry))
            continue; // nothing to tell: it names neither a process, a launch nor an application
        // The window that names a sequence's startup id is that sequence's, whoever shows it; a
        // window of the launched process, or of the launched entry (by its class or the entry's
        // startup class), answers the newest sequence that told of it, from any process, known or
        // not (a program whose one process shows several entries opens the one launched there); a
        // further window of a known process answers a launch of a program that already ran.
        std::optional<QString> startup;
        if (const auto it = m_startups.constFind(startupId); it != m_startups.constEnd() && it->open())
            startup = startupId;
        else if (const auto told = startupOf(app))
            startup = told;
        else if (pid && known)
            startup = answeredBy(*pid);
        if (startup)
            finish(*startup, pid);
        else if (pid && !known && app.entry && !app.entry->noDisplay)
            // Only a process with an entry shown in launchers counts as an application starting.
            emit launched(app);
    }
    endedShowingNoMore();
}

void X11AppWatch::endedShowingNoMore() {
    QList<std::pair<qint64, std::optional<int>>> ended;
    for (auto it = m_endedShowing.cbegin(); it != m_endedShowing.cend(); ++it)
        if (!showsWindows(it.key()))
            ended.append({it.key(), it.value()});
    for (const auto &[pid, status] : std::as_const(ended)) {
        m_endedShowing.remove(pid);
        processEnded(pid, status);
    }
}

std::optional<qint64> X11AppWatch::processOf(quint32 window) {
    xcb_connection_t *c = m_connection->xcb();
    const xcb_get_property_cookie_t named =
        xcb_get_property(c, 0, window, m_connection->ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1);
    const xcb_get_property_cookie_t machine =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 64);
    std::optional<xcb_res_query_client_ids_cookie_t> creator;
    if (m_serverTellsProcesses) {
        const ClientId asked{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        creator = xcb_res_query_client_ids(c, 1, &asked);
    }
    const std::optional<uint32_t> claimed = cardinalOf(c, named);
    xcb_get_property_reply_t *host = xcb_get_property_reply(c, machine, nullptr);
    // A process of another machine (a remote client) has a process id that means nothing here.
    const bool remote = host && host->format == 8 && xcb_get_property_value_length(host) > 0 &&
                        QByteArray(static_cast<const char *>(xcb_get_property_value(host)),
                                   xcb_get_property_value_length(host)) != localHost();
    free(host);
    const std::optional<qint64> made = creator ? creatorOf(c, *creator) : std::nullopt;
    if (remote)
        return std::nullopt;
    // The server's word first: the process whose connection made the window. What the window names
    // is believed only where the server cannot tell, and only of a program of the user's own.
    if (made)
        return made;
    if (claimed && ownProgram(qint64(*claimed)))
        return qint64(*claimed);
    return std::nullopt;
}

void X11AppWatch::finish(const QString &startupId, std::optional<qint64> shownBy) {
    Startup &sequence = m_startups[startupId];
    sequence.closedAt = monotonicMs();
    sequence.finished = true;
    sequence.shownBy = shownBy;
    emit startupFinished(startupId);
}

bool X11AppWatch::entryRuns(const QString &entryId) const {
    if (entryId.isEmpty())
        return false;
    // A window of it is shown, or a process that showed one lives on with no window listed at all
    // (a program kept in the background with its windows closed). A process that shows another
    // entry's windows does not keep this one running: an office suite with its writer open and
    // its sheet closed has the sheet to open again.
    for (const Shown &shown : m_shown)
        if (shown.entryId == entryId)
            return true;
    for (auto it = m_entriesOf.cbegin(); it != m_entriesOf.cend(); ++it)
        if (m_exits.contains(it.key()) && it.value().contains(entryId) && !showsWindows(it.key()))
            return true;
    return false;
}

bool X11AppWatch::showsWindows(qint64 pid) const {
    for (const Shown &shown : m_shown)
        if (shown.pid == pid)
            return true;
    return false;
}

bool X11AppWatch::stillShows(qint64 pid) {
    // The server destroys a client's windows as its connection closes, before the window manager
    // drops them from its list: those it no longer has count no more.
    QList<std::pair<quint32, xcb_get_window_attributes_cookie_t>> asked;
    xcb_connection_t *c = m_connection->xcb();
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        if (it.value().pid == pid)
            asked.append({it.key(), xcb_get_window_attributes(c, it.key())});
    bool shows = false;
    for (const auto &[window, cookie] : std::as_const(asked)) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(c, cookie, &error);
        if (reply)
            shows = true;
        else
            m_shown.remove(window);
        free(reply);
        free(error);
    }
    if (!asked.isEmpty())
        m_connection->repliesRead();
    return shows;
}

std::optional<QString> X11AppWatch::answeredBy(qint64 pid) const {
    const QSet<QString> entries = m_entriesOf.value(pid);
    std::optional<QString> newest;
    qint64 newestAt = -1;
    for (auto it = m_startups.cbegin(); it != m_startups.cend(); ++it) {
        const Startup &s = it.value();
        if (s.open() && s.ranBefore && entries.contains(s.entryId) && s.startedAt >= newestAt) {
            newest = it.key();
            newestAt = s.startedAt;
        }
    }
    return newest;
}

bool X11AppWatch::watchExit(qint64 pid) {
    if (m_exits.contains(pid))
        return true;
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return errno != ESRCH; // gone already (collected), or not to be watched
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_exits.insert(pid, notifier);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] {
        QSocketNotifier *notifier = m_exits.take(pid);
        if (!notifier)
            return;
        notifier->setEnabled(false);
        const std::optional<int> status = exitStatus(int(notifier->socket()), pid);
        ::close(int(notifier->socket()));
        notifier->deleteLater();
        processEnded(pid, status);
    });
    return true;
}

void X11AppWatch::processEnded(qint64 pid, std::optional<int> status) {
    // A window it made, still listed and still the server's, is evidence the program did not quit:
    // the process that made the connection has left it to another (a program that daemonizes, or
    // one whose maker is not collected yet). Its end counts once those windows leave the list.
    if (stillShows(pid)) {
        if (!m_endedShowing.contains(pid))
            m_endedShowing.insert(pid, status);
        return;
    }
    m_endedShowing.remove(pid);
    const bool showedItself = m_pids.remove(pid);
    m_entriesOf.remove(pid);
    // A launched process that leaves in good order (status 0, or untold) before it showed a window
    // handed its start to another process: a copy of the program that runs already, or one it
    // started in the background (a program that forks, an entry whose command is a script, a
    // client that has a server started for it). Its sequence stays open for a window of the entry
    // or one naming its startup id, for the running copy's answer, or for the time-out; its leaving
    // is no end of the launch. A sequence whose process crashed (a signal, another status) or
    // ended after it showed itself is over: a later window of the application is no part of it.
    // Once another process answered the launch (a window of its own, the running copy's raise),
    // the launched process's end, however it ends, is no part of it: a copy that hands over and
    // then fails, a wrapper script whose last command failed. The end of the process that showed
    // the window is the launch's end. A copy of a program that ran already hands over with any
    // status (many leave with 1 to tell their caller so): unless killed, its leaving waits for the
    // running copy's answer, which may have come before it. One that leaves with another status
    // before any window, its program not running as far as the watch knows, may have handed over
    // to a copy kept hidden since before the watch began: its sequence waits a moment for a window
    // of the entry, from any process, before its end is told.
    const bool leftInOrder = !status || *status == 0;
    const bool killed = status && WIFSIGNALED(*status);
    const qint64 now = monotonicMs();
    bool handedOver = false;
    bool waitForWindowAfterCrash = false;
    QStringList answered, ended;
    for (auto it = m_startups.begin(); it != m_startups.end(); ++it) {
        Startup &sequence = it.value();
        if (sequence.finished && sequence.shownBy == pid && sequence.pid != pid)
            ended << it.key();
        if (sequence.pid != pid)
            continue;
        const bool answeredBefore = sequence.open() && sequence.ranBefore && !showedItself &&
                                    sequence.removed && (sequence.raised || sequence.inFront);
        if (sequence.answeredElsewhere()) {
            handedOver = true;
        } else if (!showedItself && (leftInOrder || (sequence.ranBefore && !killed) || answeredBefore)) {
            handedOver = true;
            sequence.handedOver = true;
            if (sequence.open() && sequence.answered())
                answered << it.key(); // the running copy was done before the launched one left
        } else if (!showedItself && !killed && sequence.open()) {
            handedOver = true; // told once the wait is over
            sequence.leftFailingAt = now;
            waitForWindowAfterCrash = true;
        } else if (sequence.open()) {
            sequence.closedAt = now;
        }
    }
    for (const QString &id : std::as_const(answered))
        finish(id);
    if (waitForWindowAfterCrash) {
        if (!m_crashes) {
            m_crashes = new QTimer(this);
            m_crashes->setSingleShot(true);
            connect(m_crashes, &QTimer::timeout, this, &X11AppWatch::crashesWithoutWindow);
        }
        if (!m_crashes->isActive())
            m_crashes->start(int(crashAfterMs));
    }
    if (!handedOver)
        emit terminated(pid);
    for (const QString &id : std::as_const(ended))
        emit startupEnded(id);
}

void X11AppWatch::crashesWithoutWindow() {
    // A window of the entry read now counts still: a change told and not yet read is read first.
    readPendingClients();
    const qint64 now = monotonicMs();
    QSet<qint64> crashed;
    qint64 next = -1;
    for (Startup &sequence : m_startups) {
        if (!sequence.open() || sequence.leftFailingAt < 0)
            continue;
        const qint64 due = sequence.leftFailingAt + crashAfterMs;
        if (due <= now) {
            sequence.closedAt = now;
            crashed.insert(*sequence.pid);
        } else if (next < 0 || due < next) {
            next = due;
        }
    }
    if (next >= 0)
        m_crashes->start(int(next - now));
    for (qint64 pid : std::as_const(crashed))
        emit terminated(pid);
}

bool X11AppWatch::alreadyRan(const QString &startupId) const {
    const auto it = m_startups.constFind(startupId);
    return it != m_startups.constEnd() && it->ranBefore;
}

int X11AppWatch::openStartups() const {
    int open = 0;
    for (const Startup &sequence : m_startups)
        open += sequence.open();
    return open;
}

void X11AppWatch::purgeStartups() {
    const qint64 now = monotonicMs();
    m_startups.removeIf([now](const auto &it) {
        const Startup &s = it.value();
        return s.open() ? now - s.startedAt > staleAfterMs : now - s.closedAt > staleAfterMs;
    });
    if (m_startups.isEmpty()) {
        if (m_purge)
            m_purge->stop();
        return;
    }
    if (!m_purge) {
        m_purge = new QTimer(this);
        m_purge->setInterval(int(staleAfterMs / 4));
        connect(m_purge, &QTimer::timeout, this, &X11AppWatch::purgeStartups);
    }
    if (!m_purge->isActive())
        m_purge->start();
}

void X11AppWatch::startupMessage(const QByteArray &text) {
    const std::optional<X11StartupMessage> message = X11StartupMessage::parse(text);
    if (!message)
        return;
    const QString id = message->keys.value(QStringLiteral("ID"));
    if (message->kind == QLatin1String("remove")) {
        // "remove:" says only that the launcher is done with the sequence: applications end their
        // own with their first window, and launchers give up on one whose process never showed
        // itself, some after a few seconds. For a program that was not running it is no opening:
        // the sequence stays open for the first window, the process's crash or the pet's time-out.
        // A program that already ran may answer a launch by raising the window it has, or by
        // leaving the one in front where it is: its "remove:" is the answer once a window of the
        // entry became active since the launch, or stands in front, and the copy the launcher
        // started has handed over and left. A launcher that started no copy it named has only the
        // raise to tell an answer from its giving up. Without either it is a launcher giving up;
        // while the started copy still runs it may be a hung start, and the sequence waits for it
        // to leave.
        const auto it = m_startups.find(id);
        if (it == m_startups.end() || !it->open() || !it->ranBefore)
            return;
        it->removed = true;
        if (it->answered())
            finish(id);
        return;
    }
    if (message->kind != QLatin1String("new") || m_startups.contains(id))
        return;
    // A change of the window list told before this message and not read yet (a window that went
    // just now, the launch read in the same turn): read first, so that whether the entry runs is
    // judged by the list as it stands.
    readPendingClients();
    X11Application app;
    // APPLICATION_ID is the entry's path or its file name.
    QString entryId = QFileInfo(message->keys.value(QStringLiteral("APPLICATION_ID"))).fileName();
    if (entryId.endsWith(QLatin1String(".desktop")))
        entryId.chop(int(qstrlen(".desktop")));
    if (!entryId.isEmpty())
        app.entry = m_entries.byId(entryId);
    const QString wmClass = message->keys.value(QStringLiteral("WMCLASS"));
    if (!app.entry && !wmClass.isEmpty())
        app.entry = m_entries.match(wmClass, wmClass);
    if (!app.entry) {
        X11DesktopEntry named;
        named.id = entryId;
        named.name = message->keys.value(QStringLiteral("NAME"));
        app.entry = named;
    }
    bool ok = false;
    const qint64 pid = message->keys.value(QStringLiteral("PID")).toLongLong(&ok);
    if (ok && pid > 0)
        app.pid = pid;
    Startup sequence{app.entry->id, app.pid, monotonicMs()};
    sequence.ranBefore = entryRuns(sequence.entryId);
    sequence.inFront = sequence.ranBefore && m_frontEntry == sequence.entryId;
    m_startups.insert(id, sequence);
    // A crash before its first window is heard too. A process the launcher collected before its
    // message was read has left, how is no longer told: as one that left in order, it handed its
    // start over.
    const bool gone = app.pid && !watchExit(*app.pid);
    purgeStartups();
    emit startupBegan(id, app);
    if (gone)
        processEnded(*app.pid, std::nullopt);
}

std::optional<QString> X11AppWatch::startupOf(const X11Application &app) const {
    std::optional<QString> newest;
    qint64 newestAt = -1;
    const qint64 now = monotonicMs();
    for (auto it = m_startups.cbegin(); it != m_startups.cend(); ++it) {
        const Startup &s = it.value();
        if (!s.open() || now - s.startedAt > staleAfterMs)
            continue;
        const bool ours = (s.pid && app.pid && *s.pid == *app.pid) ||
                          (app.entry && !s.entryId.isEmpty() && s.entryId == app.entry->id);
        if (ours && s.startedAt >= newestAt) {
            newest = it.key();
            newestAt = s.startedAt;
        }
    }
    return newest;
}
