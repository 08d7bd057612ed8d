#include "Networking/Ping.h"

#include <QTcpServer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// An echo reply to `sequence`, optionally behind a 20-byte IPv4 header.
QByteArray reply(int type, uint16_t sequence, bool withIPHeader) {
    QByteArray icmp = bytes({type, 0, 0, 0, 0x12, 0x34, sequence >> 8, sequence & 0xFF}) + "reveziz";
    if (!withIPHeader)
        return icmp;
    QByteArray ip(20, '\0');
    ip[0] = char(0x45);
    ip[9] = char(1);
    return ip + icmp;
}

bool icmpSocketAllowed() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TEST(Ping, EchoRequestLayoutAndChecksum) {
    const QByteArray packet = Ping::echoRequest(0x1234, 0x0001);
    ASSERT_EQ(packet.size(), 15);
    EXPECT_EQ(packet.left(2), bytes({8, 0}));
    EXPECT_EQ(packet.mid(4, 4), bytes({0x12, 0x34, 0x00, 0x01}));
    EXPECT_EQ(packet.mid(8), QByteArray("reveziz"));
    EXPECT_EQ(Ping::checksum(packet), 0); // a finished datagram sums to zero

    // Hand-worked sum of the same datagram with a zero checksum field.
    QByteArray zeroed = packet;
    zeroed[2] = zeroed[3] = 0;
    EXPECT_EQ(uint16_t((uint8_t(packet[2]) << 8) | uint8_t(packet[3])), Ping::checksum(zeroed));
    // Odd length: the last byte is the high byte of a word.
    EXPECT_EQ(Ping::checksum(bytes({0x01})), uint16_t(~0x0100));
    EXPECT_EQ(Ping::checksum(bytes({0xFF, 0xFF, 0x00, 0x01})), uint16_t(~0x0001)); // carry folded
}

TEST(Ping, IdentifierAndReceiveTimeout) {
    EXPECT_EQ(Ping::identifierFor(0x12345), 0x2345);
    EXPECT_EQ(Ping::identifierFor(42), 42);
    const timeval two = Ping::receiveTimeout(2.0);
    EXPECT_EQ(two.tv_sec, 2);
    EXPECT_EQ(two.tv_usec, 0);
    const timeval half = Ping::receiveTimeout(0.5);
    EXPECT_EQ(half.tv_sec, 0);
    EXPECT_EQ(half.tv_usec, 500000);
}

TEST(Ping, ReplyMatching) {
    struct Case {
        QByteArray datagram;
        bool matches;
    };
    const Case cases[] = {
        {reply(0, 7, false), true},
        {reply(0, 7, true), true},
        {reply(0, 8, false), false},         // another measurement's reply
        {reply(3, 7, false), false},         // destination unreachable
        {reply(11, 7, true), false},         // time exceeded
        {reply(0, 7, true).left(27), false}, // shorter than header + 8
        {QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Ping::isMatchingReply(c.datagram, 7), c.matches) << c.datagram.toHex().toStdString();
}

TEST(Ping, NamesAndBadTimeoutsGiveNoMeasurement) {
    EXPECT_FALSE(runTask(Ping::milliseconds(QStringLiteral("dns.google"), 0.5)).has_value());
    EXPECT_FALSE(Ping::measure(QStringLiteral("127.0.0.1"), 0).has_value());
}

TEST(Ping, MeasuresLoopbackWhereTheKernelAllowsIt) {
    if (!icmpSocketAllowed()) {
        // net.ipv4.ping_group_range forbids the socket: no measurement, no crash.
        EXPECT_FALSE(runTask(Ping::milliseconds(QStringLiteral("127.0.0.1"), 0.5)).has_value());
        GTEST_SKIP() << "datagram ICMP sockets are not allowed for this group";
    }
    const std::optional<int> ms = runTask(Ping::milliseconds(QStringLiteral("127.0.0.1"), 1.0));
    ASSERT_TRUE(ms.has_value());
    EXPECT_GE(*ms, 0);
    EXPECT_LT(*ms, 1000);
}

TEST(Ping, AConnectionIsTimedWhetherTheHostAcceptsOrRefusesIt) {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    struct Case {
        const char *name;
        QString host;
        quint16 port;
        Ping::RoundTrip::Outcome outcome;
    };
    const Case cases[] = {
        {"accepted", QStringLiteral("127.0.0.1"), listening.serverPort(), Ping::RoundTrip::Outcome::answered},
        {"refused", QStringLiteral("localhost"), closedPort, Ping::RoundTrip::Outcome::answered},
        {"no host", QString(), 443, Ping::RoundTrip::Outcome::unmeasured},
        {"no port", QStringLiteral("127.0.0.1"), 0, Ping::RoundTrip::Outcome::unmeasured},
    };
    for (const Case &c : cases) {
        const Ping::RoundTrip trip = Ping::connectTime(c.host, c.port, 0.3);
        EXPECT_EQ(trip.outcome, c.outcome) << c.name;
        if (trip.outcome == Ping::RoundTrip::Outcome::answered) {
            EXPECT_GE(trip.milliseconds, 0) << c.name;
            EXPECT_LT(trip.milliseconds, 300) << c.name;
        }
    }
}

TEST(Ping, WhereTheKernelRefusesTheEchoTheServiceIsTimedInstead) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl service(QStringLiteral("http://127.0.0.1:%1/api").arg(closed.serverPort()));
    closed.close();
    // Either way the loopback answers: by echo where allowed, by a refused connection elsewhere.
    const Ping::RoundTrip trip = runTask(Ping::network(service, QStringLiteral("127.0.0.1"), 1.0));
    EXPECT_EQ(trip.outcome, Ping::RoundTrip::Outcome::answered);
    // With no service to fall back on, a refused echo is no measurement rather than a lost one.
    const Ping::RoundTrip alone = runTask(Ping::network(QUrl(), QStringLiteral("127.0.0.1"), 1.0));
    EXPECT_EQ(alone.outcome, icmpSocketAllowed() ? Ping::RoundTrip::Outcome::answered
                                                 : Ping::RoundTrip::Outcome::unmeasured);
}

TEST(Ping, AnEchoThatGetsNoReplyWhileTheServiceAnswersIsNoLostTrip) {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    const QUrl service(QStringLiteral("http://127.0.0.1:%1/api").arg(listening.serverPort()));
    // An address reserved for documentation: no echo ever comes back from it, as where a firewall
    // drops echoes (or the kernel refuses the socket).
    const Ping::RoundTrip trip = runTask(Ping::network(service, QStringLiteral("192.0.2.1"), 0.3));
    EXPECT_EQ(trip.outcome, Ping::RoundTrip::Outcome::answered);
    EXPECT_LT(trip.milliseconds, 300);
    // With no service to ask either, the trip is not answered.
    EXPECT_NE(runTask(Ping::network(QUrl(), QStringLiteral("192.0.2.1"), 0.3)).outcome,
              Ping::RoundTrip::Outcome::answered);
}
