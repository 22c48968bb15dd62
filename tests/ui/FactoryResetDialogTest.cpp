// The factory reset dialogs over the lab link against the simulator's UDP side: the confirmation,
// the progress dialog's states (accepted, restart notice, completed; a refusal) and "Close" /
// "Done", which forget the station and start again from a fresh home page.

#include "LabCouplers.h"

#include "coupler/Tarvek.h"
#include "discovery/FactoryResetProcedure.h"
#include "modules/CreateSlot.h"
#include "sim/udp/DiscoveryReply.h"
#include "ui/factory_reset/FactoryResetDialog.h"
#include "ui/module_config/MyHomePage.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/BlinkLedButton.h"

#include "RunTask.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tarvek;
using labtest::startCoupler;
using testsupport::waitUntil;
using State = FactoryResetState;

namespace {

// Goes through the application's top-level windows and returns the first visible one of type T or
// a class derived from it, or null when there is none. A dialog that is hidden but not yet deleted
// does not count, so a test can wait for null to learn that a dialog has closed.
template <typename T> T* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class FactoryResetDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before anything is created: if it ends SetUp early, both pointers are still null
        // and the resets in TearDown have nothing to do.
        REQUIRE_LAB();
        UiTimings timings;
        timings.factoryReset = {500, 5000, 50, 100};
        timings.blinkIntervalMs = 5;
        timings.toastMsPerSecond = 5;
        // The window takes the coupler by reference, so the coupler has to exist first and
        // TearDown has to release the two in the opposite order.
        windowCoupler = std::make_unique<Tarvek>();
        window = std::make_unique<MyApp>(*windowCoupler, QStringLiteral("1.0.0"), timings);
        window->showCentred();
    }
    void TearDown() override {
        // A test that stopped at a failed assertion can leave its dialog open. Such dialogs are
        // rejected while the window and the coupler still exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        window.reset();
        // What the window left for deletion goes before its coupler.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        windowCoupler.reset();
    }
    // Builds the record the way a scan would: the simulator's settings are encoded as a discovery
    // reply and parsed back, so the version and address come from the simulated device. The parse
    // result is dereferenced at once, so the encoded reply has to be one the parser accepts.
    static DeviceInfo recordOf(const labtest::LabCoupler& c) {
        return *parseDiscoveryReply(sim::udpreply::encode(c.device.settings, c.device.statusCode));
    }
    // The confirmation for the record, showing the version as given, answered with "Proceed";
    // returns the progress dialog.
    FactoryResetDialog2* proceed(const DeviceInfo& record, const QString& versionLine) {
        // The confirmation is looked up straight after this call without waiting, so it must
        // already be visible when the call returns.
        openFactoryReset(window.get(), *windowCoupler, 0, record);
        auto* confirm = shown<FactoryResetDialog>();
        EXPECT_TRUE(confirm);
        // The ASSERT macros cannot be used in a function that returns a value, so a missing
        // confirmation is recorded by EXPECT and handed to the caller as null.
        if (!confirm)
            return nullptr;
        EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("versionText"))->text(), versionLine);
        confirm->findChild<QPushButton*>(QStringLiteral("proceedButton"))->click();
        // The result of the wait is not checked here: after a timeout the lookup below returns
        // null, and the tests assert on that.
        waitUntil([] { return shown<FactoryResetDialog2>() != nullptr; }, 3000);
        return shown<FactoryResetDialog2>();
    }

    std::unique_ptr<Tarvek>
        windowCoupler; // the window's coupler object: made before the window, gone after it
    std::unique_ptr<MyApp> window;
};

