/*
 * Runs the factory reset of one coupler, chosen by MAC address, from the command line. The run
 * first settles the confirmation, then starts a FactoryResetProcedure and prints each message it
 * signals. A one-shot joins the signal handler to the waiting coroutine: the handler completes it
 * on the first final state, and the final state also decides the exit status.
 */
#include "cli/FactoryResetCommand.h"

#include "common/OneShot.h"
#include "discovery/FactoryResetProcedure.h"
#include "discovery/UdpProtocol.h"

#include <QTextStream>

#include <cstdio>

namespace tarvek::cli {

namespace {
const QString optYes = QStringLiteral("yes");

bool isFinal(FactoryResetState s) {
    return s == FactoryResetState::completed || s == FactoryResetState::failed;
}
} // namespace

QString FactoryResetCommand::name() const {
    return QStringLiteral("factory-reset");
}
QString FactoryResetCommand::description() const {
    return QStringLiteral(
        "Restores the factory settings of the coupler with this MAC address: sends the initial "
        "command, waits (up to 300 seconds) for the coupler's restart notice, then sends the final "
        "command. Asks for confirmation unless --yes is given.");
}
QString FactoryResetCommand::synopsis() const {
    return QStringLiteral("MAC [--yes]");
}
void FactoryResetCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("MAC"),
                                 QStringLiteral("The coupler's MAC address, aa:bb:cc:dd:ee:ff."));
    parser.addOption({optYes, QStringLiteral("Does not ask for confirmation.")});
}
int FactoryResetCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> FactoryResetCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    const QByteArray mac = parseMac(parser.positionalArguments().at(0));
    // Without --yes a person has to answer. When stdin is no terminal the run stops with a usage
    // error, so a script neither hangs on the prompt nor has piped text taken as an answer.
    if (!parser.isSet(optYes)) {
        if (!CliOutput::stdinIsTerminal())
            throw usageError(QStringLiteral(
                "factory-reset asks for confirmation; give --yes when not run from a terminal."));
        writeStderr(QStringLiteral("Are you sure you want to factory reset the device %1? [y/N] ")
                        .arg(macToText(mac)));
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed().toLower();
        // Only y or yes, in either case, goes on. An empty line or the end of the input cancels,
        // which matches the capital N in the prompt.
        if (answer != QLatin1String("y") && answer != QLatin1String("yes"))
            throw refused(QStringLiteral("Factory reset cancelled"));
    }

    DeviceInfo device;
    device.mac = mac;
    FactoryResetProcedure procedure(0, device);
    OneShot<bool> over;
    // Connected before start(), so a state change made during start() is reported too. The lambda
    // holds its own copy of over; completing that copy wakes the co_await below.
    QObject::connect(&procedure, &FactoryResetProcedure::stateChanged, &procedure,
                     [&out, over](FactoryResetState state, const QString& message) mutable {
                         if (state == FactoryResetState::failed)
                             out.error(message);
                         else
                             out.line(message);
                         if (isFinal(state))
                             over.complete(true);
                     });
    out.line(procedure.message());
    procedure.start();
    // The procedure may already have ended inside start(); then there is nothing left to wait for.
    if (!isFinal(procedure.state()))
        co_await over;
    const bool completed = procedure.state() == FactoryResetState::completed;
    procedure.dispose();
    co_return completed ? exitOk : exitRefused;
}

} // namespace tarvek::cli
