#pragma once
// The coupler's side of the firmware transfer (function 0x56): pages of at most 240 image
// bytes, each with a 9-byte header (data length, total length, checksum, page index, page
// count; little-endian). Pages must come in order; a repeated page (its ACK got lost) is
// acknowledged again. The image is complete when the last page is accepted.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace tarvek::sim {

class FirmwareReceiver {
public:
    static constexpr int headerSize = 9;
    static constexpr int pageSize = 240;

    // A packet whose size does not agree with its own data length: the device answers it
    // with an exception, not a NACK.
    class Malformed : public std::invalid_argument {
    public:
        using std::invalid_argument::invalid_argument;
    };

    struct Page {
        int dataLength = 0;
        int totalLength = 0; // low 16 bits of the image length
        int checksum = 0;
        int pageIndex = 0;
        int totalPages = 0;
        QByteArray data;
    };

    struct Verdict {
        bool ack = false;
        bool imageComplete = false; // this page completed the image
        bool lastPage = false;      // an accepted last page (also when it came again)
        QString reason;             // why a page was refused, or what was accepted
    };

    // Decodes a packet; throws Malformed.
    static Page decode(const QByteArray& packet);

    // Checks one page and, if it fits, stores it.
    Verdict receive(const QByteArray& packet);

    // The last completed image (empty until one is complete).
    QByteArray image() const { return m_image; }
    int nextPage() const { return m_nextPage; }

private:
    QByteArray m_parts;
    int m_nextPage = 0;
    int m_totalPages = 0;
    int m_totalLength = 0;
    QByteArray m_lastPage;
    QByteArray m_image;
};

} // namespace tarvek::sim
