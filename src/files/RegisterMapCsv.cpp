/*
 * Turns a coupler's register descriptors into table rows, the rows into CSV text, and the text
 * into a file that replaces the old one only when it is complete. exportRegisterMapCsv() drives
 * the chain: registerMapRows() collects the rows of the coupler and of each slot, toCsv() joins
 * and quotes them, and writeTextFileWhole() stores the result. The row builders share one column
 * order with the header, so a change of columns must be made in all of them together. Blocks that
 * cannot be exported raise an exception, which the export turns into a notice.
 */
#include "files/RegisterMapCsv.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "modules/Slot.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace tarvek {

const CsvRow& registerMapHeader() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The nine columns must match the field order in couplerRows() and slotRows().
    static const CsvRow header = {
        QStringLiteral("SLOT ORDER"), QStringLiteral("MODULE NAME"),    QStringLiteral("CHANNEL"),
        QStringLiteral("REGISTER"),   QStringLiteral("ADDRESS OFFSET"), QStringLiteral("MODBUS ADDRESS"),
        QStringLiteral("SIZE"),       QStringLiteral("FLOAT BEHAVIOR"), QStringLiteral("STATUS REGISTER"),
    };
    return header;
}

QString regTypeName(MbRegTypes type) {
    switch (type) {
    case MbRegTypes::none:
        return QStringLiteral("none");
    case MbRegTypes::coil:
        return QStringLiteral("coil");
    case MbRegTypes::holding:
        return QStringLiteral("holding");
    case MbRegTypes::input:
        return QStringLiteral("input");
    case MbRegTypes::inputStatus:
        return QStringLiteral("inputStatus");
    case MbRegTypes::statusReport:
        return QStringLiteral("statusReport");
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a new type lacks its case.
    return QString();
}

QString addressPrefix(MbRegTypes type) {
    switch (type) {
    case MbRegTypes::coil:
        return QStringLiteral("0");
    case MbRegTypes::holding:
        return QStringLiteral("4");
    case MbRegTypes::input:
        return QStringLiteral("3");
    case MbRegTypes::inputStatus:
        return QStringLiteral("1");
    case MbRegTypes::none:
    case MbRegTypes::statusReport:
        return QString();
    }
    return QString();
}

QString addressCell(const QString& prefix, int registerNumber) {
    // Prefix "4" and number 13 give ="400013". Five is a minimum width, so a longer number is not
    // cut. The quotes belong to the cell itself; csvField() later doubles them, and the file then
    // holds "=""400013""".
    return QStringLiteral("=\"") + prefix +
           QStringLiteral("%1").arg(registerNumber, 5, 10, QLatin1Char('0')) + QStringLiteral("\"");
}

std::vector<CsvRow> couplerRows(const std::vector<ModbusDescriptor>& couplerDescriptors) {
    std::vector<CsvRow> rows;
    for (const auto& block : couplerDescriptors) {
        // Only holding registers carry a prefix in the coupler's rows.
        const QString prefix =
            block.regType == MbRegTypes::holding ? addressPrefix(block.regType) : QString();
        // An empty status list is allowed and gives "N/A" in the last column; only a list that is
        // present but too short is an error. Eight registers with five entries throw, eight with
        // none export normally, and surplus entries are ignored.
        const bool hasEntries = !block.statusRegisters.empty();
        // qMax keeps a negative amount from becoming a huge unsigned number in the cast and
        // throwing for a block that has no rows.
        if (hasEntries && block.statusRegisters.size() < size_t(qMax(block.regAmount, 0)))
            throw std::out_of_range(
                QStringLiteral("Coupler register block at %1 has %2 registers but %3 status entries")
                    .arg(block.posStart)
                    .arg(block.regAmount)
                    .arg(block.statusRegisters.size())
                    .toStdString());
        // The offset column counts from 0 and the address column from 1: a holding block at
        // posStart 100 starts with offset 100 and address ="400101". The check above keeps the
        // status index within the list.
        for (int k = 0; k < block.regAmount; ++k) {
            rows.push_back({
                QStringLiteral("0"),
                QStringLiteral("TARVEK"),
                QStringLiteral("1"),
                regTypeName(block.regType),
                QString::number(block.posStart + k),
                addressCell(prefix, block.posStart + k + 1),
                QString::number(block.regLengthBits),
                QStringLiteral("N/A"),
                hasEntries ? block.statusRegisters[size_t(k)].description : QStringLiteral("N/A"),
            });
        }
    }
    return rows;
}

namespace {
bool isInputKind(MbRegTypes t) {
    // Everything else, including none and statusReport, counts as output when slotRows() decides
    // whether to restart the channel numbers.
    return t == MbRegTypes::input || t == MbRegTypes::inputStatus;
}

QString floatBehaviorText(const SlotIoCfg& cfg, const ModbusDescriptor& block) {
    // Only temperature slots have a float format, so the block's option is not consulted for any
    // other slot.
    if (!cfg.isTemperatureSlot)
        return QStringLiteral("N/A");
    switch (block.tempOptions) {
    case TempOptions::floatIEEE754:
        return QStringLiteral("IEEE754");
    case TempOptions::unitAndDecimal:
        return QStringLiteral("Integer and Decimal");
    case TempOptions::none:
        return QStringLiteral("N/A");
    }
    return QStringLiteral("N/A");
}

// How many rows a block gets depends on what it describes: one per status entry, one per channel
// for digital outputs, and otherwise one per register. For status blocks the count is the list
// size, which keeps the index in slotRows() in range.
int rowCount(const ModbusDescriptor& block) {
    if (block.ioType == SlotIoType::status)
        return int(block.statusRegisters.size());
    if (block.ioType == SlotIoType::ioDO)
        return block.channelNumber;
    return block.regAmount;
}
} // namespace

std::vector<CsvRow> slotRows(const Slot& slot) {
    const SlotIoCfg& cfg = slot.slotCfg;
    // A combo slot has both input and output bytes, digital or analog. Only there do inputs and
    // outputs number their channels separately.
    const bool combo = (cfg.digitalInputsBytes > 0 || cfg.analogInputsBytes > 0) &&
                       (cfg.digitalOutputsBytes > 0 || cfg.analogOutputsBytes > 0);
    std::vector<CsvRow> rows;
    rows.push_back(registerMapHeader());
    int channel = 1;
    bool previousInput = true; // the kind before the first block counts as input
    for (const auto& block : slot.slotMapDescriptor) {
        const bool input = isInputKind(block.regType);
        // The numbering otherwise runs on across blocks. Four input rows followed by two output
        // rows are numbered 1 to 4 and then 1 to 2 in a combo slot, but 1 to 6 in any other.
        if (combo && input != previousInput)
            channel = 1;
        previousInput = input;
        const QString prefix = addressPrefix(block.regType);
        const bool status = block.ioType == SlotIoType::status;
        const int count = rowCount(block);
        for (int l = 0; l < count; ++l, ++channel) {
            // In a temperature slot two consecutive rows share one channel: the running numbers 1,
            // 2, 3, 4 are shown as 1, 1, 2, 2 by the integer division.
            const int shown = cfg.isTemperatureSlot ? (channel + 1) / 2 : channel;
            rows.push_back({
                QString::number(cfg.slotIndex),
                cfg.name,
                QString::number(shown),
                regTypeName(block.regType),
                QString::number(block.posStart + l),
                addressCell(prefix, block.posStart + l + 1),
                QString::number(block.regLengthBits),
                floatBehaviorText(cfg, block),
                status ? block.statusRegisters[size_t(l)].description : QStringLiteral("N/A"),
            });
        }
    }
    return rows;
}

std::vector<CsvRow> registerMapRows(const Tarvek& coupler) {
    std::vector<CsvRow> rows;
    rows.push_back(registerMapHeader());
    // couplerRows() returns a temporary that lives for the whole loop, so its rows can be moved
    // out. A std::out_of_range from it passes through to the caller.
    for (auto& r : couplerRows(coupler.couplerDescriptors))
        rows.push_back(std::move(r));
    // A row without fields becomes a bare line end in toCsv(), which separates the coupler's part
    // from the slots.
    rows.push_back(CsvRow());
    for (const auto& slot : coupler.slots)
        for (auto& r : slotRows(*slot))
            rows.push_back(std::move(r));
    return rows;
}

namespace {
QString csvField(const QString& field) {
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quote)
        return field;
    QString inner = field;
    // Inner quotes are doubled before the outer pair is added; the other way round the enclosing
    // quotes would be doubled too.
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}
} // namespace

