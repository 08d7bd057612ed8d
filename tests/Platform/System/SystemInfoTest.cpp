/*
 * Checks what the application learns of its machine: processor, macOS version and memory.
 * SystemProfile::fromSystem() is called anew after each change of the version setting, since a
 * profile is a snapshot of the values at that moment.
 */
#include "Platform/System/SystemInfo.h"
#include "Platform/Storage/UserDefaults.h"
#include "Utilities/CompatibilityChecker.h"

#include <QSysInfo>

#include <gtest/gtest.h>

TEST(SystemInfo, ArchitectureDecidesAppleSilicon) {
    EXPECT_TRUE(SystemInfo::isAppleSiliconArchitecture("arm64"));
    EXPECT_FALSE(SystemInfo::isAppleSiliconArchitecture("x86_64"));
    EXPECT_FALSE(SystemInfo::isAppleSiliconArchitecture("i386"));
    // Expected value taken from the running machine, so the test holds on either architecture.
    EXPECT_EQ(SystemProfile::fromSystem().isAppleSilicon,
              QSysInfo::currentCpuArchitecture() == QLatin1String("arm64"));
    // The profile keeps the architecture's name, for the texts that name this machine's processor.
    EXPECT_EQ(SystemProfile::fromSystem().architecture, QSysInfo::currentCpuArchitecture());
}

TEST(SystemInfo, MacOSVersionComesFromTheSettingWithADefault) {
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(SystemInfo::macOSVersionKey);
    EXPECT_EQ(SystemInfo::macOSVersion(), "14.5.0");
    EXPECT_EQ(SystemProfile::fromSystem().osVersion, (OSVersion{14, 5, 0}));

    // A version of two parts gets 0 as its third.
    defaults.setValue(SystemInfo::macOSVersionKey, "12.6");
    EXPECT_EQ(SystemProfile::fromSystem().osVersion, (OSVersion{12, 6, 0}));
    EXPECT_EQ(SystemProfile::fromSystem().osVersionString(), "12.6.0");

    // Unreadable text falls back to the default 14.5.0, as a missing setting does.
    defaults.setValue(SystemInfo::macOSVersionKey, "not a version");
    EXPECT_EQ(SystemProfile::fromSystem().osVersion, (OSVersion{14, 5, 0}));
    // The standard settings are shared, so the override must not outlive this test.
    defaults.remove(SystemInfo::macOSVersionKey);
}

TEST(SystemInfo, PhysicalMemoryIsKnown) {
    EXPECT_GT(SystemInfo::physicalMemoryBytes(), 0);
    EXPECT_EQ(SystemProfile::fromSystem().physicalMemoryGB,
              SystemProfile::gigabytesFromBytes(SystemInfo::physicalMemoryBytes()));
}
