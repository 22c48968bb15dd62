// Station files: the conversions, the four operations and their failure handling.

#include "files/StationFiles.h"
#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace tarvek;
using json = nlohmann::ordered_json;

namespace {

// Replaces whatever the coupler holds with new slots in the order of the codes. An empty list
// leaves the coupler without slots, which is how the tests below make openOfflineConfiguration
// build the slots from the file.
void build(Tarvek& coupler, const QStringList& codes) {
    coupler.slots.clear();
    for (const QString& code : codes) {
        auto slot = CreateSlot::createSlotByCode(code);
        // A fatal assertion in a helper returns from the helper only. With an unknown code the
        // calling test goes on with the slots added so far, and with descriptors that were not
        // updated.
        ASSERT_TRUE(slot) << code.toStdString();
        coupler.addSlot(std::move(slot));
    }
    // Runs once after the last slot is in place, so the descriptors are worked out for the
    // complete station.
    coupler.updateMbSlotsDescriptors();
}

// Moves every option of every slot away from its initial value: analog inputs get the last
// label of each option, two channels and the last range per channel; outputs get stop values.
void editEverything(Tarvek& coupler) {
    // Raised before each use and not reset between slots, so no two outputs of a station share a
    // value: the first gets 0x0234, the next 0x0345, then 0x0456 and 0x0567. Swapped channels or
    // slots would therefore show up in a comparison.
    quint16 stop = 0x0123;
    for (auto& slot : coupler.slots) {
        if (auto* ai = dynamic_cast<AnalogInputSlot*>(slot.get())) {
            SelectedOptions selected;
            // Takes the last entry of each table. Empty tables are skipped because end() - 1 would
            // point before their start.
            for (const auto& [name, table] : ai->options)
                if (!table.isEmpty())
                    selected.insertOrAssign(name, (table.end() - 1)->second);
            // Keeps the model's own channel count and switches on the first two at most; the size
            // test in the loop covers a slot with a single channel.
            QList<bool> enabled(ai->enabledChannels.size(), false);
            for (int i = 0; i < enabled.size() && i < 2; ++i)
                enabled[i] = true;
            // Works on a copy with one entry per channel. A slot that offers no range options
            // keeps its ranges as they are, since back() on an empty list is not allowed.
            QStringList ranges = ai->channelRanges;
            for (auto& r : ranges)
                if (!ai->rangeOptions.isEmpty())
                    r = ai->rangeOptions.back();
            // As the configuration screen does: edit the model's lists in place, then report them.
            ai->selectedOptions = selected;
            ai->enabledChannels = enabled;
            ai->channelRanges = ranges;
            ai->updateConfigData(ai->selectedOptions, ai->enabledChannels, ai->channelRanges);
        }
        // A separate test and not an else, so a slot that passes both casts would get both edits.
        if (auto* ao = dynamic_cast<AnalogOutputSlot*>(slot.get()))
            for (int c = 0; c < ao->outputChannelCount(); ++c)
                ao->setStopValue(c, stop += 0x0111);
    }
    coupler.updateMbSlotsDescriptors();
}

// The state that a refused operation must leave alone. The members are copies, so a snapshot taken
// before an operation stays as it was while the coupler changes. Slot state that does not appear
// in the configuration text is not covered, apart from the number of slots.
struct Snapshot {
    QString file;
    QString alias;
    ContextOptions context;
    size_t count;
    explicit Snapshot(const Tarvek& c)
        : file(c.getSlotsConfigFile()), alias(c.alias), context(c.context), count(c.slots.size()) {}
    // The defaulted comparison goes through all members, so a member added to the struct is
    // compared without further work.
    bool operator==(const Snapshot&) const = default;
};

// Returns the path even when the file could not be opened, since EXPECT_TRUE does not stop the
// function. The QFile is closed, and its buffer written out, when it goes out of scope, so the
// caller can read the file as soon as it has the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives the same empty result as an empty file. That is enough for a
// comparison with text known not to be empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The order is the slot order. The round trip test relies on it: it expects eight records in the
// file and TK-101 as the first.
const QStringList everyFamily = {
    QStringLiteral("TK-101"), // discrete inputs
    QStringLiteral("TK-204"), // discrete outputs, 15 channels
    QStringLiteral("TK-301"), // discrete combo
    QStringLiteral("TK-403"), // analog inputs
    QStringLiteral("TK-410"), // thermocouple inputs, per-channel ranges
    QStringLiteral("TK-408"), // temperature inputs
    QStringLiteral("TK-503"), // analog outputs
    QStringLiteral("TK-601"), // analog combo
};

} // namespace

