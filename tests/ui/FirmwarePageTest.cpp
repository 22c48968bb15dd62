// The firmware update screen and its progress dialog against the simulated coupler.

#include "firmware/FirmwareUpdateSession.h"
#include "ui/firmware/FirmwareUpdateDialog.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Toast.h"

#include "RunTask.h"
#include "ScreensFixture.h"
#include "TestSeams.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvek;
using apptest::seamsOf;
using screens_test::SimStationFixture;

namespace {

// A 1000-byte image (5 pages) at version 1.1.0 carrying the signature.
QString writeImage(const QTemporaryDir& dir, bool withSignature = true) {
    QByteArray image(1000, '\0');
    // The cast keeps the low byte, so the pattern wraps: i = 37 gives 259, stored as 3. It repeats
    // every 256 bytes.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    // The marker takes bytes 512 to 514 and the three version bytes follow it, so 1, 1, 0 is what
    // the page later shows as v1.1.0. Each replacement puts in as many bytes as it takes out,
    // which keeps the image at 1000 bytes.
    image.replace(512, 3, "TAR");
    image[515] = 1;
    image[516] = 1;
    image[517] = 0;
    image.replace(518, 16, QByteArray(16, '\0'));
    // Both variants have the same marker and version and differ only in bytes 900 to 909, so a
    // rejection of the unsigned one can only come from the signature.
    if (withSignature)
        image.replace(900, 10, "TARVEK_SIG");
    else
        image.replace(900, 10, QByteArray(10, 'x'));
    // Separate names let one test keep both files in the same directory. The file lives only as
    // long as the caller's QTemporaryDir.
    const QString path = dir.filePath(withSignature ? "fw.bin" : "unsigned.bin");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(image);
    return path;
}

// Presses the update button, answers the confirmation with yes and returns the progress dialog, or
// null if none appears within 3 seconds. A file must have been accepted before, because click()
// does nothing on a disabled button.
FirmwareUpdateDialog* startUpdate(UpdateFirmwarePage& page) {
    // Queued before the click, since the click is what brings up the confirmation that uses this
    // answer.
    seamsOf(&page).dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>("confirmUpdateButton")->click(); });
    page.findChild<QPushButton*>("updateFirmwareButton")->click();
    testsupport::waitUntil([&] { return page.findChild<FirmwareUpdateDialog*>() != nullptr; }, 3000);
    return page.findChild<FirmwareUpdateDialog*>();
}

} // namespace

TEST(UpdateFirmwarePage, SelectionAndConfirmation) {
    QTemporaryDir dir;
    Tarvek coupler;
    coupler.isConnected = true; // only the version text is read
    coupler.preRelease = QStringLiteral("alpha");
    UpdateFirmwarePage page(coupler, {});
    auto* update = page.findChild<QPushButton*>("updateFirmwareButton");
    EXPECT_FALSE(update->isEnabled());
    EXPECT_EQ(page.findChild<QLabel*>("pathLabel")->property("fullText").toString(),
              "Path: No file selected");

    // The history is shared by the whole process; a notice left by an earlier test would otherwise
    // satisfy the check below.
    ToastQueue::history().clear();
    seamsOf(&page).files.setNextPath(writeImage(dir, false));
    // Runs the selection to its end, so the checks that follow see the result and need no wait.
    testsupport::runTask(page.selectFile());
    EXPECT_FALSE(page.fileSelected());
    EXPECT_TRUE(ToastQueue::history().contains("Invalid firmware file"));
    // Under the notice, the reason in plain words; gone once a file is taken.
    auto* reason = page.findChild<QLabel*>("rejectionLabel");
    ASSERT_TRUE(reason);
    // The page is never shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether the label itself was hidden.
    EXPECT_FALSE(reason->isHidden());
    EXPECT_TRUE(reason->text().contains("not the TARVEK signature")) << reason->text().toStdString();

    seamsOf(&page).files.setNextPath(writeImage(dir));
    testsupport::runTask(page.selectFile());
    EXPECT_TRUE(page.fileSelected());
    EXPECT_TRUE(reason->isHidden());
    EXPECT_TRUE(update->isEnabled());
    // Only the suffix was set above; 1.0.0 is what a new coupler object starts with. The new
    // version comes from bytes 515 to 517 of the image.
    EXPECT_EQ(page.currentVersionText(), "v1.0.0-alpha");
    EXPECT_EQ(page.newVersionText(), "v1.1.0");

    // The confirmation shows both versions; "Cancel" leaves everything as it was.
    QString shown;
    // The labels are read before the click, as the dialog may be gone after it. The text also
    // serves as the signal for the wait below: it stays empty until the confirmation has been
    // answered.
    seamsOf(&page).dialogs.setNextAnswer([&](QDialog* d) {
        shown = d->findChild<QLabel*>("currentVersion")->text() + " -> " +
                d->findChild<QLabel*>("newVersion")->text();
        d->findChild<QPushButton*>("confirmCancelButton")->click();
    });
    update->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shown.isEmpty(); }, 3000));
    EXPECT_EQ(shown, "v1.0.0-alpha -> v1.1.0");
    EXPECT_TRUE(page.fileSelected());
    EXPECT_FALSE(page.isUpdating());
    EXPECT_FALSE(page.findChild<FirmwareUpdateDialog*>());

    // The text follows the connection flag at the moment of the call, so no new page is needed.
    coupler.isConnected = false;
    EXPECT_EQ(page.currentVersionText(), "Device N/A");
}

