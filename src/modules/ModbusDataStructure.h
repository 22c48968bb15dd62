#pragma once
// The register-map records: where a slot's data and status bits live in the coupler's Modbus
// tables. ModbusDescriptor is one register block, StatusRegDescriptor tells the coupler which
// status bytes/bits of a module are described, StatusRegisterInfo describes one status bit.
// Each record has a JSON form (configuration files) and a 16-byte form (the coupler's address
// table, 30 records of 16 bytes).

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace tarvek {

using ordered_json = nlohmann::ordered_json;

// The index of a value is its code (JSON and the address table carry the index).
enum class MbRegTypes { none, coil, holding, input, inputStatus, statusReport };
enum class SlotIoType { none, ioDI, ioDO, ioAI, ioAO, status };
enum class TempOptions { none, floatIEEE754, unitAndDecimal };
enum class MbFloatBehavior { none, iEEE754, unitAndDecimal };

// Text forms: enum name, a dot and the value name ("MbRegTypes.coil").
QString toText(MbRegTypes v);
QString toText(SlotIoType v);
QString toText(TempOptions v);
QString toText(MbFloatBehavior v);

template <typename E> constexpr int enumIndex(E v) {
    return static_cast<int>(v);
}

// The value at an index; an index outside the enum throws std::out_of_range.
template <typename E> E enumFromIndex(long long index);
template <> MbRegTypes enumFromIndex<MbRegTypes>(long long index);
template <> SlotIoType enumFromIndex<SlotIoType>(long long index);
template <> TempOptions enumFromIndex<TempOptions>(long long index);
template <> MbFloatBehavior enumFromIndex<MbFloatBehavior>(long long index);

// One described status bit. A value; module bits have an empty tooltip.
struct StatusRegisterInfo {
    QString description;
    QString tooltip;
    int byteOffset = 0; // index of the status byte in the module's status data
    int bitOffset = 0;  // 0..7, the bit in that byte
    int channel = 0;    // 1-based channel, 0 for module-wide bits

    ordered_json toJson() const;
    // "description", "byteOffset", "bitOffset" required; "tooltip", "channel" optional.
    static StatusRegisterInfo fromJson(const ordered_json& j);

    bool operator==(const StatusRegisterInfo&) const = default;
};

// The raw fields of one 16-byte register-block record of the address table, unchecked.
struct MbTableRecord {
    static constexpr int size = 16;
    quint32 id = 0;
    quint8 regType = 0;
    quint8 tempOptions = 0;
    quint8 bytesPerChannel = 0;
    quint8 regAmount = 0;
    quint8 posStart = 0;
    quint8 channelNumber = 0;
    quint8 slotIndex = 0;

    // Reads the record at data[offset .. offset + 15]; a short array throws std::out_of_range.
    static MbTableRecord decode(const QByteArray& data, qsizetype offset = 0);
};

// One register block of a slot (or of the coupler itself).
struct ModbusDescriptor {
    static constexpr int recordSize = 16;

    quint32 id = 0;
    MbRegTypes regType = MbRegTypes::none;
    SlotIoType ioType = SlotIoType::ioDI;
    TempOptions tempOptions = TempOptions::none;
    int bytesPerChannel = 2;
    int regAmount = 0;
    int posStart = 0;
    int regLengthBits = 1;
    int channelNumber = 4;
    int channelSlotStartIndex = 0;
    MbFloatBehavior floatBehavior = MbFloatBehavior::none;
    int slotIndex = 0;
    std::vector<StatusRegisterInfo> statusRegisters; // only for blocks of ioType status

    // 16 bytes: id LE, regType, tempOptions, then bytesPerChannel, regAmount, posStart,
    // channelNumber, slotIndex (each truncated to 8 bits), 5 reserved zero bytes.
    QByteArray generateMbTableMsg() const;

    // A block rebuilt from an address-table record: defaults, then the record's fields, and the
    // I/O kind and register width derived from the register type (none/inputStatus -> ioDI,
    // coil -> ioDO, holding -> ioAO and input -> ioAI with regLengthBits = 8 x bytesPerChannel).
    // A register type above 5 or a temperature option above 2 throws std::out_of_range.
    static ModbusDescriptor fromMbTableRecord(const MbTableRecord& record);
    static ModbusDescriptor fromMbTableMsg(const QByteArray& data, qsizetype offset = 0);

    ordered_json toJson() const;
    // Every key is required and must be an integer; enum indexes must be inside their enum.
    // Throws TarvekException (missing key / wrong type) or std::out_of_range (enum index).
    void fromJson(const ordered_json& j);

    bool operator==(const ModbusDescriptor&) const = default;
};

// The status-report descriptor of a slot.
struct StatusRegDescriptor {
    static constexpr int recordSize = 16;

    quint32 id = 0;
    MbRegTypes regType = MbRegTypes::none;
    int slotIndex = 0;
    QByteArray bytesMask = QByteArray(2, '\0'); // 16-bit mask, low byte first
    QByteArray bitsMask = QByteArray(8, '\0');  // at least 8 bytes

    // 16 bytes: id LE, regType, slotIndex, the first 2 bytes of bytesMask, the first 8 bytes of
    // bitsMask. Masks shorter than that (only a file can make them so) leave zeros.
    QByteArray generateStatusDescriptorMsg() const;
    static StatusRegDescriptor fromStatusDescriptorMsg(const QByteArray& data, qsizetype offset = 0);

    ordered_json toJson() const;
    void fromJson(const ordered_json& j);

    bool operator==(const StatusRegDescriptor&) const = default;
};

// The coupler's own register block: watchdog time and state, holding registers 200 and 201.
std::vector<ModbusDescriptor> generateTarvekModbusTable();

} // namespace tarvek
