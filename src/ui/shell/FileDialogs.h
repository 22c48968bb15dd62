#pragma once
// The file-open and file-save dialogs of the program, with a hook so tests choose the file
// (FileDialogHooks, queued on the window's seams).
// Both are awaited (the dialog is window-modal; no nested event loop) and complete with the chosen
// path, or an empty string when the user cancelled or the parent went away. When the window
// remembers settings, each dialog (by its title) starts in the folder last chosen in it.
//
//   QCoro::Task<QString> asking = FileDialogs::openFileName(this, title, folder, filter);
//   const QString path = co_await std::move(asking);

#include <QCoro/QCoroTask>
#include <QString>

#include <deque>
#include <functional>

class QWidget;

namespace tarvek::FileDialogs {

// `finalPath`, when given, turns a typed name into the path that will be written (an extension the
// program adds): the dialog shows that final name under the name field while the user types.
QCoro::Task<QString> saveFileName(QWidget* parent, QString title, QString suggestedPath, QString filter,
                                  std::function<QString(const QString&)> finalPath = {});
QCoro::Task<QString> openFileName(QWidget* parent, QString title, QString folder, QString filter);

} // namespace tarvek::FileDialogs

namespace tarvek {

// The paths queued for the next file dialogs of one window (held by its WindowSeams): the next
// dialog returns `path` at once ("" = cancelled) instead of opening.
class FileDialogHooks {
public:
    void setNextPath(const QString& path) { m_queue.push_back(path); }
    bool hasPending() const { return !m_queue.empty(); }
    void clear() { m_queue.clear(); }

    // Used by the dialogs: takes the next queued path (false when none is queued).
    bool takeNext(QString* path);

private:
    std::deque<QString> m_queue;
};

} // namespace tarvek
