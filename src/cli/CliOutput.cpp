/*
 * Sends a command's text to the right stream. In JSON mode line() and raw() print nothing, so that
 * stdout holds only what document() or documentLine() writes, while errors reach stderr in both
 * modes. Notices are also collected, for noticesJson() and for callers that check what has been
 * said.
 */
#include "cli/CliOutput.h"

#include <cstdio>

#include <unistd.h>

namespace tarvek::cli {

namespace {
void writeTo(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed at once, so that text reaches a pipe or file without waiting for the buffer to fill.
    std::fflush(stream);
}
} // namespace

void writeStdout(const QString& text) {
    writeTo(stdout, text);
}
void writeStderr(const QString& text) {
    writeTo(stderr, text);
}

void CliOutput::line(const QString& text) {
    if (!m_json)
        writeStdout(text + '\n');
}

void CliOutput::raw(const QString& text) {
    if (!m_json)
        writeStdout(text);
}

void CliOutput::error(const QString& text) {
    writeStderr(text + '\n');
}

void CliOutput::notice(const Notice& n) {
    // Kept in text mode too: connectAndRead() searches the list to avoid repeating a failed step.
    m_notices.push_back(n);
    if (n.color == NoticeColor::red)
        error(n.text);
    else
        line(n.text);
}

NoticeSink CliOutput::sink() {
    // The sink holds this pointer, so it must not be called after the CliOutput is gone.
    return [this](const Notice& n) { notice(n); };
}

nlohmann::ordered_json CliOutput::noticesJson() const {
    // An explicit array makes an empty list appear as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Notice& n : m_notices)
        list.push_back({{"text", n.text.toStdString()},
                        {"color", colorName(n.color).toStdString()},
                        {"seconds", n.seconds}});
    return list;
}

void CliOutput::document(const nlohmann::ordered_json& doc) {
    m_documentWritten = true;
    writeStdout(QString::fromStdString(doc.dump(2)) + '\n');
}

void CliOutput::documentLine(const nlohmann::ordered_json& doc) {
    m_documentWritten = true;
    writeStdout(QString::fromStdString(doc.dump()) + '\n');
}

bool CliOutput::stdoutIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}
bool CliOutput::stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

} // namespace tarvek::cli
