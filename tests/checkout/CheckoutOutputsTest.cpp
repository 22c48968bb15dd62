// Outputs in a checkout through the I/O check, against the tarvek-sim program on 127.0.0.1:
// each output is forced, a standard Modbus client (Debian's pymodbus) sees the forced value at
// the "field", the technician answers Pass or Fail, and the release brings back what the output
// held; the checkout file records each force with its previous value, the release and the answer.

#include "checkout/CheckoutFile.h"
#include "checkout/CheckoutSession.h"

#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"
#include "iocheck/IoCheck.h"

#include "RunTask.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvek;
using namespace tarvek::checkout;
using testsupport::runTask;

namespace {

// The position gives the slot number, counted from 1: TK-206 is slot 2 and TK-503 is slot 7, which
// the I/O list in the test relies on.
const QStringList kStation = {"TK-102", "TK-206", "TK-301", "TK-403", "TK-410", "TK-409", "TK-503", "TK-601"};

// tarvek-sim on a free loopback port for the lifetime of the object.
class SimProgram {
public:
    // Port 0 lets the system choose a free port, so the real number has to be read from the
    // program's output. If the program does not start or says nothing suitable within 10 s, port
    // stays 0 and the test stops at its first assertion.
    SimProgram() {
        // With the channels merged, the listening line is found whether it is printed to standard
        // output or standard error.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(TARVEK_SIM_EXE),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--modules"), kStation.join(QLatin1Char(','))});
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QString seen;
        const QDeadlineTimer deadline(10000);
        // Output arrives in pieces, so it is collected in seen and matched as a whole. The
        // deadline covers the entire wait: each pass waits only for the time that remains.
        while (port == 0 && !deadline.hasExpired() &&
               m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            seen += QString::fromUtf8(m_process.readAll());
            if (const auto m = listening.match(seen); m.hasMatch())
                port = m.captured(1).toInt();
        }
        // Its request log is drained while the event loop runs, so the pipe never fills.
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_process.readAll(); });
    }
    // Asks the program to end and kills it only if it is still running after 5 s.
    ~SimProgram() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    int port = 0;

private:
    QProcess m_process;
};

// What pymodbus reads from the simulator: a coil or a holding register at a protocol address.
int fieldValue(int port, iocheck::IoPointType type, int address) {
    const QString read =
        type == iocheck::IoPointType::coil
            ? QStringLiteral("r = c.read_coils(%1, 1, slave=1); print(int(r.bits[0]))")
            : QStringLiteral("r = c.read_holding_registers(%1, 1, slave=1); print(r.registers[0])");
    QProcess python;
    // The address is put into the read statement first; then the script's %1 takes the port and %2
    // the finished statement.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("from pymodbus.client import ModbusTcpClient\n"
                                                       "c = ModbusTcpClient('127.0.0.1', port=%1)\n"
                                                       "assert c.connect()\n%2\nc.close()\n")
                                            .arg(port)
                                            .arg(read.arg(address))});
    // A failed connect or read raises in Python and ends it with a non-zero exit code. The -1
    // returned then equals none of the expected values, which are 0, 1 and 2048.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        ADD_FAILURE() << "pymodbus: " << python.readAllStandardError().toStdString();
        return -1;
    }
    // toInt gives 0 for text that is not a number, which would look like a released output; ok
    // tells the two apart.
    bool ok = false;
    const int value = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

// Takes the outputs one at a time through force, outside reading, answer, release and second
// reading, recording each step in the session, and then checks the file against the session.
TEST(CheckoutOutputs, ForcedSeenAtTheFieldAnsweredAndReleased) {
    SimProgram sim;
    ASSERT_NE(sim.port, 0) << "tarvek-sim did not start";
    Tarvek coupler;
    coupler.statusLimitMs = 500;
    ASSERT_EQ(runTask(runConnectSequence(coupler, QStringLiteral("127.0.0.1"), sim.port, std::nullopt,
                                         [](const Notice&) {})),
              ConnectOutcome::handedOver);
    iocheck::IoCheck check(coupler);
    // XV-301 has to name its direction because channel 1 of slot 3 exists as an input and as an
    // output.
    const IoList list = parseIoList("tag,description,slot,channel,direction\n"
                                    "XV-201,Inlet valve,2,1,\n"
                                    "XV-202,Outlet valve,2,2,\n"
                                    "XV-301,Drain valve,3,1,output\n"
                                    "FCV-701,Flow setpoint,7,1,\n",
                                    check.points());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outputs.checkout"));
    CheckoutSession session = CheckoutSession::start(path, newCheckout(coupler, list));
    // The name set here is the one expected as who on each point at the end, since mark is called
    // without a name.
    session.setPerson(QStringLiteral("A. Lindqvist"));

    const struct {
        const char* tag;
        double value;
        PointState answer;
        const char* note;
    } outputs[] = {
        {"XV-201", 1, PointState::passed, ""},
        {"XV-202", 1, PointState::failed, "valve did not move"},
        {"XV-301", 1, PointState::passed, ""},
        {"FCV-701", 2048, PointState::passed, "half scale"},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.tag);
        // A tag that is not found gives a negative index, so the assertion must come before the
        // cast to size_t.
        const int index = session.checkout().indexOf(QString::fromLatin1(o.tag));
        ASSERT_GE(index, 0);
        // This is a copy, so slot, channel and address stay usable while the session's own point
        // is changed by the recording calls.
        const CheckoutPoint point = session.checkout().points[size_t(index)];
        runTask(check.force(point.entry.slot, point.entry.channel, o.value), 5000);
        ASSERT_FALSE(check.forces().empty());
        ASSERT_FALSE(session.recordForce(check.forces().back()).saveError);
        // The reading comes from a separate client process, so it shows what the simulator holds
        // and not what the coupler object believes.
        EXPECT_EQ(fieldValue(sim.port, point.type, point.address), int(o.value));
        ASSERT_FALSE(session.mark(index, o.answer, QString::fromLatin1(o.note)).saveError);
        // Released before the next output is forced.
        const QStringList failures = runTask(check.releaseAll(), 5000);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        // The released forces are taken from lastReleased after releaseAll has finished, and each
        // is recorded in the file as well.
        for (const iocheck::IoForce& f : check.lastReleased())
            ASSERT_FALSE(session.recordRelease(f).saveError);
        EXPECT_EQ(fieldValue(sim.port, point.type, point.address), 0);
    }
    coupler.disconnect();

    const Checkout back = readCheckoutFile(path);
    EXPECT_EQ(back, session.checkout());
    // A failed point counts as checked: three passed and one failed make 4 of 4.
    EXPECT_EQ(back.progress().text(), QStringLiteral("4 of 4 checked · 1 failed · 0 skipped"));
    for (const auto& o : outputs) {
        const CheckoutPoint& p = back.points[size_t(back.indexOf(QString::fromLatin1(o.tag)))];
        EXPECT_EQ(p.state, o.answer) << o.tag;
        EXPECT_EQ(p.who, QStringLiteral("A. Lindqvist"));
        EXPECT_EQ(p.note, QString::fromLatin1(o.note));
        // The answer stands between force and release because mark is called before releaseAll.
        // For XV-202 the text is "forced 1 (was 0) | failed manual | released 0".
        QStringList seen;
        for (const Observation& ob : p.observations)
            seen << ob.event + QLatin1Char(' ') + ob.value;
        EXPECT_EQ(seen.join(QStringLiteral(" | ")).toStdString(),
                  QStringLiteral("forced %1 (was 0) | %2 manual | released 0")
                      .arg(o.value)
                      .arg(stateName(o.answer))
                      .toStdString());
    }
}
