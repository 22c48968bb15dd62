/*
 * Checks how a firmware image is accepted: reading the version header, finding the signature,
 * running the file selection that combines both, and cutting the bytes into page packets. One
 * helper builds images in memory, so a test can spoil a single property, such as the length or the
 * magic bytes, and leave the rest valid. The selection tests write such images to a temporary
 * directory and pass one FirmwareSelection through several calls, so a call starts from what the
 * previous one left. Log lines and notices are compared as text, so a change of wording shows up
 * here.
 */
#include "firmware/FirmwareImage.h"
#include "firmware/UpdateFirmwarePacket.h"

#include "LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvek;

namespace {
// An image of the given length with a header for v<major>.<minor>.<patch> and the suffix bytes,
// and the signature at the given offset (negative: none).
QByteArray image(int length, const QByteArray& suffix = QByteArray(), int signatureAt = 600) {
    // The filler 0x11 is neither zero nor a letter of the magic or the signature, so a match can
    // come only from the bytes placed below.
    QByteArray b(length, '\x11');
    // The header ends at 512 + 3 magic + 3 version + 16 suffix = 534. A shorter image gets none of
    // it, since a partial replace would change the length.
    if (length >= 534) {
        b.replace(512, 3, "TAR");
        b[515] = 1;
        b[516] = 2;
        b[517] = 0;
        // The field is made exactly 16 bytes, so the replace below keeps the image length: "beta"
        // becomes 4 letters and 12 zero bytes, and a 16-letter suffix gets no zero at all.
        QByteArray field = suffix.left(16);
        field.append(QByteArray(16 - field.size(), '\0'));
        b.replace(518, 16, field);
    }
    // The offset plus 10 must not exceed the length, or the image would grow. That is why the 533-
    // and 534-byte images below pass an offset of their own instead of the default 600.
    if (signatureAt >= 0)
        b.replace(signatureAt, 10, "TARVEK_SIG");
    return b;
}
} // namespace

// The suffix text ends at the first zero byte and loses the blanks around it. If nothing is left,
// the hyphen goes as well.
TEST(FirmwareImage, VersionTextForms) {
    const struct {
        QByteArray suffixField;
        const char* text;
    } cases[] = {
        {QByteArray("beta"), "v1.2.0-beta"},
        {QByteArray(16, '\0'), "v1.2.0"},
        {QByteArray("  rc1  "), "v1.2.0-rc1"},
        {QByteArray("abcdefghijklmnop"), "v1.2.0-abcdefghijklmnop"}, // no zero byte: all 16
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        const auto v = readFirmwareVersion(image(1000, c.suffixField));
        // Stops here on an empty result, because the next line dereferences it.
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->toString(), c.text);
        EXPECT_TRUE(log.contains(QStringLiteral("Extracted firmware version: ") + c.text));
    }
    EXPECT_EQ(FirmwareVersion::text(1, 0, 0, QStringLiteral("alpha")), "v1.0.0-alpha");
}

TEST(FirmwareImage, HeaderRejections) {
    testsupport::LogCapture log;
    // One byte short of the 534 a header needs. The log names offset 515 because the version
    // fields start there, after the three magic letters: 515 + 3 + 16 = 534.
    EXPECT_FALSE(readFirmwareVersion(image(533, {}, 100)));
    EXPECT_TRUE(log.contains(QStringLiteral("File too short to contain struct at offset 515")));
    QByteArray bad = image(1000);
    // Spoils the last magic letter only, so a comparison that stopped after two letters would be
    // caught.
    bad[514] = 'X';
    EXPECT_FALSE(readFirmwareVersion(bad));
    EXPECT_TRUE(log.contains(QStringLiteral("Magic signature mismatch at offset 512")));
    // The boundary from the other side: 534 bytes are enough.
    EXPECT_TRUE(readFirmwareVersion(image(534, {}, 100)));
}

