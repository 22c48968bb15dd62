/*
 * Runs one command from the command line to its exit status. run() sets up logging first, answers
 * the help and version requests itself, looks the command up, lets the parser and the argument
 * limits reject bad usage, and only then starts runToEnd(). That coroutine executes the command
 * and turns whatever it throws into an exit code, an error line and, in JSON mode, a document. It
 * shares a RunState with run(), which tells run() whether the event loop is needed and what to
 * return.
 */
#include "cli/Cli.h"

#include "cli/CheckoutCommand.h"
#include "cli/ConfigureCommand.h"
#include "cli/DiffCommand.h"
#include "cli/DiscoverCommand.h"
#include "cli/ExportCommand.h"
#include "cli/FactoryResetCommand.h"
#include "cli/FirmwareCommand.h"
#include "cli/IdentifyCommand.h"
#include "cli/IoCommand.h"
#include "cli/MapCommand.h"
#include "cli/ReportCommand.h"
#include "cli/ShowCommand.h"
#include "cli/StatusCommand.h"
#include "cli/SystemCommand.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "common/LogFile.h"
#include "common/Version.h"
#include "coupler/Tarvek.h"

#include <QCoreApplication>

#include <atomic>

namespace tarvek::cli {

namespace {
// Atomic because Qt may call the message handler from any thread that logs, while routeLogs() sets
// the flag.
std::atomic<bool> verboseLogs{false};

// Drops Qt's messages unless verbose. Qt's category "default" and a null category get no prefix; a
// message "sent" in category tarvek.requests is written as "tarvek.requests: sent".
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!verboseLogs.load())
        return;
    const QString category = context.category ? QString::fromLatin1(context.category) : QString();
    writeStderr((category.isEmpty() || category == QLatin1String("default")
                     ? QString()
                     : category + QStringLiteral(": ")) +
                message + '\n');
    if (type == QtFatalMsg)
        std::abort();
}

struct RunState {
    // Starts as refused, so that a loop which ends before the command has finished does not report
    // success.
    int exitCode = exitRefused;
    bool done = false;
    // Set by run() just before exec(); runToEnd() may call exit() only once it is true.
    bool loopRunning = false;
};

// Takes pointers to locals of run(), which stay alive while run() waits in exec(). Both kinds of
// exception are caught here, so a failing command still reaches the lines that set done and leave
// the loop.
QCoro::Task<void> runToEnd(Command* command, const QCommandLineParser* parser, CliOutput* out,
                           RunState* state) {
    QString failure;
    try {
        // Must come before execute(): a QCoro task starts running when it is called, and the
        // couplers a command makes take their deadline from toolSettings(). Being inside the try,
        // an invalid value is reported like any other refusal.
        if (parser->isSet(QStringLiteral("timeout")))
            toolSettings().requestTimeoutMs = parseTimeoutSeconds(parser->value(QStringLiteral("timeout")));
        QCoro::Task<int> running = command->execute(*parser, *out);
        state->exitCode = co_await std::move(running);
    } catch (const CliError& e) {
        // CliError carries its own status, for example 2 from diff when a station cannot be read;
        // other exceptions count as refused.
        state->exitCode = e.exitCode();
        failure = e.message();
    } catch (const std::exception& e) {
        state->exitCode = exitRefused;
        failure = errorText(e);
    }
    // Empty when the command returned a status itself, or threw with no text because a notice had
    // already given the cause.
    if (!failure.isEmpty())
        out->error(failure);
    // A script reading JSON gets a document on failure too. The check on documentWritten() keeps a
    // second one from following: diff returns 1 after writing its own document of differences.
    if (out->json() && state->exitCode != exitOk && !out->documentWritten()) {
        nlohmann::ordered_json doc;
        doc["ok"] = false;
        doc["error"] = failure.toStdString();
        doc["notices"] = out->noticesJson();
        out->document(doc);
    }
    state->done = true;
    // QCoreApplication::exit() has no effect before exec() has started. A command that finishes
    // without suspending therefore only sets done, and run() skips the loop.
    if (state->loopRunning)
        QCoreApplication::exit(state->exitCode);
}
} // namespace

void routeLogs(bool verbose) {
    verboseLogs.store(verbose);
    qInstallMessageHandler(messageHandler);
    if (verbose) {
        QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=true\ntarvek.requests.debug=true"));
        setConsoleSink([](const QString& line) { writeStderr(line + '\n'); });
    } else {
        // An empty sink discards the console lines, so they do not mix with the command's own
        // output.
        setConsoleSink([](const QString&) {});
    }
}

// The order here is the order in which overview() lists the commands.
Cli::Cli() {
    m_commands.push_back(std::make_unique<DiscoverCommand>());
    m_commands.push_back(std::make_unique<StatusCommand>());
    m_commands.push_back(std::make_unique<ShowCommand>());
    m_commands.push_back(std::make_unique<SystemCommand>());
    m_commands.push_back(std::make_unique<ExportCommand>());
    m_commands.push_back(std::make_unique<ConfigureCommand>());
    m_commands.push_back(std::make_unique<MapCommand>());
    m_commands.push_back(std::make_unique<IoCommand>());
    m_commands.push_back(std::make_unique<FirmwareCommand>());
    m_commands.push_back(std::make_unique<IdentifyCommand>());
    m_commands.push_back(std::make_unique<FactoryResetCommand>());
    m_commands.push_back(std::make_unique<DiffCommand>());
    m_commands.push_back(std::make_unique<CheckoutCommand>());
    m_commands.push_back(std::make_unique<ReportCommand>());
}

Cli::~Cli() = default;

// Matches the whole name, case-sensitively. The pointer belongs to m_commands and is valid as long
// as this Cli; nullptr means that no command has the name.
Command* Cli::find(const QString& name) const {
    for (const auto& c : m_commands)
        if (c->name() == name)
            return c.get();
    return nullptr;
}

