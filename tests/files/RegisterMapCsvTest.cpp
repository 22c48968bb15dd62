// Register-map export: the rows, the CSV text and the export procedure.

#include "files/RegisterMapCsv.h"
#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"

#include "LogCapture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tarvek;

namespace {
// Checks the register-map export from the bottom up: rows for the coupler and for single slots,
// the CSV text made from them, and the procedure that asks for a path and writes the file. build()
// prepares the input for most tests; it adds the slots first, then assigns their addresses and
// last generates the table, since the later steps work on the slots present. The small helpers
// below pick rows and columns and make the expected cells. One test hands the text to Python's csv
// module, so that quoting is judged by an independent reader.
void build(Tarvek& coupler, const QStringList& codes) {
    coupler.slots.clear();
    for (const QString& code : codes)
        coupler.addSlot(CreateSlot::createSlotByCode(code));
    coupler.updateMbSlotsDescriptors();
    coupler.generateTarvekModbusTable();
}

// The rows of one block of a slot's rows: those whose REGISTER cell is the given type.
std::vector<CsvRow> rowsOfType(const std::vector<CsvRow>& rows, const char* type) {
    std::vector<CsvRow> out;
    // Rows with fewer than four cells, such as the empty separator row, are passed over. A header
    // row drops out too, because its fourth cell is the word REGISTER and not a type.
    for (const auto& r : rows)
        if (r.size() > 3 && r[3] == QLatin1String(type))
            out.push_back(r);
    return out;
}

// Does not check the row length, so callers pass rows without the empty separator.
QStringList column(const std::vector<CsvRow>& rows, int c) {
    QStringList out;
    for (const auto& r : rows)
        out << r[c];
    return out;
}

QStringList numbers(std::initializer_list<int> list) {
    QStringList out;
    for (int n : list)
        out << QString::number(n);
    return out;
}

// first is the address as shown, counted from 1, not the offset: ("1", 9, 8) gives the cells for
// 100009 to 100016. The cells come from addressCell() itself, so its format is pinned only by the
// literal strings in other checks.
QStringList addresses(const char* prefix, int first, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << addressCell(QString::fromLatin1(prefix), first + i);
    return out;
}
} // namespace

TEST(RegisterMapCsv, NoSlotsGivesHeaderCouplerRowsAndOneEmptyRow) {
    Tarvek coupler;
    build(coupler, {});
    const auto rows = registerMapRows(coupler);
    // One header, two coupler rows and the empty row.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], registerMapHeader());
    EXPECT_EQ(rows[0].join(','), "SLOT ORDER,MODULE NAME,CHANNEL,REGISTER,ADDRESS OFFSET,MODBUS ADDRESS,SIZE,"
                                 "FLOAT BEHAVIOR,STATUS REGISTER");
    // Offset 200 is shown as 201 with the prefix 4 for holding registers. The ="..." form makes a
    // spreadsheet keep the address as text.
    EXPECT_EQ(rows[1],
              (CsvRow{"0", "TARVEK", "1", "holding", "200", "=\"400201\"", "16", "N/A", "Watchdog Timer"}));
    EXPECT_EQ(rows[2],
              (CsvRow{"0", "TARVEK", "1", "holding", "201", "=\"400202\"", "16", "N/A", "TARVEK State"}));
    EXPECT_TRUE(rows[3].isEmpty());
    // The address cell contains quotes, so it is quoted as a whole and each inner quote is
    // doubled. Splitting at line ends is fine here because no cell contains one.
    EXPECT_EQ(toCsv(rows).split(QStringLiteral("\r\n"))[1],
              "0,TARVEK,1,holding,200,\"=\"\"400201\"\"\",16,N/A,Watchdog Timer");
}

TEST(RegisterMapCsv, CouplerRowsPrefixOnlyHoldingAndNeedAnEntryPerRegister) {
    ModbusDescriptor coils;
    coils.regType = MbRegTypes::coil;
    coils.regAmount = 2;
    coils.posStart = 7;
    const auto rows = couplerRows({coils});
    ASSERT_EQ(rows.size(), 2u);
    // couplerRows() returns no header, so rows[1] is the second coil: start 7 plus index 1 is
    // offset 8, shown as 9.
    EXPECT_EQ(rows[1][5], "=\"00009\""); // no prefix in the coupler's rows
    EXPECT_EQ(rows[1][8], "N/A");
    // An empty list gave "N/A" above, but a list that is too short is an error: the second
    // register finds no entry.
    coils.statusRegisters = {StatusRegisterInfo{QStringLiteral("only one"), QString(), 0, 0, 0}};
    EXPECT_THROW(couplerRows({coils}), std::out_of_range);
}