// The signature counts wherever its ten bytes stand together in order, and no version header is
// needed for it: the second image is nothing but the signature.
TEST(FirmwareImage, SignatureSearch) {
    const QByteArray sig = expectedSignature();
    EXPECT_EQ(sig, QByteArray("TARVEK_SIG"));
    EXPECT_TRUE(validateFirmwareSignature(image(1000, {}, 990), sig)); // last byte is the file's last
    EXPECT_TRUE(validateFirmwareSignature(QByteArray("TARVEK_SIG"), sig));
    EXPECT_FALSE(validateFirmwareSignature(image(1000, {}, -1), sig));
    // Shorter than the signature itself; the search has to answer false without reading past the
    // end.
    EXPECT_FALSE(validateFirmwareSignature(QByteArray("TARVEK_SI"), sig));
    EXPECT_FALSE(validateFirmwareSignature(QByteArray("xxSIG_TARVEKxx"), sig)); // letters in another order
    EXPECT_FALSE(validateFirmwareSignature(QByteArray("KEVRAT_GIS_"), sig));
}

// "Select File": every outcome, the notices and the selection left behind.
TEST(FirmwareImage, SelectingAFile) {
    QTemporaryDir dir;
    // The file closes when f goes out of scope on return, so the bytes are on disk before a
    // selection opens the path.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // The smallest acceptable file. The signature at 524 to 533 lies inside the suffix field,
    // which starts at 518. The version still reads "beta", because the zero byte at 522 ends the
    // text before the signature begins.
    const QString good = write("good.bin", image(534, "beta", 524));
    const QString shortFile = write("short.bin", image(533, {}, 100));
    const QString unsigned_ = write("nosig.bin", image(2000, {}, -1));
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    // The signature stays in place and only the first magic letter is spoiled, so the rejection
    // can come from the header alone.
    QByteArray noHeaderBytes = image(2000, {}, 1500);
    noHeaderBytes[512] = 'X';
    const QString noHeader = write("noheader.bin", noHeaderBytes);

    FirmwareSelection sel;
    std::vector<Notice> notices;
    const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
    // Turns a fixed answer into the callable that stands in for the file dialog; nullopt means
    // cancelled. The inner lambda copies p because it outlives the parameter.
    const auto choose = [](std::optional<QString> p) { return [p] { return p; }; };

    testsupport::LogCapture log;
    selectFirmwareFile(sel, choose(good), sink);
    ASSERT_TRUE(sel.fileSelected);
    EXPECT_EQ(sel.filePath, good);
    EXPECT_EQ(sel.firmwareBytes.size(), 534);
    EXPECT_EQ(sel.fileVersion->toString(), "v1.2.0-beta");
    EXPECT_EQ(notices.back(),
              (Notice{QStringLiteral("Bin file imported: v1.2.0-beta"), NoticeColor::lightGreen, 3}));
    EXPECT_TRUE(log.contains(QStringLiteral("File selected: ") + good));

    selectFirmwareFile(sel, choose(std::nullopt), sink); // cancelled: the selection stays
    EXPECT_EQ(notices.back(), (Notice{QStringLiteral("No file selected"), NoticeColor::red, 3}));
    EXPECT_TRUE(sel.fileSelected);

    // The notice as given, and the reason the screen shows under it.
    const struct {
        QString path;
        QString notice;
        QString reason;
    } rejections[] = {
        {shortFile, QStringLiteral("Invalid firmware file: Invalid version"),
         QStringLiteral("The file is too short: it has 533 bytes; a firmware image has at least 534.")},
        {noHeader, QStringLiteral("Invalid firmware file: Invalid version"),
         QStringLiteral(
             "The file has no TARVEK firmware header (\"TAR\" and the version at byte 512): it is not "
             "a firmware image for this coupler.")},
        {unsigned_, QStringLiteral("Invalid firmware file"),
         QStringLiteral(
             "The file has a firmware header but not the TARVEK signature: it is not a signed image "
             "for this coupler.")},
        {missing, QString(), QString()}, // the error's own text
    };
    // A valid file is chosen before each bad one, so the empty fields afterwards are the work of
    // this rejection and not left over from the previous round.
    for (const auto& r : rejections) {
        selectFirmwareFile(sel, choose(good), sink);
        ASSERT_TRUE(sel.fileSelected);
        selectFirmwareFile(sel, choose(r.path), sink);
        EXPECT_FALSE(sel.fileSelected) << r.path.toStdString();
        EXPECT_TRUE(sel.filePath.isEmpty());
        EXPECT_FALSE(sel.fileVersion);
        EXPECT_EQ(notices.back().color, NoticeColor::red);
        EXPECT_EQ(notices.back().seconds, 3);
        // The text for a missing file comes from the error itself, so it is not spelled out here;
        // the notice and the stored reason only have to agree.
        if (!r.notice.isEmpty()) {
            EXPECT_EQ(notices.back().text, r.notice);
            EXPECT_EQ(sel.rejection, r.reason);
        } else {
            EXPECT_EQ(sel.rejection, notices.back().text);
        }
    }
    EXPECT_TRUE(log.containsPrefix(QStringLiteral("Error selecting firmware file: ")));
}

