#pragma once
// Firmware image files: the header check (magic "TAR" at offset 512, version at 515..533), the
// version it carries, the "TARVEK_SIG" signature, and the "Select File" procedure of the
// firmware update screen without its dialog.

#include "common/Notice.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarvek {

// The 3-byte magic at offset 512: "TAR".
inline constexpr std::array<std::uint8_t, 3> EXPECTED_MAGIC_SIGNATURE = {'T', 'A', 'R'};
// The 10-byte signature somewhere in every image: "TARVEK_SIG".
inline constexpr std::array<std::uint8_t, 10> expectedSignatureBytes = {'T', 'A', 'R', 'V', 'E',
                                                                        'K', '_', 'S', 'I', 'G'};

// An image goes to the coupler in pages of 240 bytes whose index and count are 16-bit fields:
// at most 65,535 pages (15,728,400 bytes).
inline constexpr int firmwarePageSize = 240;
inline constexpr int maxFirmwarePages = 0xFFFF;

struct FirmwareVersion {
    static constexpr int magicOffset = 512;
    static constexpr int majorOffset = 515;
    static constexpr int minorOffset = 516;
    static constexpr int patchOffset = 517;
    static constexpr int suffixOffset = 518;
    static constexpr int suffixSize = 16;
    static constexpr int headerEnd = suffixOffset + suffixSize; // 534: shorter files are no image

    int major = 0;
    int minor = 0;
    int patch = 0;
    QString suffix;

    // "v1.2.0", or "v1.2.0-beta" with a suffix.
    QString toString() const;
    // The same text form for any version numbers (the coupler's own version).
    static QString text(int major, int minor, int patch, const QString& suffix);

    bool operator==(const FirmwareVersion&) const = default;
};

// The header check: the version of an image, or nullopt (with the reason in the diagnostic log:
// "File too short to contain struct at offset 515", "Magic signature mismatch at offset 512").
// Logs "Extracted firmware version: " and the text form on success.
std::optional<FirmwareVersion> readFirmwareVersion(const QByteArray& data);

// True when the bytes of signature occur in data as one run, at any offset.
bool validateFirmwareSignature(const QByteArray& data, const QByteArray& signature);
QByteArray expectedSignature(); // expectedSignatureBytes as a QByteArray

// What the firmware update screen keeps about the chosen file.
struct FirmwareSelection {
    bool fileSelected = false;
    QString filePath;
    QByteArray firmwareBytes;
    std::optional<FirmwareVersion> fileVersion;
    // Why the last file was refused, in the user's words (empty when none was): shown under the
    // notice, e.g. "The file has 400 bytes; a firmware image has at least 534."
    QString rejection;

    void clear() { *this = FirmwareSelection(); }
};

// The file-open dialog as the screen runs it (single file, extension "bin"): the chosen path,
// or nullopt when the user cancelled.
using FirmwareOpenDialog = std::function<std::optional<QString>()>;

// "Select File": asks for a file, reads it whole and checks it. Every outcome is a notice
// (red 3 s for rejections, light green 3 s "Bin file imported: v..." for an accepted image).
// A cancelled dialog keeps the earlier selection; a rejected file clears it; a file of more than
// maxFirmwarePages pages is refused before it is read. Never throws.
void selectFirmwareFile(FirmwareSelection& selection, const FirmwareOpenDialog& askPath,
                        const NoticeSink& notify);

} // namespace tarvek
