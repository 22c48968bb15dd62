// tarvek diff end to end: the real executable against simulated couplers on 127.0.0.1 and station
// files; exit status as diff(1).

#include "ToolRunner.h"

#include "coupler/Tarvek.h"
#include "files/StationFiles.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvek;

namespace {

// Reports count slots from 1 while t.slots counts from 0, so index 2, the TK-408, shows up as
// "Slot 3" and the last module, TK-206, as "Slot 5".
const QStringList line{"TK-101", "TK-401", "TK-408", "TK-503", "TK-206"};

// The device is declared before the server because the server is built on a reference to it;
// members are also destroyed in reverse order, so the server goes first.
struct SimStation {
    sim::SimCoupler device;
    sim::SimServer server{device};
    explicit SimStation(const QStringList& modules) : device(modules) {
        device.logToStderr = false;
        // Port 0 lets the system choose a free port, so several stations can run side by side;
        // address() then reads the chosen port from the server.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
};

// A file that cannot be opened gives a null string, with no test failure of its own.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DiffCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimStation station{line};
    QString exported;

    // Runs before each test, so each one starts with a fresh coupler and a station file just
    // exported from it; the two are equal until a test edits one.
    void SetUp() override {
        exported = dir.filePath("line.tarvek");
        const ToolResult r = runTool({"export", station.address(), exported});
        ASSERT_EQ(r.exitCode, 0) << r.errors().toStdString();
    }

    // The exported file, edited, under a new name.
    QString editedCopy(const QString& name, const std::function<void(Tarvek&)>& edit) {
        // The text goes through a Tarvek object and back, and the export itself stays unchanged
        // for comparison.
        Tarvek t;
        t.setSlotsConfigFile(readText(exported));
        edit(t);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(saveFile(path, t.getSlotsConfigFile()).ok);
        return path;
    }
};

} // namespace

TEST_F(DiffCommand, EqualStationsExitZeroAndPrintNothing) {
    // The coupler and the file are tried on either side, so the result must not depend on which
    // argument is the live one.
    for (const QStringList& args :
         {QStringList{"diff", station.address(), exported}, QStringList{"diff", exported, exported},
          QStringList{"diff", exported, station.address()}}) {
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.errors().toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.text().toStdString();
    }
    // Two couplers also compare their system settings.
    SimStation twin(line);
    const ToolResult twins = runTool({"diff", station.address(), twin.address(), "--json"});
    EXPECT_EQ(twins.exitCode, 0) << twins.text().toStdString();
    const auto doc = nlohmann::json::parse(twins.out.toStdString());
    EXPECT_EQ(doc["equal"], true);
    EXPECT_EQ(doc["systemCompared"], true);
}

TEST_F(DiffCommand, ChangedOptionAndMissingSlotAreNamed) {
    const QString edited = editedCopy("edited.tarvek", [](Tarvek& t) {
        auto* s = dynamic_cast<AnalogInputSlot*>(t.slots.at(2).get());
        // ASSERT_TRUE returns from this lambda only: after a failure here editedCopy still saves
        // the file and the test goes on.
        ASSERT_TRUE(s);
        s->selectedOptions.insertOrAssign("Range", "5K");
        // The changed options go in with the slot's present channels and ranges, so Range is the
        // single option the test expects to differ.
        s->updateConfigData(s->selectedOptions, s->enabledChannels, s->channelRanges);
        t.slots.pop_back();
    });
    const ToolResult r = runTool({"diff", station.address(), edited});
    EXPECT_EQ(r.exitCode, 1) << r.errors().toStdString();
    // Lines with "-" carry the first argument's value and lines with "+" the second's. The whole
    // text is compared, so an extra difference or another order fails too.
    const QString expected = QStringLiteral("--- %1\n+++ %2\n"
                                            "-Slot 3 / Range: (none)\n+Slot 3 / Range: 5K\n"
                                            "-Slot 5 / Module: TK-206\n+Slot 5 / Module: (none)\n")
                                 .arg(station.address(), edited);
    EXPECT_EQ(r.text(), expected);

    const ToolResult json = runTool({"diff", station.address(), edited, "--json"});
    EXPECT_EQ(json.exitCode, 1);
    const auto doc = nlohmann::json::parse(json.out.toStdString());
    EXPECT_EQ(doc["equal"], false);
    // Checked with ASSERT because the lines below index the array, and operator[] on a const
    // nlohmann document does not check the index.
    ASSERT_EQ(doc["differences"].size(), 2u);
    EXPECT_EQ(doc["differences"][0]["path"], "Slot 3 / Range");
    EXPECT_EQ(doc["differences"][0]["b"], "5K");
    EXPECT_EQ(doc["differences"][1]["kind"], "slotMissing");
    EXPECT_EQ(doc["differences"][1]["a"], "TK-206");

    // Two couplers with different settings: their system settings are compared too.
    SimStation renamed(line);
    renamed.device.settings.alias = QStringLiteral("Press4");
    const ToolResult devices = runTool({"diff", station.address(), renamed.address()});
    EXPECT_EQ(devices.exitCode, 1);
    EXPECT_TRUE(devices.text().contains("+System / Device Alias: Press4\n")) << devices.text().toStdString();
}

TEST_F(DiffCommand, TroubleExitsTwo) {
    const QString bad = dir.filePath("bad.tarvek");
    ASSERT_TRUE(saveFile(bad, "{ not a station").ok);
    SimStation waiting(line);
    waiting.device.makeUnconfigured();
    struct Case {
        QStringList args;
        QString stderrHas;
    };
    // freeLocalPort() gives a port whose probe has already closed, so connecting there fails; the
    // case is run with the dead address on each side.
    const Case cases[] = {
        {{"diff", QStringLiteral("127.0.0.1:%1").arg(freeLocalPort()), exported},
         "Failed to connect to device at 127.0.0.1"},
        {{"diff", exported, QStringLiteral("127.0.0.1:%1").arg(freeLocalPort())},
         "Failed to connect to device at 127.0.0.1"},
        {{"diff", station.address(), bad}, bad},
        {{"diff", exported, dir.filePath("absent.tarvek")}, "absent.tarvek"},
        {{"diff", waiting.address(), exported}, "waitingConfig"},
        {{"diff", exported}, "Missing argument."},
    };
    for (const Case& c : cases) {
        const ToolResult r = runTool(c.args);
        // Status 2 keeps trouble apart from 1, which means that the stations were compared and
        // differ.
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString() << "\n" << r.errors().toStdString();
        EXPECT_TRUE(r.errors().contains(c.stderrHas)) << r.errors().toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.text().toStdString();
    }
    // Without --json a failure leaves stdout empty, as checked above; with it, stdout must still
    // hold a document, one with "ok" false.
    const ToolResult json =
        runTool({"diff", QStringLiteral("127.0.0.1:%1").arg(freeLocalPort()), exported, "--json"});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_EQ(nlohmann::json::parse(json.out.toStdString())["ok"], false);
}