TEST(RegisterMapCsv, SlotRows) {
    Tarvek coupler;
    build(coupler, {QStringLiteral("TK-101"), QStringLiteral("TK-204"), QStringLiteral("TK-301"),
                    QStringLiteral("TK-410")});
    // A 15-channel output module: 16 coils, 15 rows.
    {
        const auto rows = slotRows(*coupler.slots[1]);
        EXPECT_EQ(rows[0], registerMapHeader());
        ASSERT_EQ(rows.size(), 16u);
        // Leaves out the header, so that the columns hold only channel rows.
        const std::vector<CsvRow> coils(rows.begin() + 1, rows.end());
        EXPECT_EQ(column(coils, 0), QStringList(15, QStringLiteral("2")));
        EXPECT_EQ(column(coils, 1), QStringList(15, QStringLiteral("TK-204")));
        EXPECT_EQ(column(coils, 2), numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
        EXPECT_EQ(column(coils, 4), numbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        EXPECT_EQ(column(coils, 5), addresses("0", 1, 15));
        EXPECT_EQ(column(coils, 6), QStringList(15, QStringLiteral("1")));
        EXPECT_EQ(column(coils, 7), QStringList(15, QStringLiteral("N/A")));
        EXPECT_EQ(column(coils, 8), QStringList(15, QStringLiteral("N/A")));
    }
    // A combo module: channels restart when the block's kind changes from input to output.
    {
        const auto rows = slotRows(*coupler.slots[2]);
        const auto inputs = rowsOfType(rows, "inputStatus");
        const auto outputs = rowsOfType(rows, "coil");
        EXPECT_EQ(column(inputs, 2), numbers({1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(column(outputs, 2), numbers({1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(column(inputs, 5), addresses("1", 9, 8));   // after TK-101's eight inputs
        EXPECT_EQ(column(outputs, 5), addresses("0", 17, 8)); // after TK-204's sixteen coils
    }
    // A temperature module: two registers per channel, halved channel numbers, float behaviour.
    {
        // Refers to the slot itself, so the change of tempOptions further down is seen through it.
        const Slot& tk410 = *coupler.slots[3];
        auto rows = slotRows(tk410);
        const auto inputs = rowsOfType(rows, "input");
        // The channel is (n + 1) / 2 in whole numbers for the running register number n: 1 and 2
        // give 1, 3 and 4 give 2, and 7 and 8 give 4.
        EXPECT_EQ(column(inputs, 2), numbers({1, 1, 2, 2, 3, 3, 4, 4}));
        EXPECT_EQ(column(inputs, 5), addresses("3", 1, 8));
        EXPECT_EQ(column(inputs, 6), QStringList(8, QStringLiteral("16")));
        EXPECT_EQ(column(inputs, 7), QStringList(8, QStringLiteral("IEEE754")));
        const auto status = rowsOfType(rows, "inputStatus");
        ASSERT_EQ(status.size(), 14u); // one row per status entry
        EXPECT_EQ(status[0][2], "5");  // the running number goes on: (9 + 1) / 2
        EXPECT_EQ(status[0][4], "1000");
        // Offset 1000 is shown as 01001 after the prefix 1 for input status.
        EXPECT_EQ(status[0][5], "=\"101001\"");
        EXPECT_EQ(status[0][7], "N/A");
        EXPECT_EQ(status[0][8], "Module diagnostics failure");
        EXPECT_EQ(status[13][8], "Ch 4 Over Range");

        // The rows are made from the descriptor at each call, so the new option shows without
        // building the table again.
        coupler.slots[3]->slotMapDescriptor[0].tempOptions = TempOptions::unitAndDecimal;
        EXPECT_EQ(rowsOfType(slotRows(tk410), "input")[0][7], "Integer and Decimal");
    }
    // The whole export: header, coupler rows, empty row, then each slot with its header.
    const auto all = registerMapRows(coupler);
    // Adds up to 69 rows; each bracket is one slot, its header first.
    EXPECT_EQ(all.size(), 1 + 2 + 1 + (1 + 8) + (1 + 15) + (1 + 16) + (1 + 8 + 14));
    EXPECT_TRUE(all[3].isEmpty());
    EXPECT_EQ(all[4], registerMapHeader());
}

TEST(RegisterMapCsv, Rfc4180Text) {
    const std::vector<CsvRow> rows = {
        {"a,b", "say \"hi\"", "two\nlines", "plain"}, {}, {"=\"000001\"", "", "x"}};
    // Only cells with a comma, a quote or a line break are quoted. The empty row becomes a bare
    // line end, and the empty cell leaves two commas side by side.
    EXPECT_EQ(toCsv(rows),
              "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",plain\r\n\r\n\"=\"\"000001\"\"\",,x\r\n");
}

// The text as a spreadsheet's CSV reader sees it: Python's csv module gives back the same cells.
TEST(RegisterMapCsv, PythonReadsTheSameCells) {
    const QString python = qEnvironmentVariable("TARVEK_PYTHON", QStringLiteral("/usr/bin/python3"));
    if (!QFile::exists(python))
        GTEST_SKIP() << "no " << python.toStdString();
    Tarvek coupler;
    build(coupler, {QStringLiteral("TK-101"), QStringLiteral("TK-204"), QStringLiteral("TK-301"),
                    QStringLiteral("TK-410"), QStringLiteral("TK-601")});
    std::vector<CsvRow> rows = registerMapRows(coupler);
    // Adds what the real rows lack: a line break inside a cell, which must not end the row, and
    // letters outside ASCII, which must survive as UTF-8.
    rows.push_back({"a,b", "say \"hi\"", "two\r\nlines", "ünï"});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.csv"));
    // The result converts to true on failure, so false means the file was written.
    ASSERT_FALSE(writeTextFileWhole(path, toCsv(rows)));

    QProcess py;
    // newline='' stops Python from translating the line break inside the quoted cell, and
    // json.dumps escapes non-ASCII letters, so the output does not depend on the locale.
    py.start(python, {QStringLiteral("-c"),
                      QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f))))\n"),
                      path});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const auto parsed = nlohmann::json::parse(py.readAllStandardOutput().toStdString());
    // The empty row must count as well: the csv reader returns it as an empty list.
    ASSERT_EQ(parsed.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        QStringList cells;
        for (const auto& c : parsed[i])
            cells << QString::fromStdString(c.get<std::string>());
        EXPECT_EQ(cells, rows[i]) << "row " << i;
    }
}

TEST(RegisterMapCsv, ExportProcedure) {
    Tarvek coupler;
    build(coupler, {QStringLiteral("TK-101")});
    QTemporaryDir dir;
    std::vector<Notice> notices;
    const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
    testsupport::LogCapture log;

    CsvSaveDialogRequest asked;
    EXPECT_EQ(exportRegisterMapCsv(
                  coupler,
                  [&](const CsvSaveDialogRequest& r) {
                      asked = r;
                      // An empty optional stands for a dialog closed without a choice.
                      return std::optional<QString>();
                  },
                  sink),
              CsvExportResult::cancelled);
    EXPECT_EQ(asked.title, "Save CSV file");
    EXPECT_EQ(asked.suggestedName, "TARVEK_registers.csv");
    EXPECT_EQ(asked.filter, "csv");
    EXPECT_TRUE(log.contains(QStringLiteral("Any file was selected")));

    const QString path = dir.filePath(QStringLiteral("TARVEK_registers.csv"));
    EXPECT_EQ(exportRegisterMapCsv(
                  coupler, [&](const CsvSaveDialogRequest&) { return std::optional<QString>(path); }, sink),
              CsvExportResult::written);
    EXPECT_TRUE(log.contains(QStringLiteral("CSV file exported successfully: ") + path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), toCsv(registerMapRows(coupler)));
    // Neither the cancelled nor the successful export may raise a notice, as both ran with the
    // same sink.
    EXPECT_TRUE(notices.empty());

    // A write that fails is reported and leaves no file.
    const QString bad = dir.filePath(QStringLiteral("missing/map.csv"));
    EXPECT_EQ(exportRegisterMapCsv(
                  coupler, [&](const CsvSaveDialogRequest&) { return std::optional<QString>(bad); }, sink),
              CsvExportResult::failed);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.startsWith(QStringLiteral("Error exporting CSV file: ")));
    EXPECT_EQ(notices[0].color, NoticeColor::red);
    EXPECT_FALSE(QFile::exists(bad));

    // A coupler block that cannot be exported: no dialog, a failure.
    coupler.couplerDescriptors[0].statusRegisters.pop_back();
    bool opened = false;
    EXPECT_EQ(exportRegisterMapCsv(
                  coupler,
                  [&](const CsvSaveDialogRequest&) {
                      opened = true;
                      // The path is a usable one, so a failure could not be blamed on it if the
                      // dialog did open.
                      return std::optional<QString>(path);
                  },
                  sink),
              CsvExportResult::failed);
    // The rows must therefore be built before the user is asked for a path.
    EXPECT_FALSE(opened);
}
