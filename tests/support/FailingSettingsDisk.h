#pragma once

// The settings folder as a full disk or a read-only folder makes it: while `failing`, every
// flush of the settings file's copy fails, so no write of the list lands.

#include "Platform/Storage/FileSync.h"

#include <atomic>

class FailingSettingsDisk final : public FileSync {
public:
    bool syncData(const QString &, QString *error) override {
        if (!failing)
            return true;
        ++failures;
        if (error)
            *error = QStringLiteral("No space left on device");
        return false;
    }
    bool syncFolder(const QString &, QString *) override { return true; }
    std::atomic<bool> failing{false};
    std::atomic<int> failures{0};
};
