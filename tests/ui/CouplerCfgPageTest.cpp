// The system configuration screen: validators, DHCP rules, the save sequence against the
// simulated coupler, and the unsaved-changes guard.

#include "ui/system_config/CouplerCfgPage.h"
#include "coupler/CouplerCfgValidators.h"
#include "ui/shell/DialogHooks.h"

#include "ScreensFixture.h"
#include "TestSeams.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarvek;
using apptest::seamsOf;
using namespace tarvek::couplercfg;
using screens_test::SimStationFixture;
using testsupport::runTask;

namespace {

// Tests the coupler configuration page at two levels: the validators as plain functions run from a
// table, and the page as a widget whose children are found by object name, edited and read back.
// Tests that need a device connect a simulated station and, after running the save task, compare
// the coupler object or the device's own settings with what was typed. The others build a bare
// Tarvek, set its members before the page is constructed, since the page fills its fields from
// them, and look at labels, snack text and signals.
struct ValidatorCase {
    const char* name;
    std::function<QString(const QString&)> check;
    QString input;
    QString message; // "" = accepted
};

// The name must equal the object name the page gives the field: findChild returns null otherwise,
// and callers dereference the result directly.
QLineEdit* field(QWidget& page, const char* name) {
    return page.findChild<QLineEdit*>(QString::fromLatin1(name));
}
// The error label is found by suffix, so "ipField" leads to "ipFieldError". isVisibleTo is used
// because most tests never show the page, and isVisible would then be false for every label. A
// hidden or absent label reads as an empty string, meaning no error.
QString errorOf(QWidget& page, const char* name) {
    auto* l = page.findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("Error"));
    return l && l->isVisibleTo(&page) ? l->text() : QString();
}

} // namespace

