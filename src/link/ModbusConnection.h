#pragma once
#include "link/ModbusClientImpl.h"

#include <memory>

namespace tarvek {

// A client for the address and port; nothing is connected yet.
std::shared_ptr<ModbusClientImpl> createTcpClient(const QString& address, int port);

} // namespace tarvek
