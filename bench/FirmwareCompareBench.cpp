// Firmware transfer, side by side: this program's page loop (FirmwareUpdateSession ->
// Tarvek::updateFirmware -> the Modbus client) and a minimal blocking libmodbus client that sends
// the same 0x56 pages, both against one tarvek-sim process listening on 127.0.0.1.
//
//   firmware_compare_bench [--sim PATH] [--rounds N] [--quick] [--console]
//
// Images of 1 MiB, 8 MiB and 65,535 pages (the most a page index can number), N rounds each
// (default 3) in this one process; every row prints the microseconds per page of both clients,
// their ratio, and this program's figure against its own 1 MiB figure of the same round (a flat
// cost per page keeps that near 1). Every transfer is checked: the simulator writes the image it
// assembled to a temporary file, which must equal the image sent.
// --quick (or TARVEK_BENCH_QUICK=1 in the environment) runs one round of the largest image only.
// The client's per-request console lines are formatted as usual and then dropped; --console
// writes them to stderr instead. The diagnostic log is off.
// Exit status: 0 when every transfer delivered its image, 1 otherwise, 2 on a setup failure.

#include "BenchPaths.h"
#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "firmware/FirmwareUpdateSession.h"
#include "firmware/UpdateFirmwarePacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <modbus.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tarvek;

namespace {

constexpr int kUnitId = 1;      // the unit the program's client addresses
constexpr int kFunction = 0x56; // firmware page
constexpr int kMaxResends = 3;  // a refused page is sent again up to three times
constexpr int kReplyLimitS = 5; // the first attempt's limit in the program

struct Outcome {
    double usPerPage = 0;
    bool ok = false;
    QString failure;
};

QByteArray makeImage(qsizetype size) {
    QByteArray image(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        image[i] = char((i * 131 + i / 977) & 0xFF);
    return image;
}

// The request of one page as the libmodbus client sends it: unit, function, then the packet
// (9-byte little-endian header and the page's bytes). Returns the request length.
int encodePage(const QByteArray& image, int pageIndex, int totalPages, uint8_t* out) {
    const qsizetype offset = qsizetype(pageIndex) * UpdateFirmwarePacket::pageSize;
    const int length = int(std::min<qsizetype>(UpdateFirmwarePacket::pageSize, image.size() - offset));
    const auto* data = reinterpret_cast<const uint8_t*>(image.constData() + offset);
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += data[i];
    const unsigned total = unsigned(image.size()) & 0xFFFF;
    out[0] = kUnitId;
    out[1] = kFunction;
    out[2] = uint8_t(length & 0xFF);
    out[3] = uint8_t(length >> 8);
    out[4] = uint8_t(total & 0xFF);
    out[5] = uint8_t(total >> 8);
    out[6] = uint8_t(sum & 0xFF);
    out[7] = uint8_t(pageIndex & 0xFF);
    out[8] = uint8_t((pageIndex >> 8) & 0xFF);
    out[9] = uint8_t(totalPages & 0xFF);
    out[10] = uint8_t((totalPages >> 8) & 0xFF);
    std::copy(data, data + length, out + 11);
    return 11 + length;
}

// libmodbus reads a reply to an unknown function code as far as its first payload byte; the
// rest (the ACK byte here) is still in the socket. Reads it, as the MBAP length says, so the
// next reply starts in step. Returns the reply's whole length or -1.
int readRest(modbus_t* ctx, uint8_t* reply, int have) {
    if (have < 7)
        return -1;
    const int total = 6 + ((reply[4] << 8) | reply[5]);
    if (total > MODBUS_TCP_MAX_ADU_LENGTH)
        return -1;
    const int fd = modbus_get_socket(ctx);
    while (have < total) {
        const ssize_t n = ::recv(fd, reply + have, size_t(total - have), 0);
        if (n > 0) {
            have += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kReplyLimitS * 1000) <= 0)
                return -1;
        } else {
            return -1;
        }
    }
    return total;
}

