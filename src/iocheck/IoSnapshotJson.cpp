/*
 * Turns a point list and the snapshot read for it into display text and one JSON document. Entry k
 * of the snapshot belongs to entry k of the list, for points and status bits alike, so both must
 * keep the same order. Staleness is tested before any value, so an old reading is shown as missing
 * rather than as current.
 */
#include "iocheck/IoSnapshotJson.h"

#include <cmath>

namespace tarvek::iocheck {

QString valueText(const IoPoint& point, const IoPointValue& value) {
    if (value.stale)
        return QStringLiteral("-");
    if (value.on)
        return *value.on ? QStringLiteral("on") : QStringLiteral("off");
    if (value.number) {
        if (point.isTemperature())
            return QString::number(*value.number, 'f', 2);
        return QString::number(qint64(*value.number));
    }
    return QStringLiteral("-");
}

nlohmann::ordered_json snapshotJson(const IoPointList& list, const IoSnapshot& snapshot,
                                    const std::vector<IoForce>& forces) {
    using json = nlohmann::ordered_json;
    json doc;
    doc["time"] = snapshot.time.toString(Qt::ISODateWithMs).toStdString();
    json points = json::array();
    // The shorter of the two sets the end, so a snapshot with fewer values gives fewer points.
    for (size_t k = 0; k < list.points.size() && k < snapshot.values.size(); ++k) {
        const IoPoint& p = list.points[k];
        const IoPointValue& v = snapshot.values[k];
        json j;
        j["slot"] = p.slot;
        j["model"] = p.model.toStdString();
        j["channel"] = p.channel;
        j["type"] = typeName(p.type).toStdString();
        j["register"] = p.registerText().toStdString();
        // JSON has no NaN or infinity, so a number that is not finite ends as null. A temperature
        // of 21.34567 becomes 21.346; other numbers are cut to an integer.
        if (v.stale)
            j["value"] = nullptr;
        else if (v.on)
            j["value"] = *v.on;
        else if (v.number && p.isTemperature() && std::isfinite(*v.number))
            j["value"] = std::round(*v.number * 1000.0) / 1000.0;
        else if (v.number && std::isfinite(*v.number))
            j["value"] = qint64(*v.number);
        else
            j["value"] = nullptr;
        j["unit"] = p.unit.isEmpty() ? json(nullptr) : json(p.unit.toStdString());
        j["stale"] = v.stale;
        j["reason"] = v.stale ? json(v.reason.toStdString()) : json(nullptr);
        bool forced = false;
        // A force matches by table and address, not by slot and channel; without forces the flag
        // stays false.
        for (const IoForce& f : forces)
            forced = forced || (f.point.type == p.type && f.point.address == p.address);
        j["forced"] = forced;
        points.push_back(std::move(j));
    }
    doc["points"] = std::move(points);
    json status = json::array();
    for (size_t k = 0; k < list.status.size() && k < snapshot.status.size(); ++k) {
        const IoStatusPoint& s = list.status[k];
        const IoStatusValue& v = snapshot.status[k];
        json j;
        j["slot"] = s.slot;
        j["name"] = s.name.toStdString();
        j["set"] = v.stale ? json(nullptr) : json(v.set);
        j["stale"] = v.stale;
        j["reason"] = v.stale ? json(v.reason.toStdString()) : json(nullptr);
        status.push_back(std::move(j));
    }
    doc["status"] = std::move(status);
    return doc;
}

} // namespace tarvek::iocheck