// Sends an edited station through the whole path: export to a file, then an offline open into a
// coupler without slots, then a comparison of the two couplers. The text comparison covers what is
// written to the file; the slot by slot part also covers what the slots work out from it.
TEST(StationFiles, RoundTripOfEveryFamilyThroughAnOfflineOpen) {
    Tarvek source;
    build(source, everyFamily);
    editEverything(source);
    source.alias = QStringLiteral("LINE-4");
    // Taken before the export and used twice, for the bytes of the file and for the text the
    // target gives after loading.
    const QString expected = source.getSlotsConfigFile();

    QTemporaryDir dir;
    std::vector<Notice> notices;
    // One list collects the notices of both the export and the open, so back() is always the
    // notice of the latest operation.
    const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
    SaveDialogRequest asked;
    // The dialog callback keeps the request for the checks below and answers with a name that has
    // no extension. The export has to add it, so the file is looked for as station.tarvek.
    const auto result = exportConfiguration(
        source,
        [&](const SaveDialogRequest& r) -> std::optional<QString> {
            asked = r;
            return dir.filePath(QStringLiteral("station"));
        },
        sink);
    ASSERT_EQ(result, FileOpResult::done);
    EXPECT_EQ(asked.title, "Save configuration file");
    // The suggestion is made from the alias LINE-4 set above plus the extension.
    EXPECT_EQ(asked.suggestedName, "LINE-4.tarvek");
    EXPECT_EQ(asked.filter, "tarvek");
    EXPECT_EQ(asked.initialFolder, "/");
    EXPECT_EQ(notices.back(),
              (Notice{QStringLiteral("Saved configuration to file"), NoticeColor::lightGreen, 3}));
    const QString path = dir.filePath(QStringLiteral("station.tarvek"));
    ASSERT_EQ(readFile(path), expected.toUtf8()); // compact, one line

    // The file format: one record per slot, the three keys in order, the record keys in order.
    const json file = json::parse(readFile(path).toStdString());
    ASSERT_EQ(file.size(), 8u);
    // The json alias is ordered_json, which keeps the keys as they stand in the file. The default
    // json type sorts its keys, and these three are already in sorted order, so with that type the
    // check would pass whatever order the file had.
    for (const auto& rec : file) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : rec.items())
            keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"slotCfg", "slotMapDescriptor", "statusDescriptor"}));
    }
    // Checked on the raw text, which also pins the order of the fields inside slotCfg and the
    // absence of blanks.
    EXPECT_TRUE(expected.startsWith(QStringLiteral("[{\"slotCfg\":{\"name\":\"TK-101\",\"id\":77594856,"
                                                   "\"digitalInputsBytes\":1,\"digitalOutputsBytes\":0,"
                                                   "\"analogInputsBytes\":0,\"analogOutputsBytes\":0,"
                                                   "\"statusBytes\":0,\"configBytes\":0,\"configData\":[0,")))
        << expected.left(200).toStdString();

    Tarvek target;
    // The target has no slots, so the open has to create each one from the id in its record before
    // it can load the record.
    const auto opened = openOfflineConfiguration(
        target, [&] { return std::optional<QString>(path); }, sink);
    ASSERT_EQ(opened, FileOpResult::done) << notices.back().text.toStdString();
    EXPECT_EQ(notices.back(),
              (Notice{QStringLiteral("Configuration imported from file"), NoticeColor::lightGreen, 3}));
    EXPECT_EQ(target.getSlotsConfigFile(), expected);
    EXPECT_EQ(target.context, ContextOptions::offlineMode);
    // The alias does not travel with the file: the source was called LINE-4, yet an offline open
    // gives the station the default alias.
    EXPECT_EQ(target.alias, "TARVEK");
    // Fatal, because the loop below uses the source's indexes on the target's slots.
    ASSERT_EQ(target.slots.size(), source.slots.size());
    for (size_t i = 0; i < source.slots.size(); ++i) {
        // Bound as references to the base class; typeid on such a reference gives the type of the
        // actual object, so a slot rebuilt as another model class is noticed.
        const Slot& a = *source.slots[i];
        const Slot& b = *target.slots[i];
        EXPECT_EQ(typeid(a), typeid(b));
        // slotIndex counts from 1, the vector from 0.
        EXPECT_EQ(b.slotCfg.slotIndex, int(i) + 1);
        EXPECT_EQ(b.slotCfg.channelCount, a.slotCfg.channelCount);
        EXPECT_EQ(b.slotCfg.stopValues, a.slotCfg.stopValues);
        EXPECT_EQ(b.slotMapDescriptor, a.slotMapDescriptor);
        EXPECT_EQ(b.statusDescriptor, a.statusDescriptor);
        // These lists and selections are the model's own view of its configuration data. Equal
        // file text does not prove that they were worked out again after loading, so they are
        // compared one by one.
        if (auto* ai = dynamic_cast<const AnalogInputSlot*>(&a)) {
            auto* bi = dynamic_cast<const AnalogInputSlot*>(&b);
            ASSERT_TRUE(bi);
            EXPECT_EQ(bi->enabledChannels, ai->enabledChannels) << a.name().toStdString();
            EXPECT_EQ(bi->channelRanges, ai->channelRanges) << a.name().toStdString();
            // Same selections (the order the model fills its map in is its own business).
            EXPECT_EQ(bi->selectedOptions.size(), ai->selectedOptions.size()) << a.name().toStdString();
            // Looks each option up by name, so order plays no part. Equal sizes together with
            // every source option being found mean that the target has no extra option either.
            for (const auto& [option, label] : ai->selectedOptions) {
                const QString* loaded = bi->selectedOptions.find(option);
                ASSERT_TRUE(loaded) << option.toStdString();
                EXPECT_EQ(*loaded, label) << a.name().toStdString() << " " << option.toStdString();
            }
        }
    }
    // The edits really were away from the defaults.
    Tarvek fresh;
    // A control: if editEverything changed nothing, the comparisons above would also pass for a
    // loader that ignored the file and kept the initial values.
    build(fresh, everyFamily);
    EXPECT_NE(fresh.getSlotsConfigFile(), expected);
}

