#pragma once
// The one coupler object of the program: its settings as last read or edited, the Modbus
// connection, the last reported state, the slots in rack order and the coupler's own registers.

#include "common/Errors.h"
#include "coupler/CouplerTexts.h"
#include "coupler/TarvekStatus.h"
#include "modules/ModbusDataStructure.h"
#include "modules/Slot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace tarvek {

// The Modbus client of the connection (link/ModbusClientImpl.h, included where it is used).
class ModbusClientImpl;

// A firmware packet attempt that ran out of time (FirmwareUpdate.cpp); updateFirmware passes it
// on unchanged instead of trying to recover.
class FirmwareTimeoutException : public TarvekException {
public:
    using TarvekException::TarvekException;
};

class Tarvek {
public:
    // The window's coupler is made by main() and lent to every page and dialog for the whole run;
    // each command of the tool, each device of a fleet run and each compared station has its own.
    Tarvek();
    ~Tarvek();
    Tarvek(const Tarvek&) = delete;
    Tarvek& operator=(const Tarvek&) = delete;

    // Time limits of the status query (named so tests can shorten them).
    static constexpr int defaultConnectLimitMs = 3000;
    static constexpr int defaultStatusLimitMs = 1000;
    int connectLimitMs = defaultConnectLimitMs;
    int statusLimitMs = defaultStatusLimitMs;

    QString alias = couplertexts::defaultAlias;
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

    // Deadline of every Modbus request on the connection (the window's settings and the tool's
    // --timeout change it). When it passes, the connection is closed and everything pending fails.
    static constexpr int defaultRequestTimeoutMs = 5000;
    int requestTimeoutMs = defaultRequestTimeoutMs;

    // Called once when an open connection is lost behind the user's back: closed by the peer, a
    // socket error or an expired request deadline; never for disconnect(). The argument is the
    // reason as the user should read it. Set by whoever shows the coupler (the window, a tool).
    std::function<void(const QString& reason)> onConnectionLost;

    // Steps that gave up without an error reaching their caller: no connection, a connect that
    // ran out of time, a status query without a usable reply, a reply of the wrong length. The
    // screens go on as before; procedures that must tell (the connect sequence, the configure
    // flow, the command-line tool) clear the list before they start and read it afterwards.
    QStringList failedSteps;
    int versionMajor = 1;
    int versionMinor = 0;
    int versionPatch = 0;
    QString preRelease = QStringLiteral("alpha");
    std::vector<std::unique_ptr<Slot>> slots;         // rack order; position n is slot n + 1
    std::vector<ModbusDescriptor> couplerDescriptors; // the coupler's own registers

    static constexpr int maxSlots = 8;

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

    // ---- slots and the I/O configuration block
    static constexpr int ioSlotsCfgLength = 720;
    QCoro::Task<void> pollSlotsIds();
    // The module IDs of a slot ID reply (0x49), checked whole: a length that is not a multiple of
    // four or more than maxSlots attached modules throws TarvekException.
    static std::vector<quint32> parseSlotIds(const QByteArray& reply);
    // Reads the device's module list again and compares it with the slots, in rack order.
    // False: no connection could be made. Throws when the list cannot be read or does not match.
    QCoro::Task<bool> checkSlotsAgainstDevice();
    // Builds the slots from a slot ID list (the decoding half of pollSlotsIds): big-endian
    // 32-bit IDs, 0 for an empty position. A malformed list throws and leaves no slot.
    void applySlotIds(const QByteArray& reply);
    void addSlot(std::unique_ptr<Slot> slot);
    QCoro::Task<void> getSlotConfig();
    QByteArray generateIoSlotsCfgPayload() const;
    // True when the block reached the device (false: no connection could be made).
    QCoro::Task<bool> setSlotConfig(QByteArray block);
    // Applies a 720-byte block to the slots (the decoding half of getSlotConfig).
    void applySlotConfig(const QByteArray& block);

    // ---- the address table
    static constexpr int addrTableLength = 480;
    static constexpr int addrTableRecords = 30;
    QCoro::Task<void> getModbusDescriptors();
    QByteArray generateMbDescriptorPayload();
    // True when the table reached the device (false: no connection could be made).
    QCoro::Task<bool> setModbusDescriptors(QByteArray table);
    void updateMbSlotsDescriptors();
    void updateStatusBitDescriptors();
    void updateStatusBitDescIndex();
    // Applies a 480-byte table to the slots (the checking and rebuilding half of getModbusDescriptors).
    void applyModbusDescriptors(const QByteArray& table);

    // ---- the coupler's own register block
    void generateTarvekModbusTable();

    // ---- configuration files (ConfigFile.cpp)
    QString getSlotsConfigFile() const;
    // Refuses (TarvekException, nothing changed) a file that fails a check, among them an output
    // stop value above 4095 (named by slot and channel).
    void setSlotsConfigFile(const QString& text);

    // ---- firmware (FirmwareUpdate.cpp): sends one packet with connection recovery, returns the reply
    static constexpr int defaultFirstAttemptMs = 5000;
    static constexpr int defaultRetryAttemptMs = 15000;
    static constexpr int defaultReconnectPauseMs = 500;
    int firstAttemptMs = defaultFirstAttemptMs;
    int retryAttemptMs = defaultRetryAttemptMs;
    int reconnectPauseMs = defaultReconnectPauseMs;
    QCoro::Task<QByteArray> updateFirmware(QByteArray packet, std::function<void(const QString&)> onProgress);

    // How much longer than an attempt's own limit a firmware packet's request deadline is: the
    // attempt's limit (and its recovery) always comes first.
    static constexpr int firmwareDeadlineGraceMs = 1000;

private:
    bool m_lastConnectTimedOut = false;
    QCoro::Task<void> reconnectForFirmware(); // disconnect, pause, _connect (FirmwareUpdate.cpp)
    static QCoro::Task<void> closeClient(std::shared_ptr<ModbusClientImpl> client);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tarvek
