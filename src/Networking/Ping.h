#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <sys/time.h>

// One ICMP echo over the kernel's unprivileged datagram ICMP socket. Where the
// kernel does not allow that socket (net.ipv4.ping_group_range), the echo cannot
// be measured, and where echoes are dropped on the way none comes back; neither says
// anything about the network: `network()` then times a TCP connection to the
// service's host instead.
namespace Ping {

// What one measurement found: a round trip, no answer in time, or nothing to say
// (the measurement could not be made here).
struct RoundTrip {
    enum class Outcome { answered, unanswered, unmeasured };
    Outcome outcome = Outcome::unmeasured;
    int milliseconds = 0; // whole milliseconds, when answered

    static RoundTrip answered(int ms) { return {Outcome::answered, ms}; }
    static RoundTrip unanswered() { return {Outcome::unanswered, 0}; }
    static RoundTrip unmeasured() { return {Outcome::unmeasured, 0}; }
    bool measured() const { return outcome != Outcome::unmeasured; }
    // The round trip when answered, else none.
    std::optional<int> time() const {
        return outcome == Outcome::answered ? std::optional<int>(milliseconds) : std::nullopt;
    }
    friend bool operator==(const RoundTrip &, const RoundTrip &) = default;
};

// A public resolver's IPv4 address.
inline constexpr const char *defaultHost = "1.1.1.1";
inline constexpr double defaultTimeout = 2.0;

// Echo time to `host` (a dotted IPv4 address) in whole milliseconds, or absent
// when no matching reply came in time. Runs the blocking socket work on a
// worker thread.
QCoro::Task<std::optional<int>> milliseconds(QString host = QString::fromLatin1(defaultHost),
                                             double timeout = defaultTimeout);

// The blocking measurement behind milliseconds().
std::optional<int> measure(const QString &host, double timeout);

// One echo to `host` (a dotted IPv4 address): unmeasured where the kernel refuses the socket or
// the address is not one, unanswered when no reply came in time.
RoundTrip echo(const QString &host, double timeout);
// The time a TCP connection to the host (a name or an address) and port takes to be answered,
// accepted or refused, the name's look-up not counted: unanswered when nothing came in time,
// unmeasured when the name has no address or no socket could be made.
RoundTrip connectTime(const QString &host, quint16 port, double timeout);
// The network's round trip, on a worker thread: the echo to `host`; where the kernel does not
// allow the echo or no reply came (a firewall may drop echoes), a connection to the service at
// `service` (its host, its port or that of its scheme), whose outcome stands when it has one.
QCoro::Task<RoundTrip> network(QUrl service, QString host = QString::fromLatin1(defaultHost),
                               double timeout = defaultTimeout);

// The 15-byte echo request: type 8, code 0, checksum, identifier, sequence, "reveziz".
QByteArray echoRequest(uint16_t identifier, uint16_t sequence);
// The Internet checksum (RFC 1071).
uint16_t checksum(const QByteArray &bytes);
// Whether a datagram read from the socket is the echo reply to `sequence`
// (with or without an IPv4 header in front).
bool isMatchingReply(const QByteArray &datagram, uint16_t sequence);
// The socket's receive timeout for a timeout in seconds.
timeval receiveTimeout(double timeout);
// The identifier of this process's requests: the low 16 bits of the process id.
uint16_t identifierFor(qint64 pid);

} // namespace Ping