TEST(CouplerCfgValidators, MessagesInOrder) {
    // These wrappers fix the DHCP argument to false, so the two-argument address validators fit
    // the one-argument signature of the table.
    auto ip = [](const QString& t) { return validateIp(t, false); };
    auto subnet = [](const QString& t) { return validateSubnet(t, false); };
    auto gateway = [](const QString& t) { return validateGateway(t, false); };
    // Rows sit on both sides of each limit: 21 and 22 characters, 36000 and 36001 seconds. The
    // alias of 11 + 1 + 10 = 22 characters breaks two rules at once and pins that length is
    // checked before spaces. "-1" parses as a number and gets the range message, while "1.5" is
    // refused as not a number.
    const std::vector<ValidatorCase> cases = {
        {"alias empty", validateAlias, "", "Device alias cannot be empty"},
        {"alias 21 chars", validateAlias, QString(21, 'a'), ""},
        {"alias 22 chars", validateAlias, QString(22, 'a'), "Alias exceeds maximum length of 21 characters"},
        {"alias 22 chars with space: length first", validateAlias, QString(11, 'a') + " " + QString(10, 'b'),
         "Alias exceeds maximum length of 21 characters"},
        {"alias with space", validateAlias, "Press line", "Device alias cannot contain spaces"},
        {"alias with tab", validateAlias, "Press\tline", "Device alias cannot contain spaces"},
        {"ip empty", ip, "", "IP address cannot be empty"},
        {"ip 256", ip, "192.168.0.256", "Invalid IP address format"},
        {"ip three groups", ip, "192.168.0", "Invalid IP address format"},
        {"ip leading zeros", ip, "010.001.000.001", ""},
        {"ip blanks", ip, " 10.0.0.1", "Invalid IP address format"},
        {"ip four-digit group", ip, "1000.0.0.1", "Invalid IP address format"},
        {"ip trailing dot", ip, "10.0.0.1.", "Invalid IP address format"},
        {"subnet empty", subnet, "", "Subnet mask cannot be empty"},
        {"subnet bad", subnet, "255.255.255", "Invalid subnet mask format"},
        {"subnet non-contiguous accepted", subnet, "255.0.255.0", ""},
        {"gateway empty", gateway, "", "Gateway cannot be empty"},
        {"gateway bad", gateway, "a.b.c.d", "Invalid gateway format"},
        {"keepalive empty", validateKeepalive, "", "Keepalive timeout cannot be empty"},
        {"keepalive 0", validateKeepalive, "0", ""},
        {"keepalive 36000", validateKeepalive, "36000", ""},
        {"keepalive 36001", validateKeepalive, "36001", "Enter 0 to disable keepalive, or 1-36000 seconds"},
        {"keepalive -1", validateKeepalive, "-1", "Enter 0 to disable keepalive, or 1-36000 seconds"},
        {"keepalive letters", validateKeepalive, "abc", "Please enter a valid number"},
        {"keepalive decimal", validateKeepalive, "1.5", "Please enter a valid number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.check(c.input), c.message) << c.name;
    // While DHCP is on the address checks are skipped.
    EXPECT_EQ(validateIp("", true), "");
    // "x" would fail the format check, so the empty result shows that malformed text is skipped
    // too, not just empty text.
    EXPECT_EQ(validateSubnet("x", true), "");
    EXPECT_EQ(validateGateway("", true), "");
}

TEST(CouplerCfgPage, StartsFromTheCouplerAndShowsMessagesUnderTheFields) {
    Tarvek coupler;
    // Half a second over a whole number: the field shows whole seconds, so 30500 ms must appear as
    // "30".
    coupler.connectionTimeoutMs = 30500;
    coupler.linkDownBehavior = LinkDownBehavior::holdLastState;
    // The text after the embedded null character must not reach the version label, which ends at
    // "rc1".
    coupler.preRelease = QStringLiteral("rc1") + QChar(0) + QStringLiteral("junk");
    CouplerCfgPage page(coupler, {});
    EXPECT_EQ(field(page, "keepaliveField")->text(), "30");
    EXPECT_EQ(field(page, "aliasField")->text(), "TARVEK");
    EXPECT_TRUE(page.findChild<QRadioButton*>("holdLastStateRadio")->isChecked());
    EXPECT_EQ(page.findChild<QLabel*>("versionLabel")->text(), "Version: 1.0.0_rc1");
    EXPECT_FALSE(page.hasUnsavedChanges()) << "filling the fields is not a change";

    // Three fields are made wrong together, so the checks below show that validateForm marks every
    // bad field instead of stopping at the first. The untouched subnet must stay without a
    // message.
    field(page, "aliasField")->setText("Press line");
    field(page, "ipField")->setText("192.168.0.256");
    field(page, "keepaliveField")->setText("36001");
    EXPECT_FALSE(page.validateForm());
    EXPECT_EQ(errorOf(page, "aliasField"), "Device alias cannot contain spaces");
    EXPECT_EQ(errorOf(page, "ipField"), "Invalid IP address format");
    EXPECT_EQ(errorOf(page, "subnetField"), "");
    EXPECT_EQ(errorOf(page, "keepaliveField"), "Enter 0 to disable keepalive, or 1-36000 seconds");
    EXPECT_TRUE(page.hasUnsavedChanges());
}

// In the smallest window every choice of the form can be scrolled into view whole, the last
// one ("Set Analog Timeout Values") included.
TEST(CouplerCfgPage, EveryChoiceCanBeScrolledIntoViewAt1400x800) {
    Tarvek coupler;
    CouplerCfgPage page(coupler, {});
    // The height available to the page is 744 pixels of the window's 800.
    page.resize(1400, 800 - 56);
    page.show();
    auto* content = page.findChild<QWidget*>("formContent");
    ASSERT_TRUE(content);
    // QScrollArea reparents its content to the viewport, so the scroll area is the grandparent of
    // the content widget.
    auto* scroll = qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    // Pending layout requests are delivered first, because the scroll bar's maximum is only right
    // once the content has its final height.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    for (const char* name : {"holdLastStateRadio", "versionLabel"}) {
        auto* w = page.findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name;
        // The widget's rectangle is translated into viewport coordinates, where contains demands
        // that all of it fits. Nothing scrolls inside the loop, so both widgets must be in view at
        // the same bottom position.
        const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
            << name << " at " << inView.y() << "+" << inView.height() << " in a view of "
            << scroll->viewport()->height();
    }
}

TEST(CouplerCfgPage, TurningDhcpOffRefillsALinkLocalAddress) {
    Tarvek coupler;
    // The box starts checked because of this value, so the single click below turns DHCP off.
    coupler.dhcp = 1;
    coupler.ip = QStringLiteral("169.254.12.7");
    coupler.subnet = QStringLiteral("255.255.0.0");
    coupler.gateway = QStringLiteral("0.0.0.0");
    CouplerCfgPage page(coupler, {});
    EXPECT_FALSE(field(page, "ipField")->isEnabled());
    page.findChild<QCheckBox*>("dhcpCheckBox")->click();
    EXPECT_FALSE(page.dhcpEnabled());
    EXPECT_TRUE(field(page, "ipField")->isEnabled());
    // A 169.254.x.x address is replaced on switching to static, and the subnet and gateway are
    // refilled along with it.
    EXPECT_EQ(field(page, "ipField")->text(), "192.168.1.100");
    EXPECT_EQ(field(page, "subnetField")->text(), "255.255.255.0");
    EXPECT_EQ(field(page, "gatewayField")->text(), "192.168.1.1");
    EXPECT_TRUE(page.hasUnsavedChanges());
    EXPECT_EQ(coupler.ip, "169.254.12.7") << "nothing is written before Save";

    // Any other address stays as it is.
    Tarvek other;
    // The same click with an address outside 169.254.x.x must leave the field untouched.
    other.dhcp = 1;
    other.ip = QStringLiteral("198.18.0.20");
    CouplerCfgPage page2(other, {});
    page2.findChild<QCheckBox*>("dhcpCheckBox")->click();
    EXPECT_EQ(field(page2, "ipField")->text(), "198.18.0.20");
}

TEST(CouplerCfgPage, DhcpOnSkipsAddressChecksAndLeavesAddressesAlone) {
    SimStationFixture s({"TK-101"});
    s.connect();
    CouplerCfgPage page(s.coupler, {});
    page.findChild<QCheckBox*>("dhcpCheckBox")->setChecked(true);
    // Empty addresses would fail validation with DHCP off, so validateForm passes here only
    // because the box is checked.
    field(page, "ipField")->clear();
    field(page, "subnetField")->clear();
    field(page, "gatewayField")->clear();
    EXPECT_TRUE(page.validateForm());
    // Shortens the restart wait, so a save that goes through it does not hold up the test.
    page.networkRestartWaitMs = 30;
    runTask(page.save());
    // The cleared fields must not overwrite the coupler's addresses; only the DHCP flag changes.
    EXPECT_EQ(s.coupler.ip, "127.0.0.1");
    EXPECT_FALSE(s.coupler.subnet.isEmpty());
    EXPECT_EQ(s.coupler.dhcp, 1);
    // The device's setting is polled for up to two seconds, so the check does not depend on it
    // being applied by the time the save task ends.
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.device.settings.dhcp; }, 2000));
}

