/*
 * Converts the register-map records between their in-memory form, the JSON of configuration files
 * and the 16-byte records of the address table. Enums travel as their index in both outer forms,
 * and reading one back goes through a range check against the matching name array. The JSON form
 * of a register block carries more than its binary form, so a block read from the address table
 * has its I/O kind and register width worked out from the register type. The coupler's own block
 * is not read from anywhere but built here from constants.
 */
#include "modules/ModbusDataStructure.h"

#include "common/Bytes.h"
#include "modules/JsonRead.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace tarvek {

namespace {

// In these four arrays the position of a name is the enum value, so the order must follow the enum
// declarations. The array length is also the upper limit fromIndex accepts: a value added to an
// enum but not here would print as "?" and be refused when read.
constexpr std::array<const char*, 6> kMbRegTypesNames = {"none",  "coil",        "holding",
                                                         "input", "inputStatus", "statusReport"};
constexpr std::array<const char*, 6> kSlotIoTypeNames = {"none", "ioDI", "ioDO", "ioAI", "ioAO", "status"};
constexpr std::array<const char*, 3> kTempOptionsNames = {"none", "floatIEEE754", "unitAndDecimal"};
constexpr std::array<const char*, 3> kMbFloatBehaviorNames = {"none", "iEEE754", "unitAndDecimal"};

// The bounds test keeps a value cast from a stray number from indexing past the array; such a
// value reads "MbRegTypes.?" instead of throwing.
template <size_t N> QString textOf(const char* enumName, const std::array<const char*, N>& names, int index) {
    const char* value = (index >= 0 && size_t(index) < N) ? names[size_t(index)] : "?";
    return QLatin1String(enumName) + QLatin1Char('.') + QLatin1String(value);
}

// Takes the index as long long so that a large number from a file is tested before it is narrowed
// to the enum. With six names the valid indexes are 0..5, so 6 and -1 both throw.
template <typename E, size_t N>
E fromIndex(const char* enumName, const std::array<const char*, N>& names, long long index) {
    if (index < 0 || index >= static_cast<long long>(N)) {
        throw std::out_of_range(QStringLiteral("%1 has no value with index %2 (valid: 0..%3)")
                                    .arg(QLatin1String(enumName))
                                    .arg(index)
                                    .arg(N - 1)
                                    .toStdString());
    }
    return static_cast<E>(index);
}

// An enum field of a record, by its index; an index outside the enum throws std::out_of_range
// naming the record and the key.
template <typename E> E requireEnum(const ordered_json& j, const char* record, const char* key) {
    // The limits are opened to the full long long range so that a wrong index gets past this
    // reader and is refused by enumFromIndex, which knows the enum's size and names it in the
    // message.
    const long long index = jsonread::requireInteger(j, record, key, std::numeric_limits<long long>::min(),
                                                     std::numeric_limits<long long>::max());
    try {
        return enumFromIndex<E>(index);
    } catch (const std::out_of_range& e) {
        // Rethrown with the place added, since the inner message knows only the enum. A regType of
        // 9 gives: ModbusDescriptor: "regType": MbRegTypes has no value with index 9 (valid:
        // 0..5).
        throw std::out_of_range(
            QStringLiteral("%1: \"%2\": %3")
                .arg(QLatin1String(record), QLatin1String(key), QString::fromUtf8(e.what()))
                .toStdString());
    }
}

} // namespace

QString toText(MbRegTypes v) {
    return textOf("MbRegTypes", kMbRegTypesNames, enumIndex(v));
}
QString toText(SlotIoType v) {
    return textOf("SlotIoType", kSlotIoTypeNames, enumIndex(v));
}
QString toText(TempOptions v) {
    return textOf("TempOptions", kTempOptionsNames, enumIndex(v));
}
QString toText(MbFloatBehavior v) {
    return textOf("MbFloatBehavior", kMbFloatBehaviorNames, enumIndex(v));
}

template <> MbRegTypes enumFromIndex<MbRegTypes>(long long index) {
    return fromIndex<MbRegTypes>("MbRegTypes", kMbRegTypesNames, index);
}
template <> SlotIoType enumFromIndex<SlotIoType>(long long index) {
    return fromIndex<SlotIoType>("SlotIoType", kSlotIoTypeNames, index);
}
template <> TempOptions enumFromIndex<TempOptions>(long long index) {
    return fromIndex<TempOptions>("TempOptions", kTempOptionsNames, index);
}
template <> MbFloatBehavior enumFromIndex<MbFloatBehavior>(long long index) {
    return fromIndex<MbFloatBehavior>("MbFloatBehavior", kMbFloatBehaviorNames, index);
}

