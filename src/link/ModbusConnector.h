#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace tarvek {

// The transport under the Modbus client. The client installs the three callbacks before connecting.
class ModbusConnector {
public:
    virtual ~ModbusConnector() = default;

    // A complete response frame: the raw function code (exception bit included) and the payload.
    std::function<void(int functionCode, const QByteArray& payload)> onResponse;
    // The connection failed; the text describes why.
    std::function<void(const QString& error, const QString& stackTrace)> onError;
    // The receive stream ended.
    std::function<void()> onClose;
};

} // namespace tarvek
