// The I/O configuration views and screen: the channel prefix rule, "Select All", option rows,
// stop values, and "Send" against the simulated coupler.

#include "modules/analog_inputs/AnalogInputSlot.h"
#include "ui/io_config/AnalogOutputConfigWidget.h"
#include "ui/io_config/ConfigScreenBuilderWidget.h"
#include "ui/io_config/IoCfgPage.h"
#include "ui/io_config/IoConfigRules.h"
#include "ui/io_config/SlotConfigViewWidget.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Toast.h"

#include "ScreensFixture.h"
#include "TestSeams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvek;
using apptest::seamsOf;
using screens_test::SimStationFixture;
using testsupport::runTask;

namespace {
// Turns 1s and 0s into a channel list, so that a whole state can be written as digits and compared
// in one EXPECT_EQ; a non-zero number counts as enabled.
QList<bool> flags(std::initializer_list<int> v) {
    QList<bool> out;
    for (int x : v)
        out << bool(x);
    return out;
}
} // namespace

// One list goes through all the steps, so each expectation starts from the result of the one
// before. Indexes count from 0 while the messages count channels from 1: index 2 is channel 3.
TEST(IoConfigRules, EnabledChannelsStayAPrefix) {
    QList<bool> ch = flags({1, 1, 1, 1});
    iocfg::setEnabledChannels(ch, 2, false);
    EXPECT_EQ(ch, flags({1, 1, 0, 0})) << "unticking channel 3 of 4 also unticks 4";
    iocfg::setEnabledChannels(ch, 3, true);
    EXPECT_EQ(ch, flags({1, 1, 1, 1})) << "ticking channel 4 ticks every lower channel";
    iocfg::setEnabledChannels(ch, 4, false);
    EXPECT_EQ(ch, flags({1, 1, 1, 1})) << "an index past the end changes nothing";
    iocfg::selectAllChannels(ch, false);
    EXPECT_EQ(ch, flags({1, 0, 0, 0})) << "the first channel keeps its state";
}

// An empty string from validateStopValue means the text is accepted, and empty input is accepted
// too. A number above 4095 and a number too long to parse get different messages.
TEST(IoConfigRules, StopValueTexts) {
    EXPECT_EQ(iocfg::validateStopValue(""), "");
    EXPECT_EQ(iocfg::validateStopValue("4095"), "");
    EXPECT_EQ(iocfg::validateStopValue("5000"), "Value must not exceed 4095");
    EXPECT_EQ(iocfg::validateStopValue("99999999999999999999999"), "Please enter a valid number");
    EXPECT_EQ(iocfg::clampStopValue("").text, "0");
    // Text that cannot be parsed yields no value at all, so a caller has to check the optional
    // before storing it.
    EXPECT_FALSE(iocfg::clampStopValue("99999999999999999999999").value.has_value());
    // Each stop value takes two bytes, at 2 * index and the one after. Index 3 needs bytes 6 and
    // 7, so the 2-byte buffer must grow to 8; index 9 would start at byte 18, past the end, and
    // reads as 0.
    QByteArray shortBuffer(2, '\0');
    iocfg::storeStopValue(shortBuffer, 3, 0x0123);
    EXPECT_EQ(shortBuffer.size(), 8) << "a short buffer grows instead of being written past its end";
    EXPECT_EQ(iocfg::stopValueAt(shortBuffer, 3), 0x0123);
    EXPECT_EQ(iocfg::stopValueAt(shortBuffer, 9), 0);
}

