#pragma once
// The register map as export rows and CSV text: one header row, the coupler's own registers,
// an empty row, then per slot the header again and one row per channel, register or status
// bit. The Modbus map screen shows the same records; this file holds no widgets.

#include "common/Notice.h"
#include "modules/ModbusDataStructure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tarvek {

class Slot;
class Tarvek;

using CsvRow = QStringList;

// "SLOT ORDER", "MODULE NAME", "CHANNEL", "REGISTER", "ADDRESS OFFSET", "MODBUS ADDRESS",
// "SIZE", "FLOAT BEHAVIOR", "STATUS REGISTER".
const CsvRow& registerMapHeader();

// The register type's name ("holding", "inputStatus", ...).
QString regTypeName(MbRegTypes type);

// The one-digit address prefix of a register type: "0" coil, "4" holding, "3" input,
// "1" inputStatus; empty for none and statusReport.
QString addressPrefix(MbRegTypes type);

// The address cell: ="<prefix><number padded to five digits>", shown by spreadsheets as text.
// registerNumber is 1-based (posStart + row + 1).
QString addressCell(const QString& prefix, int registerNumber);

// The rows of the coupler's own blocks (couplerDescriptors). A block with fewer status entries
// than registers cannot be exported: throws std::out_of_range.
std::vector<CsvRow> couplerRows(const std::vector<ModbusDescriptor>& couplerDescriptors);

// The header row followed by the rows of one slot's blocks, in block order.
std::vector<CsvRow> slotRows(const Slot& slot);

// All export rows: header, coupler rows, one empty row, then every slot in rack order.
// Throws std::out_of_range for a coupler block that cannot be exported.
std::vector<CsvRow> registerMapRows(const Tarvek& coupler);

// RFC 4180 text: comma separators, CRLF after every row, a field in double quotes only when it
// holds a comma, a double quote, CR or LF, inner double quotes doubled. No byte-order mark.
QString toCsv(const std::vector<CsvRow>& rows);

// The save dialog of the export.
struct CsvSaveDialogRequest {
    QString title;         // "Save CSV file"
    QString suggestedName; // alias + "_registers.csv"
    QString filter;        // "csv"
};
CsvSaveDialogRequest csvSaveDialogRequest(const Tarvek& coupler);

// The dialog as the screen runs it: the chosen path, or nullopt when the user cancelled.
using CsvSaveDialog = std::function<std::optional<QString>(const CsvSaveDialogRequest&)>;

enum class CsvExportResult {
    cancelled, // nothing written; "Any file was selected" logged; the screen closes
    written,   // whole file written; "CSV file exported successfully: <path>" logged; the screen closes
    failed,    // nothing (or the old file) left in place; a red notice tells why; the screen stays open
};

// Export: builds the rows of the coupler (and rebuilds nothing), asks for the path and writes the
// whole file at once (QSaveFile). Failures are reported through notices (red, 3 s), never thrown.
CsvExportResult exportRegisterMapCsv(const Tarvek& coupler, const CsvSaveDialog& askPath,
                                     const NoticeSink& notify);

// Writes the text (UTF-8) to the path whole or not at all; on failure the error text is returned.
std::optional<QString> writeTextFileWhole(const QString& path, const QString& text);

} // namespace tarvek