// A packet is a 9-byte header, low byte first in its 16-bit fields, followed by up to 240 bytes of
// the image.
TEST(UpdateFirmwarePacket, PageArithmeticAndLayout) {
    QByteArray img(1000, '\0');
    for (int i = 0; i < img.size(); ++i)
        img[i] = char(i * 7);
    // 1000 / 240 is a little over 4, so a fifth page carries the rest. 960 is exactly 4 * 240 and
    // must not produce an empty extra page.
    EXPECT_EQ(UpdateFirmwarePacket::pagesFor(1000), 5);
    EXPECT_EQ(UpdateFirmwarePacket::pagesFor(960), 4);
    // Page indexes start at 0, so page 4 begins at byte 960 and holds the last 40 bytes: 9 + 40 =
    // 49.
    const QByteArray last = UpdateFirmwarePacket::forPage(img, 4).generatePacket();
    ASSERT_EQ(last.size(), 49);
    // The quint8 casts prevent sign extension: 1000 is stored as E8 03, and E8 as a signed char
    // would turn the result negative.
    const auto u16 = [](const QByteArray& b, int off) { return quint8(b[off]) | (quint8(b[off + 1]) << 8); };
    EXPECT_EQ(u16(last, 0), 40);   // dataLength
    EXPECT_EQ(u16(last, 2), 1000); // totalLength
    EXPECT_EQ(quint8(last[4]), UpdateFirmwarePacket::checksumOf(img.mid(960)));
    EXPECT_EQ(u16(last, 5), 4); // pageIndex
    EXPECT_EQ(u16(last, 7), 5); // totalPages
    EXPECT_EQ(last.mid(9), img.mid(960));
    EXPECT_EQ(UpdateFirmwarePacket::forPage(img, 0).generatePacket().size(), 249);
    EXPECT_THROW(UpdateFirmwarePacket::forPage(img, 5), std::out_of_range);

    // The sum is 1 + 2 + 255 = 258, and the low eight bits of it are 2.
    EXPECT_EQ(UpdateFirmwarePacket::checksumOf(QByteArray::fromHex("0102ff")), 2);
    // 70,000 bytes make 291 full pages and a last one of 160 bytes. The total length does not fit
    // 16 bits and wraps to 70000 - 65536 = 4464, while the page count and data length still fit.
    const QByteArray big(70000, 'x');
    const QByteArray p = UpdateFirmwarePacket::forPage(big, 291).generatePacket();
    EXPECT_EQ(quint8(p[2]) | (quint8(p[3]) << 8), 4464);
    EXPECT_EQ(quint8(p[7]) | (quint8(p[8]) << 8), 292);
    EXPECT_EQ(quint8(p[0]) | (quint8(p[1]) << 8), 70000 - 291 * 240);
}