TEST(StationFiles, ExportFileNames) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"plant", "plant.tarvek"},
        {"plant.tarvek", "plant.tarvek"},
        {"plant.json", "plant.json.tarvek"},
        {"a.tarvek.d/plant", "a.tarvek.d/plant"}, // ".tarvek" anywhere counts
    };
    Tarvek coupler;
    build(coupler, {QStringLiteral("TK-101")});
    for (const auto& c : cases) {
        // A new folder for each case. The first two cases both write plant.tarvek, and a file left
        // from the first would hide a failure of the second.
        QTemporaryDir dir;
        // Only the last case writes into this folder, and it has to exist beforehand because
        // opening a file for writing does not create folders.
        QDir(dir.path()).mkpath(QStringLiteral("a.tarvek.d"));
        // The sink is left default-constructed here. A successful export has a notice to give, so
        // this also checks that the export gets by without anyone to receive it.
        const auto r = exportConfiguration(
            coupler, [&](const SaveDialogRequest&) { return std::optional<QString>(dir.filePath(c.chosen)); },
            {});
        EXPECT_EQ(r, FileOpResult::done) << c.chosen;
        EXPECT_TRUE(QFile::exists(dir.filePath(c.written))) << c.chosen;
        // Applies the same rule to the bare name, apart from the folder of the test and from any
        // writing.
        EXPECT_EQ(withConfigExtension(QString::fromLatin1(c.chosen)), c.written);
    }
}

// The callback stands for the screen on which the user puts the station together. Its false answer
// must leave alias and context alone; its true answer resets the alias and switches to offline
// mode.
TEST(StationFiles, CreateOfflineConfiguration) {
    Tarvek coupler;
    coupler.alias = QStringLiteral("LAB");
    EXPECT_EQ(createOfflineConfiguration(coupler, [] { return false; }), FileOpResult::nothing);
    EXPECT_EQ(coupler.alias, "LAB");
    EXPECT_EQ(coupler.context, ContextOptions::onlineMode);
    EXPECT_EQ(createOfflineConfiguration(coupler,
                                         [&coupler] {
                                             // The callback fills the coupler itself, before it
                                             // answers true.
                                             coupler.addSlot(CreateSlot::createSlot(0x346055EF));
                                             return true;
                                         }),
              FileOpResult::done);
    EXPECT_EQ(coupler.alias, "TARVEK");
    EXPECT_EQ(coupler.context, ContextOptions::offlineMode);
}

// ---- The failure handling of the file operations, one row per situation ----

namespace {
// Selects the function under test. importFile loads into slots that are already there and must
// match the file. openOffline does the same when the coupler has slots, and builds them from the
// file when it has none.
enum class Op { exportFile, importFile, openOffline };

// The tests below address records by position, so this order matters: record 0 is the discrete
// input slot, record 1 the analog input slot with a status block, record 2 the slot with four
// analog outputs.
const QStringList couplerStation = {QStringLiteral("TK-101"), QStringLiteral("TK-403"),
                                    QStringLiteral("TK-501")};

// A file of the coupler station with every option edited (what a successful load gives).
json referenceFile() {
    // Made from a real coupler and parsed back. As the json type keeps the key order, dumping the
    // result gives the same text as getSlotsConfigFile.
    Tarvek c;
    build(c, couplerStation);
    editEverything(c);
    return json::parse(c.getSlotsConfigFile().toStdString());
}

// One situation with its expected outcome. The rows below are filled by position, so a field put
// in the middle shifts the values of every row. The color has to be given even where no notice is
// expected; it is not looked at then.
struct Row {
    const char* situation;
    QStringList station; // slots before (empty: none)
    Op op;
    // The dialog's answer: nullopt = cancelled; otherwise the content written to the path
    // (or, with unwritable/missing, a path that cannot be used).
    std::optional<QByteArray> content;
    FileOpResult result;
    const char* notice; // exact text, or prefix ending in '*'; nullptr: no notice at all
    NoticeColor color;
    bool changes;                  // the station differs afterwards
    const char* logLine = nullptr; // a log line starting with this
};

// Compact text with no line breaks, the form the export writes. With its default settings dump()
// throws on strings that are not valid UTF-8, so it can only serve for files with valid text.
QByteArray dump(const json& j) {
    return QByteArray::fromStdString(j.dump());
}

// Starts from a new reference file on each call, so the change made for one row does not reach
// another.
json edited(std::function<void(json&)> edit) {
    json j = referenceFile();
    edit(j);
    return j;
}

// A marker and not file content: the loop below compares the row's content with it and answers
// with a path inside a folder that does not exist. Reading and writing both fail there.
const QByteArray unusablePath = "<unusable>";
} // namespace

