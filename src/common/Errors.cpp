/*
 * Turns errors into display text, with one prefix for the program's own.
 */
#include "common/Errors.h"

namespace tarvek {

TarvekException::TarvekException(const QString& message)
    : std::runtime_error(("Exception: " + message).toStdString()), m_message(message) {}

QString errorText(const std::exception& e) {
    return QString::fromStdString(e.what());
}

// A null pointer gives an empty text; otherwise rethrowing is the way to reach the stored error.
QString errorText(std::exception_ptr e) {
    if (!e)
        return QString();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace tarvek
