#pragma once
// What a command tells its user: result lines on stdout, refusals and diagnostics on stderr,
// and, in --json mode, one JSON document on stdout and nothing else.

#include "common/Notice.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace tarvek::cli {

class CliOutput {
public:
    explicit CliOutput(bool json = false) : m_json(json) {}

    bool json() const { return m_json; }

    // One result line on stdout (dropped in --json mode, where the document is the result).
    void line(const QString& text);
    // Raw text on stdout (no newline added; dropped in --json mode).
    void raw(const QString& text);
    // One line on stderr.
    void error(const QString& text);

    // A notice of a procedure, worded as the screen shows it: red ones go to stderr, the others
    // to stdout; in --json mode every notice is kept for the document and red ones also go to
    // stderr.
    void notice(const Notice& n);
    NoticeSink sink();
    const std::vector<Notice>& notices() const { return m_notices; }
    nlohmann::ordered_json noticesJson() const;

    // Writes the document to stdout (--json mode).
    void document(const nlohmann::ordered_json& doc);
    bool documentWritten() const { return m_documentWritten; }
    // Writes the document on one line (commands that stream one document per line).
    void documentLine(const nlohmann::ordered_json& doc);

    // Whether stdout is a terminal.
    static bool stdoutIsTerminal();
    static bool stdinIsTerminal();

private:
    bool m_json;
    std::vector<Notice> m_notices;
    bool m_documentWritten = false;
};

// Writes bytes to stdout / stderr and flushes.
void writeStdout(const QString& text);
void writeStderr(const QString& text);

} // namespace tarvek::cli