TEST(StationFiles, FailureTable) {
    // Shared by the rows that need the file as it is; rows that change it go through edited().
    const json ref = referenceFile();
    const Row rows[] = {
        {"export with no slots",
         {},
         Op::exportFile,
         QByteArray("x"),
         FileOpResult::nothing,
         "No slots found",
         NoticeColor::red,
         false},
        {"save dialog cancelled", couplerStation, Op::exportFile, std::nullopt, FileOpResult::nothing,
         nullptr, NoticeColor::red, false},
        {"writing the file fails: reported, no success notice", couplerStation, Op::exportFile, unusablePath,
         FileOpResult::failed, "Error to save: *", NoticeColor::red, false, "Error to save: "},
        {"open dialog cancelled (import)", couplerStation, Op::importFile, std::nullopt,
         FileOpResult::nothing, "No file selected", NoticeColor::red, false},
        {"open dialog cancelled (open)",
         {},
         Op::openOffline,
         std::nullopt,
         FileOpResult::nothing,
         "No file selected",
         NoticeColor::red,
         false},
        {"file cannot be read", couplerStation, Op::importFile, unusablePath, FileOpResult::failed,
         "Exception: Cannot read *", NoticeColor::red, false},
        {"file is not JSON", couplerStation, Op::importFile, QByteArray("[{\"slotCfg\":"),
         FileOpResult::failed, "Exception: The file is not valid JSON (line 1, column 13).", NoticeColor::red,
         false},
        {"file is not JSON, on its second line", couplerStation, Op::importFile, QByteArray("[1,\n x]"),
         FileOpResult::failed, "Exception: The file is not valid JSON (line 2, column 2).", NoticeColor::red,
         false},
        {"file is empty", couplerStation, Op::importFile, QByteArray(), FileOpResult::failed,
         "Exception: This file is empty", NoticeColor::red, false},
        {"file holds only blanks",
         {},
         Op::openOffline,
         QByteArray(" \n\t\n"),
         FileOpResult::failed,
         "Exception: This file is empty",
         NoticeColor::red,
         false},
        {"top level is not an array",
         {},
         Op::openOffline,
         dump(ref[0]),
         FileOpResult::failed,
         "Exception: This is not a station file: expected a list of slots",
         NoticeColor::red,
         false},
        {"element without slotCfg while building slots",
         {},
         Op::openOffline,
         dump(edited([](json& j) { j[1].erase("slotCfg"); })),
         FileOpResult::failed,
         "Exception: Slot record 2: \"slotCfg\" is missing*",
         NoticeColor::red,
         false},
        {"non-integer id while building slots",
         {},
         Op::openOffline,
         dump(edited([](json& j) { j[2]["slotCfg"]["id"] = "0x440355E3"; })),
         FileOpResult::failed,
         "Exception: Slot record 3: \"slotCfg\" \"id\" is missing or not an integer",
         NoticeColor::red,
         false},
        {"slot count differs (import)", couplerStation + QStringList{QStringLiteral("TK-101")},
         Op::importFile, dump(ref), FileOpResult::failed, "Exception: Different number of Slots",
         NoticeColor::red, false},
        {"slot count differs (open over a shown station)",
         {QStringLiteral("TK-101")},
         Op::openOffline,
         dump(ref),
         FileOpResult::failed,
         "Exception: Different number of Slots",
         NoticeColor::red,
         false},
        {"second ID differs though the first matches", couplerStation, Op::importFile,
         dump(edited([](json& j) { j[1]["slotCfg"]["id"] = 0x34A055EB; })), FileOpResult::failed,
         "Exception: Slot 2 ID mismatch", NoticeColor::red, false},
        {"unknown module ID while building slots: no slots are left behind",
         {},
         Op::openOffline,
         dump(edited([](json& j) { j[1]["slotCfg"]["id"] = 0x12345678; })),
         FileOpResult::failed,
         "Exception: Slot 2 ID mismatch",
         NoticeColor::red,
         false},
        {"a record fromJson rejects: nothing is loaded", couplerStation, Op::importFile,
         dump(edited([](json& j) { j[2]["slotMapDescriptor"][0]["regType"] = 9; })), FileOpResult::failed,
         "*", NoticeColor::red, false},
        {"a record fromJson rejects while building: no slots",
         {},
         Op::openOffline,
         dump(edited([](json& j) { j[2]["slotCfg"].erase("isTemperatureSlot"); })),
         FileOpResult::failed,
         "Exception: Slot 3: slotCfg: \"isTemperatureSlot\" is missing or not a bool",
         NoticeColor::red,
         false},
        {"configBytes above 63 cannot be encoded", couplerStation, Op::importFile,
         dump(edited([](json& j) { j[1]["slotCfg"]["configBytes"] = 64; })), FileOpResult::failed,
         "Exception: Slot 2: the configuration data cannot be sent to a coupler*", NoticeColor::red, false},
        {"configBytes beyond configData cannot be encoded",
         {},
         Op::openOffline,
         dump(edited([](json& j) { j[1]["slotCfg"]["configData"] = json::array({64}); })),
         FileOpResult::failed,
         "Exception: Slot 2: the configuration data cannot be sent to a coupler*",
         NoticeColor::red,
         false},
        {"digestConfigData fails: logged, loading goes on", couplerStation, Op::importFile,
         dump(edited([](json& j) { j[1]["slotCfg"]["configData"][1] = 200; })), FileOpResult::done,
         "Configuration imported from file", NoticeColor::lightGreen, true,
         "Exception: Slot TK-101 has no configuration data to digest"},
        {"import of a matching file", couplerStation, Op::importFile, dump(ref), FileOpResult::done,
         "Configuration imported from file", NoticeColor::lightGreen, true},
        {"open over a shown station that matches", couplerStation, Op::openOffline, dump(ref),
         FileOpResult::done, "Configuration imported from file", NoticeColor::lightGreen, true},
        {"a record without statusDescriptor loads", couplerStation, Op::importFile,
         dump(edited([](json& j) { j[1].erase("statusDescriptor"); })), FileOpResult::done,
         "Configuration imported from file", NoticeColor::lightGreen, true},
        {"empty array opened with no slots",
         {},
         Op::openOffline,
         QByteArray("[]"),
         FileOpResult::done,
         "Configuration imported from file",
         NoticeColor::lightGreen,
         true},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        QTemporaryDir dir;
        Tarvek coupler;
        build(coupler, row.station);
        // Differs from the default TARVEK, so the checks at the end can tell an alias that was
        // kept from one that was reset.
        coupler.alias = QStringLiteral("LAB-7");
        // Taken after the alias is set, so that a refused operation has to keep the alias too.
        const Snapshot before(coupler);

        QString path;
        // A cancelled dialog has no content, which compares unequal to the marker and fails the
        // other two tests as well; the path then stays empty and is not used. Only the operations
        // that read get a file written for them; an export gets a free name, so that a file found
        // later must come from the export.
        if (row.content == unusablePath)
            path = dir.filePath(QStringLiteral("no-such-folder/station.tarvek"));
        else if (row.content && row.op != Op::exportFile)
            path = writeFile(dir, QStringLiteral("station.tarvek"), *row.content);
        else if (row.content)
            path = dir.filePath(QStringLiteral("out.tarvek"));

        std::vector<Notice> notices;
        const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
        // Counts how often the user was asked. The export rows check it below.
        int dialogs = 0;
        const auto answer = [&]() -> std::optional<QString> {
            ++dialogs;
            return row.content ? std::optional<QString>(path) : std::nullopt;
        };
        testsupport::LogCapture log;
        // The switch has no default. An operation added to Op without a case here would leave this
        // value in place, and a row that expects nothing would still match it.
        FileOpResult result = FileOpResult::nothing;
        switch (row.op) {
        case Op::exportFile:
            result = exportConfiguration(
                coupler, [&](const SaveDialogRequest&) { return answer(); }, sink);
            break;
        case Op::importFile:
            result = importConfiguration(coupler, answer, sink);
            break;
        case Op::openOffline:
            result = openOfflineConfiguration(coupler, answer, sink);
            break;
        }

        EXPECT_EQ(result, row.result);
        if (!row.notice) {
            EXPECT_TRUE(notices.empty());
        } else {
            // Each attempt must give exactly one notice. Fatal, because the checks below read the
            // first element.
            ASSERT_EQ(notices.size(), 1u) << notices.back().text.toStdString();
            const QString expected = QString::fromUtf8(row.notice);
            // The star marks a prefix and is cut off before the comparison. A notice of just a
            // star leaves an empty prefix, which accepts any text; that row then rests on the
            // result, the color and the unchanged station.
            if (expected.endsWith(QLatin1Char('*')))
                EXPECT_TRUE(notices[0].text.startsWith(expected.chopped(1))) << notices[0].text.toStdString();
            else
                EXPECT_EQ(notices[0].text, expected);
            EXPECT_EQ(notices[0].color, row.color);
            // The same duration applies to success and failure.
            EXPECT_EQ(notices[0].seconds, 3);
        }
        if (row.logLine) {
            EXPECT_TRUE(log.containsPrefix(QString::fromUtf8(row.logLine)))
                << log.lines().join('\n').toStdString();
        }

        // The same four values as before the operation. For an open that fails after some slots
        // were built, as with an unknown ID in the second record, the slot count must be back at
        // zero.
        const Snapshot after(coupler);
        if (!row.changes) {
            EXPECT_TRUE(after == before) << after.file.toStdString();
        } else {
            // Does not say what changed. For the empty array opened with no slots, the text and
            // the count stay the same and the difference comes from the alias and the context
            // alone.
            EXPECT_FALSE(after == before);
        }
        if (row.op == Op::exportFile) {
            // With no slots the export must give up before it asks for a name; otherwise it asks
            // once.
            EXPECT_EQ(dialogs, coupler.slots.empty() ? 0 : 1);
            if (row.result != FileOpResult::done) {
                // An export that was cancelled, refused or failed must not leave a file in the
                // folder, not even a partial one.
                EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
            }
        }
        // Checked for both ways of opening, with slots built from the file and with slots that
        // were there already.
        if (row.op == Op::openOffline && row.result == FileOpResult::done) {
            EXPECT_EQ(coupler.context, ContextOptions::offlineMode);
            EXPECT_EQ(coupler.alias, "TARVEK");
        }
        if (row.op == Op::importFile && row.result == FileOpResult::done) {
            // Import keeps the alias, unlike the offline open.
            EXPECT_EQ(coupler.alias, "LAB-7");
        }
    }
}

