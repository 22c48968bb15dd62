#pragma once
// Errors the program raises itself. Their text form (what()) is "Exception: " and the message,
// which is how screens show them.

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace tarvek {

class TarvekException : public std::runtime_error {
public:
    explicit TarvekException(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The text form of any error as the screens and logs show it.
QString errorText(const std::exception& e);
QString errorText(std::exception_ptr e);

} // namespace tarvek
