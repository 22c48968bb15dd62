// "Update Firmware on Selected…": check boxes in the device list, one image checked once, sent to
// the chosen simulated couplers in parallel, one row per device and a summary; one failure does not
// stop the others. With TARVEK_SCREENSHOT_DIR set, the finished dialog is saved as a picture.

#include "AppFixture.h"

#include "files/StationFiles.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/firmware/FleetFirmwareDialog.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tarvek;
using apptest::AppTest;
using testsupport::waitUntil;

namespace {

class FleetFirmwareDialogTest : public AppTest {};

// A simulated coupler with its own server. The device is declared first because the server is
// built on it, and members are destroyed in reverse order, so the server goes before its device.
struct Station {
    sim::SimCoupler device;
    sim::SimServer server{device};
    Station() {
        device.logToStderr = false;
        // Port 0 lets the system pick a free port, so several stations can listen on the same
        // address at once. ASSERT cannot be used in a constructor.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    DeviceInfo record(const char* alias) const {
        DeviceInfo d;
        d.ip = QStringLiteral("127.0.0.1");
        // The port goes in as two bytes, low byte first: 502 is 0x01F6 and becomes F6 01.
        d.port = QByteArray(1, char(server.port() & 0xFF)) + QByteArray(1, char(server.port() >> 8));
        // The name carries one terminating zero byte, added by hand because QByteArray(alias)
        // stops before it.
        d.alias = QByteArray(alias) + QByteArray(1, '\0');
        // All stations share this MAC and the same IP address; only the port and the alias tell
        // their records apart.
        d.mac = QByteArray::fromHex("020000000001");
        d.verMajor = 1;
        d.status = 2;
        return d;
    }
};

// Fills the image with a wrapping pattern (i = 40 gives 280, stored as 24) and then sets the
// marker, the version 1.2.0 and the signature. The size must be at least 1010, because the
// signature takes bytes 1000 to 1009.
QByteArray firmwareImage(int size) {
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7) & 0xFF);
    image.replace(512, 3, "TAR");
    image[515] = 1;
    image[516] = 2;
    image[517] = 0;
    image.replace(518, 16, QByteArray(16, '\0'));
    image.replace(1000, 10, "TARVEK_SIG");
    return image;
}

} // namespace

