/*
 * Builds a slot's register blocks and status masks from the byte counts of its catalogue entry,
 * and saves and restores them as JSON. The constructor fills slotCfg and statusBits first, then
 * generateSlotModbusTableByCfg turns them into blocks in the order digital inputs, digital
 * outputs, analog inputs, analog outputs, status. fromJson runs on such a slot: it replaces the
 * configuration and the blocks, then attaches the model's own status bits again. Station-wide
 * addresses are not worked out here; numberStation and applyNumbering derive them from the block
 * list.
 */
#include "modules/Slot.h"

#include "common/Bytes.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "modules/Catalogue.h"
#include "modules/JsonRead.h"

#include <map>
#include <stdexcept>

namespace tarvek {

Slot::Slot() = default;
Slot::~Slot() = default;

Slot::Slot(const ModelInfo& model) {
    slotCfg.name = model.code;
    slotCfg.id = model.id;
    slotCfg.digitalInputsBytes = model.digitalInputsBytes;
    slotCfg.digitalOutputsBytes = model.digitalOutputsBytes;
    slotCfg.analogInputsBytes = model.analogInputsBytes;
    slotCfg.analogOutputsBytes = model.analogOutputsBytes;
    slotCfg.statusBytes = model.statusBytes;
    slotCfg.configBytes = model.configBytes;
    slotCfg.channelCount = model.channelCount;
    // A model without initial data keeps the 64 zero bytes that SlotIoCfg starts with.
    if (!model.initialConfigData.empty()) {
        slotCfg.configData = QByteArray(reinterpret_cast<const char*>(model.initialConfigData.data()),
                                        qsizetype(model.initialConfigData.size()));
    }
    slotCfg.isTemperatureSlot = model.isTemperatureSlot;
    // Must come before the next call, which reads statusBits for the masks and copies them into
    // the status block.
    statusBits = statusBitSet(model.statusBitSet);
    generateSlotModbusTableByCfg(slotCfg);
    const QString created = QStringLiteral("Slot ") + slotCfg.name + QStringLiteral(" created");
    if (model.base == ModelBase::analogOutputSlot && model.analogInputsBytes > 0)
        diagLog(created); // the analog combos write it to the application log
    else
        consoleLine(created);
    imagePath = QStringLiteral("assets/images/") + slotCfg.name + QStringLiteral(".png");
}

// Takes the values as they come; the length of configData is compared with configBytes later, in
// generateIoCfgMsg. The register blocks stay as they are, since they depend on the I/O byte
// counts.
void Slot::setSlotCfg(const QByteArray& configData, int configBytes, const QByteArray& stopValues) {
    slotCfg.configData = configData;
    slotCfg.configBytes = configBytes;
    slotCfg.stopValues = stopValues;
}

void Slot::digestConfigData() {
    throw TarvekException(QStringLiteral("Slot %1 has no configuration data to digest").arg(slotCfg.name));
}

SlotConfigView Slot::configScreen(bool showImage) {
    return NoConfigNeededView{imagePath, showImage};
}

// statusBits and imagePath have no key of their own: the constructor sets both again from the
// model.
nlohmann::ordered_json Slot::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["slotCfg"] = slotCfg.toJson();
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (const auto& d : slotMapDescriptor)
        blocks.push_back(d.toJson());
    j["slotMapDescriptor"] = std::move(blocks);
    j["statusDescriptor"] = statusDescriptor.toJson();
    return j;
}

void Slot::fromJson(const nlohmann::ordered_json& j) {
    using namespace jsonread;
    constexpr const char* rec = "slot";
    requireObject(j, rec);
    auto cfg = j.find("slotCfg");
    if (cfg == j.end())
        fail(rec, "slotCfg", "an object");
    slotCfg.fromJson(*cfg);

    auto blocks = j.find("slotMapDescriptor");
    if (blocks == j.end() || !blocks->is_array())
        fail(rec, "slotMapDescriptor", "an array");
    // Collected apart and moved in at the end, so a bad block leaves the old list whole; slotCfg
    // has already been replaced by then.
    std::vector<ModbusDescriptor> loaded;
    for (size_t k = 0; k < blocks->size(); ++k) {
        // The refusal says which block of the list it was.
        const QString where = QStringLiteral("register block %1: ").arg(k + 1);
        ModbusDescriptor d;
        try {
            d.fromJson((*blocks)[k]);
        } catch (const TarvekException& e) {
            throw TarvekException(where + e.message());
        } catch (const std::out_of_range& e) {
            throw std::out_of_range((where + QString::fromUtf8(e.what())).toStdString());
        }
        loaded.push_back(std::move(d));
    }
    slotMapDescriptor = std::move(loaded);

    auto status = j.find("statusDescriptor");
    if (status != j.end())
        statusDescriptor.fromJson(*status);

    // The model's statusBits replace those of the first status block in the file, or a block is
    // appended when the file has none.
    if (slotCfg.statusBytes > 0)
        initializeStatusBits();
}

