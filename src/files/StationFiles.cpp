#include "files/StationFiles.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "files/RegisterMapCsv.h"

#include <QFile>

namespace tarvek {

namespace {
const QString extension = QStringLiteral(".tarvek");

void tell(const NoticeSink& notify, const QString& text, NoticeColor color) {
    if (notify)
        notify(Notice{text, color, 3});
}

QString readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(bytes);
}
} // namespace

SaveResult saveFile(const QString& path, const QString& text) {
    if (const auto error = writeTextFileWhole(path, text)) {
        diagLog(QStringLiteral("Error to save: ") + *error);
        return SaveResult{false, *error};
    }
    diagLog(QStringLiteral("File Saved at: ") + path);
    return SaveResult{true, QString()};
}

QString withConfigExtension(const QString& path) {
    return path.contains(extension) ? path : path + extension;
}

FileOpResult exportConfiguration(const Tarvek& coupler, const SaveDialog& askPath, const NoticeSink& notify) {
    if (coupler.slots.empty()) {
        tell(notify, QStringLiteral("No slots found"), NoticeColor::red);
        return FileOpResult::nothing;
    }
    const SaveDialogRequest request{QStringLiteral("Save configuration file"), coupler.alias + extension,
                                    configFileFilter, QStringLiteral("/")};
    const std::optional<QString> chosen = askPath ? askPath(request) : std::nullopt;
    if (!chosen)
        return FileOpResult::nothing;
    QString text;
    try {
        text = coupler.getSlotsConfigFile();
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Error to save: ") + errorText(e));
        tell(notify, errorText(e), NoticeColor::red);
        return FileOpResult::failed;
    }
    const SaveResult saved = saveFile(withConfigExtension(*chosen), text);
    if (!saved.ok) {
        tell(notify, QStringLiteral("Error to save: ") + saved.error, NoticeColor::red);
        return FileOpResult::failed;
    }
    tell(notify, QStringLiteral("Saved configuration to file"), NoticeColor::lightGreen);
    return FileOpResult::done;
}

FileOpResult importConfiguration(Tarvek& coupler, const OpenDialog& askPath, const NoticeSink& notify) {
    try {
        const std::optional<QString> path = askPath ? askPath() : std::nullopt;
        if (!path) {
            tell(notify, QStringLiteral("No file selected"), NoticeColor::red);
            return FileOpResult::nothing;
        }
        coupler.setSlotsConfigFile(readWholeFile(*path));
        tell(notify, QStringLiteral("Configuration imported from file"), NoticeColor::lightGreen);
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
            tell(notify, QStringLiteral("No file selected"), NoticeColor::red);
            return FileOpResult::nothing;
        }
        const QString text = readWholeFile(*path);
        diagLog(QStringLiteral("File content: ") + text);
        coupler.setSlotsConfigFile(text);
        coupler.alias = QStringLiteral("TARVEK");
        tell(notify, QStringLiteral("Configuration imported from file"), NoticeColor::lightGreen);
        coupler.context = ContextOptions::offlineMode;
        return FileOpResult::done;
    } catch (const std::exception& e) {
        tell(notify, errorText(e), NoticeColor::red);
        return FileOpResult::failed;
    }
}

FileOpResult createOfflineConfiguration(Tarvek& coupler, const AddModuleDialog& addModule) {
    if (!addModule || !addModule())
        return FileOpResult::nothing;
    coupler.context = ContextOptions::offlineMode;
    coupler.alias = QStringLiteral("TARVEK");
    return FileOpResult::done;
}

} // namespace tarvek
