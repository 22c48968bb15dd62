#include "cli/Command.h"

#include "common/Errors.h"
#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"

namespace tarvek::cli {

Command::~Command() = default;

QString Command::helpText(const QCommandLineParser& parser) const {
    QString options = parser.helpText();
    // QCommandLineParser starts with its own usage line; ours names the command.
    const int firstBreak = options.indexOf('\n');
    options = firstBreak >= 0 ? options.mid(firstBreak + 1) : QString();
    return QStringLiteral("Usage: tarvek %1 %2\n\n%3\n%4").arg(name(), synopsis(), description(), options);
}

QCoro::Task<void> connectAndRead(Tarvek& coupler, DeviceAddress address, CliOutput& out) {
    const ConnectOutcome outcome =
        co_await runConnectSequence(coupler, address.host, address.port, std::nullopt, out.sink());
    if (outcome != ConnectOutcome::handedOver)
        throw CliError(exitRefused, QString()); // the notice has been given
}

QCoro::Task<void> connectForSystemBlock(Tarvek& coupler, DeviceAddress address, CliOutput& out) {
    coupler.ip = address.host;
    coupler.port = address.port;
    try {
        co_await coupler.getSystemConfig();
    } catch (const std::exception& e) {
        throw refused(QStringLiteral("Error getting systemConfig: ") + errorText(e));
    }
    if (!coupler.isConnected) {
        out.notice({QStringLiteral("Failed to connect to device at ") + address.host, NoticeColor::red, 2});
        throw CliError(exitRefused, QString());
    }
}

} // namespace tarvek::cli
