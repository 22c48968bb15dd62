#pragma once
// The simulator's command line, parsed in one place, and how it sets up a coupler.

#include "sim/SimFaults.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvek::sim {

class SimCoupler;

struct SimOptions {
    static constexpr quint16 defaultPort = 5020;

    QHostAddress listenAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 listenPort = defaultPort;
    // Where the coupler says it can be reached, when not at its listen address.
    std::optional<QString> advertiseAddress;
    std::optional<int> advertisePort;

    QStringList modules;
    std::optional<QString> alias;
    std::optional<QString> mac;
    std::optional<int> versionMajor, versionMinor, versionPatch;
    std::optional<QString> preRelease;
    bool dhcp = false;
    bool unconfigured = false;
    bool mismatch = false;
    QString firmwareOut;
    SimFaults faults;
    // --input SLOT.CHANNEL=VALUE and --fault SLOT.CHANNEL=under|over|break, in order.
    struct ChannelSetting {
        int slot = 0;
        int channel = 0;
        QString value;
    };
    std::vector<ChannelSetting> inputs;
    std::vector<ChannelSetting> statusFaults;
    // --control-socket PATH: the local socket of the control channel (SimControl).
    std::optional<QString> controlSocket;

    bool helpRequested = false;
    bool versionRequested = false;

    // Throws std::invalid_argument with a message for the user.
    static SimOptions parse(const QStringList& arguments);
    static QString helpText();

    // Applies everything but the listen and advertised addresses to a new coupler.
    void applyTo(SimCoupler& device) const;
};

// A function code given as decimal ("87") or hexadecimal ("0x57"); throws std::invalid_argument.
int parseFunctionCode(const QString& text);

} // namespace tarvek::sim