// ---- StatusRegisterInfo ----

ordered_json StatusRegisterInfo::toJson() const {
    ordered_json j = ordered_json::object();
    j["description"] = description.toStdString();
    j["tooltip"] = tooltip.toStdString();
    j["byteOffset"] = byteOffset;
    j["bitOffset"] = bitOffset;
    j["channel"] = channel;
    return j;
}

StatusRegisterInfo StatusRegisterInfo::fromJson(const ordered_json& j) {
    using namespace jsonread;
    constexpr const char* rec = "StatusRegisterInfo";
    requireObject(j, rec);
    StatusRegisterInfo info;
    info.description = requireString(j, rec, "description");
    // A missing or null tooltip becomes empty, but one of another type, such as a number, is still
    // refused.
    info.tooltip = isNullOrMissing(j, "tooltip") ? QString() : requireString(j, rec, "tooltip");
    // A status byte of the module (its count is one byte on the wire) and a bit in it.
    info.byteOffset = requireCount(j, rec, "byteOffset", maxByteField);
    info.bitOffset = requireCount(j, rec, "bitOffset", 7);
    info.channel = isNullOrMissing(j, "channel") ? 0 : requireCount(j, rec, "channel", maxByteField);
    return info;
}

// ---- address-table records ----

namespace {
// Both record kinds share bytes 0..4, the ID and the register type. From byte 5 on they differ:
// the same byte is the temperature option in one and the slot index in the other, so a record must
// be decoded as the kind it was written as.
constexpr int kIdOffset = 0;
constexpr int kRegTypeOffset = 4;
// register-block record
constexpr int kTempOptionsOffset = 5;
constexpr int kBytesPerChannelOffset = 6;
constexpr int kRegAmountOffset = 7;
constexpr int kPosStartOffset = 8;
constexpr int kChannelNumberOffset = 9;
// The last field in use of a register-block record; bytes 11..15 stay zero.
constexpr int kBlockSlotIndexOffset = 10;
// status-descriptor record
constexpr int kStatusSlotIndexOffset = 5;
constexpr int kBytesMaskOffset = 6;
constexpr int kBytesMaskSize = 2;
// The two masks fill bytes 6..7 and 8..15, so a status-descriptor record has no spare bytes.
constexpr int kBitsMaskOffset = 8;
constexpr int kBitsMaskSize = 8;
} // namespace

MbTableRecord MbTableRecord::decode(const QByteArray& data, qsizetype offset) {
    constexpr const char* what = "address-table record";
    // Checks all 16 bytes up front, although the fields end at byte 10. An array cut off within
    // the reserved bytes is therefore refused too.
    bytes::requireRange(data, offset, size, what);
    MbTableRecord r;
    r.id = bytes::u32le(data, offset + kIdOffset, what);
    r.regType = bytes::u8(data, offset + kRegTypeOffset, what);
    r.tempOptions = bytes::u8(data, offset + kTempOptionsOffset, what);
    r.bytesPerChannel = bytes::u8(data, offset + kBytesPerChannelOffset, what);
    r.regAmount = bytes::u8(data, offset + kRegAmountOffset, what);
    r.posStart = bytes::u8(data, offset + kPosStartOffset, what);
    r.channelNumber = bytes::u8(data, offset + kChannelNumberOffset, what);
    r.slotIndex = bytes::u8(data, offset + kBlockSlotIndexOffset, what);
    return r;
}

// The I/O kind, register width, channel start index, float behaviour and status bits have no place
// in the record and are lost on this path. The coupler's own block, for example, becomes 00 00 00
// 00 02 00 02 02 C8 01 00 followed by five zero bytes, where C8 is start position 200.
QByteArray ModbusDescriptor::generateMbTableMsg() const {
    constexpr const char* what = "register-block record";
    QByteArray msg(recordSize, '\0');
    bytes::putU32le(msg, kIdOffset, id, what);
    bytes::putU8(msg, kRegTypeOffset, enumIndex(regType), what);
    bytes::putU8(msg, kTempOptionsOffset, enumIndex(tempOptions), what);
    bytes::putU8(msg, kBytesPerChannelOffset, bytesPerChannel, what);
    bytes::putU8(msg, kRegAmountOffset, regAmount, what);
    // One byte holds 0..255 while the JSON form allows up to 65535, so a position of 300 is stored
    // as 44.
    bytes::putU8(msg, kPosStartOffset, posStart, what);
    bytes::putU8(msg, kChannelNumberOffset, channelNumber, what);
    bytes::putU8(msg, kBlockSlotIndexOffset, slotIndex, what);
    return msg;
}

