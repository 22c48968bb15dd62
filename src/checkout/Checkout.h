#pragma once
// A checkout: the record of a commissioning day. For the coupler it was made on (identity and
// system settings as read then) and the station it holds (modules in rack order, the slot
// records, and the SHA-256 of the station file's bytes when it was started from one), every
// tagged point with its state (unchecked, passed, failed, skipped), the observations that
// justify it (time, what was seen, the value), a note, who marked it and when.
//
// This file holds the data and what is read from it; CheckoutFile reads and writes it,
// CheckoutRules changes it from snapshots and the technician's answers, CheckoutSession ties
// them together, CheckoutReport prints it.

#include "checkout/IoList.h"
#include "common/Errors.h"
#include "compare/StationCompare.h"
#include "iocheck/IoPoints.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarvek {
class Tarvek;
}

namespace tarvek::checkout {

enum class PointState { unchecked, passed, failed, skipped };
QString stateName(PointState state); // "unchecked", "passed", "failed", "skipped"
std::optional<PointState> stateFromName(const QString& name);

// One thing seen or done at a point. `event` is one of:
//   "seen"     a value read by the I/O check ("on", "off", "512", "21.50")
//   "inRange"  an analog value came inside low-high
//   "status"   a status bit of the point was set (value: the bit's name) — it blocks the automatic pass
//   "cleared"  that status bit was clear again
//   "flagged"  a discrete input's first state was not its normal one (value: what was seen)
//   "forced"   an output forced (value: "1 (was 0)")
//   "released" an output written back to what it held (value: that value)
//   "passed", "failed", "skipped"  the state given (value: "automatic: ..." or "manual")
struct Observation {
    QDateTime time; // UTC
    QString event;
    QString value;
    bool operator==(const Observation&) const = default;
};

struct CheckoutPoint {
    IoListEntry entry; // tag, description, slot, channel, direction, range, unit, normal
    // Of the station's point:
    QString model;
    iocheck::IoPointType type = iocheck::IoPointType::discreteInput;
    int address = 0; // protocol address
    // The record:
    PointState state = PointState::unchecked;
    bool manual = false; // the state was given by hand (an automatic rule never changes it)
    QString flag;        // why the automatic pass is held back now; empty when it is not
    std::vector<Observation> observations;
    QString note;
    QString who;    // who gave the state (the checkout's person for an automatic pass)
    QDateTime when; // when the state was given (UTC; invalid while unchecked)

    QString registerText() const { return iocheck::registerText(type, address); }
    bool isOutput() const { return entry.output; }
    bool isDiscrete() const { return iocheck::isBitType(type); }
    // "Slot 2 channel 3"
    QString place() const;
    // The observations as one line for tables: "10:02:11 seen off; 10:02:15 seen on; ...".
    QString evidence() const;
    bool operator==(const CheckoutPoint&) const = default;
};

struct CouplerIdentity {
    QString alias;
    QString ip;
    QString mac;
    QString firmware; // as the tool prints it: "v1.2.3-beta"
    bool operator==(const CouplerIdentity&) const = default;
};

struct Progress {
    int total = 0;
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    int checked() const { return passed + failed + skipped; }
    int unchecked() const { return total - checked(); }
    // Points still open: unchecked or failed.
    int open() const { return unchecked() + failed; }
    // "37 of 64 checked · 2 failed · 1 skipped"
    QString text() const;
};

struct Checkout {
    static constexpr int formatVersion = 1;

    QString plant; // optional names printed on the report
    QString project;
    QString person; // the technician's name, asked once per checkout
    CouplerIdentity coupler;
    std::vector<compare::Setting> system; // the system settings in the screen's words
    QStringList modules;                  // model codes in rack order ("TK-101", ...)
    QString station;                      // the slot records (station file text) the checkout was made for
    QString stationSha256;             // hex SHA-256 of the station file's bytes; empty when not from a file
    QString stationFile;               // that file's name, for the report; empty when not from a file
    QDateTime created;                 // UTC
    QDateTime updated;                 // UTC, of the last change
    std::vector<CheckoutPoint> points; // in the order of the I/O list

    Progress progress() const;
    // The index of a point by tag, or by slot, channel and direction; -1 when there is none.
    int indexOf(const QString& tag) const;
    int indexOf(int slot, int channel, bool output) const;
    // The I/O list the checkout was made from.
    IoList ioList() const;
    bool operator==(const Checkout&) const = default;
};

// A new checkout for the coupler (connected, or an offline station) and its I/O list; every
// point unchecked. stationFileBytes: the bytes of the station file the coupler's slots were
// loaded from, when they were (its SHA-256 and name are kept). Points of the list the station
// lacks throw IoListRefusal.
Checkout newCheckout(const Tarvek& coupler, const IoList& list,
                     const std::optional<QByteArray>& stationFileBytes = {},
                     const QString& stationFileName = QString());

// The modules of the coupler's station in rack order ("TK-101", ...).
QStringList stationModules(const Tarvek& coupler);

// A station file that holds other modules than the coupler a checkout is made for.
class StationFileDiffers : public TarvekException {
public:
    StationFileDiffers(QStringList fileModules, QStringList couplerModules);
    const QStringList& fileModules() const { return m_fileModules; }
    const QStringList& couplerModules() const { return m_couplerModules; }

private:
    QStringList m_fileModules, m_couplerModules;
};

// The bytes of the station file a checkout for the coupler is made from (for newCheckout), once
// the file has been read as a station and found to hold the coupler's modules. Throws
// TarvekException when it cannot be read or is no station file, StationFileDiffers when its
// modules are others.
QByteArray readStationFileFor(const QString& path, const Tarvek& coupler);

// The hex SHA-256 of bytes.
QString sha256Hex(const QByteArray& bytes);

// Builds the checkout's station as a coupler object (slots from the slot records, identity
// and register map), for the report. Throws TarvekException when the records cannot be read.
void loadStation(const Checkout& checkout, Tarvek& into);

// The differences between the checkout's station and the coupler's modules (and their options),
// as the compare screen names them: empty when the checkout may be resumed on that coupler.
std::vector<compare::Difference> stationDifferences(const Checkout& checkout, const Tarvek& coupler);
// "The coupler's modules differ from the checkout's station:\nSlot 3 / Module: TK-401 → TK-402\n..."
QString differencesText(const std::vector<compare::Difference>& differences);

} // namespace tarvek::checkout
