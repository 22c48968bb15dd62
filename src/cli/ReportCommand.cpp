/*
 * Loads a checkout file and writes its report in each requested format, after a series of checks
 * that can refuse the whole run. The options, the graphics layer, the file itself and its open
 * points are checked in that order, and no writer runs before all of them have passed. From then
 * on the formats are independent: a failed one is reported and counted, and the others are still
 * attempted. The count decides the exit code at the end.
 */
#include "cli/ReportCommand.h"

#include "checkout/CheckoutFile.h"
#include "checkout/CheckoutReport.h"

#include <QCoreApplication>

namespace tarvek::cli {

using namespace tarvek::checkout;

namespace {
const QString optPdf = QStringLiteral("pdf");
const QString optHtml = QStringLiteral("html");
const QString optCsv = QStringLiteral("csv");
const QString optAllowOpen = QStringLiteral("allow-open");
} // namespace

QString ReportCommand::name() const {
    return QStringLiteral("report");
}
QString ReportCommand::description() const {
    return QStringLiteral(
        "Writes the commissioning report of a checkout file: PDF (A4), one self-contained HTML "
        "file, and the points as CSV. Refused (exit 1, nothing written) while points are "
        "unchecked or failed, unless --allow-open.");
}
QString ReportCommand::synopsis() const {
    return QStringLiteral("CHECKOUT_FILE [--pdf FILE] [--html FILE] [--csv FILE] [--allow-open]");
}
void ReportCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(
        QStringLiteral("CHECKOUT_FILE"),
        QStringLiteral("A checkout file (tarvek checkout --out, or the window's checkout)."));
    parser.addOption({optPdf, QStringLiteral("Writes the report as PDF to FILE."), QStringLiteral("FILE")});
    parser.addOption(
        {optHtml, QStringLiteral("Writes the report as one HTML file to FILE."), QStringLiteral("FILE")});
    parser.addOption(
        {optCsv, QStringLiteral("Writes the checkout's points as CSV to FILE."), QStringLiteral("FILE")});
    parser.addOption(
        {optAllowOpen, QStringLiteral("Writes the report even while points are unchecked or failed "
                                      "(they are listed under Open points).")});
}
int ReportCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> ReportCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    // At least one output option is needed; --allow-open alone is a usage error, raised before the
    // checkout file is read.
    if (!parser.isSet(optPdf) && !parser.isSet(optHtml) && !parser.isSet(optCsv))
        throw usageError(
            QStringLiteral("Say which report to write: --pdf FILE, --html FILE and/or --csv FILE"));
    // Only --pdf needs a QGuiApplication. The check comes before any output, so --pdf with --csv
    // writes neither file when graphics are absent, while --csv alone still works.
    if (parser.isSet(optPdf) && !QCoreApplication::instance()->inherits("QGuiApplication"))
        throw refused(
            QStringLiteral("The PDF report needs the program's graphics layer, which did not start"));
    const QString path = parser.positionalArguments().at(0);
    Checkout checkout;
    try {
        checkout = readCheckoutFile(path);
    } catch (const CheckoutFileError& e) {
        throw refused(e.message());
    }
    const Progress progress = checkout.progress();
    // With open() at 3, total 40, unchecked() 2 and failed 1, the text reads "3 of 40 points are
    // open (2 unchecked, 1 failed)". It serves both as the refusal and as the warning.
    if (progress.open() > 0) {
        const QString text = QStringLiteral("%1 of %2 points are open (%3 unchecked, %4 failed)")
                                 .arg(progress.open())
                                 .arg(progress.total)
                                 .arg(progress.unchecked())
                                 .arg(progress.failed);
        if (!parser.isSet(optAllowOpen))
            throw refused(text +
                          QStringLiteral(": no report written (--allow-open writes it with them listed)"));
        // With --allow-open the open points are only a warning: failures is not raised, so the
        // exit code can still be exitOk.
        out.error(text + QStringLiteral(": they are listed under Open points"));
    }
    int failures = 0;
    // Runs one writer if its option was given. A writer returns an error text on failure and an
    // empty optional on success. Errors are counted rather than thrown, so that the later formats
    // still get their turn.
    const auto write = [&](const QString& option, const QString& what,
                           std::optional<QString> (*writer)(const Checkout&, const QString&)) {
        if (!parser.isSet(option))
            return;
        const QString file = parser.value(option);
        if (const auto error = writer(checkout, file)) {
            out.error(*error);
            ++failures;
        } else {
            out.line(QStringLiteral("%1 written: %2").arg(what, file));
        }
    };
    write(optPdf, QStringLiteral("PDF report"), writeReportPdf);
    write(optHtml, QStringLiteral("HTML report"), writeReportHtml);
    write(optCsv, QStringLiteral("CSV of the points"), writeReportCsv);
    out.line(progress.text());
    // One failure is enough for exitRefused. If the PDF fails and the HTML succeeds, the HTML file
    // stays in place and the exit code still reports the failure.
    co_return failures > 0 ? exitRefused : exitOk;
}

} // namespace tarvek::cli
