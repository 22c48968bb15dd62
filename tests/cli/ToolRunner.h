#pragma once
// Runs the tarvek executable as a child process while the test's event loop keeps turning, so
// simulated couplers served in-process by the test answer it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString text() const { return QString::fromUtf8(out); }
    QString errors() const { return QString::fromUtf8(err); }
};

ToolResult runTool(const QStringList& arguments, int timeoutMs = 30000);

// Several runs of the tool at once; each result with the time from its start to its end.
struct TimedToolResult {
    ToolResult result;
    qint64 elapsedMs = 0;
};
std::vector<TimedToolResult> runToolsTogether(const std::vector<QStringList>& runs, int timeoutMs = 30000);

// A command line the tool refuses before it does anything: the exit status, a piece of what
// stderr says, and nothing on stdout.
struct RefusedCommandLine {
    QStringList args;
    int exitCode;
    QString stderrHas; // not empty
};
void expectRefused(const std::vector<RefusedCommandLine>& cases);

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freeLocalPort();
