#pragma once
// The one coupler object of the program: its settings as last read or edited, the Modbus
// connection, the last reported state, the slots in rack order and the coupler's own registers.

#include "coupler/TarvekStatus.h"
#include "link/ModbusClientImpl.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarvek {

class Tarvek {
public:
    // The process-wide coupler, made on first use and never replaced.
    static Tarvek& instance();

    // Tests and tools may make their own coupler objects; the program uses instance().
    Tarvek();
    ~Tarvek();
    Tarvek(const Tarvek&) = delete;
    Tarvek& operator=(const Tarvek&) = delete;

    // Time limits of the status query (named so tests can shorten them).
    static constexpr int defaultConnectLimitMs = 3000;
    static constexpr int defaultStatusLimitMs = 1000;
    int connectLimitMs = defaultConnectLimitMs;
    int statusLimitMs = defaultStatusLimitMs;

    QString alias = QStringLiteral("TARVEK");
    QString ip = QStringLiteral("192.168.0.176");
    QString subnet = QStringLiteral("255.255.248.0");
    QString gateway = QStringLiteral("192.168.0.1");
    QString mac = QStringLiteral("00:00:00:00:00:00");
    int dhcp = 0;
    int port = 502;
    ContextOptions context = ContextOptions::onlineMode;
    TarvekStatus status = TarvekStatus::initializing;
    bool additionalModules = false;
    int additionalModulesCount = 0;
    int connectionTimeoutMs = 30000;
    LinkDownBehavior linkDownBehavior = LinkDownBehavior::disableOutputs;
    std::shared_ptr<ModbusClientImpl> client;
    bool isConnected = false;
    int versionMajor = 1;
    int versionMinor = 0;
    int versionPatch = 0;
    QString preRelease = QStringLiteral("alpha");

    // ---- connection and status
    QCoro::Task<void> _connect();
    void disconnect();
    QCoro::Task<void> getSystemStatus();

    // ---- system configuration block
    static constexpr int systemConfigLength = 179;
    QCoro::Task<void> getSystemConfig();
    QByteArray generateParsedSystemConfig() const;
    QCoro::Task<void> setSystemConfig();
    void connectionTimeoutSec(int seconds);

    // Copies a system block into the fields (the decoding half of getSystemConfig).
    void applySystemConfig(const QByteArray& block);

private:
    static QCoro::Task<void> closeClient(std::shared_ptr<ModbusClientImpl> client);
    static QCoro::Task<void> connectInBackground(Tarvek* self, OneShot<bool> done);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tarvek
