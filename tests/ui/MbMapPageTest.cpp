// The Modbus map screen: panel rows, block tables with titles, ranges and row rules, and the
// CSV export through the file dialog hook.

#include "ui/modbus_map/MbMapPage.h"
#include "ui/modbus_map/DescriptorTable.h"
#include "ui/modbus_map/MbMapText.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include "LogCapture.h"
#include "RunTask.h"
#include "ScreensFixture.h"
#include "TestSeams.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvek;
using apptest::seamsOf;

namespace {
// Panels are told apart by their "badge" property, the slot position as text, with "0" for the
// coupler. The returned pointers belong to the page, so they must not be used after it is gone.
std::vector<DescriptorTable*> tablesOf(const QWidget& page, const QString& badge) {
    std::vector<DescriptorTable*> out;
    for (QWidget* panel : page.findChildren<QWidget*>("mapPanel"))
        if (panel->property("badge").toString() == badge)
            for (DescriptorTable* t : panel->findChildren<DescriptorTable*>())
                out.push_back(t);
    return out;
}
} // namespace

// Checks the text helpers on one descriptor that is changed step by step, so each expectation
// depends on the fields set above it.
TEST(MbMapText, RangesAndTitles) {
    ModbusDescriptor d;
    d.regType = MbRegTypes::holding;
    d.posStart = 200;
    d.regAmount = 2;
    // A range is the type's prefix digit followed by five digits counted from 1, while posStart
    // counts from 0. Holding registers have prefix 4, so start 200 with 2 registers gives 200 + 1
    // = 201 up to 200 + 2 = 202.
    EXPECT_EQ(mbmap::blockRange(d), "(400201 - 400202)");
    d.regType = MbRegTypes::coil;
    d.posStart = 0;
    EXPECT_EQ(mbmap::blockRange(d), "(000001 - 000002)");
    d.regType = MbRegTypes::statusReport;
    EXPECT_EQ(mbmap::blockRange(d), "") << "no prefix, no range";
    d.regType = MbRegTypes::input;
    // An input register has a prefix, so here it is the zero amount that empties the range.
    d.regAmount = 0;
    EXPECT_EQ(mbmap::blockRange(d), "");
    d.ioType = SlotIoType::status;
    // The same descriptor gets either title; the flag alone decides.
    EXPECT_EQ(mbmap::blockTitle(d, false), "Status Register");
    EXPECT_EQ(mbmap::blockTitle(d, true), "TARVEK Registers");
    EXPECT_EQ(mbmap::lengthText(1), "1 bit");
    EXPECT_EQ(mbmap::lengthText(16), "16 bits");
}

TEST(DescriptorTable, RowRules) {
    ModbusDescriptor coils;
    coils.regType = MbRegTypes::coil;
    coils.ioType = SlotIoType::ioDO;
    coils.regAmount = 16;
    // One channel fewer than there are registers: 16 rows are still made, and the last one, row
    // 15, has no channel to name and shows "N/A".
    coils.channelNumber = 15;
    coils.posStart = 8;
    DescriptorTable t(coils, false);
    EXPECT_EQ(t.title(), "Discrete Output");
    // First register 8 + 1 = 9, last 8 + 16 = 24, behind the coil prefix 0.
    EXPECT_EQ(t.rangeText(), "(000009 - 000024)");
    EXPECT_EQ(t.columnTitles(), (QStringList{"Channel", "Register", "Offset", "Length"}));
    ASSERT_EQ(t.rowCount(), 16);
    EXPECT_EQ(t.row(0), (QStringList{"1", "Coil", "8", "1 bit"}));
    EXPECT_EQ(t.row(15)[0], "N/A");

    ModbusDescriptor wide;
    wide.regType = MbRegTypes::input;
    wide.ioType = SlotIoType::ioAI;
    // Four bytes fill two 16-bit registers, so 8 registers make 4 rows and the offset grows by 2
    // per row: row 1 starts at 10 + 2 = 12.
    wide.bytesPerChannel = 4;
    wide.regAmount = 8;
    wide.posStart = 10;
    wide.channelSlotStartIndex = 0;
    DescriptorTable w(wide, false);
    ASSERT_EQ(w.rowCount(), 4) << "one row per 32-bit channel";
    EXPECT_EQ(w.row(1), (QStringList{"2", "Input Register", "12", "32 bits"}));

    ModbusDescriptor status;
    status.regType = MbRegTypes::inputStatus;
    status.ioType = SlotIoType::status;
    status.regAmount = 2;
    status.posStart = 1000;
    status.statusRegisters = {{"Ch1 burnout", "", 0, 0, 1}, {"Power fault", "24 V missing", 0, 1, 0}};
    DescriptorTable s(status, false);
    EXPECT_EQ(s.columnTitles(), (QStringList{"Status", "Register", "Offset"}))
        << "no Length in a module's status table";
    // Discrete inputs have prefix 1: 1000 + 1 and 1000 + 2 become 101001 and 101002, while the
    // Offset column keeps the zero-based 1000 and 1001.
    EXPECT_EQ(s.rangeText(), "(101001 - 101002)");
    EXPECT_EQ(s.row(1), (QStringList{"Power fault", "Input Status", "1001"}));
}

