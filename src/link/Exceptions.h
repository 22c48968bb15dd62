#pragma once
// Typed errors of the Modbus link. The text form (what()) is "MODBUS ERROR: " and the message.

#include <QString>

#include <exception>
#include <stdexcept>

namespace tarvek {

class ModbusException : public std::exception {
public:
    explicit ModbusException(QString message);
    QString message;
    QString toString() const { return QStringLiteral("MODBUS ERROR: ") + message; }
    const char* what() const noexcept override { return m_text.constData(); }

private:
    QByteArray m_text;
};

#define TARVEK_MODBUS_EXCEPTION(Name, Text)                                                                  \
    class Name : public ModbusException {                                                                    \
    public:                                                                                                  \
        Name() : ModbusException(QStringLiteral(Text)) {}                                                    \
    };

TARVEK_MODBUS_EXCEPTION(ModbusIllegalFunctionException, "Illegal Function")
TARVEK_MODBUS_EXCEPTION(ModbusIllegalAddressException, "Illegal Address")
TARVEK_MODBUS_EXCEPTION(ModbusIllegalDataValueException, "Illegal Data Value")
TARVEK_MODBUS_EXCEPTION(ModbusServerFailureException, "Server Failure")
TARVEK_MODBUS_EXCEPTION(ModbusAcknowledgeException, "Acknowledge error")
TARVEK_MODBUS_EXCEPTION(ModbusServerBusyException, "Server Busy")
TARVEK_MODBUS_EXCEPTION(ModbusGatewayProblemException, "Gateway Problem")
TARVEK_MODBUS_EXCEPTION(ModbusAmountException, "Amount Exception")
#undef TARVEK_MODBUS_EXCEPTION

class ModbusConnectException : public ModbusException {
public:
    static constexpr const char* closedMessage = "Connector was closed before operation was completed";
    ModbusConnectException() : ModbusException(QString::fromLatin1(closedMessage)) {}
    explicit ModbusConnectException(const QString& message) : ModbusException(message) {}
};

// A request whose deadline passed before its reply came. The connection it was sent on is closed
// and every other request on it fails with the same error, so a late reply can never be taken
// for the answer to a later request.
class ModbusTimeoutException : public ModbusException {
public:
    explicit ModbusTimeoutException(int functionCode);
    int functionCode = 0;
};

// The error a Modbus exception response carries, by its exception code.
std::exception_ptr exceptionForCode(int code);

// A socket-level failure (connection refused, host unreachable, ...): its text is the socket's.
class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A connection that was not open within its time limit.
class ConnectTimeoutError : public SocketError {
public:
    explicit ConnectTimeoutError(int ms)
        : SocketError(QStringLiteral("Connection not open within %1 ms").arg(ms)) {}
};

} // namespace tarvek
