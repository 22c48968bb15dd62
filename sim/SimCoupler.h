#pragma once
// The simulated coupler: its modules, settings, stored configuration (I/O block and address
// table), operational state, Modbus watchdog, register map and firmware reception. It answers
// one request PDU at a time; SimServer carries the frames.

#include "link/ModbusClient.h"
#include "link/StandardModbus.h"
#include "sim/FirmwareReceiver.h"
#include "sim/RegisterMap.h"
#include "sim/SimDevice.h"
#include "sim/SimFaults.h"
#include "sim/SimStation.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace tarvek::sim {

class SimCoupler : public SimDevice {
    Q_OBJECT
public:
    enum Status { initializing, waitingConfig, operationOk, suspended, wdtReached, slotMismatch };

    // The function codes are the link's: the coupler's custom ones and the standard ones.
    using enum ModbusClient::FunctionCode;
    using enum stdmodbus::FunctionCode;

    enum ExceptionCode : int {
        illegalFunction = 1,
        illegalAddress = 2,
        illegalDataValue = 3,
        serverFailure = 4
    };

    // The coupler's own holding registers.
    static constexpr int watchdogRegister = 200;
    static constexpr int stateRegister = 201;
    static constexpr int minWatchdogMs = 100;
    // Read requests of the custom functions carry this many (zero) bytes.
    static constexpr int readRequestSize = 8;

    // The coupler with these modules attached (model codes, rack order), configured to match
    // them. Throws std::invalid_argument for an unknown code or more than eight modules.
    explicit SimCoupler(const QStringList& moduleCodes = station::defaultModules(),
                        QObject* parent = nullptr);
    ~SimCoupler() override;

    // Start states. Unconfigured: no address table, no I/O configuration (waitingConfig).
    // Mismatched: the stored configuration names other modules than those attached (slotMismatch).
    void makeUnconfigured();
    void makeMismatched();

    SimFaults faults;
    // Where a completed firmware image is written; empty: kept in memory only.
    QString firmwareOutPath;
    // Request lines also go to stderr (they always go out through lineLogged).
    bool logToStderr = true;
    // Replies that found their client gone (not sent; the client closed or aborted first).
    int repliesToClosedClients = 0;

    int status() const override;
    void restoreFactorySettings() override;
    void logLine(const QString& line) override;

    struct Reply {
        bool silent = false; // no answer at all
        QByteArray pdu;      // function code byte and payload
        QString note;        // what happened, for the request line
    };

    // Answers one request. Never throws.
    Reply handle(quint8 functionCode, const QByteArray& data);

    // The address and port the coupler states in its system block (and keeps on a factory
    // reset). The server calls it once it listens.
    void setReachableAt(const QString& ip, int port);

    // A frame arrived: restarts the Modbus watchdog.
    void noteActivity();

    // Inspection and set-up for tests and front ends.
    QList<SimModule> modules() const { return m_modules; }
    QByteArray addressTable() const { return m_addressTable; }
    QByteArray ioBlock() const { return m_ioBlock; }
    QByteArray firmwareImage() const { return m_firmware.image(); }
    const RegisterMap& registerMap() const { return m_map; }
    int watchdogMs() const { return m_watchdogMs; }
    // How long until the watchdog runs out; -1 while it does not run.
    int watchdogRemainingMs() const { return m_watchdog.remainingTime(); }
    void setWatchdogMs(int ms);
    // Reports this state whatever the configuration says (e.g. suspended); nullopt: normal.
    void forceStatus(std::optional<int> status) { m_forcedStatus = status; }
    static QString statusName(int status);

    // Pinned inputs and status faults (SimInputs.cpp). SLOT is the rack position, CHANNEL the
    // channel number of the register map's CHANNEL column among the slot's inputs. The value is
    // 0/1 for a discrete input, the raw register value for an analog input, or the temperature
    // in the module's unit (encoded as the slot's float behaviour says). A fault (under, over,
    // break) sets the channel's matching status bit. Both stay across a rewritten address table.
    // Throws std::invalid_argument when the slot has no such channel, bit or value range.
    void pinInput(int slot, int channel, double value);
    void setStatusFault(int slot, int channel, const QString& kind);
    // Clears the status bits the faults of a channel set (kind empty: every kind); false when
    // the channel had no such fault.
    bool clearStatusFault(int slot, int channel, const QString& kind = QString());

Q_SIGNALS:
    void lineLogged(const QString& line);
    // Written network settings (address, subnet, gateway, port, DHCP) changed, or a factory
    // reset: the coupler restarts its network side; open connections drop.
    void networkRestart();
    void firmwareImageReceived(const QByteArray& image);

private:
    enum class TableState { none, empty, matching, mismatching };

    Reply custom(quint8 fc, const QByteArray& data);
    Reply standard(quint8 fc, const QByteArray& data);
    Reply writeSystemBlock(const QByteArray& data);
    Reply writeIoBlock(const QByteArray& data);
    Reply writeAddressTable(const QByteArray& data);
    Reply firmwarePacket(const QByteArray& data);
    Reply readBits(quint8 fc, const QByteArray& data);
    Reply readRegisters(quint8 fc, const QByteArray& data);
    Reply writeCoils(quint8 fc, const QByteArray& data);
    Reply writeRegisters(quint8 fc, const QByteArray& data);
    std::optional<QString> writeHolding(int address, quint16 value);
    void storeAddressTable(const QByteArray& table);
    struct InputPin {
        int slot = 0;
        int channel = 0;
        double value = 0;
    };
    struct StatusFault {
        int slot = 0;
        int channel = 0;
        QString kind;
    };
    // Puts a pin or fault into the current map; throws std::invalid_argument as above.
    void applyPin(const InputPin& pin);
    void applyFault(const StatusFault& fault, bool set = true);
    void applyPins() noexcept;
    std::vector<InputPin> m_inputPins;
    std::vector<StatusFault> m_statusFaults;
    void watchdogExpired();
    void takeFirmwareVersion(const QByteArray& image);
    bool exchangesIo() const;
    qint64 nowMs() const { return m_clock.elapsed(); }

    QList<SimModule> m_modules;
    QByteArray m_ioBlock;
    QByteArray m_addressTable;
    TableState m_tableState = TableState::none;
    RegisterMap m_map;
    FirmwareReceiver m_firmware;
    bool m_imageDelivered = false;
    int m_watchdogMs = 0;
    bool m_wdtReached = false;
    std::optional<int> m_forcedStatus;
    QTimer m_watchdog;
    QElapsedTimer m_clock;
    SimSettings m_startSettings;
};

} // namespace tarvek::sim
