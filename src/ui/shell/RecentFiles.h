#pragma once
// The pop-up list of recent files under a button that opens a file: one entry per remembered
// file, newest first (a file that is gone is greyed, and clicking it removes it from the list with
// a notice), then "Browse…" for the file dialog.

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace tarvek {

extern const QString recentBrowseText;
extern const QString recentGoneText; // "%1 no longer exists; removed from the recent files"

// Pops the list up beside `anchor` (no event loop of its own) and returns it; it deletes itself
// when closed. `list` names the remembered list (AppSettings::stationFiles, …).
QMenu* popupRecentFiles(QWidget* anchor, const QString& list, const QStringList& files,
                        std::function<void(const QString& path)> onOpen, std::function<void()> onBrowse);

// An entry of the list: `onOpen(path)` when the file is there, otherwise the file is removed from
// `list` and a red notice on `context` says so.
void openRecentFile(QWidget* context, const QString& list, const QString& path,
                    const std::function<void(const QString& path)>& onOpen);

} // namespace tarvek
