#pragma once
// The file-open and file-save dialogs of the program, with a hook so tests choose the file.
// Both are awaited (the dialog is window-modal; no nested event loop) and complete with the chosen
// path, or an empty string when the user cancelled or the parent went away. When the window
// remembers settings, each dialog (by its title) starts in the folder last chosen in it.
//
//   QCoro::Task<QString> asking = FileDialogs::openFileName(this, title, folder, filter);
//   const QString path = co_await std::move(asking);

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace tarvek::FileDialogs {

// `finalPath`, when given, turns a typed name into the path that will be written (an extension the
// program adds): the dialog shows that final name under the name field while the user types.
QCoro::Task<QString> saveFileName(QWidget* parent, QString title, QString suggestedPath, QString filter,
                                  std::function<QString(const QString&)> finalPath = {});
QCoro::Task<QString> openFileName(QWidget* parent, QString title, QString folder, QString filter);

// Test hook: the next dialog returns `path` at once ("" = cancelled) instead of opening. Queued.
void setNextPath(const QString& path);
bool hasPending();
void clear();

} // namespace tarvek::FileDialogs