TEST(MbMapPage, ThreeSlotStation) {
    Tarvek coupler;
    screens_test::buildStation(coupler, {"TK-101", "TK-401", "TK-501"});
    MbMapPage page(coupler);
    // Panels are laid out two to a row with the coupler first, so the three slots fill the rest of
    // the first row and the second.
    EXPECT_EQ(page.panelRows(), (QList<QStringList>{{"0", "1"}, {"2", "3"}}));

    const auto couplerTables = tablesOf(page, "0");
    // The coupler's panel holds one table per descriptor, in the order of couplerDescriptors.
    ASSERT_EQ(couplerTables.size(), coupler.couplerDescriptors.size());
    EXPECT_EQ(couplerTables[0]->title(), "TARVEK Registers");
    EXPECT_EQ(couplerTables[0]->rangeText(), "(400201 - 400202)");
    // Column 2 is the zero-based offset, one less than the number in the range and without its
    // prefix.
    EXPECT_EQ(couplerTables[0]->row(0)[2], "200");
    EXPECT_EQ(couplerTables[0]->row(1)[2], "201");

    // The analog input module's status block sits at discrete input 1000.
    bool found = false;
    // Badge 2 is the second module, TK-401. The found flag matters because the loop would
    // otherwise pass without checking anything if no status table existed.
    for (DescriptorTable* t : tablesOf(page, "2")) {
        if (t->title() != "Status Register")
            continue;
        found = true;
        // Only the start of the range is fixed; the end may be any number from 101000 to 101099,
        // so the count of status bits is not pinned here.
        EXPECT_TRUE(t->rangeText().startsWith("(101001 - 1010")) << t->rangeText().toStdString();
        EXPECT_EQ(t->row(0)[2], "1000");
        EXPECT_EQ(t->columnTitles().size(), 3);
    }
    EXPECT_TRUE(found);
}

// The coupler's panel does not depend on slots: with none, a single row with a single badge
// remains.
TEST(MbMapPage, NoSlotsShowsTheCouplerAlone) {
    Tarvek coupler;
    MbMapPage page(coupler);
    EXPECT_EQ(page.panelRows(), (QList<QStringList>{{"0"}}));
}

TEST(MbMapPage, ExportWritesTheCsvAndCloses) {
    Tarvek coupler;
    coupler.alias = QStringLiteral("Line3");
    screens_test::buildStation(coupler, {"TK-101", "TK-401", "TK-501"});
    QTemporaryDir dir;
    const QString path = dir.filePath("map.csv");
    MbMapPage page(coupler);
    // The spy has to be connected before the export runs, or it would miss the signal.
    QSignalSpy closed(&page, &MbMapPage::closeRequested);
    testsupport::LogCapture log;
    // The path is handed over before the export asks for it and stands in for the user's answer in
    // the save dialog.
    seamsOf(&page).files.setNextPath(path);
    // runTask drives the coroutine to its end, so the signal count and the file can be checked
    // straight afterwards.
    EXPECT_TRUE(testsupport::runTask(page.exportMap()));
    EXPECT_EQ(closed.count(), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("SLOT ORDER,MODULE NAME,CHANNEL,REGISTER,ADDRESS OFFSET,MODBUS ADDRESS,SIZE,"
                                "FLOAT BEHAVIOR,STATUS REGISTER\r\n"));
    // Unquoted, the address field reads ="400201", a form that spreadsheets take as text. A coil
    // address such as 000001 would otherwise lose its leading zeros.
    EXPECT_TRUE(text.contains("0,TARVEK,1,holding,200,\"=\"\"400201\"\"\""));

    // Cancelled: nothing written, the screen closes all the same.
    MbMapPage page2(coupler);
    QSignalSpy closed2(&page2, &MbMapPage::closeRequested);
    // An empty path is how the dialog hook reports a cancel. The task still returns true, so true
    // means that the page may close, not that a file was written.
    seamsOf(&page2).files.setNextPath(QString());
    EXPECT_TRUE(testsupport::runTask(page2.exportMap()));
    EXPECT_EQ(closed2.count(), 1);
    EXPECT_TRUE(log.contains("Any file was selected"));

    // A path that cannot be written: the page stays.
    MbMapPage page3(coupler);
    QSignalSpy closed3(&page3, &MbMapPage::closeRequested);
    // Neither folder of this path exists, and opening a file for writing does not create folders,
    // so the export must fail.
    seamsOf(&page3).files.setNextPath(dir.filePath("missing/dir/map.csv"));
    // The history is shared by the whole process; emptying it makes the size check below count
    // this export's notice alone.
    ToastQueue::history().clear();
    EXPECT_FALSE(testsupport::runTask(page3.exportMap()));
    EXPECT_EQ(closed3.count(), 0);
    // ... and says so in red.
    ASSERT_EQ(ToastQueue::history().size(), 1);
    EXPECT_TRUE(ToastQueue::history().first().startsWith("Error exporting CSV file: "));
    EXPECT_EQ(ToastQueue::historyColors().value(0), theme::red());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/dir/map.csv")));
}
