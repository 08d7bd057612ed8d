#pragma once

// The three texts of the "this machine" section of an item's page: the operating system, the
// processor and the memory, read once per process and shown as they are (Latin digits).

#include <QString>
#include <QVariantList>

namespace SystemInfoSection {

// The running system as it names itself ("Ubuntu 24.04.1 LTS"), not the macOS version that
// requirements are judged against (the compatibility verdicts name that one).
QString osVersion();
// The processor's name (/proc/cpuinfo "model name", else the architecture).
QString processor();
// "16 GB": the installed memory in 2^30 bytes, rounded as "%.0f" rounds.
QString physicalMemory();

// The same rules on given inputs.
QString memoryText(qint64 bytes);

// The three cards in order: [{icon, title, value}].
QVariantList cards();

} // namespace SystemInfoSection
