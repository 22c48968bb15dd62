/*
 * Builds a checkout by matching each I/O list entry to a point of the coupler's station, and later
 * rebuilds that station from the stored slot records to compare it with a coupler. For a checkout
 * started from a file, readStationFileFor vets the file first and its bytes then go into
 * newCheckout, which stores their hash. stationDifferences relies on loadStation and falls back to
 * comparing model codes when that throws. The functions share no state beyond the objects passed
 * in.
 */
#include "checkout/Checkout.h"

#include "compare/StationSource.h"

#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "modules/Slot.h"

#include <QCryptographicHash>
#include <QFile>

#include <nlohmann/json.hpp>

namespace tarvek::checkout {

QString stateName(PointState state) {
    switch (state) {
    case PointState::unchecked:
        return QStringLiteral("unchecked");
    case PointState::passed:
        return QStringLiteral("passed");
    case PointState::failed:
        return QStringLiteral("failed");
    case PointState::skipped:
        return QStringLiteral("skipped");
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when a new state lacks a name.
    return QString();
}

// Compares against stateName, so the spelling lives in one place and the match is case-sensitive.
// A new state must be added to this list too, or its name reads back as nullopt.
std::optional<PointState> stateFromName(const QString& name) {
    for (PointState s : {PointState::unchecked, PointState::passed, PointState::failed, PointState::skipped})
        if (stateName(s) == name)
            return s;
    return std::nullopt;
}

QString CheckoutPoint::place() const {
    return QStringLiteral("Slot %1 channel %2").arg(entry.slot).arg(entry.channel);
}

QString CheckoutPoint::evidence() const {
    QStringList parts;
    for (const Observation& o : observations) {
        // Observation times are held in UTC and shown in the local time of the machine that prints
        // them, without the date.
        QString part = o.time.toLocalTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + o.event;
        if (!o.value.isEmpty())
            part += QLatin1Char(' ') + o.value;
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

QString Progress::text() const {
    // Failed and skipped points count as checked: 34 passed, 2 failed and 1 skipped of 64 give "37
    // of 64 checked · 2 failed · 1 skipped".
    return QStringLiteral("%1 of %2 checked · %3 failed · %4 skipped")
        .arg(checked())
        .arg(total)
        .arg(failed)
        .arg(skipped);
}

Progress Checkout::progress() const {
    Progress p;
    p.total = int(points.size());
    for (const CheckoutPoint& point : points) {
        if (point.state == PointState::passed)
            ++p.passed;
        else if (point.state == PointState::failed)
            ++p.failed;
        else if (point.state == PointState::skipped)
            ++p.skipped;
    }
    return p;
}

int Checkout::indexOf(const QString& tag) const {
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].entry.tag == tag)
            return int(i);
    return -1;
}

// Direction is part of the key, so an input and an output with the same slot and channel numbers
// stay separate points.
int Checkout::indexOf(int slot, int channel, bool output) const {
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].entry.slot == slot && points[i].entry.channel == channel &&
            points[i].entry.output == output)
            return int(i);
    return -1;
}

