/*
 * Checks the three cards that describe the user's own machine: operating system, processor and
 * memory. Fixed inputs test the memory rounding and the processor-name parsing, while values read
 * from the host are compared with Qt's answer or only checked for being present.
 */
#include "Views/Apps/Detail/SystemInfoSection.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/System/SystemInfo.h"

#include <QSysInfo>

#include "TestSupport.h"

TEST(SystemInfoSection, OperatingSystemIsTheRunningSystemNotTheJudgedMacOS) {
    // The macOS version that requirements are judged against is a setting; the card shows the
    // system the user runs, whatever that setting holds.
    UserDefaults::standard().setValue(SystemInfo::macOSVersionKey, QStringLiteral("13.6.7"));
    EXPECT_EQ(SystemInfoSection::osVersion(), QSysInfo::prettyProductName());
    // Holds on a host that isn't a Mac, since Qt's product name there would itself contain
    // "macOS".
    EXPECT_FALSE(SystemInfoSection::osVersion().contains(QStringLiteral("macOS")));
    EXPECT_EQ(SystemInfoSection::cards()[0].toMap().value("value").toString(), QSysInfo::prettyProductName());
}

TEST(SystemInfoSection, MemoryIsRoundedToWholeGigabytes) {
    // The 8.5 and 9.5 multiples of 2^30 are whole byte counts, so the casts below keep them exact
    // halves.
    const qint64 gib = qint64(1) << 30;
    EXPECT_EQ(SystemInfoSection::memoryText(16 * gib), QStringLiteral("16 GB"));
    EXPECT_EQ(SystemInfoSection::memoryText(qint64(8.4 * double(gib))), QStringLiteral("8 GB"));
    EXPECT_EQ(SystemInfoSection::memoryText(qint64(8.6 * double(gib))), QStringLiteral("9 GB"));
    // An exact half goes to the even neighbour, as "%.0f" rounds.
    EXPECT_EQ(SystemInfoSection::memoryText(qint64(8.5 * double(gib))), QStringLiteral("8 GB"));
    EXPECT_EQ(SystemInfoSection::memoryText(qint64(9.5 * double(gib))), QStringLiteral("10 GB"));
}

TEST(SystemInfoSection, ProcessorIsTheFirstModelNameElseTheArchitecture) {
    const QByteArray cpuinfo =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
        "\nprocessor\t: 1\nmodel name\t: Other\n";
    EXPECT_EQ(SystemInfo::processorNameFromCpuInfo(cpuinfo),
              QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz"));
    // Input without a model name gives an empty result, the case in which the architecture stands
    // in.
    EXPECT_TRUE(SystemInfo::processorNameFromCpuInfo("processor\t: 0\nCPU part\t: 0xd0c\n").isEmpty());
    // The real name varies with the host, so only its presence is checked.
    EXPECT_FALSE(SystemInfoSection::processor().isEmpty());

    const QVariantList cards = SystemInfoSection::cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].toMap().value("icon").toString(), QStringLiteral("laptopcomputer"));
    EXPECT_EQ(cards[1].toMap().value("title").toString(), QStringLiteral("پردازنده"));
    EXPECT_EQ(cards[2].toMap().value("value").toString(), SystemInfoSection::physicalMemory());
}