// A successful import leaves exactly the file's records in the slots (the register map numbered again).
TEST(StationFiles, ImportGivesTheFilesRecords) {
    // Calls the loader directly, without dialog or notices. The coupler starts with unedited
    // slots, so the edited text can only come from the file.
    Tarvek coupler;
    build(coupler, couplerStation);
    const json ref = referenceFile();
    coupler.setSlotsConfigFile(QString::fromStdString(ref.dump()));
    EXPECT_EQ(coupler.getSlotsConfigFile().toStdString(), ref.dump());
    auto* ai = dynamic_cast<AnalogInputSlot*>(coupler.slots[1].get());
    ASSERT_TRUE(ai);
    // editEverything switches on the first two channels, so two is what the slot must find.
    EXPECT_EQ(ai->enabledChannels.count(true), 2); // digested from the loaded configuration data
}

// Every count and offset of a record is checked against the one-byte field it goes into on the
// wire or the 16-bit register numbering, and every string must be UTF-8, before anything
// changes; the refusal names the slot and the field. (A count of 10^7 used to make the register
// map allocate until the program aborted.)
TEST(StationFiles, RecordChecksRefuseWhatTheWireCannotCarry) {
    // Still fits a 32-bit int, so the refusal has to come from the range check and not from a
    // failed conversion; the expected text quotes the number back.
    const long long int32Max = 2147483647LL;
    const long long tenMillion = 10000000LL;
    // Pointers count from 0 and messages from 1: a value put at /1/slotMapDescriptor/0 is reported
    // as slot 2, register block 1.
    struct Case {
        const char* pointer; // JSON pointer into the reference file
        long long value;
        const char* refusal; // expected notice prefix; nullptr: the value loads
    };
    // Most fields are tried at the last accepted value, just outside it, or far beyond. Stop
    // values take two bytes per output, high byte first. Output 4 of the reference file has 0x0567
    // in bytes 6 and 7: 0x0F as high byte gives 0x0F67 = 3943, which loads, and 0x10 gives 0x1067
    // = 4199, which is refused. For output 1, 0xFF gives 0xFF34 = 65332. Byte 8 lies past the four
    // outputs.
    const Case cases[] = {
        // The byte counts of the slot's wire record.
        {"/0/slotCfg/digitalInputsBytes", 255, nullptr},
        {"/0/slotCfg/digitalInputsBytes", 256,
         "Slot 1: slotCfg: \"digitalInputsBytes\" is 256; it must be from 0 to 255"},
        {"/0/slotCfg/digitalInputsBytes", -1, "Slot 1: slotCfg: \"digitalInputsBytes\" is -1;"},
        {"/1/slotCfg/analogInputsBytes", tenMillion, "Slot 2: slotCfg: \"analogInputsBytes\" is 10000000;"},
        {"/2/slotCfg/analogOutputsBytes", int32Max, "Slot 3: slotCfg: \"analogOutputsBytes\" is 2147483647;"},
        {"/2/slotCfg/digitalOutputsBytes", 256, "Slot 3: slotCfg: \"digitalOutputsBytes\" is 256;"},
        {"/1/slotCfg/statusBytes", -1, "Slot 2: slotCfg: \"statusBytes\" is -1;"},
        // An output's value in stop mode: at most 4095 on the model's outputs (TK-501: four); the
        // bytes past them are carried as they are.
        {"/2/slotCfg/stopValues/6", 0x0F, nullptr},
        {"/2/slotCfg/stopValues/6", 0x10, "Slot 3, channel 4: stop value 4"},
        {"/2/slotCfg/stopValues/0", 0xFF, "Slot 3, channel 1: stop value 65"},
        {"/2/slotCfg/stopValues/8", 0xFF, nullptr},
        {"/1/slotCfg/statusBytes", tenMillion, "Slot 2: slotCfg: \"statusBytes\" is 10000000;"},
        {"/1/slotCfg/configBytes", int32Max, "Slot 2: slotCfg: \"configBytes\" is 2147483647;"},
        {"/1/slotCfg/configBytes", -1, "Slot 2: slotCfg: \"configBytes\" is -1;"},
        // The register blocks: counts are one byte in the address table, positions 16-bit numbers.
        {"/0/slotMapDescriptor/0/regAmount", 255, nullptr},
        {"/0/slotMapDescriptor/0/regAmount", 256,
         "Slot 1: register block 1: ModbusDescriptor: \"regAmount\" is 256; it must be from 0 to 255"},
        {"/0/slotMapDescriptor/0/regAmount", tenMillion,
         "Slot 1: register block 1: ModbusDescriptor: \"regAmount\" is 10000000;"},
        {"/0/slotMapDescriptor/0/regAmount", int32Max,
         "Slot 1: register block 1: ModbusDescriptor: \"regAmount\" is 2147483647;"},
        {"/0/slotMapDescriptor/0/regAmount", -1,
         "Slot 1: register block 1: ModbusDescriptor: \"regAmount\" is -1;"},
        {"/2/slotMapDescriptor/0/channelNumber", 256,
         "Slot 3: register block 1: ModbusDescriptor: \"channelNumber\" is 256;"},
        {"/2/slotMapDescriptor/0/channelNumber", -1,
         "Slot 3: register block 1: ModbusDescriptor: \"channelNumber\" is -1;"},
        {"/2/slotMapDescriptor/0/bytesPerChannel", 256,
         "Slot 3: register block 1: ModbusDescriptor: \"bytesPerChannel\" is 256;"},
        {"/1/slotMapDescriptor/0/slotIndex", 256,
         "Slot 2: register block 1: ModbusDescriptor: \"slotIndex\" is 256;"},
        {"/1/slotMapDescriptor/0/posStart", 65535, nullptr},
        {"/1/slotMapDescriptor/0/posStart", 65536,
         "Slot 2: register block 1: ModbusDescriptor: \"posStart\" is 65536; it must be from 0 to 65535"},
        {"/1/slotMapDescriptor/0/posStart", -1,
         "Slot 2: register block 1: ModbusDescriptor: \"posStart\" is -1;"},
        {"/1/slotMapDescriptor/0/channelSlotStartIndex", 65536,
         "Slot 2: register block 1: ModbusDescriptor: \"channelSlotStartIndex\" is 65536;"},
        {"/1/slotMapDescriptor/0/channelSlotStartIndex", -1,
         "Slot 2: register block 1: ModbusDescriptor: \"channelSlotStartIndex\" is -1;"},
        {"/1/slotMapDescriptor/0/regLengthBits", int32Max,
         "Slot 2: register block 1: ModbusDescriptor: \"regLengthBits\" is 2147483647;"},
        {"/1/slotMapDescriptor/0/regType", 6, "Slot 2: register block 1: ModbusDescriptor: \"regType\": "},
        // The status bits of a status block, and the status descriptor.
        {"/1/slotMapDescriptor/1/statusRegisters/0/byteOffset", 255, nullptr},
        {"/1/slotMapDescriptor/1/statusRegisters/0/byteOffset", 256,
         "Slot 2: register block 2: StatusRegisterInfo: \"byteOffset\" is 256;"},
        {"/1/slotMapDescriptor/1/statusRegisters/0/byteOffset", -1,
         "Slot 2: register block 2: StatusRegisterInfo: \"byteOffset\" is -1;"},
        {"/1/slotMapDescriptor/1/statusRegisters/0/bitOffset", 7, nullptr},
        {"/1/slotMapDescriptor/1/statusRegisters/0/bitOffset", 8,
         "Slot 2: register block 2: StatusRegisterInfo: \"bitOffset\" is 8; it must be from 0 to 7"},
        {"/1/slotMapDescriptor/1/statusRegisters/0/channel", 256,
         "Slot 2: register block 2: StatusRegisterInfo: \"channel\" is 256;"},
        {"/1/statusDescriptor/slotIndex", 256, "Slot 2: StatusRegDescriptor: \"slotIndex\" is 256;"},
        {"/1/statusDescriptor/slotIndex", -1, "Slot 2: StatusRegDescriptor: \"slotIndex\" is -1;"},
    };

    // Both ways of loading must apply the same checks: the import into existing slots, the open
    // while it builds them.
    for (const Op op : {Op::importFile, Op::openOffline}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(op == Op::importFile ? "import " : "open ") + c.pointer + " = " +
                         std::to_string(c.value));
            // A new file for each case, so only the one field under test is out of line.
            json file = referenceFile();
            const json::json_pointer at(c.pointer);
            // Guards against a mistyped pointer: the assignment below would add the key it names,
            // and the case would no longer test the field it is meant for.
            ASSERT_TRUE(file.contains(at));
            file[at] = c.value;

            QTemporaryDir dir;
            const QString path = writeFile(dir, QStringLiteral("station.tarvek"), dump(file));
            Tarvek coupler;
            // The open starts without slots, so after a refusal the snapshot check demands that
            // none are left.
            build(coupler, op == Op::importFile ? couplerStation : QStringList());
            const Snapshot before(coupler);
            std::vector<Notice> notices;
            const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
            const auto ask = [path]() -> std::optional<QString> { return path; };
            const FileOpResult r = op == Op::importFile ? importConfiguration(coupler, ask, sink)
                                                        : openOfflineConfiguration(coupler, ask, sink);
            ASSERT_EQ(notices.size(), 1u);
            // A value at the limit has to load; the remaining checks concern refusals only.
            if (!c.refusal) {
                EXPECT_EQ(r, FileOpResult::done) << notices[0].text.toStdString();
                continue;
            }
            EXPECT_EQ(r, FileOpResult::failed);
            EXPECT_EQ(notices[0].color, NoticeColor::red);
            // The common start of all failure notices is added here, so the cases hold only the
            // part that differs.
            const QString expected = QStringLiteral("Exception: ") + QString::fromUtf8(c.refusal);
            EXPECT_TRUE(notices[0].text.startsWith(expected)) << notices[0].text.toStdString();
            EXPECT_TRUE(Snapshot(coupler) == before);
        }
    }
}

