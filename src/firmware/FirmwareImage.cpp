/*
 * Turns a file picked by the user into a checked FirmwareSelection, or into a rejection text that
 * says why not. selectFirmwareFile works in a fixed order: size limit, reading, header through
 * readFirmwareVersion, then signature through validateFirmwareSignature, so the user hears of the
 * first test that fails. The selection is filled in only after the last test; a refusal empties it
 * and then stores the reason.
 */
#include "firmware/FirmwareImage.h"

#include "common/DeviceTexts.h"
#include "common/Errors.h"
#include "common/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <stdexcept>

// The notices are the window's texts, translated there; the tool loads no catalogue and prints
// them in English.

namespace tarvek {

QString FirmwareVersion::text(int major, int minor, int patch, const QString& suffix) {
    return devicetexts::releaseText(major, minor, patch, suffix);
}

QString FirmwareVersion::toString() const {
    return text(major, minor, patch, suffix);
}

namespace {
// Expects the caller to have matched the magic; it checks only the length. Bytes are read as
// quint8 because char may be signed: a major of 200 would otherwise come out as -56.
FirmwareVersion versionAt(const QByteArray& data) {
    if (data.size() < FirmwareVersion::headerEnd)
        throw std::out_of_range("firmware header ends beyond the file");
    FirmwareVersion v;
    v.major = quint8(data[FirmwareVersion::majorOffset]);
    v.minor = quint8(data[FirmwareVersion::minorOffset]);
    v.patch = quint8(data[FirmwareVersion::patchOffset]);
    QString suffix;
    // The suffix ends at the first zero byte or after 16 bytes, so a field filled to the end needs
    // no terminator. "beta" followed by twelve zeros gives four characters.
    for (int i = 0; i < FirmwareVersion::suffixSize; ++i) {
        const quint8 c = quint8(data[FirmwareVersion::suffixOffset + i]);
        if (c == 0)
            break;
        suffix += QChar(c); // each byte one character code
    }
    v.suffix = suffix.trimmed();
    return v;
}
} // namespace

std::optional<FirmwareVersion> readFirmwareVersion(const QByteArray& data) {
    // Must come before the magic loop, which indexes bytes 512 to 514 without a check of its own.
    // Passing it also means versionAt cannot run past the end.
    if (data.size() < FirmwareVersion::headerEnd) {
        diagLog(QStringLiteral("File too short to contain struct at offset 515"));
        return std::nullopt;
    }
    for (int i = 0; i < int(EXPECTED_MAGIC_SIGNATURE.size()); ++i) {
        if (quint8(data[FirmwareVersion::magicOffset + i]) != EXPECTED_MAGIC_SIGNATURE[size_t(i)]) {
            diagLog(QStringLiteral("Magic signature mismatch at offset 512"));
            return std::nullopt;
        }
    }
    try {
        const FirmwareVersion v = versionAt(data);
        diagLog(QStringLiteral("Extracted firmware version: ") + v.toString());
        return v;
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Error extracting version info after magic signature match: ") + errorText(e));
        return std::nullopt;
    }
}

QByteArray expectedSignature() {
    return QByteArray(reinterpret_cast<const char*>(expectedSignatureBytes.data()),
                      qsizetype(expectedSignatureBytes.size()));
}

bool validateFirmwareSignature(const QByteArray& data, const QByteArray& signature) {
    // An empty signature is refused here because indexOf finds an empty pattern at position 0,
    // which would accept every file.
    if (signature.isEmpty() || data.size() < signature.size())
        return false;
    return data.indexOf(signature) >= 0;
}

namespace {
// The largest accepted image, 65,535 pages of 240 bytes, reads "15728400 bytes (15.0 MiB)".
QString sizeText(qint64 bytes) {
    return QCoreApplication::translate("FirmwareImage", "%1 bytes (%2 MiB)")
        .arg(bytes)
        .arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// Why an image without a readable version was refused.
QString versionRejection(const QByteArray& bytes) {
    // Repeats the length test of readFirmwareVersion, whose nullopt does not tell which check
    // failed.
    if (bytes.size() < FirmwareVersion::headerEnd)
        return QCoreApplication::translate(
                   "FirmwareImage",
                   "The file is too short: it has %1 bytes; a firmware image has at least %2.")
            .arg(bytes.size())
            .arg(FirmwareVersion::headerEnd);
    return QCoreApplication::translate(
               "FirmwareImage",
               "The file has no TARVEK firmware header (\"TAR\" and the version at byte %1): "
               "it is not a firmware image for this coupler.")
        .arg(FirmwareVersion::magicOffset);
}
} // namespace

void selectFirmwareFile(FirmwareSelection& selection, const FirmwareOpenDialog& askPath,
                        const NoticeSink& notify) {
    const auto tell = [&notify](const QString& text, NoticeColor color) {
        if (notify)
            notify(Notice{text, color, 3});
    };
    try {
        // A missing dialog callable counts as a cancelled dialog. Returning before any write to
        // selection is what keeps the earlier choice.
        const std::optional<QString> path = askPath ? askPath() : std::nullopt;
        if (!path) {
            tell(QCoreApplication::translate("FirmwareImage", "No file selected"), NoticeColor::red);
            return;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(*path, file.errorString()));
        // The page fields of the transfer are 16 bits: a larger image cannot be numbered. It is
        // refused before it is read.
        const qint64 size = file.size();
        if (size > qint64(maxFirmwarePages) * firmwarePageSize) {
            // Rounds up so that a partly filled last page counts: 15,728,401 bytes make 65,536
            // pages, one more than the limit.
            const qint64 pages = (size + firmwarePageSize - 1) / firmwarePageSize;
            diagLog(QStringLiteral("Firmware file too large: %1 bytes, %2 pages of %3 bytes (at most %4)")
                        .arg(size)
                        .arg(pages)
                        .arg(firmwarePageSize)
                        .arg(maxFirmwarePages));
            tell(QCoreApplication::translate("FirmwareImage", "Invalid firmware file: too large"),
                 NoticeColor::red);
            // clear() also wipes rejection, so the new reason has to be stored after it.
            selection.clear();
            selection.rejection =
                QCoreApplication::translate("FirmwareImage",
                                            "The file is too large: it has %1; the coupler takes at most %2.")
                    .arg(sizeText(size), sizeText(qint64(maxFirmwarePages) * firmwarePageSize));
            return;
        }
        const QByteArray bytes = file.readAll();
        // readAll returns whatever it got before an error and has no failure value, so the file's
        // error state is what reveals a read that was cut short.
        if (file.error() != QFileDevice::NoError)
            throw TarvekException(QStringLiteral("Cannot read %1: %2").arg(*path, file.errorString()));

        const std::optional<FirmwareVersion> version = readFirmwareVersion(bytes);
        if (!version) {
            tell(QCoreApplication::translate("FirmwareImage", "Invalid firmware file: Invalid version"),
                 NoticeColor::red);
            selection.clear();
            selection.rejection = versionRejection(bytes);
            return;
        }
        if (!validateFirmwareSignature(bytes, expectedSignature())) {
            tell(QCoreApplication::translate("FirmwareImage", "Invalid firmware file"), NoticeColor::red);
            selection.clear();
            selection.rejection = QCoreApplication::translate(
                "FirmwareImage", "The file has a firmware header but not the TARVEK signature: it "
                                 "is not a signed image for this coupler.");
            return;
        }
        tell(QCoreApplication::translate("FirmwareImage", "Bin file imported: ") + version->toString(),
             NoticeColor::lightGreen);
        // All checks have passed, so the fields are now replaced together; clearing rejection
        // removes the reason left by an earlier refused file.
        selection.fileSelected = true;
        selection.filePath = *path;
        selection.firmwareBytes = bytes;
        selection.fileVersion = version;
        selection.rejection.clear();
        diagLog(QStringLiteral("File selected: ") + *path);
    } catch (const std::exception& e) {
        // Open and read errors land here, as does a std::exception thrown by the dialog; notice,
        // log and rejection all carry the same error text.
        tell(errorText(e), NoticeColor::red);
        diagLog(QStringLiteral("Error selecting firmware file: ") + errorText(e));
        selection.clear();
        selection.rejection = errorText(e);
    }
}

} // namespace tarvek
