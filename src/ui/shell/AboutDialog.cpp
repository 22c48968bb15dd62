/*
 * Shows the program's version, links, licences and, where available, a language choice and log
 * actions, all built once in the constructor. The language section depends on settings found
 * through the parent widget and saves a choice as soon as it is made. The log section depends on
 * the log object passed in, which the dialog shares ownership of. Saving a report is a coroutine:
 * it waits for a file name, gathers the log files into one text, writes that and shows a notice,
 * and it must allow for the dialog being destroyed during the wait.
 */
#include "ui/shell/AboutDialog.h"

#include "common/LogFile.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Language.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#ifndef TARVEK_HOMEPAGE_URL
// The guard lets the build supply this value and keeps the file compiling when it does not.
#define TARVEK_HOMEPAGE_URL ""
#endif
#ifndef TARVEK_SUPPORT_EMAIL
#define TARVEK_SUPPORT_EMAIL ""
#endif

namespace tarvek {

QStringList AboutDialog::licenceLines() {
    const QString bullet = QStringLiteral("\u2022 ");
    return {bullet + QStringLiteral("Qt - LGPLv3 License"), bullet + QStringLiteral("QCoro - MIT License"),
            bullet + QStringLiteral("nlohmann/json - MIT License")};
}

namespace {
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(
        QStringLiteral("font-weight: 700; font-size: 15px; padding: 10px 0px 0px 0px; margin: 0px;"));
    return l;
}

// A link showing its own address; a tap opens it when the system can (nothing happens otherwise).
QLabel* link(const QString& shown, const QString& url, QWidget* parent) {
    // Both texts are escaped because the label parses them as HTML, where a quote or ampersand in
    // the address could break the tag. The three values go into a single arg() call, so a percent
    // sign followed by a digit inside an address is not taken for a placeholder.
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                             .arg(url.toHtmlEscaped(), theme::css(theme::primary()), shown.toHtmlEscaped()),
                         parent);
    l->setObjectName(QStringLiteral("link"));
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // With this off the label emits linkActivated, which the handler below needs; with it on, the
    // label would open the link itself and not send the signal.
    l->setOpenExternalLinks(false);
    QObject::connect(l, &QLabel::linkActivated, l,
                     [](const QString& href) { QDesktopServices::openUrl(QUrl(href)); });
    return l;
}
} // namespace

// Both Qt versions are given because the library loaded at run time can differ from the one
// compiled against. Each log is read whole into memory and decoded as UTF-8. A file that cannot be
// opened leaves its error text under its heading and the loop goes on, so one bad file does not
// cost the rest of the report.
QString AboutDialog::diagnosticReport(const QString& version, const QStringList& logFiles) {
    QString text = QStringLiteral("TARVEK Configurator %1\nQt %2 (built with %3)\n")
                       .arg(version, QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    for (const QString& path : logFiles) {
        text += QStringLiteral("\n==== %1 ====\n").arg(path);
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
        else
            text += QStringLiteral("(cannot be read: %1)\n").arg(f.errorString());
    }
    return text;
}

QCoro::Task<void> AboutDialog::saveDiagnosticLog() {
    // The dialog can be destroyed while the file dialog is open. The guarded pointer turns null in
    // that case, so after the wait members are reached through self and not through this.
    QPointer<AboutDialog> self(this);
    const QString suggested = QDir::homePath() + QStringLiteral("/tarvek-diagnostic-log.txt");
    QCoro::Task<QString> asking =
        FileDialogs::saveFileName(this, tr("Save Diagnostic Log"), suggested, tr("Text files (*.txt)"));
    const QString path = co_await std::move(asking);
    // This check has to come before any use of self. An empty path also ends the action here, with
    // no notice and nothing written.
    if (!self || path.isEmpty())
        co_return;
    const QString text =
        diagnosticReport(self->m_version, self->m_log ? self->m_log->files() : QStringList());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // part way leaves an existing report as it was.
    QSaveFile out(path);
    const QByteArray bytes = text.toUtf8();
    // The order matters: each step runs only if the one before it worked. The size is compared in
    // bytes, not characters, since UTF-8 text can be longer than the string, and a short write
    // counts as a failure. Leaving without commit() discards the temporary file.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        showToast(self, tr("Diagnostic log not saved: ") + out.errorString(), theme::red(), 5);
        co_return;
    }
    showToast(self, tr("Diagnostic log saved to ") + path, theme::lightGreen(), 3);
}

