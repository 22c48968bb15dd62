/*
 * Builds a client that owns a TCP connector for the given address and port.
 */
#include "link/ModbusConnection.h"

namespace tarvek {

std::shared_ptr<ModbusClientImpl> createTcpClient(const QString& address, int port) {
    return std::make_shared<ModbusClientImpl>(std::make_unique<TcpConnector>(address, port));
}

} // namespace tarvek
