/*
 * Times how long the network takes to answer, by an ICMP echo or by the opening of a TCP
 * connection. echo() sends the packet from echoRequest() and reads datagrams until
 * isMatchingReply() accepts one or time runs out, while connectTime() polls a non-blocking
 * connect. Both block, so network() and milliseconds() run them through QtConcurrent and await the
 * future. Calls share no state: each measurement opens its own socket and takes its own start
 * time.
 */
#include "Networking/Ping.h"

#include <QCoro/QCoroFuture>
#include <QRandomGenerator>

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ping {

namespace {

// The monotonic clock does not jump when the wall clock is set, so differences between two
// readings are usable as durations.
qint64 monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Closes the socket on every path.
struct SocketGuard {
    int fd;
    ~SocketGuard() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

uint16_t checksum(const QByteArray &bytes) {
    uint32_t sum = 0;
    const int n = bytes.size();
    for (int i = 0; i + 1 < n; i += 2)
        sum += (uint32_t(uint8_t(bytes[i])) << 8) | uint8_t(bytes[i + 1]);
    // An odd last byte is the high half of a word padded with zero: the 15-byte request ends in
    // "z" (0x7A), which adds 0x7A00.
    if (n % 2 == 1)
        sum += uint32_t(uint8_t(bytes[n - 1])) << 8;
    // Carries above 16 bits are added back in until none is left: 0xFFFF + 0x0001 gives 0x10000,
    // which folds to 0x0001, and its complement is 0xFFFE.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum & 0xFFFF);
}

QByteArray echoRequest(uint16_t identifier, uint16_t sequence) {
    QByteArray packet;
    packet.reserve(15);
    packet.append(char(8));
    packet.append(char(0));
    // Bytes 2 and 3 hold the checksum and must be zero while it is computed; the result is written
    // over them at the end.
    packet.append(char(0));
    packet.append(char(0));
    packet.append(char(identifier >> 8));
    packet.append(char(identifier & 0xFF));
    packet.append(char(sequence >> 8));
    packet.append(char(sequence & 0xFF));
    packet.append("reveziz", 7);
    const uint16_t sum = checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xFF);
    return packet;
}

bool isMatchingReply(const QByteArray &datagram, uint16_t sequence) {
    if (datagram.isEmpty())
        return false;
    const uint8_t first = uint8_t(datagram[0]);
    // A leading IPv4 header has 4 in its high nibble and its length in 32-bit words in the low
    // one: 0x45 gives 5 * 4 = 20 bytes to skip. A bare echo reply starts with type 0, so its
    // offset is 0.
    const int offset = (first >> 4) == 4 ? (first & 0x0F) * 4 : 0;
    if (datagram.size() < offset + 8)
        return false;
    // Type 0 is an echo reply. The identifier is not compared, since Linux puts its own into
    // requests sent from a datagram ICMP socket.
    if (uint8_t(datagram[offset]) != 0)
        return false;
    const uint16_t replySequence =
        uint16_t((uint8_t(datagram[offset + 6]) << 8) | uint8_t(datagram[offset + 7]));
    return replySequence == sequence;
}

timeval receiveTimeout(double timeout) {
    timeval tv{};
    tv.tv_sec = time_t(timeout);
    // The fraction becomes microseconds: 2.5 gives 2 s and 500,000 µs.
    tv.tv_usec = suseconds_t((timeout - double(tv.tv_sec)) * 1'000'000);
    return tv;
}

uint16_t identifierFor(qint64 pid) {
    return uint16_t(pid & 0xFFFF);
}

std::optional<int> measure(const QString &host, double timeout) {
    return echo(host, timeout).time();
}

RoundTrip echo(const QString &host, double timeout) {
    // Written as a negation so that NaN is turned away too. A zero receive timeout would mean no
    // limit at all.
    if (!(timeout > 0))
        return RoundTrip::unmeasured();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        return RoundTrip::unmeasured();
    // Refused by the kernel (net.ipv4.ping_group_range): nothing is known of the network.
    SocketGuard sock{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)};
    if (sock.fd < 0)
        return RoundTrip::unmeasured();

    const timeval tv = receiveTimeout(timeout);
    (void)::setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    // The upper bound is exclusive, so the value is 1 to 65535 and the cast loses nothing.
    const uint16_t sequence = uint16_t(QRandomGenerator::global()->bounded(1, 65536));
    const QByteArray packet = echoRequest(identifierFor(::getpid()), sequence);

    const qint64 start = monotonicNanoseconds();
    const ssize_t sent = ::sendto(sock.fd, packet.constData(), size_t(packet.size()), 0,
                                  reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (sent != packet.size())
        return RoundTrip::unanswered(); // no route, or the network is down

    const qint64 deadline = start + qint64(timeout * 1'000'000'000.0);
    char buffer[256];
    for (;;) {
        if (monotonicNanoseconds() >= deadline)
            return RoundTrip::unanswered();
        const ssize_t received = ::recv(sock.fd, buffer, sizeof buffer, 0);
        // A receive timeout comes back as -1, like other errors, and ends the wait.
        if (received < 1)
            return RoundTrip::unanswered();
        if (!isMatchingReply(QByteArray(buffer, int(received)), sequence))
            continue;
        // The division drops the fraction: 12.9 ms gives 12, and a reply in under 1 ms gives 0,
        // which still counts as answered.
        return RoundTrip::answered(int((monotonicNanoseconds() - start) / 1'000'000));
    }
}

RoundTrip connectTime(const QString &host, quint16 port, double timeout) {
    if (!(timeout > 0) || host.isEmpty() || port == 0)
        return RoundTrip::unmeasured();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0 || !found)
        return RoundTrip::unmeasured();
    // This copies the struct but not the address it points to, which belongs to the list. The
    // address bytes must be copied out before freeaddrinfo().
    const addrinfo first = *found;
    sockaddr_storage address{};
    std::memcpy(&address, first.ai_addr, std::min<size_t>(first.ai_addrlen, sizeof address));
    const socklen_t length = first.ai_addrlen;
    ::freeaddrinfo(found);

    SocketGuard sock{::socket(first.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (sock.fd < 0)
        return RoundTrip::unmeasured();
    // The clock starts after the look-up, so neither the deadline nor the elapsed time includes
    // it.
    const qint64 start = monotonicNanoseconds();
    const qint64 deadline = start + qint64(timeout * 1'000'000'000.0);
    auto elapsed = [start] { return int((monotonicNanoseconds() - start) / 1'000'000); };
    if (::connect(sock.fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        return RoundTrip::answered(elapsed());
    if (errno == ECONNREFUSED)
        return RoundTrip::answered(elapsed()); // the host answered, with a refusal
    if (errno != EINPROGRESS)
        return RoundTrip::unanswered(); // no route, or the network is down
    for (;;) {
        const qint64 left = deadline - monotonicNanoseconds();
        if (left <= 0)
            return RoundTrip::unanswered();
        pollfd waiting{sock.fd, POLLOUT, 0};
        // poll() takes whole milliseconds: with 400,000 ns left the division gives 0, which would
        // not wait at all, so at least 1 ms is asked for.
        const int ready = ::poll(&waiting, 1, int(std::max<qint64>(1, left / 1'000'000)));
        // An interrupted wait goes round again with the time left to the fixed deadline, so
        // signals do not lengthen it.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return RoundTrip::unanswered();
        // POLLOUT says only that the attempt is over; SO_ERROR tells how it ended.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0 || error == ECONNREFUSED)
            return RoundTrip::answered(elapsed());
        return RoundTrip::unanswered();
    }
}

QCoro::Task<RoundTrip> network(QUrl service, QString host, double timeout) {
    QFuture<RoundTrip> future = QtConcurrent::run([service, host, timeout] {
        // Echo and connection each get the full timeout, so with 2.0 the two waits can add up to
        // about 4 seconds.
        const RoundTrip echoed = echo(host, timeout);
        if (echoed.time())
            return echoed;
        // No echo: refused by the kernel, or lost where a firewall drops it while the network
        // works. The connection to the service tells which; without one the echo's word stands.
        const int defaultPort = service.scheme() == QLatin1String("http") ? 80 : 443;
        const RoundTrip connected = connectTime(service.host(), quint16(service.port(defaultPort)), timeout);
        return connected.measured() ? connected : echoed;
    });
    const RoundTrip result = co_await future;
    co_return result;
}

QCoro::Task<std::optional<int>> milliseconds(QString host, double timeout) {
    QFuture<std::optional<int>> future = QtConcurrent::run(&measure, host, timeout);
    const std::optional<int> result = co_await future;
    co_return result;
}

} // namespace Ping
