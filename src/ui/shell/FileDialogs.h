#pragma once
// The file-open and file-save dialogs of the program, with a hook so tests choose the file.
// Both return the chosen path, or an empty string when the user cancelled.

#include <QString>

class QWidget;

namespace tarvek::FileDialogs {

QString getSaveFileName(QWidget* parent, const QString& title, const QString& suggestedPath,
                        const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter);

// Test hook: the next dialog returns `path` at once ("" = cancelled) instead of opening. Queued.
void setNextPath(const QString& path);
bool hasPending();
void clear();

} // namespace tarvek::FileDialogs
