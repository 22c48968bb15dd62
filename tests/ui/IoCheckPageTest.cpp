// The I/O Check screen against the simulated coupler: live lamps and values, the confirmation
// asked once per connection, FORCED markers, Release All, and the release when the screen closes.
// With TARVEK_IOCHECK_SHOT=PATH it also saves a picture of the screen with a forced output.

#include "ui/iocheck/IoCheckPage.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Theme.h"
#include "ui/widgets/StatusDot.h"

#include "ScreensFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tarvek;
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
    DialogHooks::setNextAnswer(QDialog::Rejected);
    page->requestForce(2, 3, 1);
    testsupport::spinFor(200);
    EXPECT_FALSE(s.device.registerMap().coil(2));
    EXPECT_TRUE(page->check().forces().empty());

    DialogHooks::setNextAnswer(QDialog::Accepted);
    page->requestForce(2, 3, 1);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(2); }));
    // Asked once per connection: no second question.
    page->requestForce(7, 2, 3000);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().holdingRegister(1) == 3000; }));
    EXPECT_FALSE(DialogHooks::hasPending());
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
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("forced_2_3"))->isVisible());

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
    DialogHooks::setNextAnswer(QDialog::Accepted);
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
