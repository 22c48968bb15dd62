#pragma once
// The commissioning report of a checkout: title, plant and project, the coupler's identity and
// firmware, its system settings, the station (each module and its options in the screens'
// words), the register map with tags, the checkout table (tag, description, slot/channel,
// address, type, result, evidence, who, when, note), totals, open points and two signature
// lines. As a PDF (A4, page numbers, the table header repeated on every page), as one
// self-contained HTML file, and the points as CSV.
//
// The PDF needs a QGuiApplication (fonts); the HTML and CSV do not.

#include "checkout/Checkout.h"
#include "files/RegisterMapCsv.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarvek::checkout {

inline const QString reportTitle = QStringLiteral("I/O Checkout Report");

// The points as CSV rows: header "TAG", "DESCRIPTION", "SLOT", "CHANNEL", "DIRECTION", "ADDRESS",
// "TYPE", "RESULT", "EVIDENCE", "WHO", "WHEN", "NOTE", then one row per point in list order.
std::vector<CsvRow> reportCsvRows(const Checkout& checkout);

// The report as one HTML document (styles inline, no outside files).
QString reportHtml(const Checkout& checkout);

// Each writes its file whole or not at all; the error text when it was not written.
std::optional<QString> writeReportHtml(const Checkout& checkout, const QString& path);
std::optional<QString> writeReportCsv(const Checkout& checkout, const QString& path);
std::optional<QString> writeReportPdf(const Checkout& checkout, const QString& path);

} // namespace tarvek::checkout