// Appends without clearing, so a second call would repeat the I/O blocks. The I/O counts come from
// cfg, but the ids and the status block's regAmount come from slotCfg.
void Slot::generateSlotModbusTableByCfg(const SlotIoCfg& cfg) {
    auto block = [this]() {
        ModbusDescriptor d;
        d.id = slotCfg.id;
        d.posStart = 0;
        return d;
    };
    const int c = cfg.channelCount;
    if (cfg.digitalInputsBytes > 0) {
        const int b = cfg.digitalInputsBytes;
        ModbusDescriptor d = block();
        d.regType = MbRegTypes::inputStatus;
        d.ioType = SlotIoType::ioDI;
        d.channelNumber = 8 * b;
        d.regAmount = 8 * b;
        d.bytesPerChannel = c > 0 ? b / c : 0;
        slotMapDescriptor.push_back(std::move(d));
    }
    if (cfg.digitalOutputsBytes > 0) {
        const int b = cfg.digitalOutputsBytes;
        ModbusDescriptor d = block();
        d.regType = MbRegTypes::coil;
        d.ioType = SlotIoType::ioDO;
        d.regAmount = 8 * b;
        d.bytesPerChannel = c > 0 ? b / c : 0;
        // regAmount stays at 8 addresses per byte while channelNumber can be smaller: 4 channels
        // in 1 byte give 4 channels and 8 coils. A channel count of 0 also takes the first branch
        // and counts every bit.
        if (c % 8 == 0)
            d.channelNumber = 8 * b;
        else if (c == 15 && b == 1)
            d.channelNumber = 7; // combos with 8 inputs and 7 outputs
        else
            d.channelNumber = c;
        slotMapDescriptor.push_back(std::move(d));
    }
    if (cfg.analogInputsBytes > 0) {
        const int b = cfg.analogInputsBytes;
        ModbusDescriptor d = block();
        d.regType = MbRegTypes::input;
        d.ioType = SlotIoType::ioAI;
        // A channel takes 4 bytes of the count, so 16 bytes give 4 channels: 8 registers for
        // temperatures, two per 32-bit float, otherwise 4 registers, one per channel.
        d.channelNumber = b / 4;
        d.regLengthBits = 16;
        if (cfg.isTemperatureSlot) {
            d.regAmount = b / 2;
            d.bytesPerChannel = 4;
            d.tempOptions = TempOptions::floatIEEE754;
        } else {
            d.regAmount = b / 4;
            d.bytesPerChannel = 2;
            d.tempOptions = TempOptions::none;
        }
        slotMapDescriptor.push_back(std::move(d));
    }
    if (cfg.analogOutputsBytes > 0) {
        const int b = cfg.analogOutputsBytes;
        ModbusDescriptor d = block();
        d.regType = MbRegTypes::holding;
        d.ioType = SlotIoType::ioAO;
        d.channelNumber = b / 4;
        d.regAmount = b / 4;
        d.bytesPerChannel = 2;
        d.tempOptions = TempOptions::none;
        slotMapDescriptor.push_back(std::move(d));
    }
    if (cfg.statusBytes <= 0)
        return;

    // Status masks: bit k of B = status byte k holds described bits; per byte, the bits.
    std::map<int, quint64> bitsPerByte;
    quint64 byteMask = 0;
    for (const auto& s : statusBits) {
        // An offset outside 0..63 contributes nothing (and shifts no bit out of range).
        if (s.byteOffset >= 0 && s.byteOffset <= 63)
            byteMask |= quint64(1) << s.byteOffset;
        quint64& bits = bitsPerByte[s.byteOffset];
        if (s.bitOffset >= 0 && s.bitOffset <= 63)
            bits |= quint64(1) << s.bitOffset;
    }
    StatusRegDescriptor sd;
    sd.id = slotCfg.id;
    sd.regType = MbRegTypes::statusReport;
    sd.slotIndex = 0;
    sd.bytesMask = QByteArray(2, '\0');
    bytes::putU16le(sd.bytesMask, 0, quint32(byteMask));
    QByteArray bits;
    // bitsMask is packed: one byte for each offset set in byteMask, in rising order, without gaps.
    // Bits 0 and 3 of byte 0 plus bit 1 of byte 2 give byteMask 0x05 and bitsMask 09 02, then
    // zeros up to 8 bytes.
    for (int j = 0; j < 16; ++j) {
        if (byteMask & (quint64(1) << j)) {
            auto it = bitsPerByte.find(j);
            bits.append(char(quint8(it == bitsPerByte.end() ? 0 : it->second & 0xFF)));
        }
    }
    while (bits.size() < 8)
        bits.append('\0');
    sd.bitsMask = bits;
    statusDescriptor = sd;
    initializeStatusBits();
}

// Matches on ioType and stops at the first hit, so repeated calls refresh that block instead of
// adding another.
void Slot::initializeStatusBits() {
    for (auto& d : slotMapDescriptor) {
        if (d.ioType == SlotIoType::status) {
            d.statusRegisters = statusBits;
            return;
        }
    }
    ModbusDescriptor d = makeBaseStatusDescriptor();
    d.statusRegisters = statusBits;
    slotMapDescriptor.push_back(std::move(d));
}

// regAmount counts status bytes here, while numberStation advances by the number of attached
// status bits.
ModbusDescriptor Slot::makeBaseStatusDescriptor() const {
    ModbusDescriptor d;
    d.id = slotCfg.id;
    d.regType = MbRegTypes::inputStatus;
    d.ioType = SlotIoType::status;
    d.regAmount = slotCfg.statusBytes;
    return d;
}

} // namespace tarvek
