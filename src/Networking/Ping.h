#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <sys/time.h>

// One ICMP echo over the kernel's unprivileged datagram ICMP socket. Where the
// kernel does not allow that socket (net.ipv4.ping_group_range), there is no
// measurement.
namespace Ping {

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
