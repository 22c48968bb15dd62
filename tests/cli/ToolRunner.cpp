#include "ToolRunner.h"
#include "TestPaths.h"

#include "RunTask.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

ToolResult runTool(const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProgram(testpaths::cliPath());
    process.setArguments(arguments);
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
        process.waitForFinished(2000);
        ADD_FAILURE() << "tarvek " << arguments.join(' ').toStdString() << " did not end in time";
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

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
        EXPECT_FALSE(c.stderrHas.isEmpty()) << line << ": the row names no message";
        EXPECT_TRUE(r.errors().contains(c.stderrHas)) << line << ": " << r.errors().toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << line << ": " << r.text().toStdString();
    }
}