TEST(UpdateFirmwarePage, UpdateToTheSimulatorSucceeds) {
    QTemporaryDir dir;
    // Declared before the page, so the page, which refers to this coupler, is destroyed first.
    SimStationFixture s({"TK-101", "TK-401"});
    s.connect();
    int updated = 0;
    UpdateFirmwarePage page(s.coupler, [&] { ++updated; });
    // Attached before the update starts, so the single request to go home cannot be missed.
    QSignalSpy home(&page, &UpdateFirmwarePage::returnHomeRequested);
    seamsOf(&page).files.setNextPath(writeImage(dir));
    testsupport::runTask(page.selectFile());
    FirmwareUpdateDialog* dialog = startUpdate(page);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(page.isUpdating());
    EXPECT_FALSE(page.findChild<QPushButton*>("selectFileButton")->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>("updateFirmwareButton")->isEnabled());

    ASSERT_TRUE(testsupport::waitUntil([&] { return home.count() == 1; }, 15000));
    EXPECT_EQ(updated, 1);
    EXPECT_FALSE(page.isUpdating());
    EXPECT_FALSE(s.coupler.isConnected);
    EXPECT_TRUE(s.coupler.slots.empty());
    // The device holds exactly the length of the file, neither cut short nor padded.
    EXPECT_EQ(s.device.firmwareImage().size(), 1000);
}

TEST(UpdateFirmwarePage, RefusedPageEndsWithMaxRetry) {
    QTemporaryDir dir;
    SimStationFixture s({"TK-101"});
    s.connect();
    // Keeps the pauses between attempts short, so that all the retries fit into the 20 second
    // wait.
    s.coupler.reconnectPauseMs = 20;
    // More refusals than the session has retries, so the page never gets through and the update
    // must give up.
    s.device.faults.nacks[0] = 1000;
    // Being called at all is the failure here: the success callback must stay silent when the
    // update fails.
    UpdateFirmwarePage page(s.coupler, [] { ADD_FAILURE() << "no success"; });
    seamsOf(&page).files.setNextPath(writeImage(dir));
    testsupport::runTask(page.selectFile());
    FirmwareUpdateDialog* dialog = startUpdate(page);
    ASSERT_TRUE(dialog);
    // Finished covers failure as well as success, so the error flag is checked separately.
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->session()->isFinished(); }, 20000));
    EXPECT_TRUE(dialog->hasError());
    EXPECT_EQ(dialog->statusMessage(), "Max retry count reached. Update failed.");
    EXPECT_EQ(dialog->findChild<QLabel*>("statusMessage")->text(), "Max retry count reached. Update failed.");
    auto* close = dialog->findChild<QPushButton*>("closeButton");
    // Asks whether the button would show if the dialog were on screen, which works although the
    // page itself is never shown.
    ASSERT_TRUE(close->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->findChild<QWidget*>("progressBar")->isVisibleTo(dialog));
    close->click();
    // The page is unlocked by closing the dialog, not by the failure itself. The chosen file is
    // kept, so the user can try again without selecting it anew.
    EXPECT_FALSE(page.isUpdating());
    EXPECT_TRUE(page.findChild<QPushButton*>("selectFileButton")->isEnabled());
    EXPECT_TRUE(page.findChild<QPushButton*>("updateFirmwareButton")->isEnabled());
    EXPECT_TRUE(page.fileSelected());
}
