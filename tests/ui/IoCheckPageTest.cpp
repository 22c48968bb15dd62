// The I/O Check screen against the simulated coupler: live lamps and values, the confirmation
// asked once per connection, FORCED markers, Release All, and the release when the screen closes.
// With TARVEK_IOCHECK_SHOT=PATH it also saves a picture of the screen with a forced output.

#include "ui/iocheck/IoCheckPage.h"
#include "link/ModbusClientImpl.h"
#include "link/StandardModbus.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Theme.h"
#include "ui/widgets/StatusDot.h"

#include "ScreensFixture.h"
#include "TestSeams.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace tarvek;
using apptest::seamsOf;
using testsupport::waitUntil;

TEST(IoCheckPage, ShowsTheStationForcesAndReleases) {
    screens_test::SimStationFixture s(
        {"TK-102", "TK-206", "TK-301", "TK-403", "TK-410", "TK-409", "TK-503", "TK-601"});
    s.connect();
    s.device.pinInput(1, 3, 1);
    s.device.pinInput(1, 4, 0);
    s.device.setStatusFault(4, 2, QStringLiteral("under"));

    auto* page = new IoCheckPage(s.coupler);
    page->resize(1400, 1000);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->snapshotsShown() >= 2; }));
    auto* on = page->findChild<StatusDot*>(QStringLiteral("lamp_1_In_3"));
    auto* off = page->findChild<StatusDot*>(QStringLiteral("lamp_1_In_4"));
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->color(), theme::green());
    EXPECT_NE(off->color(), theme::green());
    auto* temperature = page->findChild<QLabel*>(QStringLiteral("value_6_In_1"));
    ASSERT_TRUE(temperature);
    EXPECT_TRUE(temperature->text().endsWith(QStringLiteral(" °C"))) << temperature->text().toStdString();

    // The first force asks; cancelling writes nothing.
    seamsOf(page).dialogs.setNextAnswer(QDialog::Rejected);
    page->requestForce(2, 3, 1);
    testsupport::spinFor(200);
    EXPECT_FALSE(s.device.registerMap().coil(2));
    EXPECT_TRUE(page->check().forces().empty());

    seamsOf(page).dialogs.setNextAnswer(QDialog::Accepted);
    page->requestForce(2, 3, 1);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(2); }));
    // Asked once per connection: no second question.
    page->requestForce(7, 2, 3000);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().holdingRegister(1) == 3000; }));
    EXPECT_FALSE(seamsOf(page).dialogs.hasPending());
    ASSERT_TRUE(
        waitUntil([&] { return page->findChild<QLabel*>(QStringLiteral("forced_7_2"))->isVisible(); }));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("forced_2_3"))->isVisible());
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("forced_2_4"))->isVisible());

    // An input is refused and nothing is written.
    page->requestForce(1, 3, 0);
    testsupport::spinFor(100);
    EXPECT_EQ(page->check().forces().size(), 2u);

    if (const QByteArray shot = qgetenv("TARVEK_IOCHECK_SHOT"); !shot.isEmpty()) {
        const int shown = page->snapshotsShown();
        waitUntil([&] { return page->snapshotsShown() >= shown + 25; }, 15000);
        page->grab().save(QString::fromLocal8Bit(shot));
    }

    page->findChild<QPushButton*>(QStringLiteral("releaseAllButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->check().forces().empty(); }));
    EXPECT_FALSE(s.device.registerMap().coil(2));
    EXPECT_EQ(s.device.registerMap().holdingRegister(1), 0);
    // The mark goes with the page's next refresh.
    EXPECT_TRUE(
        waitUntil([&] { return !page->findChild<QLabel*>(QStringLiteral("forced_2_3"))->isVisible(); }));

    // Leaving the screen releases what is still forced.
    page->requestForce(8, 1, 1234);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().holdingRegister(8) == 1234; }));
    delete page;
    EXPECT_TRUE(waitUntil([&] { return s.device.registerMap().holdingRegister(8) == 0; }));
}