TEST(CouplerCfgPage, SaveWithoutNetworkChangeKeepsTheConnection) {
    SimStationFixture s({"TK-101", "TK-401"});
    s.connect();
    CouplerCfgPage page(s.coupler, [] { ADD_FAILURE() << "onSaved runs only after a network change"; });
    QSignalSpy home(&page, &CouplerCfgPage::returnHomeRequested);
    field(page, "aliasField")->setText("Line3_Press");
    // Entered in seconds and stored on the device in milliseconds: 120 becomes 120000 below.
    field(page, "keepaliveField")->setText("120");
    page.findChild<QRadioButton*>("stopModeRadio")->click();
    EXPECT_EQ(page.selectedLinkDownBehavior(), LinkDownBehavior::stopMode);
    runTask(page.save());

    EXPECT_EQ(page.currentSnackText(), "Configuration saved successfully");
    EXPECT_EQ(page.currentSnackColor(), "green");
    EXPECT_FALSE(page.hasUnsavedChanges());
    EXPECT_TRUE(s.coupler.isConnected);
    // Both modules are still listed, in contrast to a network change, which empties the slots.
    EXPECT_EQ(s.coupler.slots.size(), 2u);
    EXPECT_EQ(home.count(), 0);
    // Reading the simulated device rather than the coupler object proves that the values were
    // actually sent.
    EXPECT_EQ(s.device.settings.alias, "Line3_Press");
    EXPECT_EQ(s.device.settings.connectionTimeoutMs, 120000u);
    EXPECT_EQ(s.device.settings.linkDownBehavior, 2);
}

