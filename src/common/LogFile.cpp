/*
 * Writes log lines to a size-limited set of files and hooks that into Qt's message handling. A
 * message reaches handler, which formats the wanted ones with logLine, appends them through
 * LogFile::write and passes every message on to the previous handler. The installed file, callback
 * and flags are shared by all threads under one mutex, while each LogFile guards its own work with
 * another.
 */
#include "common/LogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>
#include <cstring>

namespace tarvek {

// Both limits are raised to at least 1, so the index arithmetic below always has a current file.
LogFile::LogFile(QString path, qint64 maxBytes, int fileCount)
    : m_path(std::move(path)), m_maxBytes(std::max<qint64>(maxBytes, 1)),
      m_fileCount(std::max(fileCount, 1)) {}

QString LogFile::error() const {
    QMutexLocker lock(&m_mutex);
    return m_error;
}

// Lists the existing files from oldest to newest: with a count of 3 that is ".2", ".1", then the
// plain path.
QStringList LogFile::files() const {
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (int i = m_fileCount - 1; i >= 0; --i) {
        const QString p = i == 0 ? m_path : m_path + QLatin1Char('.') + QString::number(i);
        if (QFileInfo::exists(p))
            out << p;
    }
    return out;
}

// Called from write with the mutex held. With a count of 3 it removes ".2", renames ".1" to ".2"
// and the plain path to ".1". It works from the oldest down because QFile::rename does not
// overwrite an existing file.
bool LogFile::rotate() {
    QFile::remove(m_path + QLatin1Char('.') + QString::number(m_fileCount - 1));
    for (int i = m_fileCount - 2; i >= 0; --i) {
        const QString from = i == 0 ? m_path : m_path + QLatin1Char('.') + QString::number(i);
        if (QFileInfo::exists(from) &&
            !QFile::rename(from, m_path + QLatin1Char('.') + QString::number(i + 1)))
            return false;
    }
    // With a single file there is nothing to rename to, so the current one is deleted and started
    // afresh.
    if (m_fileCount == 1)
        QFile::remove(m_path);
    return true;
}

bool LogFile::write(const QString& line) {
    QMutexLocker lock(&m_mutex);
    const QByteArray bytes = line.toUtf8() + '\n';
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_error = QStringLiteral("Cannot create the log folder ") + info.absolutePath();
        return false;
    }
    const qint64 size = info.exists() ? info.size() : 0;
    // With a limit of 1000, a file of 990 bytes and a line of 20 rotate first. An empty or new
    // file is never rotated, so a line longer than the limit is still written whole.
    if (size > 0 && size + bytes.size() > m_maxBytes && !rotate()) {
        m_error = QStringLiteral("Cannot rotate the log file ") + m_path;
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        m_error =
            QStringLiteral("Cannot write the log file ") + m_path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QString logLine(QtMsgType type, const char* category, const QString& message) {
    const char* level = "info";
    switch (type) {
    case QtDebugMsg:
        level = "debug";
        break;
    case QtInfoMsg:
        level = "info";
        break;
    case QtWarningMsg:
        level = "warning";
        break;
    case QtCriticalMsg:
        level = "critical";
        break;
    case QtFatalMsg:
        level = "fatal";
        break;
    }
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
           QLatin1String(level) + QLatin1Char(' ') + QLatin1String(category ? category : "default") +
           QStringLiteral(": ") + message;
}

QString defaultLogFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path is ignored in the same way as an unset variable.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tarvek-configurator");
}

namespace {

struct Installed {
    QMutex mutex;
    std::shared_ptr<LogFile> file;
    std::function<void(const QString&)> onFailure;
    bool failed = false;
    QtMessageHandler previous = nullptr;
    bool handlerSet = false;
};

Installed& installed() {
    static Installed s;
    return s;
}

// The program's own categories and the link's named loggers; Qt's internal ones stay on stderr.
bool wanted(const char* category) {
    if (!category)
        return false;
    return std::strcmp(category, "tarvek") == 0 || std::strncmp(category, "tarvek.", 7) == 0 ||
           std::strcmp(category, "ModbusClientImpl") == 0 || std::strcmp(category, "TcpConnector") == 0;
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Installed& s = installed();
    std::shared_ptr<LogFile> file;
    QtMessageHandler previous = nullptr;
    {
        // Copies what it needs and unlocks before writing. The shared pointer keeps the file alive
        // even if another thread installs a new one meanwhile.
        QMutexLocker lock(&s.mutex);
        file = s.file;
        previous = s.previous;
    }
    if (file && wanted(context.category) && !file->write(logLine(type, context.category, message))) {
        std::function<void(const QString&)> report;
        {
            QMutexLocker lock(&s.mutex);
            // Only the first failure after an install is reported; later ones leave report empty.
            if (!s.failed) {
                s.failed = true;
                report = s.onFailure;
            }
        }
        // Called with the mutex released, so the callback can itself call installLogFile without a
        // deadlock.
        if (report)
            report(file->error());
    }
    if (previous)
        previous(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

void installLogFile(std::shared_ptr<LogFile> file, std::function<void(const QString& why)> onFailure) {
    Installed& s = installed();
    QMutexLocker lock(&s.mutex);
    s.file = std::move(file);
    s.onFailure = std::move(onFailure);
    s.failed = false;
    // The handler is installed once, and later calls only swap file and callback. A second install
    // would return this same handler as the previous one, and it would then call itself without
    // end.
    if (!s.handlerSet) {
        s.handlerSet = true;
        s.previous = qInstallMessageHandler(handler);
    }
}

} // namespace tarvek