// Blocks whose counts each fit a byte can still run past the end of the numbering together.
TEST(StationFiles, RecordChecksRefuseAStationBeyondTheRegisterNumbering) {
    for (const Op op : {Op::importFile, Op::openOffline}) {
        SCOPED_TRACE(op == Op::importFile ? "import" : "open");
        json file = referenceFile();
        json& blocks = file[0]["slotMapDescriptor"];
        // A copy, not a reference: the first block has to keep its 8 inputs, and a reference into
        // the array could become invalid when push_back moves its elements.
        json extra = blocks[0];
        // The largest count a single block may have, so each block passes its own check and only
        // the sum is too large.
        extra["regAmount"] = 255;
        // More blocks than needed. Block 257 still ends at address 8 + 256 x 255 - 1 = 65287; the
        // next one would end at 65542, so the refusal names block 258 and the rest are not
        // reached.
        for (int i = 0; i < 300; ++i)
            blocks.push_back(extra);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("station.tarvek"), dump(file));
        Tarvek coupler;
        build(coupler, op == Op::importFile ? couplerStation : QStringList());
        const Snapshot before(coupler);
        std::vector<Notice> notices;
        const auto ask = [path]() -> std::optional<QString> { return path; };
        const NoticeSink sink = [&notices](const Notice& n) { notices.push_back(n); };
        const FileOpResult r = op == Op::importFile ? importConfiguration(coupler, ask, sink)
                                                    : openOfflineConfiguration(coupler, ask, sink);
        EXPECT_EQ(r, FileOpResult::failed);
        ASSERT_EQ(notices.size(), 1u);
        // The first block has 8 inputs: 8 + 257 x 255 = 65,543 addresses, the 258th block ends past 65,535.
        EXPECT_EQ(
            notices[0].text,
            QStringLiteral("Exception: Slot 1: register block 258: \"regAmount\" 255 takes discrete input "
                           "addresses up to 65542; the numbering ends at 65535"));
        EXPECT_TRUE(Snapshot(coupler) == before);
    }
}

