// `tarvek io` through a coupler that is switched off and on again, and through couplers that never
// answer a write or answer late: the tarvek and tarvek-sim executables on 127.0.0.1. A loss is told
// at once, the tool connects again within the pauses it promises, every JSON document says whether
// the coupler was connected, the exit status tells the loss, and no report claims a value the
// coupler did not confirm. The simulator's own output stays its request log.

#include "TestPaths.h"
#include "ToolRunner.h"

#include "RunTask.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <csignal>
#include <memory>

namespace {

using testsupport::waitUntil;

// The station of the runs: slot 2 has coils (000001..), slot 8 holding registers (400009..).
const QString modules = QStringLiteral("TK-102,TK-206,TK-301,TK-403,TK-410,TK-409,TK-503,TK-601");

// The longest pause between two tries, and what a reconnect may take beyond it (process start,
// the connect and module check on a busy machine).
constexpr int reconnectWithinMs = 6000;

class Sim {
public:
    Sim(quint16 port, QStringList extra) : m_port(port), m_extra(std::move(extra)) { start(); }
    ~Sim() { stop(); }
    void start() {
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(testpaths::simPath());
        m_process->setArguments(QStringList{"--listen", address(), "--modules", modules} + m_extra);
        m_process->start();
        ASSERT_TRUE(m_process->waitForStarted(5000));
        const qsizetype before = m_err.count("listening on");
        ASSERT_TRUE(waitUntil(
            [this, before] {
                collect();
                return m_err.count("listening on") > before;
            },
            10000))
            << m_err.toStdString();
    }
    void kill() { stop(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Everything it printed, over every start.
    QByteArray out() {
        collect();
        return m_out;
    }
    QByteArray err() {
        collect();
        return m_err;
    }

private:
    void collect() {
        if (m_process) {
            m_err += m_process->readAllStandardError();
            m_out += m_process->readAllStandardOutput();
        }
    }
    void stop() {
        if (!m_process)
            return;
        m_process->kill(); // no goodbye: the power is cut
        m_process->waitForFinished(5000);
        collect();
        m_process.reset();
    }
    quint16 m_port;
    QStringList m_extra;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_out, m_err;
};

class Tool {
public:
    explicit Tool(const QStringList& args) {
        m_process.setProgram(testpaths::cliPath());
        m_process.setArguments(args);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(5000));
    }
    ~Tool() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool says(const QString& text, int withinMs) {
        return waitUntil([&] { return out().contains(text) || errors().contains(text); }, withinMs);
    }
    void interrupt() { ::kill(pid_t(m_process.processId()), SIGINT); }
    int finish(int withinMs) {
        if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, withinMs)) {
            ADD_FAILURE() << "the tool did not end";
            return -1;
        }
        collect();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString out() {
        collect();
        return QString::fromUtf8(m_out);
    }
    QString errors() {
        collect();
        return QString::fromUtf8(m_err);
    }

private:
    void collect() {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }
    QProcess m_process;
    QByteArray m_out, m_err;
};

enum class Ends { byItself, byCtrlC };

struct Case {
    const char* name;
    QStringList simArgs;
    QStringList toolArgs;  // after "io ADDRESS"
    const char* readyWhen; // the tool's text that shows it runs (then the coupler is switched off);
                           // empty: the coupler stays on
    Ends ends;
    int exitCode;
    QStringList told;      // on stderr
    QStringList neverTold; // anywhere
};

QStringList lossTexts() {
    return {"Connection lost: ", " — retrying", "Reconnected after ",
            "The connection to the coupler was lost during the run"};
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    const QStringList noClaims = {"still ", "not released, last confirmed value 1",
                                  "Released all forced outputs"};
    return {
        {"watch, power cycle", {}, {"--watch", "--rate", "10"}, "SLOT", Ends::byCtrlC, 1, lossTexts(), {}},
        {"json samples, power cycle",
         {},
         {"--json", "--samples", "80", "--rate", "10"},
         "\"time\"",
         Ends::byItself,
         1,
         lossTexts(),
         {}},
        {"held force, power cycle",
         {},
         {"--force", "2.1=1", "--hold", "60"},
         "Forced slot 2 channel 1",
         Ends::byCtrlC,
         1,
         lossTexts()
             << "The forces ended with the connection: Slot 2 channel 1 (000001) (last confirmed value 1)"
             << "link-down behaviour: ",
         noClaims},
        {"held force, power cycle, --reforce",
         {},
         {"--force", "2.1=1", "--hold", "60", "--reforce"},
         "Forced slot 2 channel 1",
         Ends::byCtrlC,
         1,
         lossTexts() << "Slot 2 channel 1 (000001) forced again to 1",
         {"The forces ended"}},
        {"coil write never answered",
         {"--silent", "5"},
         {"--force", "2.1=1", "--hold", "1", "--timeout", "1"},
         "",
         Ends::byItself,
         1,
         {"Slot 2 channel 1 (000001) written value not confirmed: ",
          "Slot 2 channel 1 (000001) not released, written value not confirmed (last confirmed value 0"},
         QStringList(noClaims) << "Forced slot"},
        {"register write never answered",
         {"--silent", "6"},
         {"--force", "8.1=2000", "--hold", "1", "--timeout", "1"},
         "",
         Ends::byItself,
         1,
         {"Slot 8 channel 1 (400009) written value not confirmed: ",
          "Slot 8 channel 1 (400009) not released, written value not confirmed (last confirmed value 0"},
         {"still ", "value 2000", "Released all forced outputs", "Forced slot"}},
        {"replies after 1.5 s, default deadline",
         {"--delay-ms", "1500"},
         {"--json", "--samples", "2"},
         "",
         Ends::byItself,
         1,
         {"System status request timed out"},
         {"\"time\""}},
        {"replies after 1.5 s, --timeout 10",
         {"--delay-ms", "1500"},
         {"--json", "--samples", "2", "--timeout", "10"},
         "",
         Ends::byItself,
         0,
         {},
         {"System status request timed out", "Connection lost", "\"stale\":true", "\"connected\":false"}},
    };
}

} // namespace

