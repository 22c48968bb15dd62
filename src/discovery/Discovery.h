#pragma once
// Multicast discovery of couplers: the attempt loop, and the lookup of one coupler by address.

#include "discovery/DeviceInfo.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvek {

// The waits of a discovery; the defaults are the program's, tests shorten them.
struct DiscoveryTimings {
    int listenMs = 3000;       // listening window of an attempt without a target
    int targetListenMs = 1000; // listening window of an attempt with a target address
    int pauseMs = 1000;        // pause between two attempts
    int maxAttempts = 4;
};

// Sends the discovery request from every usable interface address and collects the 267-byte
// replies, for up to four attempts; with targetIp only that coupler's replies count and the
// search ends with the first attempt that heard it. Never throws; completes with the records in
// the order the replies arrived (possibly none).
QCoro::Task<DiscoveryResult> sendAndListenMulticast(std::optional<QString> targetIp = std::nullopt,
                                                    DiscoveryTimings timings = {});

// The record of the coupler that has this address, or none.
QCoro::Task<std::optional<DeviceInfo>> getDeviceInfoByIp(QString ip, DiscoveryTimings timings = {});

} // namespace tarvek
