/*
 * Sends a firmware image to one coupler, or hands the command line to fleet mode when several are
 * meant. For a single device the image is selected and checked first, then the coupler is
 * connected and a FirmwareUpdateSession does the transfer. The session's signals drive everything
 * after start(): changed redraws the progress through ProgressPrinter, and finished completes the
 * one-shot that the coroutine waits on.
 */
#include "cli/FirmwareCommand.h"
#include "cli/FleetMode.h"

#include "common/OneShot.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdateSession.h"

#include <cmath>

namespace tarvek::cli {

namespace {
// Shows the session's progress: a redrawn bar on a terminal, plain lines otherwise (one per
// whole percent, and the final status).
class ProgressPrinter {
public:
    explicit ProgressPrinter(bool terminal) : m_terminal(terminal) {}

    void update(const FirmwareUpdateSession& s) {
        // Rounded down, so 100 appears only when the progress really reaches 1.0; 0.996 still
        // shows 99.
        const int percent = int(std::floor(s.progress() * 100.0));
        const QString status = s.statusMessage();
        const bool over = s.isSuccess() || s.hasError();
        // The changed signal may come without a visible difference; such calls print nothing.
        if (percent == m_lastPercent && status == m_lastStatus)
            return;
        // Plain lines: one per whole percent, and the last word; the bar shows every change.
        if (!m_terminal && percent == m_lastPercent && !over)
            return;
        m_lastPercent = percent;
        m_lastStatus = status;
        if (m_terminal) {
            constexpr int width = 30;
            // The filled part in whole cells: 42 percent gives 42 * 30 / 100 = 12 of 30. The clamp
            // keeps both repeat counts below from going negative.
            const int filled = std::clamp(percent * width / 100, 0, width);
            // Returns to the start of the row and erases it, so a shorter status leaves no rest of
            // the longer one. No newline follows; end() writes it.
            writeStdout(QStringLiteral("\r\033[K[%1%2] %3% %4")
                            .arg(QString(filled, '#'), QString(width - filled, '.'))
                            .arg(percent, 3)
                            .arg(status));
            m_openLine = true;
        } else {
            writeStdout(QStringLiteral("%1% %2\n").arg(percent).arg(status));
        }
    }

    // Closes a bar that is still open, so the next output starts on a row of its own. A second
    // call, or a call after plain lines, writes nothing.
    void end() {
        if (m_openLine)
            writeStdout(QStringLiteral("\n"));
        m_openLine = false;
    }

private:
    bool m_terminal;
    bool m_openLine = false;
    // No real percentage is -1, so the first update is printed even at 0 percent.
    int m_lastPercent = -1;
    QString m_lastStatus;
};
} // namespace

QString FirmwareCommand::name() const {
    return QStringLiteral("firmware");
}
QString FirmwareCommand::description() const {
    return QStringLiteral(
        "Checks the firmware image and sends it to the coupler page by page; shows a progress bar "
        "on a terminal and plain progress lines otherwise. The coupler restarts afterwards.");
}
QString FirmwareCommand::synopsis() const {
    return QStringLiteral("HOST[:PORT]... IMAGE (several: --hosts FILE, --discovered, --jobs N, --canary)");
}
void FirmwareCommand::addOptions(QCommandLineParser& parser) const {
    addFleetOptions(parser);
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"),
                                 QStringLiteral("The coupler's address (port 502 by default)."));
    parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("The firmware image (.bin)."));
}
int FirmwareCommand::minArguments() const {
    return 1; // the single-device form takes 2; several devices: see FleetMode.h
}
// Room for many HOST arguments in front of IMAGE; fleet mode takes them all.
int FirmwareCommand::maxArguments() const {
    return 4096;
}

QCoro::Task<int> FirmwareCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    // The single-device form has exactly two arguments, HOST and IMAGE. Any other count, or any
    // fleet option, goes to fleet mode, so both at() calls below are in range.
    if (fleetRequested(parser, 2)) {
        auto fleetRun = runFleetFirmware(parser, out);
        const int status = co_await fleetRun;
        co_return status;
    }
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));
    const QString path = parser.positionalArguments().at(1);

    // "Select File": the image is read whole and checked before the device is asked.
    FirmwareSelection selection;
    // The selection routine expects a file chooser; the callback stands in for it and returns the
    // path from the command line.
    selectFirmwareFile(
        selection, [path]() -> std::optional<QString> { return path; }, out.sink());
    if (!selection.fileSelected)
        co_return exitRefused; // the notice said why

    Tarvek coupler;
    auto connectForSystemBlockTask = connectForSystemBlock(coupler, address, out);
    co_await connectForSystemBlockTask;
    const QString current = couplertexts::showVersionText(coupler);
    const QString next =
        selection.fileVersion ? selection.fileVersion->toString() : QStringLiteral("Unknown");
    out.line(QStringLiteral("Updating firmware: %1 -> %2").arg(current, next));

    FirmwareUpdateSession session(coupler, selection.firmwareBytes);
    ProgressPrinter progress(CliOutput::stdoutIsTerminal());
    OneShot<bool> finished;
    // Both handlers refer to objects of this coroutine, which stay alive because it does not
    // return before finished is completed.
    QObject::connect(&session, &FirmwareUpdateSession::changed, &session,
                     [&session, &progress] { progress.update(session); });
    QObject::connect(&session, &FirmwareUpdateSession::finished, &session,
                     [finished]() mutable { finished.complete(true); });
    session.start();
    // Shows the state right after start(), without waiting for the first changed signal.
    progress.update(session);
    co_await finished;
    progress.end();

    if (session.isSuccess()) {
        out.line(session.statusMessage());
        co_return exitOk;
    }
    // The failure leaves by an exception, so the link is closed before it is thrown.
    coupler.disconnect();
    throw refused(session.statusMessage());
}

} // namespace tarvek::cli