ModbusDescriptor ModbusDescriptor::fromMbTableRecord(const MbTableRecord& r) {
    ModbusDescriptor d;
    d.id = r.id;
    // The raw bytes become enums here, so this is where a record with an unknown register type or
    // temperature option throws; decode lets them through.
    d.regType = enumFromIndex<MbRegTypes>(r.regType);
    d.tempOptions = enumFromIndex<TempOptions>(r.tempOptions);
    d.bytesPerChannel = r.bytesPerChannel;
    d.regAmount = r.regAmount;
    d.posStart = r.posStart;
    d.channelNumber = r.channelNumber;
    d.slotIndex = r.slotIndex;
    // The record has no I/O kind, so it follows from the register type. Only holding and input
    // blocks get a computed width, 2 bytes per channel giving 16 bits; the others keep the default
    // of 1 bit.
    switch (d.regType) {
    case MbRegTypes::none:
    case MbRegTypes::inputStatus:
        d.ioType = SlotIoType::ioDI;
        break;
    case MbRegTypes::coil:
        d.ioType = SlotIoType::ioDO;
        break;
    case MbRegTypes::holding:
        d.ioType = SlotIoType::ioAO;
        d.regLengthBits = 8 * d.bytesPerChannel;
        break;
    case MbRegTypes::input:
        d.ioType = SlotIoType::ioAI;
        d.regLengthBits = 8 * d.bytesPerChannel;
        break;
    // Leaves the I/O kind and width at the defaults of a new descriptor.
    case MbRegTypes::statusReport:
        break;
    }
    return d;
}

ModbusDescriptor ModbusDescriptor::fromMbTableMsg(const QByteArray& data, qsizetype offset) {
    return fromMbTableRecord(MbTableRecord::decode(data, offset));
}

QByteArray StatusRegDescriptor::generateStatusDescriptorMsg() const {
    constexpr const char* what = "status-descriptor record";
    QByteArray msg(recordSize, '\0');
    bytes::putU32le(msg, kIdOffset, id, what);
    bytes::putU8(msg, kRegTypeOffset, enumIndex(regType), what);
    bytes::putU8(msg, kStatusSlotIndexOffset, slotIndex, what);
    // Both limits matter: the first keeps a long mask from running into the next field, the second
    // keeps a short one from being read past its end.
    for (int i = 0; i < kBytesMaskSize && i < bytesMask.size(); ++i)
        msg[kBytesMaskOffset + i] = bytesMask[i];
    for (int i = 0; i < kBitsMaskSize && i < bitsMask.size(); ++i)
        msg[kBitsMaskOffset + i] = bitsMask[i];
    return msg;
}

StatusRegDescriptor StatusRegDescriptor::fromStatusDescriptorMsg(const QByteArray& data, qsizetype offset) {
    constexpr const char* what = "status-descriptor record";
    // Must come before the masks are cut out, because mid returns fewer bytes at the end of an
    // array instead of failing. After this check they are exactly 2 and 8 bytes long.
    bytes::requireRange(data, offset, recordSize, what);
    StatusRegDescriptor d;
    d.id = bytes::u32le(data, offset + kIdOffset, what);
    d.regType = enumFromIndex<MbRegTypes>(bytes::u8(data, offset + kRegTypeOffset, what));
    d.slotIndex = bytes::u8(data, offset + kStatusSlotIndexOffset, what);
    d.bytesMask = data.mid(offset + kBytesMaskOffset, kBytesMaskSize);
    d.bitsMask = data.mid(offset + kBitsMaskOffset, kBitsMaskSize);
    return d;
}

// ---- JSON ----

ordered_json ModbusDescriptor::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["regType"] = enumIndex(regType);
    j["ioType"] = enumIndex(ioType);
    j["tempOptions"] = enumIndex(tempOptions);
    j["bytesPerChannel"] = bytesPerChannel;
    j["regAmount"] = regAmount;
    j["posStart"] = posStart;
    j["regLengthBits"] = regLengthBits;
    j["channelNumber"] = channelNumber;
    j["channelSlotStartIndex"] = channelSlotStartIndex;
    j["floatBehavior"] = enumIndex(floatBehavior);
    j["slotIndex"] = slotIndex;
    // The key is left out for blocks of another I/O kind even if their list has entries, and for
    // an empty list; fromJson accepts its absence.
    if (ioType == SlotIoType::status && !statusRegisters.empty()) {
        ordered_json regs = ordered_json::array();
        for (const auto& r : statusRegisters)
            regs.push_back(r.toJson());
        j["statusRegisters"] = std::move(regs);
    }
    return j;
}