TEST(CouplerCfgPage, SaveWithNetworkChangeDisconnectsAndReturnsHome) {
    SimStationFixture s({"TK-101", "TK-401"});
    s.connect();
    int saved = 0;
    CouplerCfgPage page(s.coupler, [&] { ++saved; });
    // Long enough for the orange notice to be seen while the save is still waiting, short enough
    // to keep the test quick.
    page.networkRestartWaitMs = 60;
    QSignalSpy home(&page, &CouplerCfgPage::returnHomeRequested);
    // Changing the gateway alone is enough to count as a network change, and it leaves the address
    // used for the connection as it was.
    field(page, "gatewayField")->setText("127.0.0.254");
    // The task is kept instead of being run to its end at once, so the notice can be observed
    // midway; runTask then finishes it.
    auto task = page.save();
    // The orange notice with its progress bar shows while the page waits for the restart.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.currentSnackText().isEmpty(); }, 3000));
    EXPECT_EQ(page.currentSnackText(),
              "Network configuration changed. The device will restart its network subsystem.");
    EXPECT_EQ(page.currentSnackColor(), "orange");
    runTask(std::move(task));

    EXPECT_EQ(saved, 1);
    EXPECT_EQ(home.count(), 1);
    EXPECT_FALSE(s.coupler.isConnected);
    EXPECT_TRUE(s.coupler.slots.empty());
    EXPECT_EQ(s.coupler.gateway, "127.0.0.254");
    // The device holds the new gateway although the coupler ends up disconnected, so the write
    // went out before the connection was dropped.
    EXPECT_EQ(s.device.settings.gateway, "127.0.0.254");
}

TEST(CouplerCfgPage, UnreachableDeviceIsReportedNotSaved) {
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.port = screens_test::deadPort();
    // Bounds the failing connect to half a second.
    coupler.connectLimitMs = 500;
    CouplerCfgPage page(coupler, {});
    QSignalSpy closed(&page, &CouplerCfgPage::closeRequested);
    field(page, "aliasField")->setText("Other");
    runTask(page.save());
    EXPECT_EQ(page.currentSnackColor(), "red");
    EXPECT_EQ(page.currentSnackText(), "Error: Failed to connect to device at 127.0.0.1");
    // A failed save keeps the edits marked as unsaved and the page open, so the user can try
    // again.
    EXPECT_TRUE(page.hasUnsavedChanges());
    EXPECT_EQ(closed.count(), 0);
}

TEST(CouplerCfgPage, CancelLeavesAtOnceBackAsks) {
    Tarvek coupler;
    CouplerCfgPage page(coupler, {});
    WindowSeams& seams = seamsOf(&page);
    field(page, "aliasField")->setText("Changed");
    QSignalSpy closed(&page, &CouplerCfgPage::closeRequested);
    auto* back = page.findChild<QToolButton*>("backButton");
    ASSERT_TRUE(back);

    // Waits until the queued answer is used up and no modal dialog remains, then spins the event
    // loop a little longer. Without that extra time, a closeRequested emitted just after the
    // dialog closes would be missed, and the checks for a count of 0 could pass too early.
    const auto answered = [&] {
        testsupport::waitUntil(
            [&] { return !seams.dialogs.hasPending() && !QApplication::activeModalWidget(); }, 2000);
        testsupport::spinFor(20);
    };
    // The answer is queued before the click, because the click is what opens the dialog. A
    // callback presses a particular button, while a plain result code stands for dismissing the
    // dialog.
    seams.dialogs.setNextAnswer([](QDialog* d) { d->findChild<QPushButton*>("stayButton")->click(); });
    back->click();
    answered();
    EXPECT_EQ(closed.count(), 0);
    seams.dialogs.setNextAnswer(QDialog::Rejected); // dismissed: stay
    back->click();
    answered();
    EXPECT_EQ(closed.count(), 0);
    seams.dialogs.setNextAnswer([](QDialog* d) { d->findChild<QPushButton*>("discardButton")->click(); });
    back->click();
    answered();
    // The spy is never cleared, so counts add up: 1 after discarding, 2 after Cancel.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(coupler.alias, "TARVEK") << "leaving discards the edits";

    // Confirms that no queued answer is left over that could close a dialog opened by Cancel. The
    // count is then read straight after the click, so Cancel must emit the signal without waiting.
    EXPECT_FALSE(seams.dialogs.hasPending());
    page.findChild<QPushButton*>("cancelButton")->click();
    EXPECT_EQ(closed.count(), 2) << "Cancel does not ask";
}