// The builder only points at the local lists and maps, so the widget edits these variables
// directly. They are declared before the widget and therefore outlive it.
TEST(ConfigScreenBuilderWidget, ChannelBoxesAndSelectAllEditTheSlot) {
    QStringList names{"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
    QStringList ranges;
    OptionMap options;
    // Digital Filter goes in before Range, yet the Range row is expected first: the row order must
    // not follow the order of insertion.
    options.insertOrAssign("Digital Filter", OptionTable{{0, "Off"}, {1, "50 Hz"}, {2, "60 Hz"}});
    options.insertOrAssign("Range", OptionTable{{0, "0-10 V"}, {1, "4-20 mA"}});
    SelectedOptions selected;
    selected.insertOrAssign("Range", "");
    QList<bool> enabled = flags({1, 1, 1, 1});
    QStringList channelRanges;
    int calls = 0;
    QList<bool> reported;
    ConfigScreenBuilder b;
    b.channelNames = &names;
    b.rangeOptions = &ranges;
    b.options = &options;
    b.selectedOptions = &selected;
    b.enabledChannels = &enabled;
    b.channelRanges = &channelRanges;
    b.imagePath = "assets/images/TK-401.png";
    // The reported list is kept as a copy, so comparing it with the edited list shows that the
    // callback runs after the edit and carries the new state.
    b.onChanged = [&](const SelectedOptions&, const QList<bool>& e, const QStringList&) {
        ++calls;
        reported = e;
    };
    ConfigScreenBuilderWidget w(b);

    // Option rows in their fixed order; "" shows the first label, no entry shows the hint.
    auto boxes = w.findChildren<QComboBox*>(QRegularExpression("^option_"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->objectName(), "option_Range") << "Range comes before Digital Filter";
    EXPECT_EQ(boxes[0]->currentText(), "0-10 V");
    EXPECT_EQ(boxes[1]->currentIndex(), -1);
    EXPECT_EQ(boxes[1]->placeholderText(), "Select the digital filter:");
    EXPECT_FALSE(w.findChild<QComboBox*>("option_TemperatureUnit"));

    auto* ch1 = w.findChild<QCheckBox*>("channelCheckBox1");
    auto* ch3 = w.findChild<QCheckBox*>("channelCheckBox3");
    auto* ch4 = w.findChild<QCheckBox*>("channelCheckBox4");
    auto* all = w.findChild<QCheckBox*>("selectAllCheckBox");
    EXPECT_FALSE(ch1->isEnabled()) << "the first channel cannot be changed";
    EXPECT_TRUE(all->isChecked());

    ch3->click();
    EXPECT_EQ(enabled, flags({1, 1, 0, 0}));
    EXPECT_EQ(reported, enabled);
    EXPECT_FALSE(ch4->isChecked());
    EXPECT_FALSE(all->isChecked());
    ch4->click();
    EXPECT_EQ(enabled, flags({1, 1, 1, 1}));
    EXPECT_TRUE(all->isChecked());
    // Select All is ticked at this point, so the click unticks it: channels 2 to 4 go off and
    // channel 1 stays on, because it cannot be changed.
    all->click();
    EXPECT_EQ(enabled, flags({1, 0, 0, 0}));
    EXPECT_FALSE(w.findChild<QCheckBox*>("channelCheckBox2")->isChecked());
    all->click();
    EXPECT_EQ(enabled, flags({1, 1, 1, 1}));
    // Four clicks give four calls, although each click changed two or three channels. An edit is
    // reported once, not once per box that follows it.
    EXPECT_EQ(calls, 4);

    // The signal is emitted by hand with index 2, which picks the third label. The map had no
    // entry for this option before, so the choice has to add one.
    boxes[1]->activated(2);
    EXPECT_EQ(*selected.find("Digital Filter"), "60 Hz");
    EXPECT_EQ(calls, 5);
}

TEST(ConfigScreenBuilderWidget, RealAnalogInputSlotAndRangeLists) {
    auto slot = CreateSlot::createSlotByCode("TK-410");
    auto view = slot->configScreen(false);
    ASSERT_TRUE(std::holds_alternative<ConfigScreenBuilder>(view));
    auto& b = std::get<ConfigScreenBuilder>(view);
    std::unique_ptr<QWidget> w(makeSlotConfigWidget(view));
    if (b.rangeOptions && !b.rangeOptions->isEmpty()) {
        auto* range1 = w->findChild<QComboBox*>("channelRange1");
        ASSERT_TRUE(range1);
        b.channelRanges->replace(0, "");
        // The box was looked up before the rebuild and is read after it, so the rebuild has to
        // refresh the existing box for this check to hold.
        qobject_cast<ConfigScreenBuilderWidget*>(w.get())->rebuild();
        EXPECT_EQ(range1->currentText(), b.rangeOptions->first()) << "\"\" shows the first range option";
        range1->activated(1);
        EXPECT_EQ(b.channelRanges->at(0), b.rangeOptions->at(1)) << "the slot's own list is edited";
    }
    // Unticking channel 2 on the widget lands in the slot object.
    auto* ai = dynamic_cast<AnalogInputSlot*>(slot.get());
    ASSERT_TRUE(ai);
    w->findChild<QCheckBox*>("channelCheckBox2")->click();
    EXPECT_FALSE(ai->enabledChannels.value(1));
    EXPECT_FALSE(ai->enabledChannels.value(ai->enabledChannels.size() - 1));
}

TEST(AnalogOutputConfigWidget, StopValueIsValidatedWhileTypingAndClampedOnLeave) {
    auto slot = CreateSlot::createSlotByCode("TK-501");
    // The high byte comes first: 0x01 * 256 + 0x02 = 258, which the second field has to show when
    // it is built.
    slot->slotCfg.stopValues[2] = char(0x01); // channel 2 = 0x0102 = 258
    slot->slotCfg.stopValues[3] = char(0x02);
    auto view = std::get<AnalogOutputConfigView>(slot->configScreen(true));
    AnalogOutputConfigWidget w(view);
    ASSERT_EQ(w.channelCount(), 4);
    EXPECT_EQ(w.field(1)->text(), "258");

    QLineEdit* f = w.field(0);
    // Selecting the old text makes the first key replace it; otherwise the digits would be added
    // to what the field already holds.
    f->selectAll();
    QTest::keyClicks(f, "5000");
    EXPECT_EQ(w.errorLabel(0)->text(), "Value must not exceed 4095");
    EXPECT_EQ(iocfg::stopValueAt(slot->slotCfg.stopValues, 0), 500)
        << "5000 is not stored while it is too large; 500 was valid while typing";

    // The widget is not shown in this test and gets no focus events, so the handler is called
    // directly.
    w._validateAndClampValue(0); // what leaving the field does
    EXPECT_EQ(f->text(), "4095");
    // 4095 is 0x0FFF, stored as 0x0F and then 0xFF. The cast matters because a plain char may be
    // signed, and 0xFF would then compare as -1.
    EXPECT_EQ(quint8(slot->slotCfg.stopValues[0]), 0x0F);
    EXPECT_EQ(quint8(slot->slotCfg.stopValues[1]), 0xFF);
    // The clamp is kept, and the field says so.
    EXPECT_TRUE(w.errorLabel(0)->isVisibleTo(&w));
    EXPECT_EQ(w.errorLabel(0)->text(), QString::fromUtf8("0\u20134095; 5000 was set to 4095"));

    // Clearing a field and pressing Enter stores 0.
    QLineEdit* g = w.field(1);
    g->clear();
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->text(), "0");
    // This field started at 258, so both of its bytes have to be overwritten.
    EXPECT_EQ(slot->slotCfg.stopValues[2], 0);
    EXPECT_EQ(slot->slotCfg.stopValues[3], 0);

    // A valid value is stored as it is typed.
    QLineEdit* h = w.field(3);
    h->selectAll();
    QTest::keyClicks(h, "300");
    EXPECT_EQ(iocfg::stopValueAt(slot->slotCfg.stopValues, 3), 300);
}

TEST(IoCfgPage, SlotsInPairsAndNoConfigView) {
    Tarvek coupler;
    screens_test::buildStation(coupler,
                               {"TK-101", "TK-401", "TK-501", "TK-202", "TK-410", "TK-102", "TK-601"});
    IoCfgPage page(coupler);
    // Seven modules at two per row fill three rows and leave one module in a fourth.
    EXPECT_EQ(page.rowCount(), 4);
    auto labels = page.findChildren<QLabel*>("noConfigLabel");
    ASSERT_EQ(labels.size(), 3); // TK-101, TK-202, TK-102
    EXPECT_EQ(labels[0]->text(), "No Config Needed");
}

TEST(IoCfgPage, SendWritesBothBlocksAndCloses) {
    SimStationFixture s({"TK-101", "TK-401", "TK-501"});
    s.connect();
    IoCfgPage page(s.coupler);
    QSignalSpy closed(&page, &IoCfgPage::closeRequested);
    auto view = std::get<AnalogOutputConfigView>(s.coupler.slots[2]->configScreen(true));
    auto* w = page.findChildren<AnalogOutputConfigWidget*>().value(0);
    ASSERT_TRUE(w);
    w->field(0)->setText("5000");
    // Setting the text does not count as leaving the field, so the clamp from 5000 to 4095 is run
    // by hand before sending.
    w->_validateAndClampValue(0);
    // Connecting has already sent requests, and the toast history is shared between tests. Both
    // are emptied so that the checks below see only what this send does.
    s.requests.clear();
    ToastQueue::history().clear();
    // The answer must be queued before send() runs, because the dialog opens while runTask is
    // still waiting for it.
    seamsOf(&page).dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click(); });
    runTask(page.send());
    EXPECT_TRUE(s.asked(0x52));
    EXPECT_TRUE(s.asked(0x54));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(ToastQueue::history().contains("TARVEK got configured!"));
    // The stop value reached the device: record 3 of the I/O block, stop bytes at 74..75.
    const QByteArray io = s.device.ioBlock();
    // Records are 90 bytes long, so the third starts at 180 and its first stop value lies at 254
    // and 255. The size is asserted first to keep these reads inside the block.
    ASSERT_GE(io.size(), 3 * 90);
    EXPECT_EQ(quint8(io[2 * 90 + 74]), 0x0F);
    EXPECT_EQ(quint8(io[2 * 90 + 75]), 0xFF);
}

TEST(IoCfgPage, SendToAnUnreachableDeviceFailsAndStays) {
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.port = screens_test::deadPort();
    coupler.connectLimitMs = 500;
    screens_test::buildStation(coupler, {"TK-101"});
    IoCfgPage page(coupler);
    QSignalSpy closed(&page, &IoCfgPage::closeRequested);
    // A success toast left by an earlier test in the same process would make the check for its
    // absence fail.
    ToastQueue::history().clear();
    runTask(page.send());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(ToastQueue::history().contains("TARVEK got configured!"));
    // The window writes only over an open connection; it does not connect on its own to send.
    EXPECT_TRUE(ToastQueue::history().contains("TARVEK Not Connected"));
}