void ModbusDescriptor::fromJson(const ordered_json& j) {
    using namespace jsonread;
    constexpr const char* rec = "ModbusDescriptor";
    requireObject(j, rec);
    // The limits are given because the reader's default range is that of int, which would refuse
    // IDs above 0x7FFFFFFF. They also ensure that the cast loses nothing.
    id = quint32(requireInteger(j, rec, "id", 0, 0xFFFFFFFFLL));
    regType = requireEnum<MbRegTypes>(j, rec, "regType");
    ioType = requireEnum<SlotIoType>(j, rec, "ioType");
    tempOptions = requireEnum<TempOptions>(j, rec, "tempOptions");
    // One byte each in the address table; the addresses and channel positions are numbers of
    // the 16-bit register numbering.
    bytesPerChannel = requireCount(j, rec, "bytesPerChannel", maxByteField);
    regAmount = requireCount(j, rec, "regAmount", maxByteField);
    posStart = requireCount(j, rec, "posStart", maxRegisterNumber);
    regLengthBits = requireCount(j, rec, "regLengthBits", maxRegisterNumber);
    channelNumber = requireCount(j, rec, "channelNumber", maxByteField);
    channelSlotStartIndex = requireCount(j, rec, "channelSlotStartIndex", maxRegisterNumber);
    floatBehavior = requireEnum<MbFloatBehavior>(j, rec, "floatBehavior");
    slotIndex = requireCount(j, rec, "slotIndex", maxByteField);
    // The one optional key. When it is missing, the list keeps what the object already held.
    auto it = j.find("statusRegisters");
    if (it != j.end()) {
        if (!it->is_array())
            fail(rec, "statusRegisters", "an array");
        // Collected apart and moved in at the end, so a bad entry throws without leaving a
        // half-read list in the descriptor.
        std::vector<StatusRegisterInfo> regs;
        for (const auto& e : *it)
            regs.push_back(StatusRegisterInfo::fromJson(e));
        statusRegisters = std::move(regs);
    }
}

ordered_json StatusRegDescriptor::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id;
    j["regType"] = enumIndex(regType);
    j["slotIndex"] = slotIndex;
    // Each mask byte is written as a number from 0 to 255, so a byte with its top bit set does not
    // come out negative.
    j["bytesMask"] = jsonread::byteArrayJson(bytesMask);
    j["bitsMask"] = jsonread::byteArrayJson(bitsMask);
    return j;
}

void StatusRegDescriptor::fromJson(const ordered_json& j) {
    using namespace jsonread;
    constexpr const char* rec = "StatusRegDescriptor";
    requireObject(j, rec);
    id = quint32(requireInteger(j, rec, "id", 0, 0xFFFFFFFFLL));
    regType = requireEnum<MbRegTypes>(j, rec, "regType");
    slotIndex = requireCount(j, rec, "slotIndex", jsonread::maxByteField);
    // The length of the masks is not checked here; generateStatusDescriptorMsg copes with shorter
    // and longer ones. Numbers outside a byte wrap, so 300 is read as 44.
    bytesMask = requireByteArray(j, rec, "bytesMask");
    bitsMask = requireByteArray(j, rec, "bitsMask");
}

// ---- the coupler's own block ----

std::vector<ModbusDescriptor> generateTarvekModbusTable() {
    ModbusDescriptor d;
    d.id = 0;
    d.regType = MbRegTypes::holding;
    // Set to status although the registers are holding registers, because toJson writes the status
    // list only for this kind. Rebuilt from an address-table record, the same block would come
    // back as ioAO without its list.
    d.ioType = SlotIoType::status;
    d.regAmount = 2;
    // Two registers from 200 on cover 200 and 201. Fields not set here, such as 2 bytes per
    // channel and slot index 0, keep the descriptor's defaults.
    d.posStart = 200;
    d.regLengthBits = 16;
    d.channelNumber = 1;
    d.statusRegisters = {
        {QStringLiteral("Watchdog Timer"),
         QStringLiteral("Time in milliseconds before watchdog triggers when no modbus messages are received\n"
                        "Sets state to 4: WDT Reached and disables all modbus comms other than watchdog "
                        "timer and state registers\n"
                        "0: Disabled\n"
                        "100-65535: Time in milliseconds\n"
                        "Entering any value will set the state to 2: Operation OK and reset the watchdog "
                        "timer"),
         0, 0, 0},
        {QStringLiteral("TARVEK State"),
         QStringLiteral("Current operational state of the TARVEK:\n0: Initializing\n1: Waiting Config\n"
                        "2: Operation OK\n3: Suspended\n4: WDT Reached\n5: Slot Mismatch"),
         1, 0, 0},
    };
    return {d};
}

} // namespace tarvek
