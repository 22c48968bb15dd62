/*
 * Runs the tarvek executable as a child process for the command line tests and hands back its
 * stdout, stderr and exit status. One function runs a single command line, another starts several
 * at once and times each. A run that does not start or end in time is recorded as a test failure
 * and gets no valid exit code, but the caller still receives a result. The refusal check is built
 * on the single run.
 */
#include "ToolRunner.h"
#include "TestPaths.h"

#include "RunTask.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

ToolResult runTool(const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProgram(testpaths::cliPath());
    process.setArguments(arguments);
    // Reading stdin gives end of file at once, so the tool cannot sit waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    ToolResult result;
    if (!process.waitForStarted(5000)) {
        ADD_FAILURE() << "tarvek did not start: " << process.errorString().toStdString();
        return result;
    }
    const bool ended =
        testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        process.kill();
        // Waiting after the kill lets the process state settle before the output and exit status
        // are read.
        process.waitForFinished(2000);
        ADD_FAILURE() << "tarvek " << arguments.join(' ').toStdString() << " did not end in time";
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A killed or crashed process has no exit code of its own; -1 keeps it apart from the statuses
    // the tests expect.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

std::vector<TimedToolResult> runToolsTogether(const std::vector<QStringList>& runs, int timeoutMs) {
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<QElapsedTimer> clocks(runs.size());
    std::vector<TimedToolResult> results(runs.size());
    std::vector<bool> ended(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Held by pointer because a QProcess can be neither copied nor moved, which a growing
        // vector would need.
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->setProgram(testpaths::cliPath());
        process->setArguments(runs[i]);
        process->setStandardInputFile(QProcess::nullDevice());
        clocks[i].start();
        process->start();
    }
    // Each run's time is taken when it is seen ended; the loop looks every few milliseconds.
    const auto allEnded = [&] {
        bool all = true;
        for (std::size_t i = 0; i < processes.size(); ++i) {
            if (!ended[i] && processes[i]->state() == QProcess::NotRunning) {
                ended[i] = true;
                results[i].elapsedMs = clocks[i].elapsed();
            }
            // The loop does not stop at the first run still going, so each pass also times the
            // later ones.
            all = all && ended[i];
        }
        return all;
    };
    if (!testsupport::waitUntil(allEnded, timeoutMs))
        ADD_FAILURE() << "not every run of tarvek ended in time";
    for (std::size_t i = 0; i < processes.size(); ++i) {
        QProcess& process = *processes[i];
        if (!ended[i]) {
            process.kill();
            process.waitForFinished(2000);
            ADD_FAILURE() << "tarvek " << runs[i].join(' ').toStdString() << " did not end in time";
        }
        results[i].result.out = process.readAllStandardOutput();
        results[i].result.err = process.readAllStandardError();
        // A process that failed to start is also NotRunning and so counts as ended; without the
        // error check it could pass for a normal exit.
        const bool ranToItsEnd = ended[i] && process.error() != QProcess::FailedToStart &&
                                 process.exitStatus() == QProcess::NormalExit;
        results[i].result.exitCode = ranToItsEnd ? process.exitCode() : -1;
    }
    return results;
}

// The probe is closed on return, so the number is free for a simulator to listen on or for a
// connection that should fail.
quint16 freeLocalPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void expectRefused(const std::vector<RefusedCommandLine>& cases) {
    for (const RefusedCommandLine& c : cases) {
        const std::string line = c.args.join(' ').toStdString();
        const ToolResult r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.errors().toStdString();
        // Every string contains the empty one, so a row without a message would pass the next
        // check unnoticed.
        EXPECT_FALSE(c.stderrHas.isEmpty()) << line << ": the row names no message";
        EXPECT_TRUE(r.errors().contains(c.stderrHas)) << line << ": " << r.errors().toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << line << ": " << r.text().toStdString();
    }
}