// The log pointer is moved into m_log, so the body has to test m_log; the parameter is empty by
// then. The sections sit in a scroll area, while the title and the Close row stay outside it and
// remain visible.
AboutDialog::AboutDialog(const QString& version, QWidget* parent, std::shared_ptr<LogFile> log)
    : QDialog(parent), m_version(version), m_log(std::move(log)) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About TARVEK Configurator"));
    setStyleSheet(QStringLiteral("QDialog { background: white; border: 1px solid #aab4c2; } QLabel { "
                                 "font-size: 14px; color: #1d2530; }"));
    setMinimumSize(560, 540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 14);
    auto* title = new QLabel(tr("About TARVEK Configurator"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the scroll area, which is needed because the horizontal scroll
    // bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setStyleSheet(QStringLiteral("background: white;"));
    auto* col = new QVBoxLayout(body);
    col->setSpacing(4);
    const QString home = QStringLiteral(TARVEK_HOMEPAGE_URL);
    // The documentation and forum addresses are built from the homepage value, so changing that
    // value moves all three links.
    const QString docs = home + QStringLiteral("/docs");
    const QString forum = home + QStringLiteral("/forum");
    const QString mail = QStringLiteral(TARVEK_SUPPORT_EMAIL);
    auto* v = new QLabel(tr("Version: ") + version, body);
    v->setObjectName(QStringLiteral("versionText"));
    col->addWidget(v);
    // The window's language: remembered in the settings, used from the next start.
    if (AppSettings* settings = AppSettings::find(parent)) {
        // This section appears only when the parent or one of its ancestors holds settings; with a
        // null parent the search finds nothing and the section is left out.
        col->addWidget(heading(tr("Language"), body));
        auto* languageRow = new QHBoxLayout;
        auto* choice = new QComboBox(body);
        choice->setObjectName(QStringLiteral("languageChoice"));
        choice->setAccessibleName(tr("Language"));
        const QString saved = settings->language();
        for (const LanguageChoice& c : languageChoices()) {
            choice->addItem(c.name, c.code);
            // If the saved code matches no entry, the combo box stays on its first item, which it
            // selects by itself when filled.
            if (c.code == saved)
                choice->setCurrentIndex(choice->count() - 1);
        }
        auto* note = new QLabel(tr("The new language is used from the next start."), body);
        note->setObjectName(QStringLiteral("languageRestartNote"));
        note->setWordWrap(true);
        note->setVisible(false);
        // The settings belong to another object and may go before the dialog does, so the handler
        // checks a guarded pointer.
        QPointer<AppSettings> kept(settings);
        // Connected only after the list is filled and the saved entry selected; earlier, those
        // steps would fire the signal, store a language nobody picked and show the restart note.
        connect(choice, &QComboBox::currentIndexChanged, this, [kept, choice, note] {
            if (!kept)
                return;
            kept->setLanguage(choice->currentData().toString());
            // Writes the choice to the file at once instead of leaving it to a later sync.
            kept->sync();
            note->setVisible(true);
        });
        languageRow->addWidget(choice);
        languageRow->addStretch();
        col->addLayout(languageRow);
        col->addWidget(note);
    }
    col->addWidget(heading(tr("Documentation and Tutorials:"), body));
    col->addWidget(link(docs, docs, body));
    col->addWidget(heading(tr("Learn more about Velmora-Works:"), body));
    col->addWidget(link(home, home, body));
    col->addWidget(heading(tr("Support:"), body));
    col->addWidget(new QLabel(tr("For support, please visit our forum at:"), body));
    col->addWidget(link(forum, forum, body));
    col->addWidget(new QLabel(tr("Or contact us by email:"), body));
    col->addWidget(link(mail, QStringLiteral("mailto:") + mail, body));
    col->addWidget(heading(tr("Third-Party Licenses"), body));
    col->addWidget(new QLabel(tr("This software uses the following third-party libraries:"), body));
    for (const QString& line : licenceLines()) {
        auto* l = new QLabel(line, body);
        l->setObjectName(QStringLiteral("licenceLine"));
        col->addWidget(l);
    }
    if (m_log) {
        col->addWidget(heading(tr("Diagnostic Log"), body));
        auto* where = new QLabel(QFileInfo(m_log->path()).absolutePath(), body);
        where->setObjectName(QStringLiteral("logFolderText"));
        where->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(where);
        auto* logRow = new QHBoxLayout;
        auto* openFolder = new QPushButton(tr("Open Log Folder"), body);
        openFolder->setObjectName(QStringLiteral("openLogFolderButton"));
        const QString folder = QFileInfo(m_log->path()).absolutePath();
        connect(openFolder, &QPushButton::clicked, this, [this, folder] {
            // The folder may not exist yet, so it is created first to give the desktop something
            // to open. The result is not checked here; a failure shows up when opening the folder.
            QDir().mkpath(folder);
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                showToast(this, tr("Cannot open ") + folder, theme::red(), 3);
        });
        auto* save = new QPushButton(tr("Save Diagnostic Log\u2026"), body);
        save->setObjectName(QStringLiteral("saveDiagnosticLogButton"));
        connect(save, &QPushButton::clicked, this, [this] {
            runOwned(this, saveDiagnosticLog(), QStringLiteral("Save Diagnostic Log failed"));
        });
        logRow->addWidget(openFolder);
        logRow->addWidget(save);
        logRow->addStretch();
        col->addLayout(logRow);
    }
    // Takes the spare height, so the sections stay together at the top when the body is shorter
    // than the scroll area.
    col->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 15px;"
                       " font-weight: 600; padding: 8px 16px; border-radius: 6px; }"
                       "QPushButton:hover { background: #eef2f7; }")
            .arg(theme::css(theme::primary())));
    // Closing has nothing left to save, because a language choice is stored when it is made.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    outer->addLayout(row);
}

} // namespace tarvek