QString Cli::overview() const {
    QString text =
        QStringLiteral("Usage: tarvek COMMAND [options] [arguments]\n\n"
                       "Scripted commissioning of TARVEK couplers (Modbus TCP port 502 unless HOST:PORT says "
                       "otherwise).\n\nCommands:\n");
    for (const auto& c : m_commands)
        text += QStringLiteral("  %1 %2\n      %3\n").arg(c->name(), c->synopsis(), c->description());
    text +=
        QStringLiteral("\nOptions:\n  -h, --help\n      Shows this overview.\n  --version\n      Prints the "
                       "program's version.\n");
    text +=
        QStringLiteral("\nRun 'tarvek COMMAND --help' for a command's options.\n"
                       "Global options: --timeout SECONDS (deadline of every request, default 5), "
                       "--verbose, --log-file PATH (the diagnostic log also to PATH, rotated at 1 MiB).\n"
                       "Exit status: 0 success; 1 when any step the command needed was refused, failed or "
                       "timed out, or a check refused a value or file; 2 usage error.\n");
    return text;
}

int Cli::run(const QStringList& arguments) {
    const QStringList args = arguments.mid(1);
    // Looked up in the raw arguments because logging has to be set before the parser exists, so
    // --verbose works at any position. TARVEK_VERBOSE=1 does the same; unset, 0 or text that is
    // not a number reads as 0 and leaves it off.
    routeLogs(args.contains(QStringLiteral("--verbose")) ||
              qEnvironmentVariableIntValue("TARVEK_VERBOSE") > 0);

    // Without a command the overview is an error message, on stderr with the usage status; when
    // asked for, it goes to stdout with status 0.
    if (args.isEmpty()) {
        writeStderr(overview());
        return exitUsage;
    }
    const QString name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        writeStdout(overview());
        return exitOk;
    }
    if (name == QLatin1String("--version")) {
        writeStdout(QStringLiteral("tarvek ") + versionText() + '\n');
        return exitOk;
    }
    Command* command = find(name);
    if (!command) {
        writeStderr(
            QStringLiteral("Unknown command: %1\nRun 'tarvek --help' for the list of commands.\n").arg(name));
        return exitUsage;
    }

    QCommandLineParser parser;
    // Makes -timeout 3 mean the same as --timeout 3 instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    parser.addOption(QCommandLineOption(
        QStringLiteral("verbose"), QStringLiteral("Writes the diagnostic log and console lines to stderr.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("timeout"),
        QStringLiteral("Deadline of every request to the coupler in seconds (default %1); also the limit of "
                       "each firmware page attempt when shorter than its own.")
            .arg(Tarvek::defaultRequestTimeoutMs / 1000),
        QStringLiteral("SECONDS")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("log-file"),
        QStringLiteral("Also writes the diagnostic log, each line with its time, to PATH (kept below 1 MiB: "
                       "older lines move to PATH.1 ... PATH.4). Without it the log goes to stderr only, "
                       "with --verbose."),
        QStringLiteral("PATH")));
    // For a command without JSON the option stays unknown, so --json ends in a usage error instead
    // of being ignored.
    if (command->hasJson())
        parser.addOption(QCommandLineOption(
            QStringLiteral("json"), QStringLiteral("Writes one JSON document to stdout and nothing else.")));
    command->addOptions(parser);

    // QCommandLineParser expects the program name first; the command name takes its place.
    if (!parser.parse(QStringList{QStringLiteral("tarvek ") + name} + args.mid(1))) {
        writeStderr(QStringLiteral("%1\nRun 'tarvek %2 --help' for usage.\n").arg(parser.errorText(), name));
        return exitUsage;
    }
    // Tested before the arguments are counted, so that "tarvek diff --help" works without its two
    // stations.
    if (parser.isSet(help)) {
        writeStdout(command->helpText(parser));
        return exitOk;
    }
    // maxArguments() equals minArguments() unless a command overrides it: diff needs 2 and gets
    // the default maximum of 2, so one station gives "Missing argument." and three give "Too many
    // arguments."
    const int count = int(parser.positionalArguments().size());
    if (count < command->minArguments() || count > command->maxArguments()) {
        writeStderr(QStringLiteral("%1\nUsage: tarvek %2 %3\n")
                        .arg(count < command->minArguments() ? QStringLiteral("Missing argument.")
                                                             : QStringLiteral("Too many arguments."),
                             name, command->synopsis()));
        return exitUsage;
    }

    // Installed only after the command line has been accepted, so a usage error does not touch the
    // log file.
    if (parser.isSet(QStringLiteral("log-file"))) {
        installLogFile(
            std::make_shared<LogFile>(parser.value(QStringLiteral("log-file"))),
            [](const QString& why) { writeStderr(QStringLiteral("Log file not written: ") + why + '\n'); });
        diagLog(QStringLiteral("tarvek %1: %2").arg(versionText(), name));
    }
    // hasJson() is asked first because the parser warns about isSet() for an option that was never
    // added.
    CliOutput out(command->hasJson() && parser.isSet(QStringLiteral("json")));
    RunState state;
    // Runs the command up to its first suspension. If it has already finished by then, done is set
    // and entering the loop would wait for an exit() that never comes.
    auto task = runToEnd(command, &parser, &out, &state);
    if (!state.done) {
        state.loopRunning = true;
        QCoreApplication::exec();
    }
    // Work still under way in the background (a connect attempt that outlived its time limit)
    // is not resumed: the program ends here.
    installLogFile(nullptr);
    // Taken from the state and not from exec(), which is not called when the command finishes at
    // once.
    return state.exitCode;
}

} // namespace tarvek::cli