Outcome runLibmodbus(const QByteArray& image, quint16 port) {
    Outcome result;
    const int pages = UpdateFirmwarePacket::pagesFor(image.size());
    QElapsedTimer clock;
    clock.start();
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx) {
        result.failure = QStringLiteral("modbus_new_tcp failed");
        return result;
    }
    modbus_set_response_timeout(ctx, kReplyLimitS, 0);
    if (modbus_connect(ctx) != 0) {
        result.failure = QStringLiteral("connect: ") + QString::fromLocal8Bit(modbus_strerror(errno));
        modbus_free(ctx);
        return result;
    }
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    uint8_t reply[MODBUS_TCP_MAX_ADU_LENGTH];
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) {
        const int length = encodePage(image, page, pages, request);
        for (int attempt = 0;; ++attempt) {
            if (modbus_send_raw_request(ctx, request, length) < 0) {
                result.failure = QStringLiteral("page %1: send: %2")
                                     .arg(page)
                                     .arg(QString::fromLocal8Bit(modbus_strerror(errno)));
                ok = false;
                break;
            }
            const int got = modbus_receive_confirmation(ctx, reply);
            const int total = got < 0 ? -1 : readRest(ctx, reply, got);
            if (total < 0) {
                result.failure = QStringLiteral("page %1: receive: %2")
                                     .arg(page)
                                     .arg(QString::fromLocal8Bit(modbus_strerror(errno)));
                ok = false;
                break;
            }
            if (reply[7] != kFunction || total < 10) {
                result.failure = QStringLiteral("page %1: exception or short reply").arg(page);
                ok = false;
                break;
            }
            if (reply[9] != 0)
                break; // ACK
            if (attempt == kMaxResends) {
                result.failure = QStringLiteral("page %1 refused %2 times").arg(page).arg(attempt + 1);
                ok = false;
                break;
            }
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    result.usPerPage = double(clock.nsecsElapsed()) / 1e3 / pages;
    result.ok = ok;
    return result;
}

Outcome runProgram(QCoreApplication& app, const QByteArray& image, quint16 port) {
    Outcome result;
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.port = port;
    FirmwareUpdateSession session(coupler, image);
    session.startDelayMs = 0;
    session.rebootWaitMs = 0;
    QObject::connect(&session, &FirmwareUpdateSession::finished, &app, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    session.start();
    app.exec();
    result.usPerPage = double(clock.nsecsElapsed()) / 1e3 / session.totalPages();
    result.ok = session.isSuccess();
    if (!result.ok)
        result.failure = session.statusMessage();
    return result;
}

// Whether the simulator assembled exactly this image (and removes its copy for the next run).
bool delivered(const QString& path, const QByteArray& image, Outcome& outcome) {
    QFile file(path);
    const bool same = file.open(QIODevice::ReadOnly) && file.readAll() == image;
    file.close();
    QFile::remove(path);
    if (outcome.ok && !same) {
        outcome.ok = false;
        outcome.failure = QStringLiteral("the simulator holds another image");
    }
    return outcome.ok;
}

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool waitForListener(quint16 port, QProcess& sim) {
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            return true;
        if (sim.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
}

QString figure(const Outcome& o) {
    return o.ok ? QString::number(o.usPerPage, 'f', 1) : QStringLiteral("FAILED");
}

void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString simPath = benchSimPath();
    int rounds = 3;
    bool quick = qEnvironmentVariableIntValue("TARVEK_BENCH_QUICK") != 0;
    bool console = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sim") && i + 1 < args.size()) {
            simPath = args[++i];
        } else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--quick")) {
            quick = true;
        } else if (args[i] == QLatin1String("--console")) {
            console = true;
        } else {
            std::fprintf(stderr,
                         "usage: firmware_compare_bench [--sim PATH] [--rounds N] [--quick] [--console]\n");
            return 2;
        }
    }
    QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));
    setConsoleSink(console ? ConsoleSink([](const QString& line) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    })
                           : ConsoleSink([](const QString&) {}));

    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    const quint16 port = freePort();
    QProcess sim;
    sim.setProgram(simPath);
    sim.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                      QStringLiteral("--no-udp"), QStringLiteral("--firmware-out"), imagePath});
    sim.setStandardOutputFile(QProcess::nullDevice());
    sim.setStandardErrorFile(QProcess::nullDevice()); // the simulator logs every request
    sim.start();
    if (!dir.isValid() || port == 0 || !sim.waitForStarted(5000) || !waitForListener(port, sim)) {
        std::fprintf(stderr, "firmware_compare_bench: cannot start %s on 127.0.0.1:%u\n", qPrintable(simPath),
                     unsigned(port));
        return 2;
    }

    // The hand-made request must be the program's packet byte for byte.
    {
        const QByteArray sample = makeImage(1000);
        uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        for (int page : {0, 4}) {
            const int n = encodePage(sample, page, 5, request);
            const QByteArray mine(reinterpret_cast<const char*>(request + 2), n - 2);
            if (mine != UpdateFirmwarePacket::forPage(sample, page).generatePacket()) {
                std::fprintf(stderr, "firmware_compare_bench: page encoding differs from the program's\n");
                return 2;
            }
        }
    }

    struct Size {
        const char* name;
        qsizetype bytes;
        int rounds;
    };
    const qsizetype maxPagesBytes = qsizetype(65535) * UpdateFirmwarePacket::pageSize;
    std::vector<Size> sizes;
    if (quick) {
        sizes = {{"1 MiB", 1024 * 1024, 1}, {"65,535 pages", maxPagesBytes, 1}};
    } else {
        sizes = {{"1 MiB", 1024 * 1024, rounds},
                 {"8 MiB", 8 * 1024 * 1024, rounds},
                 {"65,535 pages", maxPagesBytes, rounds}};
    }

    print(QStringLiteral(
              "firmware pages against tarvek-sim on 127.0.0.1:%1 (us per page; ratio = program / libmodbus)")
              .arg(port));
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
              .arg(QStringLiteral("image"), -13)
              .arg(QStringLiteral("pages"), 6)
              .arg(QStringLiteral("round"), 5)
              .arg(QStringLiteral("program"), 9)
              .arg(QStringLiteral("libmodbus"), 9)
              .arg(QStringLiteral("ratio"), 6)
              .arg(QStringLiteral("vs 1 MiB"), 8));
    std::vector<double> firstSize; // the program's 1 MiB figure of each round
    int failures = 0;
    for (const Size& size : sizes) {
        const QByteArray image = makeImage(size.bytes);
        const int pages = UpdateFirmwarePacket::pagesFor(image.size());
        for (int round = 1; round <= size.rounds; ++round) {
            QFile::remove(imagePath);
            Outcome ours = runProgram(app, image, port);
            delivered(imagePath, image, ours);
            Outcome theirs = runLibmodbus(image, port);
            delivered(imagePath, image, theirs);
            failures += (ours.ok ? 0 : 1) + (theirs.ok ? 0 : 1);
            if (&size == &sizes.front())
                firstSize.push_back(ours.usPerPage);
            const double base =
                firstSize.empty() ? 0 : firstSize[std::min<size_t>(round, firstSize.size()) - 1];
            const bool both = ours.ok && theirs.ok;
            print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                      .arg(QString::fromLatin1(size.name), -13)
                      .arg(pages, 6)
                      .arg(round, 5)
                      .arg(figure(ours), 9)
                      .arg(figure(theirs), 9)
                      .arg(both ? QString::number(ours.usPerPage / theirs.usPerPage, 'f', 2)
                                : QStringLiteral("-"),
                           6)
                      .arg(ours.ok && base > 0 ? QString::number(ours.usPerPage / base, 'f', 2)
                                               : QStringLiteral("-"),
                           8));
            if (!ours.ok)
                print(QStringLiteral("  program failed: ") + ours.failure);
            if (!theirs.ok)
                print(QStringLiteral("  libmodbus client failed: ") + theirs.failure);
        }
    }

    sim.terminate();
    if (!sim.waitForFinished(5000))
        sim.kill();
    return failures == 0 ? 0 : 1;
}
