#include "ui/shell/FileDialogs.h"

#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/WindowSeams.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace tarvek {

bool FileDialogHooks::takeNext(QString* path) {
    if (m_queue.empty())
        return false;
    *path = m_queue.front();
    m_queue.pop_front();
    return true;
}

} // namespace tarvek

namespace tarvek::FileDialogs {

namespace {
// The path queued on the seams of parent's window, if any.
bool takeNext(QWidget* parent, QString* path) {
    WindowSeams* seams = WindowSeams::find(parent);
    return seams && seams->files.takeNext(path);
}

// The folder a dialog starts in: the one last chosen in a dialog of this title (the suggested
// name kept for a save) when the window remembers one, else what the caller suggested.
QString startingPoint(QWidget* parent, const QString& title, const QString& start, bool save) {
    const AppSettings* settings = AppSettings::find(parent);
    const QString folder = settings ? settings->lastFolder(title) : QString();
    if (folder.isEmpty())
        return start;
    if (save && !start.isEmpty() && !QFileInfo(start).isDir())
        return folder + QLatin1Char('/') + QFileInfo(start).fileName();
    return folder;
}

void rememberFolder(QWidget* parent, const QString& title, const QString& path) {
    if (path.isEmpty())
        return;
    if (AppSettings* settings = AppSettings::find(parent))
        settings->setLastFolder(title, QFileInfo(path).absolutePath());
}

// Under the name field of a save dialog: the name the file will be written under.
void showFinalName(QFileDialog* dialog, std::function<QString(const QString&)> finalPath) {
    // The dialog's own widgets: the platform's dialog has no room for the line.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!grid || !edit)
        return;
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("finalNameLabel"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(label, grid->rowCount(), 0, 1, -1);
    auto update = [label, finalPath = std::move(finalPath)](const QString& typed) {
        const QString name = typed.trimmed();
        label->setText(name.isEmpty() ? QString()
                                      : QCoreApplication::translate("FileDialogs", "Will be saved as: %1")
                                            .arg(QFileInfo(finalPath(name)).fileName()));
    };
    QObject::connect(edit, &QLineEdit::textChanged, label, update);
    update(edit->text());
}

QCoro::Task<QString> ask(QWidget* parent, QString title, QString start, QString filter, bool save,
                         std::function<QString(const QString&)> finalPath = {}) {
    QPointer<QWidget> owner(parent);
    QString path;
    if (takeNext(parent, &path)) {
        rememberFolder(owner, title, path);
        co_return path;
    }
    start = startingPoint(parent, title, start, save);
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, title, QString(), filter);
    dialog->setObjectName(save ? QStringLiteral("saveFileDialog") : QStringLiteral("openFileDialog"));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && finalPath)
        showFinalName(dialog, std::move(finalPath));
    // Qt's own dialog: a desktop's native one (portal or platform theme) may open late, elsewhere
    // or not at all, and then completes without the user having seen it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const QFileInfo info(start);
    if (save && !start.isEmpty() && !info.isDir()) {
        dialog->setDirectory(info.absolutePath());
        dialog->selectFile(info.fileName());
    } else if (!start.isEmpty()) {
        dialog->setDirectory(start);
    }
    QPointer<QFileDialog> guard(dialog);
    QCoro::Task<int> shown = showModal(dialog);
    const int result = co_await std::move(shown);
    if (!guard)
        co_return QString();
    const QStringList files = guard->selectedFiles();
    guard->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return QString();
    rememberFolder(owner, title, files.first());
    co_return files.first();
}
} // namespace

QCoro::Task<QString> saveFileName(QWidget* parent, QString title, QString suggestedPath, QString filter,
                                  std::function<QString(const QString&)> finalPath) {
    return ask(parent, std::move(title), std::move(suggestedPath), std::move(filter), true,
               std::move(finalPath));
}

QCoro::Task<QString> openFileName(QWidget* parent, QString title, QString folder, QString filter) {
    return ask(parent, std::move(title), std::move(folder), std::move(filter), false);
}

} // namespace tarvek::FileDialogs
