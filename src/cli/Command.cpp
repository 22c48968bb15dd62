#include "cli/Command.h"

#include "common/Errors.h"
#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"

#include <QStringList>

#include <algorithm>

namespace tarvek::cli {

Command::~Command() = default;

QString Command::helpText(const QCommandLineParser& parser) const {
    QString options = parser.helpText();
    // QCommandLineParser starts with its own usage line; ours names the command.
    const int firstBreak = options.indexOf('\n');
    options = firstBreak >= 0 ? options.mid(firstBreak + 1) : QString();
    return QStringLiteral("Usage: tarvek %1 %2\n\n%3\n%4").arg(name(), synopsis(), description(), options);
}

ToolSettings& toolSettings() {
    static ToolSettings settings;
    return settings;
}

int parseTimeoutSeconds(const QString& text) {
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0.0) || seconds > 3600.0)
        throw refused(
            QStringLiteral("Invalid --timeout value: %1 (seconds, above 0 and at most 3600)").arg(text));
    return std::max(1, int(seconds * 1000.0 + 0.5));
}

void applyToolSettings(Tarvek& coupler) {
    if (const auto ms = toolSettings().requestTimeoutMs) {
        coupler.requestTimeoutMs = *ms;
        // A deadline the user chose also bounds the status query (its own limit is only the default's).
        coupler.statusLimitMs = *ms;
        coupler.firstAttemptMs = std::min(coupler.firstAttemptMs, *ms);
        coupler.retryAttemptMs = std::min(coupler.retryAttemptMs, *ms);
    }
}

namespace {
// The steps that failed, without those a notice has already stated.
QString unreported(const Tarvek& coupler, const CliOutput& out) {
    QStringList lines;
    for (const QString& step : coupler.failedSteps) {
        const bool told = std::any_of(out.notices().begin(), out.notices().end(),
                                      [&step](const Notice& n) { return n.text == step; });
        if (!told)
            lines << step;
    }
    return lines.join('\n');
}
} // namespace

QCoro::Task<void> connectAndRead(Tarvek& coupler, DeviceAddress address, CliOutput& out) {
    applyToolSettings(coupler);
    QCoro::Task<ConnectOutcome> sequence =
        runConnectSequence(coupler, address.host, address.port, std::nullopt, out.sink());
    const ConnectOutcome outcome = co_await std::move(sequence);
    if (outcome != ConnectOutcome::handedOver) {
        coupler.disconnect();
        // The notice has been given; the document's error names the cause as well.
        throw CliError(exitRefused, out.json() ? coupler.failedSteps.join(QStringLiteral("; "))
                                               : unreported(coupler, out));
    }
    if (!coupler.failedSteps.isEmpty()) {
        coupler.disconnect();
        // On a terminal the notices have said most of it; the document's error says all of it.
        QString message =
            out.json() ? coupler.failedSteps.join(QStringLiteral("; ")) : unreported(coupler, out);
        if (message.isEmpty())
            message = QStringLiteral("The device could not be read completely");
        throw CliError(exitRefused, message);
    }
}

QCoro::Task<void> connectForSystemBlock(Tarvek& coupler, DeviceAddress address, CliOutput& out) {
    applyToolSettings(coupler);
    coupler.ip = address.host;
    coupler.port = address.port;
    coupler.failedSteps.clear();
    try {
        QCoro::Task<void> reading = coupler.getSystemConfig();
        co_await std::move(reading);
    } catch (const std::exception& e) {
        coupler.disconnect();
        throw refused(QStringLiteral("Error getting systemConfig: ") + errorText(e));
    }
    // The read gave up without an error (no connection): the screen's notice says so.
    if (!coupler.failedSteps.isEmpty()) {
        out.notice({QStringLiteral("Failed to connect to device at ") + address.host, NoticeColor::red, 2});
        throw CliError(exitRefused, QString());
    }
}

} // namespace tarvek::cli
