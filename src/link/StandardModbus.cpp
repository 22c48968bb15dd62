/*
 * Turns the standard Modbus reads and writes into request payloads and checks the replies against
 * them. A call builds its payload first, which is where the quantity and address limits are
 * enforced, then passes it to executeFunction, waits for the result and decodes or compares the
 * reply. Addresses, quantities and registers are big-endian, while bits are packed lowest bit
 * first. The public methods hand a copy of the client pointer to static coroutines, so a waiting
 * call does not depend on the StandardModbus object.
 */
#include "link/StandardModbus.h"

#include "common/Bytes.h"

#include <stdexcept>

namespace tarvek {

namespace stdmodbus {

namespace {

// The last address may be 65535, so address + count may equal 65536: 65530 with 6 passes, with 7
// it throws and the message names 65530..65536.
void checkRange(int address, int count, int limit) {
    // An empty vector given to a multiple write arrives here as count 0 and is refused.
    if (count < 1 || count > limit)
        throw ModbusAmountException();
    if (address < 0 || address + count > addressSpace)
        throw std::out_of_range(QStringLiteral("Modbus addresses %1..%2 are outside 0..65535")
                                    .arg(address)
                                    .arg(address + count - 1)
                                    .toStdString());
}

bool isBitRead(int fc) {
    return fc == fcReadCoils || fc == fcReadDiscreteInputs;
}

} // namespace

QByteArray readRequest(int functionCode, int address, int count) {
    // Relies on the four read codes being contiguous, 1 to 4.
    if (functionCode < fcReadCoils || functionCode > fcReadInputRegisters)
        throw std::invalid_argument("readRequest: not a read function");
    checkRange(address, count, isBitRead(functionCode) ? maxReadBits : maxReadRegisters);
    QByteArray out;
    bytes::appendU16be(out, address);
    bytes::appendU16be(out, count);
    return out;
}

QByteArray writeSingleCoilRequest(int address, bool on) {
    checkRange(address, 1, 1);
    QByteArray out;
    bytes::appendU16be(out, address);
    // The protocol has just these two values for a single coil; checkWriteReply later expects the
    // same four bytes back.
    bytes::appendU16be(out, on ? 0xFF00 : 0x0000);
    return out;
}

QByteArray writeSingleRegisterRequest(int address, quint16 value) {
    checkRange(address, 1, 1);
    QByteArray out;
    bytes::appendU16be(out, address);
    bytes::appendU16be(out, value);
    return out;
}

QByteArray writeMultipleCoilsRequest(int address, const std::vector<bool>& values) {
    const int count = int(values.size());
    checkRange(address, count, maxWriteBits);
    QByteArray out;
    bytes::appendU16be(out, address);
    bytes::appendU16be(out, count);
    // Rounded up to whole bytes and zeroed, so unused high bits of the last byte go out as 0: 10
    // coils take 2 bytes, and index 9 is bit 1 of byte 1.
    QByteArray bits((count + 7) / 8, '\0');
    for (int i = 0; i < count; ++i)
        if (values[size_t(i)])
            bits[i / 8] = char(quint8(bits[i / 8]) | (1 << (i % 8)));
    out.append(char(bits.size()));
    out.append(bits);
    return out;
}

QByteArray writeMultipleRegistersRequest(int address, const std::vector<quint16>& values) {
    const int count = int(values.size());
    checkRange(address, count, maxWriteRegisters);
    QByteArray out;
    bytes::appendU16be(out, address);
    bytes::appendU16be(out, count);
    // At most 2 * 123 = 246, so the count fits its one byte; a limit above 127 registers would
    // overflow it.
    out.append(char(2 * count));
    for (quint16 v : values)
        bytes::appendU16be(out, v);
    return out;
}

// The payload starts with its own byte count, followed by the packed bits; both that count and the
// real length must match the request. For 10 bits this means a count of 2 and a payload of 3
// bytes.
std::vector<bool> decodeBits(const QByteArray& payload, int count) {
    const int expected = (count + 7) / 8;
    if (payload.isEmpty())
        throw ModbusMalformedReplyException(QStringLiteral("empty reply to a read of %1 bits").arg(count));
    // quint8 keeps counts above 127 positive where char is signed; a full read of 2000 bits has
    // 250.
    const int byteCount = quint8(payload[0]);
    if (byteCount != expected || payload.size() != 1 + byteCount)
        throw ModbusMalformedReplyException(
            QStringLiteral("%1 data bytes (byte count %2) for %3 bits, expected %4")
                .arg(payload.size() - 1)
                .arg(byteCount)
                .arg(count)
                .arg(expected));
    std::vector<bool> out(static_cast<size_t>(count));
    // Padding bits past count in the last byte are ignored.
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = (quint8(payload[1 + i / 8]) >> (i % 8)) & 1;
    return out;
}

std::vector<quint16> decodeRegisters(const QByteArray& payload, int count) {
    if (payload.isEmpty())
        throw ModbusMalformedReplyException(
            QStringLiteral("empty reply to a read of %1 registers").arg(count));
    const int byteCount = quint8(payload[0]);
    // Three registers need a byte count of 6 and a payload of 7 bytes; register index 2 is then
    // read from offset 5.
    if (byteCount != 2 * count || payload.size() != 1 + byteCount)
        throw ModbusMalformedReplyException(
            QStringLiteral("%1 data bytes (byte count %2) for %3 registers, expected %4")
                .arg(payload.size() - 1)
                .arg(byteCount)
                .arg(count)
                .arg(2 * count));
    std::vector<quint16> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = bytes::u16be(payload, 1 + 2 * i);
    return out;
}

void checkWriteReply(int functionCode, const QByteArray& request, const QByteArray& payload) {
    // Single writes echo address and value, multiple writes address and quantity: the first
    // four bytes of the request either way.
    Q_UNUSED(functionCode);
    const QByteArray expected = request.left(4);
    // Compared as a whole, so a short reply or one with extra bytes fails as well as a wrong
    // address.
    if (payload != expected)
        throw ModbusMalformedReplyException(
            QStringLiteral("the write reply %1 does not echo %2")
                .arg(QString::fromLatin1(payload.toHex(' ')), QString::fromLatin1(expected.toHex(' '))));
}

} // namespace stdmodbus

using namespace stdmodbus;

// The parameters are taken by value and live in the coroutine frame, so client and count are still
// there after the wait. A refused range is stored in the task and reaches the caller at co_await,
// not at the call.
QCoro::Task<std::vector<bool>> StandardModbus::readBits(std::shared_ptr<ModbusClient> client, int fc,
                                                        int address, int count) {
    const QByteArray request = readRequest(fc, address, count); // throws before anything is sent
    const ModbusResult result = client->executeFunction(fc, request);
    const QByteArray payload = co_await result;
    co_return decodeBits(payload, count);
}

QCoro::Task<std::vector<quint16>> StandardModbus::readWords(std::shared_ptr<ModbusClient> client, int fc,
                                                            int address, int count) {
    const QByteArray request = readRequest(fc, address, count);
    const ModbusResult result = client->executeFunction(fc, request);
    const QByteArray payload = co_await result;
    co_return decodeRegisters(payload, count);
}

// request is taken by value because it is read again after the wait, when the caller's buffer may
// be gone.
QCoro::Task<void> StandardModbus::write(std::shared_ptr<ModbusClient> client, int fc, QByteArray request) {
    const ModbusResult result = client->executeFunction(fc, request);
    const QByteArray payload = co_await result;
    checkWriteReply(fc, request, payload);
}

QCoro::Task<std::vector<bool>> StandardModbus::readCoils(int address, int count) {
    return readBits(m_client, fcReadCoils, address, count);
}
QCoro::Task<std::vector<bool>> StandardModbus::readDiscreteInputs(int address, int count) {
    return readBits(m_client, fcReadDiscreteInputs, address, count);
}
QCoro::Task<std::vector<quint16>> StandardModbus::readHoldingRegisters(int address, int count) {
    return readWords(m_client, fcReadHoldingRegisters, address, count);
}
QCoro::Task<std::vector<quint16>> StandardModbus::readInputRegisters(int address, int count) {
    return readWords(m_client, fcReadInputRegisters, address, count);
}

QCoro::Task<void> StandardModbus::writeSingleCoil(int address, bool on) {
    // Copied before the first suspension; nothing after co_await touches this, so the
    // StandardModbus object may be destroyed while the write is pending.
    auto client = m_client;
    const QByteArray request = writeSingleCoilRequest(address, on);
    auto sent = write(client, fcWriteSingleCoil, request);
    co_await sent;
}
QCoro::Task<void> StandardModbus::writeSingleRegister(int address, quint16 value) {
    auto client = m_client;
    const QByteArray request = writeSingleRegisterRequest(address, value);
    auto sent = write(client, fcWriteSingleRegister, request);
    co_await sent;
}
QCoro::Task<void> StandardModbus::writeMultipleCoils(int address, std::vector<bool> values) {
    auto client = m_client;
    const QByteArray request = writeMultipleCoilsRequest(address, values);
    auto sent = write(client, fcWriteMultipleCoils, request);
    co_await sent;
}
QCoro::Task<void> StandardModbus::writeMultipleRegisters(int address, std::vector<quint16> values) {
    auto client = m_client;
    const QByteArray request = writeMultipleRegistersRequest(address, values);
    auto sent = write(client, fcWriteMultipleRegisters, request);
    co_await sent;
}

} // namespace tarvek