// One test per case, so that ctest can run them side by side.
class IoLinkCase : public testing::TestWithParam<Case> {};

TEST_P(IoLinkCase, NoReportClaimsWhatTheCouplerDidNotConfirm) {
    const Case& c = GetParam();
    const quint16 port = freeLocalPort();
    Sim sim(port, c.simArgs);
    Tool tool(QStringList{"io", sim.address()} + c.toolArgs);
    const bool powerCycle = *c.readyWhen != '\0';
    if (powerCycle) {
        ASSERT_TRUE(tool.says(QString::fromUtf8(c.readyWhen), 20000)) << tool.errors().toStdString();
        sim.kill();
        ASSERT_TRUE(tool.says(QStringLiteral("Connection lost: "), 5000)) << tool.errors().toStdString();
        sim.start();
        QElapsedTimer restarted;
        restarted.start();
        ASSERT_TRUE(tool.says(QStringLiteral("Reconnected after "), reconnectWithinMs + 2000))
            << tool.errors().toStdString();
        EXPECT_LT(restarted.elapsed(), reconnectWithinMs);
        EXPECT_TRUE(
            tool.errors().contains(QRegularExpression(QStringLiteral("Reconnected after \\d+\\.\\d s\n"))))
            << tool.errors().toStdString();
    }
    if (c.ends == Ends::byCtrlC)
        tool.interrupt();
    EXPECT_EQ(tool.finish(30000), c.exitCode) << tool.errors().toStdString();
    const QString all = tool.out() + tool.errors();
    for (const QString& t : c.told)
        EXPECT_TRUE(tool.errors().contains(t)) << "missing: " << t.toStdString() << "\n" << all.toStdString();
    for (const QString& t : c.neverTold)
        EXPECT_FALSE(all.contains(t)) << "claimed: " << t.toStdString() << "\n" << all.toStdString();

    if (c.toolArgs.contains(QStringLiteral("--json")) && !powerCycle && c.exitCode != 0) {
        // Refused before the first snapshot: the one document says so.
        EXPECT_EQ(nlohmann::json::parse(tool.out().toStdString())["ok"], false) << tool.out().toStdString();
    } else if (c.toolArgs.contains(QStringLiteral("--json"))) {
        // One document per line, each saying whether the coupler was connected.
        int disconnected = 0;
        for (const QString& line : tool.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto doc = nlohmann::json::parse(line.toStdString());
            ASSERT_TRUE(doc.contains("connected")) << line.toStdString();
            disconnected += doc["connected"] == false ? 1 : 0;
        }
        EXPECT_EQ(disconnected > 0, powerCycle);
    }
    // The simulator prints its request log only.
    EXPECT_TRUE(sim.out().isEmpty()) << sim.out().toStdString();
    EXPECT_FALSE(sim.err().contains("created")) << sim.err().toStdString();
    EXPECT_FALSE(sim.err().contains("QIODevice")) << sim.err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(IoLink, IoLinkCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* ch = info.param.name; *ch != '\0'; ++ch) {
                                 if (std::isalnum(static_cast<unsigned char>(*ch)))
                                     name += *ch;
                                 else if (!name.empty() && name.back() != '_')
                                     name += '_';
                             }
                             return name;
                         });
