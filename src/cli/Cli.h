#pragma once
// The tarvek tool: picks the command named by the first argument, parses the rest, runs the
// command on the event loop and returns the exit status (0 success, 1 refused, 2 usage).

#include "cli/Command.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tarvek::cli {

class Cli {
public:
    Cli();
    ~Cli();

    // arguments[0] is the program; needs a QCoreApplication.
    int run(const QStringList& arguments);

    const std::vector<std::unique_ptr<Command>>& commands() const { return m_commands; }
    QString overview() const;

private:
    Command* find(const QString& name) const;
    std::vector<std::unique_ptr<Command>> m_commands;
};

// Routes the diagnostic log and console lines: to stderr with verbose, nowhere otherwise, so
// stdout only carries the command's own output.
void routeLogs(bool verbose);

} // namespace tarvek::cli
