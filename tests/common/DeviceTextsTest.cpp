// The version forms of a coupler, each as its screens show it, and work started in the background:
// kept until it ends, its failure written to the log.

#include "common/DeviceTexts.h"
#include "common/BackgroundTask.h"
#include "common/Errors.h"
#include "common/OneShot.h"

#include "LogCapture.h"
#include "RunTask.h"

#include <gtest/gtest.h>

using namespace tarvek;

// Runs a table of versions through the three text forms of devicetexts, then follows one failing
// task through runInBackground. The second test compares backgroundTaskCount with its own starting
// value, so tasks already running do not disturb it. Control passes from a OneShot to the waiting
// coroutine, whose exception must end up in the captured log.
TEST(DeviceTexts, VersionForms) {
    const QString withNul = QStringLiteral("rc1") + QChar(0) + QStringLiteral("x");
    struct Case {
        int major, minor, patch;
        QString suffix, list, dialog, release;
    };
    // An empty suffix leaves a bare underscore in the dialog form only. Two blanks are trimmed
    // away in the list form but kept in the others, and a NUL ends the dialog text at rc1.
    const Case cases[] = {
        {1, 2, 10, "beta", "1.2.10_beta", "1.2.10_beta", "v1.2.10-beta"},
        {1, 0, 0, "", "1.0.0", "1.0.0_", "v1.0.0"},
        {1, 0, 0, "  ", "1.0.0", "1.0.0_  ", "v1.0.0-  "},
        {2, 5, 7, withNul, "2.5.7_" + withNul, "2.5.7_rc1", "v2.5.7-" + withNul},
        {255, 255, 255, " rc1 ", "255.255.255_rc1", "255.255.255_ rc1 ", "v255.255.255- rc1 "},
    };
    for (const Case& c : cases) {
        const std::string what = c.suffix.toStdString();
        EXPECT_EQ(devicetexts::listText(c.major, c.minor, c.patch, c.suffix), c.list) << what;
        EXPECT_EQ(devicetexts::dialogText(c.major, c.minor, c.patch, c.suffix), c.dialog) << what;
        EXPECT_EQ(devicetexts::releaseText(c.major, c.minor, c.patch, c.suffix), c.release) << what;
    }
}

namespace {
// The reference means that the caller's OneShot must outlive this coroutine.
QCoro::Task<void> failWhenTold(OneShot<bool>& told) {
    co_await told;
    throw TarvekException(QStringLiteral("the socket went away"));
}
} // namespace

TEST(BackgroundTask, KeptUntilItEndsAndItsFailureLogged) {
    testsupport::LogCapture log;
    const int before = backgroundTaskCount();
    OneShot<bool> told;
    runInBackground(failWhenTold(told), QStringLiteral("Error closing connection"));
    EXPECT_EQ(backgroundTaskCount(), before + 1);
    told.complete(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return backgroundTaskCount() == before; }));
    EXPECT_TRUE(log.contains(QStringLiteral("Error closing connection: Exception: the socket went away")))
        << log.lines().join('\n').toStdString();
}