QString toCsv(const std::vector<CsvRow>& rows) {
    QString text;
    for (const auto& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += csvField(row[i]);
        }
        // The line end follows the last row as well, so the text always closes with CRLF unless
        // there are no rows at all.
        text += QStringLiteral("\r\n");
    }
    return text;
}

CsvSaveDialogRequest csvSaveDialogRequest(const Tarvek& coupler) {
    return CsvSaveDialogRequest{QCoreApplication::translate("RegisterMapCsv", "Save CSV file"),
                                coupler.alias + QStringLiteral("_registers.csv"), QStringLiteral("csv")};
}

std::optional<QString> writeTextFileWhole(const QString& path, const QString& text) {
    // The data goes to a temporary file first, and the target path is untouched until commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
    // Every step is checked before the save is committed: QSaveFile::commit() renames the new
    // file over the old one even when the flush inside it fails (it only remembers errors of
    // write()), which on a full disk would leave a truncated file where the old one was.
    const auto abandon = [&file, &path](const QString& what, const QString& why) {
        const QString error = QStringLiteral("Cannot %1 %2: %3").arg(what, path, why);
        file.cancelWriting(); // the temporary file is removed; the old file stays as it was
        return error;
    };
    const QByteArray bytes = text.toUtf8();
    // A negative result is an error and a smaller one a short write; they get different texts
    // because a count only makes sense for the second.
    if (const qint64 written = file.write(bytes); written != bytes.size())
        return abandon(QStringLiteral("write"), written < 0 ? file.errorString()
                                                            : QStringLiteral("%1 of %2 bytes written (%3)")
                                                                  .arg(written)
                                                                  .arg(bytes.size())
                                                                  .arg(file.errorString()));
    // write() may only have filled a buffer. flush() hands the data to the system, so a full disk
    // can show up here, while the old file is still in place.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return abandon(QStringLiteral("write"), file.errorString());
#ifdef Q_OS_UNIX
    // Some file systems report a full disk only when the data reach it.
    if (const int fd = file.handle(); fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return abandon(QStringLiteral("write"), QString::fromLocal8Bit(std::strerror(errno)));
#endif
    // An fsync refused with EINVAL or ENOTSUP also arrives here, as it means the target cannot be
    // synced and not that data was lost. Only this rename makes the new content visible under the
    // path.
    if (!file.commit())
        return QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

// The notice and the dialog title are the window's texts (translated there); the file is English.
CsvExportResult exportRegisterMapCsv(const Tarvek& coupler, const CsvSaveDialog& askPath,
                                     const NoticeSink& notify) {
    // Shared end of the failure paths: it logs in English, shows the translated notice if there is
    // a sink, and returns the result so that callers can return it directly.
    const auto fail = [&notify](const QString& error) {
        diagLog(QStringLiteral("Error exporting CSV file: ") + error);
        if (notify)
            notify(Notice{QCoreApplication::translate("RegisterMapCsv", "Error exporting CSV file: ") + error,
                          NoticeColor::red, 3});
        return CsvExportResult::failed;
    };
    QString text;
    try {
        // The text is complete before the dialog opens, so a coupler that cannot be exported fails
        // without asking for a path, and the file holds the state from before the dialog.
        text = toCsv(registerMapRows(coupler));
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
    // A missing dialog function is treated like a cancelled dialog.
    const std::optional<QString> path = askPath ? askPath(csvSaveDialogRequest(coupler)) : std::nullopt;
    if (!path) {
        diagLog(QStringLiteral("Any file was selected"));
        return CsvExportResult::cancelled;
    }
    if (const auto error = writeTextFileWhole(*path, text))
        return fail(*error);
    diagLog(QStringLiteral("CSV file exported successfully: ") + *path);
    return CsvExportResult::written;
}

} // namespace tarvek