TEST(IoCheckPage, AClosedConnectionIsTriedAgainAndEndsTheForces) {
    screens_test::SimStationFixture s(
        {"TK-102", "TK-206", "TK-301", "TK-403", "TK-410", "TK-409", "TK-503", "TK-601"});
    s.connect();
    auto* page = new IoCheckPage(s.coupler);
    page->link().firstPauseMs = 20;
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->snapshotsShown() >= 1; }));
    seamsOf(page).dialogs.setNextAnswer(QDialog::Accepted);
    page->requestForce(2, 3, 1);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(2); }));
    auto* status = page->findChild<QLabel*>(QStringLiteral("ioLinkStatus"));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisible());

    s.server.closeConnections();
    ASSERT_TRUE(
        waitUntil([&] { return page->linkStatus().startsWith(QStringLiteral("Connection lost: ")); }));
    EXPECT_TRUE(
        page->linkStatus().contains(QStringLiteral(" — retrying. The forces ended with the connection "
                                                   "(Slot 2 channel 3 (000003)); on link loss the "
                                                   "coupler applies ")))
        << page->linkStatus().toStdString();
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(page->check().forces().empty());
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("forced_2_3"))->isVisible());

    ASSERT_TRUE(waitUntil([&] {
        return page->linkStatus().startsWith(QStringLiteral("Reconnected after "));
    })) << page->linkStatus().toStdString();
    EXPECT_TRUE(s.coupler.isConnected);
    const int shown = page->snapshotsShown();
    ASSERT_TRUE(waitUntil([&] { return page->snapshotsShown() > shown; }));
    // Nothing was written again by itself, and leaving writes nothing either.
    delete page;
    EXPECT_TRUE(s.requests.filter(QStringLiteral("write single coil")).size() == 1)
        << s.requests.join('\n').toStdString();
    EXPECT_TRUE(s.device.registerMap().coil(2));
}

