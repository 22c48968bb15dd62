/*
 * Saves a coupler's slot configuration to a file, loads it back, and starts offline
 * configurations. Each operation gets its dialog and notice sink as functions, so it runs without
 * knowing the window, and returns nothing when the user backs out, failed on an error, or done.
 * Loading passes through readWholeFile(), which refuses text that is not UTF-8 and names the place
 * of the bad string; only then does the coupler receive the text. The two offline operations also
 * set the coupler's alias and context, and do so only after their main step has succeeded.
 */
#include "files/StationFiles.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "files/RegisterMapCsv.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <functional>

// The notices are the window's texts, translated there; the tool loads no catalogue and prints
// them in English.

namespace tarvek {

namespace {
const QString extension = QStringLiteral(".tarvek");

void tell(const NoticeSink& notify, const QString& text, NoticeColor color) {
    if (notify)
        notify(Notice{text, color, 3});
}

bool isUtf8(QByteArrayView bytes) {
    // Stateless makes a multi-byte character cut off at the end of the bytes count as an error; a
    // decoder with state would hold it back and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes); // decoding happens on this conversion
    Q_UNUSED(text);
    return !decoder.hasError();
}

// Where in the file's records the first string (value or key) that is not UTF-8 stands: read
// once more with every byte as one character, so that the JSON parser sees the raw bytes of
// each string. Empty when the place cannot be told (the file is then no JSON either).
QString placeOfInvalidUtf8(const QByteArray& bytes) {
    using ordered_json = nlohmann::ordered_json;
    // The ordered variant keeps object keys in file order, so the first bad string found is also
    // the first one in the file.
    ordered_json file;
    try {
        // Each byte becomes one character and is encoded again as valid UTF-8, which the parser
        // accepts. A stray byte E9 is parsed as the character U+00E9, and rawOf() below turns it
        // back into the single byte E9 for the check.
        file = ordered_json::parse(QString::fromLatin1(bytes).toStdString());
    } catch (const nlohmann::json::exception&) {
        return QString();
    }
    const auto rawOf = [](const std::string& s) { return QString::fromStdString(s).toLatin1(); };
    // A std::function, because a lambda cannot call itself by its own name. It returns the path of
    // the first bad string, or an empty text when there is none below this value.
    std::function<QString(const ordered_json&, const QString&)> find;
    find = [&](const ordered_json& j, const QString& path) -> QString {
        if (j.is_string())
            return isUtf8(rawOf(j.get<std::string>())) ? QString() : path;
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                const QByteArray key = rawOf(it.key());
                // A bad key cannot be printed in the message, so only its parent's path and the
                // words "a key" are given.
                if (!isUtf8(key))
                    return (path.isEmpty() ? QString() : path + QLatin1Char(' ')) + QStringLiteral("a key");
                // Keys are added in quotes and array positions in brackets, counted from 0. A bad
                // second element of list "b" inside object "a" is reported as "a" "b"[1].
                const QString at = (path.isEmpty() ? QString() : path + QLatin1Char(' ')) + QLatin1Char('"') +
                                   QString::fromUtf8(key) + QLatin1Char('"');
                if (QString found = find(it.value(), at); !found.isEmpty())
                    return found;
            }
        } else if (j.is_array()) {
            for (size_t i = 0; i < j.size(); ++i) {
                if (QString found = find(j[i], path + QStringLiteral("[%1]").arg(i)); !found.isEmpty())
                    return found;
            }
        }
        return QString();
    };
    if (file.is_array()) {
        // Each element of the top array is taken as one slot and numbered from 1, so a bad "name"
        // in the second gives: Slot 2: "name".
        for (size_t i = 0; i < file.size(); ++i)
            if (QString found = find(file[i], QString()); !found.isEmpty())
                return QStringLiteral("Slot %1: %2").arg(i + 1).arg(found);
    }
    // This also catches an array element that is itself a bad string: the loop above gets its
    // empty path back, which looks like no find, while this call gives "top level[0]" for the
    // first element.
    return find(file, QStringLiteral("top level"));
}

// The station file's text. Its strings must be UTF-8: a file with other bytes is refused rather
// than loaded with replacement characters.
QString readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it managed to read and has no failure result of its own, so a
    // read that broke off shows only in error().
    if (file.error() != QFileDevice::NoError)
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // The whole file is tested first; the costly second parse runs only to word the message. Bad
    // bytes outside any string make that parse fail, and the general text is used.
    if (!isUtf8(bytes)) {
        const QString place = placeOfInvalidUtf8(bytes);
        throw TarvekException(place.isEmpty() ? QStringLiteral("The file is not valid UTF-8 text")
                                              : place + QStringLiteral(" is not valid UTF-8 text"));
    }
    return QString::fromUtf8(bytes);
}
} // namespace

