#pragma once
// Strict readers for the JSON objects of configuration files: a missing key or a value of
// another type throws TarvekException naming the record and the key.

#include "common/Errors.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <limits>

namespace tarvek::jsonread {

using ordered_json = nlohmann::ordered_json;

[[noreturn]] inline void fail(const char* record, const char* key, const char* expected) {
    throw TarvekException(QStringLiteral("%1: \"%2\" is missing or not %3")
                              .arg(QLatin1String(record), QLatin1String(key), QLatin1String(expected)));
}

inline const ordered_json& requireObject(const ordered_json& j, const char* record) {
    if (!j.is_object())
        throw TarvekException(QStringLiteral("%1: not a JSON object").arg(QLatin1String(record)));
    return j;
}

inline bool isNullOrMissing(const ordered_json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null();
}

inline long long requireInteger(const ordered_json& j, const char* record, const char* key,
                                long long min = std::numeric_limits<int>::min(),
                                long long max = std::numeric_limits<int>::max()) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        fail(record, key, "an integer");
    if (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(max))
        fail(record, key, "an integer in range");
    const long long v = it->get<long long>();
    if (v < min || v > max)
        fail(record, key, "an integer in range");
    return v;
}

// Counts and offsets of the station's records: what they go into on the wire (one byte) or the
// register numbering (16 bits) bounds them, and negative values have no meaning. The refusal
// names the record, the key and the value.
inline constexpr long long maxByteField = 0xFF;
inline constexpr long long maxRegisterNumber = 0xFFFF;

inline int requireCount(const ordered_json& j, const char* record, const char* key, long long max) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        fail(record, key, "an integer");
    const bool tooLarge = it->is_number_unsigned()
                              ? it->get<unsigned long long>() > static_cast<unsigned long long>(max)
                              : it->get<long long>() > max;
    if (tooLarge || (!it->is_number_unsigned() && it->get<long long>() < 0)) {
        const QString shown = it->is_number_unsigned() ? QString::number(it->get<unsigned long long>())
                                                       : QString::number(it->get<long long>());
        throw TarvekException(QStringLiteral("%1: \"%2\" is %3; it must be from 0 to %4")
                                  .arg(QLatin1String(record), QLatin1String(key), shown)
                                  .arg(max));
    }
    return int(it->get<long long>());
}

inline QString requireString(const ordered_json& j, const char* record, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        fail(record, key, "a string");
    return QString::fromStdString(it->get<std::string>());
}

inline bool requireBool(const ordered_json& j, const char* record, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean())
        fail(record, key, "a bool");
    return it->get<bool>();
}

// An array of integers as bytes, each stored modulo 256.
inline QByteArray requireByteArray(const ordered_json& j, const char* record, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array())
        fail(record, key, "an array of byte values");
    QByteArray out;
    out.reserve(qsizetype(it->size()));
    for (const auto& v : *it) {
        if (!v.is_number_integer())
            fail(record, key, "an array of byte values");
        out.append(char(quint8(v.get<long long>() & 0xFF)));
    }
    return out;
}

inline ordered_json byteArrayJson(const QByteArray& bytes) {
    ordered_json a = ordered_json::array();
    for (char c : bytes)
        a.push_back(static_cast<unsigned>(quint8(c)));
    return a;
}

} // namespace tarvek::jsonread
