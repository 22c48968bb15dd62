#pragma once
// "About TARVEK Configurator": version, the project's links (settings of the build) and the
// licences of the libraries the program is built with.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QStringList>

#include <memory>

namespace tarvek {

class LogFile;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // log: the window's log file; with one, the dialog offers "Open Log Folder" and
    // "Save Diagnostic Log…".
    explicit AboutDialog(const QString& version, QWidget* parent = nullptr,
                         std::shared_ptr<LogFile> log = nullptr);

    // The text "Save Diagnostic Log…" writes: the program's and Qt's versions, then each log file
    // (oldest first) under a line naming it.
    static QString diagnosticReport(const QString& version, const QStringList& logFiles);

    // Asks for a file and writes the report to it; a notice tells the result.
    QCoro::Task<void> saveDiagnosticLog();

    // "• Qt - LGPLv3 License", ... one line per library the program links.
    static QStringList licenceLines();

private:
    QString m_version;
    std::shared_ptr<LogFile> m_log;
};

} // namespace tarvek