// The page index and page count of the transfer are 16-bit fields: an image of more than 65,535
// pages of 240 bytes would wrap its page numbers. It is refused when the file is chosen, before it
// is read; one of exactly 65,535 pages is taken. (The files are sparse: a header, then a hole.)
TEST(FirmwareImage, AnImageOfMoreThan65535PagesIsRefusedWhenChosen) {
    QTemporaryDir dir;
    // The first 1000 bytes hold a valid header and signature, so size is the one thing that can
    // get these files refused.
    const auto sparseImage = [&dir](const char* name, qint64 size) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image(1000));
        EXPECT_TRUE(f.resize(size));
        return path;
    };
    const qint64 limit = qint64(maxFirmwarePages) * firmwarePageSize;
    EXPECT_EQ(limit, 15728400);
    const QString largest = sparseImage("largest.bin", limit);
    const QString oneByteMore = sparseImage("one-byte-more.bin", limit + 1);
    // The low 32 bits of this size are all zero, so a size narrowed to 32 bits would look like an
    // empty file.
    const QString huge = sparseImage("huge.bin", qint64(1) << 32);

    FirmwareSelection sel;
    std::vector<Notice> notices;
    const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
    testsupport::LogCapture log;

    selectFirmwareFile(
        sel, [&] { return std::optional<QString>(largest); }, sink);
    ASSERT_TRUE(sel.fileSelected) << notices.back().text.toStdString();
    EXPECT_EQ(sel.firmwareBytes.size(), limit);
    EXPECT_EQ(UpdateFirmwarePacket::pagesFor(sel.firmwareBytes.size()), 65535);
    // The highest index is 65534 and the count is 65535, the largest value a 16-bit field can
    // hold.
    const QByteArray lastPage = UpdateFirmwarePacket::forPage(sel.firmwareBytes, 65534).generatePacket();
    EXPECT_EQ(quint8(lastPage[5]) | (quint8(lastPage[6]) << 8), 65534);
    EXPECT_EQ(quint8(lastPage[7]) | (quint8(lastPage[8]) << 8), 65535);

    // Both sizes around the limit round to 15.0 MiB, so only the byte counts in the message tell
    // them apart.
    const struct {
        QString path;
        QString reason;
    } refused[] = {
        {oneByteMore,
         QStringLiteral("The file is too large: it has 15728401 bytes (15.0 MiB); the coupler takes "
                        "at most 15728400 bytes (15.0 MiB).")},
        {huge,
         QStringLiteral("The file is too large: it has 4294967296 bytes (4096.0 MiB); the coupler takes at "
                        "most 15728400 bytes (15.0 MiB).")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path.toStdString());
        selectFirmwareFile(
            sel, [&] { return std::optional<QString>(largest); }, sink);
        ASSERT_TRUE(sel.fileSelected);
        selectFirmwareFile(
            sel, [&] { return std::optional<QString>(r.path); }, sink);
        EXPECT_FALSE(sel.fileSelected);
        EXPECT_TRUE(sel.firmwareBytes.isEmpty());
        EXPECT_EQ(notices.back(),
                  (Notice{QStringLiteral("Invalid firmware file: too large"), NoticeColor::red, 3}));
        EXPECT_EQ(sel.rejection, r.reason);
    }
    // The one extra byte opens page 65,536, a count that would wrap to 0 in the 16-bit field.
    EXPECT_TRUE(log.containsPrefix(QStringLiteral("Firmware file too large: 15728401 bytes, 65536 pages")));

    // The packet builder refuses such an image too, should one ever reach it.
    const QByteArray tooMany(limit + 1, '\0');
    // Page 0 itself exists, so the exception comes from the size of the whole image and not from
    // the index.
    EXPECT_THROW(UpdateFirmwarePacket::forPage(tooMany, 0), std::out_of_range);
}
