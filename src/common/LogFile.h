#pragma once
// The diagnostic log on disk: a file that rotates at a size limit (name.log, name.log.1 … oldest
// last), each line with its timestamp. installLogFile() sends every message of the program's own
// categories ("tarvek", "tarvek.*") and of the link's named loggers to the file as well, while the
// previous handler (standard error) keeps getting everything.

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tarvek {

class LogFile {
public:
    static constexpr qint64 defaultMaxBytes = 1024 * 1024;
    static constexpr int defaultFileCount = 5;

    // path: the current file; older ones are path + ".1" … ".<fileCount - 1>".
    explicit LogFile(QString path, qint64 maxBytes = defaultMaxBytes, int fileCount = defaultFileCount);

    // Appends one line (a newline is added), rotating first when the line would take the current
    // file past its limit. False when the folder or the file cannot be written; error() says why.
    bool write(const QString& line);

    QString path() const { return m_path; }
    QString error() const;
    // The files that exist now, oldest first.
    QStringList files() const;

private:
    bool rotate();

    mutable QMutex m_mutex;
    QString m_path;
    qint64 m_maxBytes;
    int m_fileCount;
    QString m_error;
};

// "2026-12-16T07:50:01.123 info tarvek: text": the line the file holds for a message.
QString logLine(QtMsgType type, const char* category, const QString& message);

// The folder for the window's log: $XDG_STATE_HOME/tarvek-configurator, by default
// ~/.local/state/tarvek-configurator.
QString defaultLogFolder();

// Sends the log messages to `file` too (replacing any file installed before). `onFailure` is
// called once, with the reason, on the first write that fails; later messages still reach the
// previous handler. A null file stops writing to disk.
void installLogFile(std::shared_ptr<LogFile> file, std::function<void(const QString& why)> onFailure = {});

} // namespace tarvek