// A file whose strings are not UTF-8 is refused (it used to load with replacement characters),
// naming the slot and the field; valid non-ASCII text loads.
TEST(StationFiles, RecordChecksRefuseTextThatIsNotUtf8) {
    // Builds a file in which one string holds the given bytes exactly as they are.
    const auto withBytes = [](const char* pointer, const QByteArray& bytes) {
        json file = referenceFile();
        // The bytes cannot go in at this point, because dump() throws on invalid UTF-8. A plain
        // ASCII marker passes through it and is exchanged in the finished text, so the marker must
        // not occur anywhere else in the file.
        file[json::json_pointer(pointer)] = "@@MARK@@";
        QByteArray text = dump(file);
        text.replace("@@MARK@@", bytes);
        return text;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: in
    // "\xDCber" the b and e would belong to the escape. The indexes in the messages are mixed: the
    // slot counts from 1, the positions in brackets from 0, so
    // /1/slotMapDescriptor/1/statusRegisters/2 is reported as slot 2, [1] and [2]. A bad byte
    // outside any string belongs to no slot, so that message names none.
    const struct {
        const char* situation;
        QByteArray content;
        const char* refusal; // nullptr: loads
    } cases[] = {
        {"name with a lone continuation byte",
         withBytes("/0/slotCfg/name", "TK-\x80"
                                      "101"),
         "Exception: Slot 1: \"slotCfg\" \"name\" is not valid UTF-8 text"},
        {"status-bit text in Latin-1",
         withBytes("/1/slotMapDescriptor/1/statusRegisters/2/description", "\xDC"
                                                                           "ber"),
         "Exception: Slot 2: \"slotMapDescriptor\"[1] \"statusRegisters\"[2] \"description\" is not valid "
         "UTF-8 text"},
        {"truncated sequence at the end of a string", withBytes("/2/slotCfg/name", "TK-501\xC3"),
         "Exception: Slot 3: \"slotCfg\" \"name\" is not valid UTF-8 text"},
        {"overlong encoding", withBytes("/2/slotCfg/name", "\xC0\xAF"),
         "Exception: Slot 3: \"slotCfg\" \"name\" is not valid UTF-8 text"},
        {"invalid byte outside any string", dump(referenceFile()) + "\xFF",
         "Exception: The file is not valid UTF-8 text"},
        {"valid UTF-8 text loads",
         withBytes("/1/slotMapDescriptor/1/statusRegisters/2/description", "\xC3\x9C"
                                                                           "ber"),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("station.tarvek"), c.content);
        Tarvek coupler;
        build(coupler, couplerStation);
        const Snapshot before(coupler);
        std::vector<Notice> notices;
        const FileOpResult r = importConfiguration(
            coupler, [path]() -> std::optional<QString> { return path; },
            [&notices](const Notice& n) { notices.push_back(n); });
        ASSERT_EQ(notices.size(), 1u);
        // The last case writes the same word as the Latin-1 one, this time encoded as UTF-8, and
        // shows that the check does not simply refuse everything beyond ASCII.
        if (!c.refusal) {
            EXPECT_EQ(r, FileOpResult::done) << notices[0].text.toStdString();
            continue;
        }
        EXPECT_EQ(r, FileOpResult::failed);
        // Compared in full and not as a prefix, since the message must end with the name of the
        // field.
        EXPECT_EQ(notices[0].text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(notices[0].color, NoticeColor::red);
        // The text check has to come before any slot is touched, or be undone completely.
        EXPECT_TRUE(Snapshot(coupler) == before);
    }
}
