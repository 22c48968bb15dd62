#pragma once
// A snapshot as one JSON document: "time", "points" (slot, model, channel, type, register,
// value, unit, stale, reason, forced) and "status" (slot, name, set, stale, reason).

#include "iocheck/IoCheck.h"

#include <nlohmann/json.hpp>

namespace tarvek::iocheck {

// The value of a point as the tool prints it: "on"/"off", the raw number, or the temperature
// with two decimals; "-" when stale.
QString valueText(const IoPoint& point, const IoPointValue& value);

nlohmann::ordered_json snapshotJson(const IoPointList& list, const IoSnapshot& snapshot,
                                    const std::vector<IoForce>& forces = {});

} // namespace tarvek::iocheck
