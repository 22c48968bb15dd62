#pragma once
// A minimal simulated coupler state for the UDP side's tests: settings, a status code, and a
// factory restore that puts back the values of a fresh device.

#include "sim/SimDevice.h"

#include <QStringList>

namespace labtest {

class FakeSimDevice : public tarvek::sim::SimDevice {
public:
    int statusCode = 2; // operationOk
    int restores = 0;
    QStringList lines;

    int status() const override { return statusCode; }
    void restoreFactorySettings() override {
        const tarvek::sim::SimSettings fresh;
        settings.alias = fresh.alias;
        settings.connectionTimeoutMs = fresh.connectionTimeoutMs;
        settings.linkDownBehavior = fresh.linkDownBehavior;
        ++restores;
        Q_EMIT settingsChanged();
    }
    void logLine(const QString& line) override { lines << line; }
};

} // namespace labtest