IoList Checkout::ioList() const {
    IoList list;
    for (const CheckoutPoint& p : points)
        list.entries.push_back(p.entry);
    return list;
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList stationModules(const Tarvek& coupler) {
    QStringList modules;
    for (const auto& slot : coupler.slots)
        modules << slot->name();
    return modules;
}

// The base class is initialised before the members, so the message is joined while both lists are
// still intact; only afterwards are they moved away.
StationFileDiffers::StationFileDiffers(QStringList fileModules, QStringList couplerModules)
    : TarvekException(
          QStringLiteral("The station file holds other modules (%1) than the coupler (%2)")
              .arg(fileModules.join(QStringLiteral(", ")), couplerModules.join(QStringLiteral(", ")))),
      m_fileModules(std::move(fileModules)), m_couplerModules(std::move(couplerModules)) {}

// Loads the file into a scratch object, leaving the coupler untouched. The raw bytes are returned,
// not the parsed station written out again, so that the hash taken from them is that of the file
// itself.
QByteArray readStationFileFor(const QString& path, const Tarvek& coupler) {
    Tarvek fromFile;
    const compare::LoadResult loaded = compare::loadStationFile(fromFile, path);
    if (!loaded.ok)
        throw TarvekException(loaded.error);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // List comparison respects order and length: the same modules in another rack order are
    // refused as well. Module options are not compared here.
    if (stationModules(fromFile) != stationModules(coupler))
        throw StationFileDiffers(stationModules(fromFile), stationModules(coupler));
    return file.readAll();
}

Checkout newCheckout(const Tarvek& coupler, const IoList& list,
                     const std::optional<QByteArray>& stationFileBytes, const QString& stationFileName) {
    const iocheck::IoPointList points = iocheck::buildIoPointList(coupler.slots);
    Checkout c;
    c.coupler =
        CouplerIdentity{coupler.alias, coupler.ip, coupler.mac, couplertexts::showVersionText(coupler)};
    c.system = compare::systemSettings(coupler);
    c.modules = stationModules(coupler);
    // Kept in the form the checkout file gives it back.
    c.station = QString::fromStdString(
        nlohmann::ordered_json::parse(coupler.getSlotsConfigFile().toStdString()).dump(4));
    // The name is kept only together with the hash; a name passed without bytes is ignored.
    if (stationFileBytes) {
        c.stationSha256 = sha256Hex(*stationFileBytes);
        c.stationFile = stationFileName;
    }
    c.created = QDateTime::currentDateTimeUtc();
    c.updated = c.created;
    QStringList problems;
    for (const IoListEntry& e : list.entries) {
        const iocheck::IoPoint* p = points.find(e.slot, e.channel, e.output);
        if (!p) {
            problems << QStringLiteral("Line %1: slot %2 has no %3 channel %4")
                            .arg(e.line)
                            .arg(e.slot)
                            .arg(e.output ? QStringLiteral("output") : QStringLiteral("input"))
                            .arg(e.channel);
            continue;
        }
        CheckoutPoint cp;
        cp.entry = e;
        cp.model = p->model;
        cp.type = p->type;
        cp.address = p->address;
        c.points.push_back(cp);
    }
    if (!problems.isEmpty())
        throw IoListRefusal(problems);
    return c;
}

// The old slots go first, and the register map is generated only once the new ones have been read.
// The identity comes last, so a throw while reading the records leaves those three fields
// unassigned here. The stored firmware text is not carried over.
void loadStation(const Checkout& checkout, Tarvek& into) {
    into.slots.clear();
    into.setSlotsConfigFile(checkout.station);
    into.generateTarvekModbusTable();
    into.alias = checkout.coupler.alias;
    into.ip = checkout.coupler.ip;
    into.mac = checkout.coupler.mac;
}

std::vector<compare::Difference> stationDifferences(const Checkout& checkout, const Tarvek& coupler) {
    Tarvek station;
    try {
        loadStation(checkout, station);
    } catch (const std::exception&) {
        // The slot records cannot be read back: compare the model codes alone.
        std::vector<compare::Difference> out;
        // Runs to the longer of the two racks so surplus modules show up: with three modules in
        // the checkout and two on the coupler, slot 3 is compared with noValue.
        const qsizetype n = std::max<qsizetype>(checkout.modules.size(), qsizetype(coupler.slots.size()));
        for (qsizetype i = 0; i < n; ++i) {
            const QString a = i < checkout.modules.size() ? checkout.modules[i] : compare::noValue;
            const QString b =
                size_t(i) < coupler.slots.size() ? coupler.slots[size_t(i)]->name() : compare::noValue;
            if (a != b)
                out.push_back({compare::Difference::Kind::model, int(i + 1), QStringLiteral("Module"), a, b});
        }
        return out;
    }
    return compare::compareStations(station, coupler);
}

// The heading is written even for an empty list, so check for differences before showing this
// text.
QString differencesText(const std::vector<compare::Difference>& differences) {
    QString text = QStringLiteral("The coupler's modules differ from the checkout's station:");
    for (const compare::Difference& d : differences)
        text += QStringLiteral("\n%1: %2 → %3").arg(d.path(), d.a, d.b);
    return text;
}

} // namespace tarvek::checkout
