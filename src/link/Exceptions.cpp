/*
 * Builds the link's error texts and turns the exception code of a reply into a typed error that a
 * result can carry.
 */
#include "link/Exceptions.h"

namespace tarvek {

// toString() reads the member message, so message must stay declared before m_text. what() points
// into m_text and is valid only while the exception lives.
ModbusException::ModbusException(QString msg) : message(std::move(msg)), m_text(toString().toUtf8()) {}

ModbusTimeoutException::ModbusTimeoutException(int fc)
    : ModbusException(QStringLiteral("Request timed out: function 0x%1").arg(fc, 2, 16, QChar('0'))),
      functionCode(fc) {}

std::exception_ptr exceptionForCode(int code) {
    switch (code) {
    case 1:
        return std::make_exception_ptr(ModbusIllegalFunctionException());
    case 2:
        return std::make_exception_ptr(ModbusIllegalAddressException());
    case 3:
        return std::make_exception_ptr(ModbusIllegalDataValueException());
    case 4:
        return std::make_exception_ptr(ModbusServerFailureException());
    case 5:
        return std::make_exception_ptr(ModbusAcknowledgeException());
    case 6:
        return std::make_exception_ptr(ModbusServerBusyException());
    case 10:
    case 11:
        return std::make_exception_ptr(ModbusGatewayProblemException());
    // Code 0, which the client passes for an empty exception payload, ends here too.
    default:
        return std::make_exception_ptr(ModbusException(QStringLiteral("Unknown error code: %1").arg(code)));
    }
}

} // namespace tarvek
