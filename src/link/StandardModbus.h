#pragma once
// The standard Modbus functions (read coils, discrete inputs, holding and input registers; write
// single and multiple coils and registers) over the coupler client. Requests go through
// ModbusClient::executeFunction, so framing, the one-request-per-code lock, the typed
// exceptions and the request deadline are those of the custom functions.
//
// The protocol's quantity limits are checked before anything is sent (ModbusAmountException);
// every reply is checked against the request (byte count, echoed address and quantity) and a
// reply that does not fit fails with ModbusMalformedReplyException.

#include "link/Exceptions.h"
#include "link/ModbusClient.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace tarvek {

// A reply whose length or content does not answer the request.
class ModbusMalformedReplyException : public ModbusException {
public:
    explicit ModbusMalformedReplyException(const QString& why)
        : ModbusException(QStringLiteral("Malformed reply: ") + why) {}
};

namespace stdmodbus {

enum FunctionCode : int {
    fcReadCoils = 0x01,
    fcReadDiscreteInputs = 0x02,
    fcReadHoldingRegisters = 0x03,
    fcReadInputRegisters = 0x04,
    fcWriteSingleCoil = 0x05,
    fcWriteSingleRegister = 0x06,
    fcWriteMultipleCoils = 0x0F,
    fcWriteMultipleRegisters = 0x10,
};

inline constexpr int maxReadBits = 2000;
inline constexpr int maxReadRegisters = 125;
inline constexpr int maxWriteBits = 1968;
inline constexpr int maxWriteRegisters = 123;
inline constexpr int addressSpace = 65536;

// Request payloads (the bytes after the function code). A quantity outside 1..limit throws
// ModbusAmountException; a range that leaves the 16-bit address space throws std::out_of_range.
QByteArray readRequest(int functionCode, int address, int count);
QByteArray writeSingleCoilRequest(int address, bool on);
QByteArray writeSingleRegisterRequest(int address, quint16 value);
QByteArray writeMultipleCoilsRequest(int address, const std::vector<bool>& values);
QByteArray writeMultipleRegistersRequest(int address, const std::vector<quint16>& values);

// Reply decoding; a reply that does not answer a request for count elements throws
// ModbusMalformedReplyException.
std::vector<bool> decodeBits(const QByteArray& payload, int count);
std::vector<quint16> decodeRegisters(const QByteArray& payload, int count);
// Write replies: single writes echo the request, multiple writes echo address and quantity.
void checkWriteReply(int functionCode, const QByteArray& request, const QByteArray& payload);

} // namespace stdmodbus

// The eight functions as coroutines. Each sends its request when called (the limits are checked
// first: a refused request is never sent) and completes with the checked reply. The client must
// stay alive until the call completes; the object itself may go earlier.
class StandardModbus {
public:
    explicit StandardModbus(std::shared_ptr<ModbusClient> client) : m_client(std::move(client)) {}

    QCoro::Task<std::vector<bool>> readCoils(int address, int count);
    QCoro::Task<std::vector<bool>> readDiscreteInputs(int address, int count);
    QCoro::Task<std::vector<quint16>> readHoldingRegisters(int address, int count);
    QCoro::Task<std::vector<quint16>> readInputRegisters(int address, int count);
    QCoro::Task<void> writeSingleCoil(int address, bool on);
    QCoro::Task<void> writeSingleRegister(int address, quint16 value);
    QCoro::Task<void> writeMultipleCoils(int address, std::vector<bool> values);
    QCoro::Task<void> writeMultipleRegisters(int address, std::vector<quint16> values);

private:
    static QCoro::Task<std::vector<bool>> readBits(std::shared_ptr<ModbusClient> client, int fc, int address,
                                                   int count);
    static QCoro::Task<std::vector<quint16>> readWords(std::shared_ptr<ModbusClient> client, int fc,
                                                       int address, int count);
    static QCoro::Task<void> write(std::shared_ptr<ModbusClient> client, int fc, QByteArray request);

    std::shared_ptr<ModbusClient> m_client;
};

} // namespace tarvek
