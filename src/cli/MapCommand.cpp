/*
 * Turns a live coupler or a saved station file into register map rows, then prints them as padded
 * columns or saves them as CSV. Both sources fill the same local coupler object, so everything
 * after loading is shared. The coupler's own table has to be generated after loading and before
 * the rows are built from it. An address that connects is read once and disconnected before that,
 * so the rows come from the data held in memory.
 */
#include "cli/MapCommand.h"

#include "coupler/Tarvek.h"
#include "files/RegisterMapCsv.h"
#include "files/StationFiles.h"

#include <QFileInfo>

#include <algorithm>

namespace tarvek::cli {

namespace {
const QString optCsv = QStringLiteral("csv");

// The address cell without the ="..." that keeps a spreadsheet from dropping its leading zeros.
QString shown(const QString& cell) {
    // The cell ="0012" has 7 characters, so 4 are taken from index 2, giving 0012. The size check
    // keeps a bare =" unchanged, since its single quote would otherwise count as both the opening
    // and the closing one.
    if (cell.startsWith(QLatin1String("=\"")) && cell.endsWith('"') && cell.size() >= 3)
        return cell.mid(2, cell.size() - 3);
    return cell;
}

// The rows as columns padded to their widest cell; an empty row stays an empty line.
QStringList alignedTable(std::vector<CsvRow> rows) {
    // The rows are a by-value copy, so the caller's cells keep their wrapper. Stripping comes
    // before measuring, or the widths would count characters that are not printed.
    for (CsvRow& row : rows)
        for (QString& cell : row)
            cell = shown(cell);
    std::vector<int> widths;
    // Rows may differ in length: widths grows to the longest one, and an empty row adds no column.
    for (const CsvRow& row : rows) {
        if (widths.size() < size_t(row.size()))
            widths.resize(size_t(row.size()), 0);
        for (int i = 0; i < row.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], int(row[i].size()));
    }
    QStringList lines;
    for (const CsvRow& row : rows) {
        QString line;
        // The last cell of a row gets no padding, so it adds no trailing spaces. With a widest
        // cell of 5, the other cells of that column are padded to 7.
        for (int i = 0; i < row.size(); ++i)
            line += (i + 1 < row.size() ? row[i].leftJustified(widths[size_t(i)] + 2) : row[i]);
        lines << line;
    }
    return lines;
}
} // namespace

QString MapCommand::name() const {
    return QStringLiteral("map");
}
QString MapCommand::description() const {
    return QStringLiteral(
        "Prints the register map of a coupler, or of a station file offline, as an aligned table, "
        "or writes the CSV of the map screen.");
}
QString MapCommand::synopsis() const {
    return QStringLiteral("HOST[:PORT]|FILE [--csv OUT]");
}
void MapCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]|FILE"),
                                 QStringLiteral("The coupler's address, or an existing station file."));
    parser.addOption({optCsv, QStringLiteral("Writes the map as CSV to OUT instead of printing it."),
                      QStringLiteral("OUT")});
}
int MapCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> MapCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    const QString source = parser.positionalArguments().at(0);
    Tarvek coupler;
    // An existing file wins over a host of the same name; a path that is no file is parsed as an
    // address.
    if (QFileInfo(source).isFile()) {
        // Offline, as "Open Offline Configuration File" builds the station from the file.
        const auto askPath = [source]() -> std::optional<QString> { return source; };
        // Only red notices are passed on. Any result but done ends the command before a map is
        // built.
        if (openOfflineConfiguration(coupler, askPath, [&out](const Notice& n) {
                if (n.color == NoticeColor::red)
                    out.notice(n);
            }) != FileOpResult::done)
            co_return exitRefused;
    } else {
        auto connectAndReadTask = connectAndRead(coupler, parseDeviceAddress(source), out);
        co_await connectAndReadTask;
        coupler.disconnect();
    }

    // The map screen rebuilds the coupler's own blocks when it opens.
    coupler.generateTarvekModbusTable();
    std::vector<CsvRow> rows;
    try {
        rows = registerMapRows(coupler);
    } catch (const std::exception& e) {
        throw refused(QString::fromUtf8(e.what()));
    }

    if (parser.isSet(optCsv)) {
        const QString path = parser.value(optCsv);
        // The CSV gets the rows as built, with the ="..." wrapper that only alignedTable removes.
        // A returned text means that the write failed.
        if (const auto error = writeTextFileWhole(path, toCsv(rows)))
            throw refused(QStringLiteral("Error to save: ") + *error);
        out.line(QStringLiteral("CSV file exported successfully: ") + path);
        co_return exitOk;
    }
    for (const QString& line : alignedTable(rows))
        out.line(line);
    co_return exitOk;
}

} // namespace tarvek::cli
