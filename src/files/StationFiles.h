#pragma once
// The station-file operations of the module configuration screen, without widgets: export,
// import into a connected coupler, open an offline configuration and create one. Dialog
// results come in through the callables the screen passes (the chosen path, or nullopt when
// the user cancelled); what the user is told goes out through a NoticeSink. The conversions
// themselves are Tarvek::getSlotsConfigFile / setSlotsConfigFile.

#include "common/Notice.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarvek {

class Tarvek;

// The save dialog of the export.
struct SaveDialogRequest {
    QString title;         // "Save configuration file"
    QString suggestedName; // alias + ".tarvek"
    QString filter;        // "tarvek"
    QString initialFolder; // "/"
};
using SaveDialog = std::function<std::optional<QString>(const SaveDialogRequest&)>;

// The open dialog of import and open (one file, filter "tarvek").
inline const QString configFileFilter = QStringLiteral("tarvek");
using OpenDialog = std::function<std::optional<QString>()>;

// The add-module dialog of "Create Offline Configuration File": true when the user added a module
// (the dialog itself adds it to the coupler).
using AddModuleDialog = std::function<bool()>;

struct SaveResult {
    bool ok = false;
    QString error; // why the write failed
};

// _saveFile: writes the text (UTF-8) to the path whole or not at all (QSaveFile). Logs
// "File Saved at: <path>" or "Error to save: <error>".
SaveResult saveFile(const QString& path, const QString& text);

// The export's file name: ".tarvek" appended unless the path contains it anywhere.
QString withConfigExtension(const QString& path);

enum class FileOpResult {
    nothing, // cancelled or refused before anything changed (a notice may have been sent)
    done,    // the operation succeeded; the screen rebuilds
    failed,  // the operation failed (a red notice was sent); the station is as it was
};

// _handleExportConfiguration: "No slots found" without slots (the dialog is not opened); the
// dialog; the file; "Saved configuration to file" (light green, 3 s) only when it was written.
FileOpResult exportConfiguration(const Tarvek& coupler, const SaveDialog& askPath, const NoticeSink& notify);

// _handleImportConfiguration: loads a file into the slots read from the device.
// Sends "No file selected" (red, 3 s) when cancelled, "Configuration imported from file" (light
// green, 3 s) on success, the error's text (red, 3 s) otherwise.
FileOpResult importConfiguration(Tarvek& coupler, const OpenDialog& askPath, const NoticeSink& notify);

// "Open Offline Configuration File": loads a file (creating the slots when there are none),
// then sets alias "TARVEK" and context offlineMode. Notices as for import.
FileOpResult openOfflineConfiguration(Tarvek& coupler, const OpenDialog& askPath, const NoticeSink& notify);

// "Create Offline Configuration File": runs the add-module dialog; when a module was added, sets
// context offlineMode and alias "TARVEK" (done). Cancelling changes nothing (nothing).
FileOpResult createOfflineConfiguration(Tarvek& coupler, const AddModuleDialog& addModule);

} // namespace tarvek
