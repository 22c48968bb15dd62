/*
 * Converts a slot's configuration record between memory, the 90-byte form exchanged with the
 * coupler and the JSON of configuration files. Decoding replaces the configuration and stop
 * defaults only when the record has them set, so an unset field leaves zero bytes. Encoding checks
 * configBytes before it copies, while fromJson accepts the wider range of a byte field. slotIndex
 * and channelCount travel in neither form, so fromJson leaves them as the model or caller set
 * them.
 */
#include "modules/SlotIoCfg.h"

#include "common/Bytes.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "modules/JsonRead.h"

namespace tarvek {

SlotIoCfg::SlotIoCfg(const QByteArray& data) {
    constexpr const char* what = "I/O slot configuration record";
    // Checked once for the whole record, because mid() below would silently return fewer bytes
    // from a short array instead of throwing.
    bytes::requireRange(data, 0, recordSize, what);
    id = bytes::u32le(data, idOffset, what);
    digitalInputsBytes = bytes::u8(data, digitalInputsBytesOffset, what);
    digitalOutputsBytes = bytes::u8(data, digitalOutputsBytesOffset, what);
    analogInputsBytes = bytes::u8(data, analogInputsBytesOffset, what);
    analogOutputsBytes = bytes::u8(data, analogOutputsBytesOffset, what);
    statusBytes = bytes::u8(data, statusBytesOffset, what);
    const int n = bytes::u8(data, configBytesOffset, what);
    // configBytes and configData change together or not at all. A length of 12 takes bytes 10..21
    // and leaves configData 12 bytes long, not 64.
    if (n > 0 && n <= maxConfigBytes) {
        configBytes = n;
        configData = data.mid(configDataOffset, n);
    }
    const QByteArray stop = data.mid(stopValuesOffset, stopValuesSize);
    // The cast in the loop matters: where char is signed, the byte 0xFF reads as -1 and would
    // never equal 0xFF.
    bool allFF = true;
    for (char c : stop)
        allFF = allFF && quint8(c) == 0xFF;
    if (!allFF) {
        stopValues = stop;
        diagLog(QStringLiteral("Stop Mode Bytes within range"));
    }
}

QByteArray SlotIoCfg::generateIoCfgMsg() const {
    constexpr const char* what = "I/O slot configuration record";
    if (configBytes < 0 || configBytes > maxConfigBytes) {
        throw TarvekException(QStringLiteral("Slot %1: configBytes %2 is outside 0..%3")
                                  .arg(name)
                                  .arg(configBytes)
                                  .arg(maxConfigBytes));
    }
    // Without this check the replace() below would read past the end of configData.
    if (configBytes > configData.size()) {
        throw TarvekException(QStringLiteral("Slot %1: configBytes %2 exceeds the %3 bytes of configData")
                                  .arg(name)
                                  .arg(configBytes)
                                  .arg(configData.size()));
    }
    // Zero-filled, so the configuration field beyond configBytes and any missing stop bytes go out
    // as 0.
    QByteArray msg(recordSize, '\0');
    bytes::putU32le(msg, idOffset, id, what);
    bytes::putU8(msg, digitalInputsBytesOffset, digitalInputsBytes, what);
    bytes::putU8(msg, digitalOutputsBytesOffset, digitalOutputsBytes, what);
    bytes::putU8(msg, analogInputsBytesOffset, analogInputsBytes, what);
    bytes::putU8(msg, analogOutputsBytesOffset, analogOutputsBytes, what);
    bytes::putU8(msg, statusBytesOffset, statusBytes, what);
    bytes::putU8(msg, configBytesOffset, configBytes, what);
    msg.replace(configDataOffset, configBytes, configData.constData(), configBytes);
    // Capped at the field size: the field ends at byte 89, and a longer array would make msg grow
    // past 90 bytes.
    const qsizetype stopCount = qMin<qsizetype>(stopValues.size(), stopValuesSize);
    msg.replace(stopValuesOffset, stopCount, stopValues.constData(), stopCount);
    return msg;
}

nlohmann::ordered_json SlotIoCfg::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = name.toStdString();
    j["id"] = id;
    j["digitalInputsBytes"] = digitalInputsBytes;
    j["digitalOutputsBytes"] = digitalOutputsBytes;
    j["analogInputsBytes"] = analogInputsBytes;
    j["analogOutputsBytes"] = analogOutputsBytes;
    j["statusBytes"] = statusBytes;
    j["configBytes"] = configBytes;
    j["configData"] = jsonread::byteArrayJson(configData);
    j["stopValues"] = jsonread::byteArrayJson(stopValues);
    j["isTemperatureSlot"] = isTemperatureSlot;
    return j;
}

void SlotIoCfg::fromJson(const nlohmann::ordered_json& j) {
    using namespace jsonread;
    constexpr const char* rec = "slotCfg";
    requireObject(j, rec);
    name = requireString(j, rec, "name");
    id = quint32(requireInteger(j, rec, "id", 0, 0xFFFFFFFFLL));
    // Each count is one byte of the wire record.
    digitalInputsBytes = requireCount(j, rec, "digitalInputsBytes", maxByteField);
    digitalOutputsBytes = requireCount(j, rec, "digitalOutputsBytes", maxByteField);
    analogInputsBytes = requireCount(j, rec, "analogInputsBytes", maxByteField);
    analogOutputsBytes = requireCount(j, rec, "analogOutputsBytes", maxByteField);
    statusBytes = requireCount(j, rec, "statusBytes", maxByteField);
    // Values above maxConfigBytes can load here; generateIoCfgMsg refuses them when the record is
    // encoded.
    configBytes = requireCount(j, rec, "configBytes", maxByteField);
    // The zero default is long enough for every configBytes that can be encoded: 64 bytes against
    // at most 63.
    configData = isNullOrMissing(j, "configData") ? QByteArray(configDataSize, '\0')
                                                  : requireByteArray(j, rec, "configData");
    stopValues = isNullOrMissing(j, "stopValues") ? QByteArray(stopValuesSize, '\0')
                                                  : requireByteArray(j, rec, "stopValues");
    isTemperatureSlot = requireBool(j, rec, "isTemperatureSlot");
}

} // namespace tarvek
