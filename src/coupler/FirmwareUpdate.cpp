// Sending one firmware packet (0x56) with connection recovery.

#include "coupler/Tarvek.h"

#include "common/Errors.h"

namespace tarvek {

QCoro::Task<QByteArray> Tarvek::updateFirmware(QByteArray, std::function<void(const QString&)>) {
    throw TarvekException(QStringLiteral("not yet available"));
    co_return QByteArray();
}

} // namespace tarvek