TEST_F(FactoryResetDialogTest, AcceptedRestartedCompletedAndCloseStartsAFreshHome) {
    sim::SimUdpOptions options;
    // Keeps the coupler from restarting at once, which leaves time for the polling below to see
    // the waiting state and check its message and lamp.
    options.restartAfterMs = 300;
    auto coupler = startCoupler(0, options, [](sim::SimSettings& s) {
        // These four settings make up the line the confirmation must show: 1, 2, 10 and "beta"
        // give "Version: 1.2.10_beta".
        s.versionMajor = 1;
        s.versionMinor = 2;
        s.versionPatch = 10;
        s.preRelease = QStringLiteral("beta");
    });
    // Gives the configuration something to lose; without a slot the check for empty slots at the
    // end would pass even if "Close" cleared nothing.
    windowCoupler->addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-101")));
    // Kept only to compare addresses later. It must not be dereferenced after "Close", which
    // replaces the home page.
    QWidget* oldHome = window->pageStack()->home();

    FactoryResetDialog2* dialog = proceed(recordOf(*coupler), QStringLiteral("Version: 1.2.10_beta"));
    ASSERT_TRUE(dialog);
    // Turns null if the dialog is deleted on closing, so the wait after the click can test it
    // without touching a dead object.
    QPointer<FactoryResetDialog2> guard(dialog);
    // Recorded from the signal because a short state such as criticalSection can begin and end
    // between two polls. States entered before this connection are not in the list.
    QList<State> seen;
    QObject::connect(dialog->procedure(), &FactoryResetProcedure::stateChanged,
                     [&seen](State s, const QString&) { seen << s; });
    // One button serves the whole run and only its text changes, so the pointer fetched here stays
    // good from "Cancel" to "Close".
    auto* action = dialog->actionButton();
    EXPECT_EQ(action->text(), QStringLiteral("Cancel"));

    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::waitingForResponse; }, 3000));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("message"))->text(),
              FactoryResetProcedure::messageWaiting);
    EXPECT_TRUE(dialog->findChild<BlinkLedButton*>()->isVisible());
    EXPECT_EQ(action->text(), QStringLiteral("Cancel"));

    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::completed; }, 5000))
        << dialog->message().toStdString();
    EXPECT_TRUE(seen.contains(State::criticalSection));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("message"))->text(),
              FactoryResetProcedure::messageCompleted);
    EXPECT_EQ(action->text(), QStringLiteral("Close"));
    // The coupler itself counts the resets: exactly one was carried out, so the command was not
    // repeated on the way to completion.
    EXPECT_EQ(coupler->udp->factoryResets(), 1);

    action->click();
    EXPECT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }, 3000));
    EXPECT_TRUE(windowCoupler->slots.empty());
    EXPECT_NE(window->pageStack()->home(), oldHome);
    EXPECT_EQ(qobject_cast<MyHomePage*>(window->pageStack()->home())->situation(),
              MyHomePage::Situation::notConfigured);
}

TEST_F(FactoryResetDialogTest, RefusedResetFailsWithDone) {
    sim::SimUdpOptions options;
    // The coupler answers the command with a refusal, so the dialog goes to failed without a
    // restart to wait for.
    options.initialAckCode = 2;
    auto coupler = startCoupler(1, options);
    // The simulator's version 1.0.0 with no suffix: the "_" stands all the same.
    FactoryResetDialog2* dialog = proceed(recordOf(*coupler), QStringLiteral("Version: 1.0.0_"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::failed; }, 3000));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("Failed to send factory reset command."));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("warningIcon"))->isVisible());
    EXPECT_EQ(dialog->actionButton()->text(), QStringLiteral("Done"));
    // The listeners are already closed on failure, before the user presses "Done".
    EXPECT_EQ(dialog->procedure()->listenerCount(), 0);
    dialog->actionButton()->click();
    EXPECT_TRUE(waitUntil([] { return shown<FactoryResetDialog2>() == nullptr; }, 3000));
}

TEST_F(FactoryResetDialogTest, ClosingWhileWaitingClosesTheListeners) {
    sim::SimUdpOptions options;
    // Far longer than the test runs, so the restart cannot arrive and the dialog is surely still
    // waiting when it is rejected.
    options.restartAfterMs = 60000;
    auto coupler = startCoupler(2, options);
    // The simulator's version 1.0.0 with no suffix: the "_" stands all the same.
    FactoryResetDialog2* dialog = proceed(recordOf(*coupler), QStringLiteral("Version: 1.0.0_"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::waitingForResponse; }, 3000));
    // Fetched before the dialog closes. The checks after reject() run without going back to the
    // event loop, so a deletion deferred to that loop cannot have happened yet; a wait placed
    // between them could leave this pointer dangling.
    FactoryResetProcedure* procedure = dialog->procedure();
    EXPECT_GT(procedure->listenerCount(), 0);
    dialog->reject(); // a click outside closes it the same way
    // Checked with no wait: the listeners must be closed by the time reject() returns.
    EXPECT_EQ(procedure->listenerCount(), 0);
    EXPECT_FALSE(procedure->isShown());
}

} // namespace