SaveResult saveFile(const QString& path, const QString& text) {
    // The helper returns a text only on failure, so a value here means the file was not saved.
    if (const auto error = writeTextFileWhole(path, text)) {
        diagLog(QStringLiteral("Error to save: ") + *error);
        return SaveResult{false, *error};
    }
    diagLog(QStringLiteral("File Saved at: ") + path);
    return SaveResult{true, QString()};
}

QString withConfigExtension(const QString& path) {
    // "plant" becomes "plant.tarvek", while "plant.tarvek" is returned unchanged.
    return path.contains(extension) ? path : path + extension;
}

FileOpResult exportConfiguration(const Tarvek& coupler, const SaveDialog& askPath, const NoticeSink& notify) {
    // Checked before the dialog, so the user is not asked for a path when there is nothing to
    // save.
    if (coupler.slots.empty()) {
        tell(notify, QCoreApplication::translate("StationFiles", "No slots found"), NoticeColor::red);
        return FileOpResult::nothing;
    }
    const SaveDialogRequest request{QCoreApplication::translate("StationFiles", "Save configuration file"),
                                    coupler.alias + extension, configFileFilter, QStringLiteral("/")};
    const std::optional<QString> chosen = askPath ? askPath(request) : std::nullopt;
    if (!chosen)
        return FileOpResult::nothing;
    QString text;
    try {
        // The text is produced before any file is opened, so an exception here leaves an existing
        // file at the chosen path untouched.
        text = coupler.getSlotsConfigFile();
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Error to save: ") + errorText(e));
        tell(notify, errorText(e), NoticeColor::red);
        return FileOpResult::failed;
    }
    const SaveResult saved = saveFile(withConfigExtension(*chosen), text);
    if (!saved.ok) {
        tell(notify, QCoreApplication::translate("StationFiles", "Error to save: ") + saved.error,
             NoticeColor::red);
        return FileOpResult::failed;
    }
    tell(notify, QCoreApplication::translate("StationFiles", "Saved configuration to file"),
         NoticeColor::lightGreen);
    return FileOpResult::done;
}

FileOpResult importConfiguration(Tarvek& coupler, const OpenDialog& askPath, const NoticeSink& notify) {
    // The dialog, the reading and the loading share one try block, so a standard exception from
    // any of them ends as a red notice and not in the caller.
    try {
        const std::optional<QString> path = askPath ? askPath() : std::nullopt;
        if (!path) {
            tell(notify, QCoreApplication::translate("StationFiles", "No file selected"), NoticeColor::red);
            return FileOpResult::nothing;
        }
        // The argument is evaluated first: an unreadable file or one with bad text throws before
        // the coupler is touched.
        coupler.setSlotsConfigFile(readWholeFile(*path));
        tell(notify, QCoreApplication::translate("StationFiles", "Configuration imported from file"),
             NoticeColor::lightGreen);
        return FileOpResult::done;
    } catch (const std::exception& e) {
        tell(notify, errorText(e), NoticeColor::red);
        return FileOpResult::failed;
    }
}

FileOpResult openOfflineConfiguration(Tarvek& coupler, const OpenDialog& askPath, const NoticeSink& notify) {
    try {
        const std::optional<QString> path = askPath ? askPath() : std::nullopt;
        if (!path) {
            tell(notify, QCoreApplication::translate("StationFiles", "No file selected"), NoticeColor::red);
            return FileOpResult::nothing;
        }
        const QString text = readWholeFile(*path);
        // Logged before loading, so the content is in the log even when the coupler rejects it.
        diagLog(QStringLiteral("File content: ") + text);
        coupler.setSlotsConfigFile(text);
        // Alias and context are set only after the load has returned. If it throws, this function
        // changes neither, and the coupler is not switched to offline mode.
        coupler.alias = couplertexts::defaultAlias;
        tell(notify, QCoreApplication::translate("StationFiles", "Configuration imported from file"),
             NoticeColor::lightGreen);
        coupler.context = ContextOptions::offlineMode;
        return FileOpResult::done;
    } catch (const std::exception& e) {
        tell(notify, errorText(e), NoticeColor::red);
        return FileOpResult::failed;
    }
}

FileOpResult createOfflineConfiguration(Tarvek& coupler, const AddModuleDialog& addModule) {
    // A missing dialog and one that returns false end alike, before the alias or context is
    // changed. No notice is given, since the function has no sink.
    if (!addModule || !addModule())
        return FileOpResult::nothing;
    coupler.context = ContextOptions::offlineMode;
    coupler.alias = couplertexts::defaultAlias;
    return FileOpResult::done;
}

} // namespace tarvek
