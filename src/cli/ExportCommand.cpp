/*
 * Saves a coupler's station to a file with no dialog. The run connects, reads the station into a
 * local Tarvek object, closes the link and then exports from that object. The export routine gets
 * its path from a callback, which here answers at once with the FILE argument, and its notices go
 * to the command's output. Anything but a completed export ends with the refused status.
 */
#include "cli/ExportCommand.h"

#include "coupler/Tarvek.h"
#include "files/StationFiles.h"

namespace tarvek::cli {

QString ExportCommand::name() const {
    return QStringLiteral("export");
}
QString ExportCommand::description() const {
    return QStringLiteral(
        "Connects and saves the station as a station file (\".tarvek\" is appended unless the "
        "name contains it).");
}
QString ExportCommand::synopsis() const {
    return QStringLiteral("HOST[:PORT] FILE");
}
void ExportCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"),
                                 QStringLiteral("The coupler's address (port 502 by default)."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The station file to write."));
}
int ExportCommand::minArguments() const {
    return 2;
}

QCoro::Task<int> ExportCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));
    const QString path = parser.positionalArguments().at(1);
    Tarvek coupler;
    auto connectAndReadTask = connectAndRead(coupler, address, out);
    co_await connectAndReadTask;
    // The export takes the station from what was read into coupler, so the link need not stay open
    // while the file is written.
    coupler.disconnect();

    const auto askPath = [path](const SaveDialogRequest&) -> std::optional<QString> { return path; };
    const FileOpResult result = exportConfiguration(coupler, askPath, out.sink());
    if (result != FileOpResult::done)
        co_return exitRefused; // the notice said why
    // The argument may lack the extension, so the path is printed as it is after extending: plant
    // becomes plant.tarvek.
    out.line(withConfigExtension(path));
    co_return exitOk;
}

} // namespace tarvek::cli
