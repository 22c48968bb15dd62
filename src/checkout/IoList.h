#pragma once
// The I/O list of a checkout: one tag per point of the station, read from a CSV file as
// spreadsheet programs write it. Columns (header names matched without regard to case, in any
// order): tag, description, slot, channel, and optional direction (input/output; needed only
// for a combination module whose input and output share a channel number), low, high, unit
// (the expected range of an analog input, in the values the I/O check shows) and normal
// (open/closed, the resting state of a discrete input: open reads off, closed reads on).
// Fields are separated by commas, or by semicolons when the header row uses them; a field may
// be quoted ("a, b" with "" for a quote inside). A byte-order mark is skipped.
//
// A list is taken whole or not at all: every row that names a slot or channel the station
// lacks, repeats a tag or a point, or holds a value that cannot be read, is refused with its
// line number, and nothing is imported.

#include "common/Errors.h"
#include "files/RegisterMapCsv.h"
#include "iocheck/IoPoints.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarvek {
class Tarvek;
}

namespace tarvek::checkout {

// The resting state of a discrete input.
enum class NormalState { none, open, closed };
QString normalName(NormalState normal); // "", "open", "closed"

struct IoListEntry {
    QString tag;
    QString description;
    int slot = 0;        // rack position, 1-based
    int channel = 0;     // as the register map's CHANNEL column shows it
    bool output = false; // an output point (coil or holding register)
    std::optional<double> low;
    std::optional<double> high;
    QString unit;
    NormalState normal = NormalState::none;
    int line = 0; // line of the CSV file it came from (0: not from a file)

    bool hasRange() const { return low.has_value() && high.has_value(); }
    bool operator==(const IoListEntry&) const = default;
};

struct IoList {
    std::vector<IoListEntry> entries; // in the order of the file

    // The entry of a point (slot, channel and direction); nullptr when the point has no tag.
    const IoListEntry* find(int slot, int channel, bool output) const;
    const IoListEntry* find(const iocheck::IoPoint& point) const;
    // The tag of a point, empty when it has none.
    QString tagOf(const iocheck::IoPoint& point) const;
    const IoListEntry* findTag(const QString& tag) const;
};

// A refused list: one line per problem, "Line 7: slot 9 is not in the station" (file line
// numbers, the header being line 1). Nothing was imported.
class IoListRefusal : public TarvekException {
public:
    explicit IoListRefusal(const QStringList& problems);
    const QStringList& problems() const { return m_problems; }

private:
    QStringList m_problems;
};

// Reads a list for the station's points. Throws IoListRefusal.
IoList parseIoList(const QByteArray& bytes, const iocheck::IoPointList& points);
// Reads the file; a file that cannot be read throws TarvekException ("Cannot read PATH: ...").
IoList readIoListFile(const QString& path, const iocheck::IoPointList& points);

// The list as CSV text (the columns above, comma-separated), which parseIoList reads back.
QString ioListCsv(const IoList& list);

// The register map as the Modbus map screen exports it, with two more columns: "TAG" and
// "DESCRIPTION" (empty for rows without a tagged point: the coupler's own registers and the
// status bits). Throws as registerMapRows does.
std::vector<CsvRow> registerMapRowsWithTags(const Tarvek& coupler, const IoList& list);

} // namespace tarvek::checkout