// Each output on its own: "Force on" ticked is a force to 1 and shows ticked only once the
// confirmation was accepted and the write answered; unticked it is a release (the value from
// before comes back, not a 0); "Force 0" forces a 0; each output's Release writes back its own
// value and leaves the others forced. The FORCED mark does not move the row's other columns, and
// a bar fills by the channel's full scale.
TEST(IoCheckPage, ForcesAndReleasesOneOutputAtATime) {
    screens_test::SimStationFixture s({"TK-206", "TK-503", "TK-403"});
    s.connect();
    // Outputs that hold something before the check: a release must bring that back.
    {
        StandardModbus modbus(s.coupler.client);
        testsupport::runTask(modbus.writeSingleCoil(1, true)); // slot 1 channel 2
        testsupport::runTask(modbus.writeSingleRegister(0, 1234));
    }
    s.requests.clear();
    s.device.pinInput(3, 1, 23203);
    auto* page = new IoCheckPage(s.coupler);
    page->resize(1400, 1000);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->snapshotsShown() >= 1; }));
    auto* on3 = page->findChild<QCheckBox*>(QStringLiteral("force_1_3"));
    auto* on4 = page->findChild<QCheckBox*>(QStringLiteral("force_1_4"));
    auto* off2 = page->findChild<QPushButton*>(QStringLiteral("forceOff_1_2"));
    auto* release3 = page->findChild<QPushButton*>(QStringLiteral("release_1_3"));
    auto* forced2 = page->findChild<QLabel*>(QStringLiteral("forced_1_2"));
    auto* forced3 = page->findChild<QLabel*>(QStringLiteral("forced_1_3"));
    ASSERT_TRUE(on3 && on4 && off2 && release3 && forced2 && forced3);
    EXPECT_FALSE(release3->isEnabled());

    // Cancelled: the box stays unticked and nothing is written.
    bool tickedWhileAsked = true;
    seamsOf(page).dialogs.setNextAnswer([&](QDialog* d) {
        tickedWhileAsked = on3->isChecked();
        d->reject();
    });
    on3->click();
    ASSERT_TRUE(waitUntil([&] { return !seamsOf(page).dialogs.hasPending(); }));
    QApplication::processEvents();
    EXPECT_FALSE(tickedWhileAsked);
    EXPECT_FALSE(on3->isChecked());
    EXPECT_TRUE(page->check().forces().empty());
    EXPECT_TRUE(s.requests.filter(QStringLiteral("write single coil")).isEmpty());

    // Accepted: unticked while asking, ticked once the force to 1 is written.
    const QRect boxBefore = on4->geometry();
    tickedWhileAsked = true;
    seamsOf(page).dialogs.setNextAnswer([&](QDialog* d) {
        tickedWhileAsked = on3->isChecked();
        d->accept();
    });
    on3->click();
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(2) && on3->isChecked(); }));
    EXPECT_FALSE(tickedWhileAsked);
    ASSERT_TRUE(waitUntil([&] { return forced3->isVisible() && release3->isEnabled(); }));
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(on4->geometry(), boxBefore) << "the FORCED mark moved the other rows' columns";

    // "Force 0" on channel 2 (it held 1): a force to 0, the box stays unticked.
    off2->click();
    ASSERT_TRUE(waitUntil([&] { return !s.device.registerMap().coil(1) && forced2->isVisible(); }));
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("force_1_2"))->isChecked());
    ASSERT_EQ(page->check().forces().size(), 2u);

    // Unticking channel 3 releases it to the 0 it held and leaves channel 2 forced.
    on3->click();
    ASSERT_TRUE(waitUntil([&] { return page->check().forces().size() == 1u; }));
    EXPECT_FALSE(s.device.registerMap().coil(2));
    EXPECT_FALSE(on3->isChecked());
    EXPECT_FALSE(forced3->isVisible());
    EXPECT_FALSE(release3->isEnabled());
    EXPECT_TRUE(forced2->isVisible());
    EXPECT_EQ(page->check().forces().front().point.channel, 2);
    EXPECT_FALSE(s.device.registerMap().coil(1));

    // Channel 2's own Release brings back its 1.
    page->findChild<QPushButton*>(QStringLiteral("release_1_2"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->check().forces().empty(); }));
    EXPECT_TRUE(s.device.registerMap().coil(1));
    EXPECT_FALSE(forced2->isVisible());

    // A register output: forced, then released to the 1234 it held.
    page->findChild<QSpinBox*>(QStringLiteral("force_2_1"))->setValue(3000);
    page->requestForce(2, 1, 3000);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().holdingRegister(0) == 3000; }));
    ASSERT_TRUE(
        waitUntil([&] { return page->findChild<QPushButton*>(QStringLiteral("release_2_1"))->isEnabled(); }));
    page->findChild<QPushButton*>(QStringLiteral("release_2_1"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->check().forces().empty(); }));
    EXPECT_EQ(s.device.registerMap().holdingRegister(0), 1234);

    // The analog input's bar fills by its full scale (23203 of 27648), not by 65535.
    auto* bar = page->findChild<QProgressBar*>(QStringLiteral("bar_3_In_1"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 23203; }));
    EXPECT_EQ(bar->maximum(), 27648);
    // An output's bar by the 0–4095 an output takes.
    EXPECT_EQ(page->findChild<QProgressBar*>(QStringLiteral("bar_2_Out_1"))->maximum(), 4095);
    EXPECT_FALSE(seamsOf(page).dialogs.hasPending());
    delete page;
}

// A block that stops answering greys its values, bars and the trend of its channel together.
TEST(IoCheckPage, AStaleBlockGreysItsBarsAndTheTrend) {
    screens_test::SimStationFixture s({"TK-403"});
    s.connect();
    auto* page = new IoCheckPage(s.coupler);
    page->check().lateLimitMs = 50;
    page->show();
    auto* bar = page->findChild<QProgressBar*>(QStringLiteral("bar_1_In_1"));
    auto* value = page->findChild<QLabel*>(QStringLiteral("value_1_In_1"));
    auto* trend = page->findChild<IoTrendPlot*>(QStringLiteral("ioTrend"));
    ASSERT_TRUE(bar && value && trend);
    ASSERT_TRUE(waitUntil([&] { return page->snapshotsShown() >= 2 && trend->sampleCount() >= 2; }));
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_FALSE(trend->isStale());
    const QString freshStyle = bar->styleSheet();

    s.device.faults.silent.insert(4); // input registers are no longer answered
    ASSERT_TRUE(waitUntil([&] { return !value->isEnabled(); }));
    EXPECT_EQ(value->text(), QStringLiteral("-"));
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_NE(bar->styleSheet(), freshStyle) << "the bar keeps its colour while stale";
    EXPECT_TRUE(trend->isStale());
    delete page;
}