TEST_F(FleetFirmwareDialogTest, SelectedCouplersAreUpdatedInParallelAndAFailureStaysAlone) {
    Station a, b, faulty, notChosen;
    // More refusals than the update will retry, so this coupler fails while the others go on.
    faulty.device.faults.nacks[2] = 99;
    DiscoveryResult found;
    found[0] = a.record("Press-1");
    found[1] = faulty.record("Press-2");
    found[2] = notChosen.record("Oven");
    found[3] = b.record("Press-3");
    selection()->showDevices(found);

    auto* update = selection()->findChild<QPushButton*>(QStringLiteral("updateSelectedButton"));
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->isEnabled()) << "nothing ticked yet";
    // Devices 0, 1 and 3 are ticked, and the dialog numbers its rows without the gap: row 0 is
    // Press-1, row 1 the faulty Press-2 and row 2 Press-3. The checks on rows below depend on
    // this.
    for (int n : {0, 1, 3})
        selection()->findChild<QCheckBox*>(QStringLiteral("selectDevice_%1").arg(n))->setChecked(true);
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(selection()->selectedDevices().size(), 3);

    update->click();
    // Found directly after the click, so the click must return with the dialog open and not block
    // until it is closed.
    auto* dialog = qobject_cast<FleetFirmwareDialog*>(
        window->findChild<QDialog*>(QStringLiteral("fleetFirmwareDialog")));
    ASSERT_TRUE(dialog);
    // Set before the update is started, so that the run does not spend time on these two delays.
    dialog->limits.firmwareStartDelayMs = 0;
    dialog->limits.firmwareRebootWaitMs = 0;
    auto* start = dialog->findChild<QPushButton*>(QStringLiteral("startButton"));
    EXPECT_FALSE(start->isEnabled()) << "no image chosen";

    QTemporaryDir dir;
    const QByteArray image = firmwareImage(6000);
    const QString path = dir.filePath("tarvek-1.2.0.bin");
    {
        // The inner scope closes the file, which writes out its buffer before the dialog reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(image);
    }
    seams().files.setNextPath(path);
    dialog->findChild<QPushButton*>(QStringLiteral("selectFileButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSelecting(); }));
    // The "v" matters: the file name contains 1.2.0 without it, so this text must come from the
    // version bytes in the image.
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("fileLabel"))->text().contains("v1.2.0"));
    ASSERT_TRUE(start->isEnabled());

    // Update asks first: the image's version, how many couplers, each one's version now.
    // Cancel sends nothing.
    QStringList asked;
    // Makes an answer for the confirmation that notes what it says and then presses the named
    // button. The list is cleared on every call, so the second confirmation does not add to the
    // first. The button name is kept as a pointer and must outlive the answer, as the literals
    // passed here do.
    const auto readAndAnswer = [&asked](const char* button) {
        return [&asked, button](QDialog* d) {
            asked.clear();
            asked << d->findChild<QLabel*>(QStringLiteral("confirmQuestion"))->text();
            for (int i = 0; i < 3; ++i)
                asked << d->findChild<QLabel*>(QStringLiteral("confirmVersions_%1").arg(i))->text();
            if (const QByteArray out = qgetenv("TARVEK_SCREENSHOT_DIR"); !out.isEmpty())
                d->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/fleet-firmware-confirm.png"));
            d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        };
    };
    seams().dialogs.setNextAnswer(readAndAnswer("confirmCancelButton"));
    start->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isConfirming(); }));
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Update the firmware of 3 couplers to v1.2.0?"),
                           QStringLiteral("v1.0.0 \u2192 v1.2.0"), QStringLiteral("v1.0.0 \u2192 v1.2.0"),
                           QStringLiteral("v1.0.0 \u2192 v1.2.0")}));
    EXPECT_FALSE(dialog->isRunning());
    // Looked at on the device and not only in the dialog: after "Cancel" no part of an image may
    // have arrived.
    EXPECT_TRUE(a.device.firmwareImage().isEmpty()) << "nothing is sent before the yes";
    EXPECT_TRUE(start->isEnabled());

    seams().dialogs.setNextAnswer(readAndAnswer("confirmUpdateButton"));
    start->click();
    // Accepts either state, so a run that ended very quickly fails at the next check instead of
    // using up the wait.
    ASSERT_TRUE(waitUntil([&] { return dialog->isRunning() || dialog->isFinished(); }));
    EXPECT_TRUE(dialog->isRunning());
    dialog->reject(); // cannot be closed while the updates run
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(waitUntil([&] { return dialog->isFinished(); }, 30000));

    EXPECT_EQ(a.device.firmwareImage(), image);
    EXPECT_EQ(b.device.firmwareImage(), image);
    // Compared with the image and not with empty, because part of it may have arrived before the
    // refused page.
    EXPECT_NE(faulty.device.firmwareImage(), image);
    EXPECT_TRUE(notChosen.device.firmwareImage().isEmpty()) << "an unticked device is left alone";
    EXPECT_EQ(dialog->findChild<QProgressBar*>(QStringLiteral("deviceProgress_0"))->value(), 100);
    EXPECT_EQ(dialog->findChild<QProgressBar*>(QStringLiteral("deviceProgress_2"))->value(), 100);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("deviceStatus_1"))->text().startsWith("Failed: "));
    // Three were chosen and one failed, which leaves 2 of 3; the unticked coupler is not counted.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(),
              QStringLiteral("2 of 3 devices updated, 1 failed"));

    if (const QByteArray out = qgetenv("TARVEK_SCREENSHOT_DIR"); !out.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/fleet-firmware.png"));
    dialog->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
}
