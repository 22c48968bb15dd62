#pragma once
// The I/O configuration record of one slot: what the coupler exchanges per slot (a 90-byte
// record of the I/O slot configuration block) and what configuration files store ("slotCfg").

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace tarvek {

struct SlotIoCfg {
    // 90-byte wire record.
    static constexpr int recordSize = 90;
    static constexpr int idOffset = 0;
    static constexpr int digitalInputsBytesOffset = 4;
    static constexpr int digitalOutputsBytesOffset = 5;
    static constexpr int analogInputsBytesOffset = 6;
    static constexpr int analogOutputsBytesOffset = 7;
    static constexpr int statusBytesOffset = 8;
    static constexpr int configBytesOffset = 9;
    static constexpr int configDataOffset = 10;
    static constexpr int configDataSize = 64;
    static constexpr int maxConfigBytes = 63; // a record with 0 or 64+ carries no configuration
    static constexpr int stopValuesOffset = 74;
    static constexpr int stopValuesSize = 16;

    QString name;      // model code
    int slotIndex = 0; // 1-based position in the coupler's slot list; not saved
    quint32 id = 0;    // module ID
    int digitalInputsBytes = 0;
    int digitalOutputsBytes = 0;
    int analogInputsBytes = 0;
    int analogOutputsBytes = 0;
    int statusBytes = 0;
    int configBytes = 0;  // meaningful bytes at the start of configData
    int channelCount = 0; // set by the model; not saved
    QByteArray configData = QByteArray(configDataSize, '\0');
    QByteArray stopValues = QByteArray(stopValuesSize, '\0');
    bool isTemperatureSlot = false;

    SlotIoCfg() = default;

    // Decodes one 90-byte record (data[0..89]; longer arrays are fine, shorter ones throw
    // std::out_of_range). A configuration length of 0 or 64+ leaves the 64 zero bytes; stop
    // bytes all 0xFF mean "none set" and leave 16 zero bytes, otherwise they are taken and
    // "Stop Mode Bytes within range" is logged.
    explicit SlotIoCfg(const QByteArray& data);

    // Encodes the record into its 90-byte wire form. Refuses (TarvekException) a configBytes
    // outside 0..63 or beyond the length of configData. stopValues: the first 16 bytes are
    // sent; a shorter array leaves the rest of the field zero.
    QByteArray generateIoCfgMsg() const;

    // Keys in order: "name", "id", "digitalInputsBytes", "digitalOutputsBytes",
    // "analogInputsBytes", "analogOutputsBytes", "statusBytes", "configBytes", "configData",
    // "stopValues", "isTemperatureSlot".
    nlohmann::ordered_json toJson() const;
    // Reads the same keys back into this record; a missing key or wrong type throws
    // TarvekException (the record may then be partly filled). "configData"/"stopValues" missing
    // or null give 64 / 16 zero bytes.
    void fromJson(const nlohmann::ordered_json& j);
};

} // namespace tarvek
