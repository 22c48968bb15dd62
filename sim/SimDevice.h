#pragma once
// The simulated coupler's state, shared by its Modbus TCP side and its UDP side.
// (Contract between the two sides: the Modbus side implements this class; the UDP side
// reads `settings` and `status()` for discovery replies and calls restoreFactorySettings().)

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

namespace tarvek::sim {

struct SimSettings {
    QString ip = QStringLiteral("127.0.0.1");
    QString subnet = QStringLiteral("255.255.255.0");
    QString gateway = QStringLiteral("127.0.0.1");
    int port = 5020;
    bool dhcp = false;
    int versionMajor = 1;
    int versionMinor = 0;
    int versionPatch = 0;
    QString preRelease;
    int linkDownBehavior = 0; // 0 disableOutputs, 1 holdLastState, 2 stopMode
    QString alias = QStringLiteral("TARVEK");
    QString mac = QStringLiteral("02:00:00:00:00:01"); // "aa:bb:cc:dd:ee:ff"
    quint32 connectionTimeoutMs = 30000;
};

class SimDevice : public QObject {
    Q_OBJECT
public:
    SimSettings settings;

    // The coupler's operational state code 0..5 (initializing .. slotMismatch).
    virtual int status() const = 0;

    // Factory settings: alias, addresses, keepalive, link-down behaviour; empties the address table.
    virtual void restoreFactorySettings() = 0;

    // One line on the simulator's request log (stderr).
    virtual void logLine(const QString& line) = 0;

Q_SIGNALS:
    void settingsChanged();
};

} // namespace tarvek::sim
