#pragma once

// Facts about this machine that the compatibility checker needs.

#include <QString>

namespace SystemInfo {

// Setting that holds the macOS version to judge requirements against; a
// Linux host has none of its own.
inline constexpr const char *macOSVersionKey = "reveziz.system.macOSVersion";
inline constexpr const char *defaultMacOSVersion = "14.5.0";

// Installed memory in bytes (0 when unknown).
qint64 physicalMemoryBytes();
// The running CPU's architecture, e.g. "x86_64" or "arm64".
QString cpuArchitecture();
// Whether an architecture name stands for an Apple-silicon style ARM processor.
bool isAppleSiliconArchitecture(const QString &architecture);
// The macOS version text from the settings, or the default.
QString macOSVersion();

// The processor's name: the first "model name" of /proc/cpuinfo, else the architecture.
QString processorName();
// The value of the first "model name" line of a /proc/cpuinfo text; empty when none.
QString processorNameFromCpuInfo(const QByteArray &cpuinfo);

} // namespace SystemInfo
