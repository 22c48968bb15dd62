#pragma once
#include "link/PendingKey.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace tarvek {

// The coupler's custom functions over one Modbus TCP connection. Every request operation
// returns its result at once; the request is sent (or queued) by the call itself.
class ModbusClient {
public:
    virtual ~ModbusClient() = default;

    virtual QCoro::Task<void> connect() = 0;
    virtual QCoro::Task<void> close() = 0;
    virtual ModbusResult executeFunction(int functionCode, const QByteArray& data) = 0;

    ModbusResult requestSlotIDs();
    ModbusResult writeCouplerCfg(const QByteArray& block);
    ModbusResult readCouplerCfg();
    ModbusResult writeIOSlotsCfg(const QByteArray& block);
    ModbusResult readIOSlotsCfg();
    ModbusResult writeModbusAddrTable(const QByteArray& table);
    ModbusResult readModbusAddrTable();
    ModbusResult writeUpdateFirmware(const QByteArray& packet);
    ModbusResult requestSystemStatus();

    enum FunctionCode : int {
        fcSlotIds = 0x49,
        fcWriteCouplerCfg = 0x50,
        fcReadCouplerCfg = 0x51,
        fcWriteIoSlotsCfg = 0x52,
        fcReadIoSlotsCfg = 0x53,
        fcWriteAddrTable = 0x54,
        fcReadAddrTable = 0x55,
        fcUpdateFirmware = 0x56,
        fcSystemStatus = 0x57,
    };

private:
    ModbusResult checkedWrite(int functionCode, const QByteArray& block, int maxLength);
};

} // namespace tarvek
