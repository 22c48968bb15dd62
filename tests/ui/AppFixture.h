#pragma once
// Shared pieces of the application's widget tests: a fresh coupler object per test, discovery kept
// off every real interface, short waits, and the window with its home page.

#include "coupler/Tarvek.h"
#include "discovery/NetworkInterfaces.h"
#include "modules/CreateSlot.h"
#include "ui/device_selection/InitialMenuOptionsPage.h"
#include "ui/module_config/MyHomePage.h"
#include "ui/shell/AppSideMenu.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Toast.h"
#include "ui/shell/WindowSeams.h"
#include "ui/widgets/BlinkLedButton.h"

#include "RunTask.h"
#include "TestSeams.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

// A fresh coupler object for one test. Never the product default address: should a test reach a
// device operation without a simulator, it is refused on this machine instead of leaving it.
inline std::unique_ptr<tarvek::Tarvek> makeTestCoupler() {
    auto c = std::make_unique<tarvek::Tarvek>();
    c->ip = QStringLiteral("127.0.0.1");
    c->port = 9;
    c->statusLimitMs = 500;
    c->connectLimitMs = 1000;
    return c;
}

// The top-level dialog of type T that is shown now, or null.
template <typename T = QDialog> T* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class AppTest : public ::testing::Test {
protected:
    // Without interfaces no datagram leaves: scans and lookups finish at once with nothing.
    tarvek::ScopedInterfaceProvider noInterfaces{[] { return QList<tarvek::NetworkInterfaceInfo>{}; }};

    void SetUp() override {
        coupler = makeTestCoupler();
        tarvek::ToastQueue::history().clear();
        window = std::make_unique<tarvek::MyApp>(*coupler, QStringLiteral("9.8.7"), shortTimings());
        window->showCentred();
        testsupport::waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }, 5000);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        window.reset();
        testsupport::spinFor(20);
        coupler.reset();
    }

    tarvek::MyHomePage* home() const {
        return qobject_cast<tarvek::MyHomePage*>(window->pageStack()->home());
    }
    tarvek::InitialMenuOptionsPage* selection() const { return home() ? home()->deviceSelection() : nullptr; }
    tarvek::AppSideMenu* menu() const { return home()->sideMenu(); }
    // The window's queued dialog answers, file paths and timings.
    tarvek::WindowSeams& seams() const { return window->seams(); }
    bool toasted(const QString& text) const { return tarvek::ToastQueue::history().contains(text); }

    std::unique_ptr<tarvek::Tarvek> coupler; // made before the window, gone after it
    std::unique_ptr<tarvek::MyApp> window;
};

} // namespace apptest
