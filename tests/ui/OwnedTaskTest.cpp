// Tasks started from a click are owned: whatever they throw reaches the user as a red notice, and
// an owner closed while its task still waits leaves nothing behind that could crash.

#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/shell/WindowSeams.h"

#include "RunTask.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace tarvek;
using testsupport::spinFor;
using testsupport::waitUntil;

namespace {

// A click handler's coroutine: waits `waitMs` (none: throws before its first suspension), then
// touches its widget through a guard and throws when told to.
QCoro::Task<void> handler(QPointer<QWidget> self, int waitMs, bool fails, int* finished) {
    if (waitMs > 0) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        co_await pause;
    }
    if (self)
        self->setToolTip(QStringLiteral("done"));
    ++*finished;
    if (fails)
        throw std::runtime_error("disk full");
}

QColor colorOf(const QString& text) {
    const int i = int(ToastQueue::history().lastIndexOf(text));
    return i < 0 || i >= ToastQueue::historyColors().size() ? QColor() : ToastQueue::historyColors()[i];
}

class OwnedTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ToastQueue::history().clear();
        ToastQueue::historyColors().clear();
        window = std::make_unique<QWidget>();
        UiTimings timings;
        timings.toastMsPerSecond = 5;
        new WindowSeams(window.get(), timings);
        window->resize(400, 300);
        window->show();
        button = new QPushButton(QStringLiteral("Save"), window.get());
    }
    void TearDown() override {
        window.reset();
        spinFor(20);
    }
    void click(int waitMs, bool fails) {
        QObject::connect(button, &QPushButton::clicked, button, [this, waitMs, fails] {
            runOwned(button, handler(QPointer<QWidget>(button.data()), waitMs, fails, &finished),
                     QStringLiteral("Save failed"));
        });
        button->click();
    }

    std::unique_ptr<QWidget> window;
    QPointer<QPushButton> button;
    int finished = 0;
};

TEST_F(OwnedTaskTest, WhatAHandlerThrowsIsShownInRedAndTheFinishedTaskIsLetGo) {
    struct Case {
        const char* name;
        int waitMs;
        bool fails;
    };
    for (const Case& c : {Case{"throws after waiting", 30, true}, Case{"throws at once", 0, true},
                          Case{"succeeds after waiting", 30, false}}) {
        SCOPED_TRACE(c.name);
        ToastQueue::history().clear();
        ToastQueue::historyColors().clear();
        finished = 0;
        button = new QPushButton(QStringLiteral("Save"), window.get());
        click(c.waitMs, c.fails);
        ASSERT_TRUE(waitUntil([&] { return finished == 1; }, 2000));
        spinFor(20);
        if (c.fails) {
            EXPECT_TRUE(ToastQueue::history().contains(QStringLiteral("Save failed: disk full")))
                << ToastQueue::history().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(colorOf(QStringLiteral("Save failed: disk full")), theme::red());
        } else {
            EXPECT_TRUE(ToastQueue::history().isEmpty());
        }
        EXPECT_EQ(ownedTaskCount(button), 0) << "a finished task is let go of";
        delete button;
    }
}

TEST_F(OwnedTaskTest, AnOwnerClosedWhileItsTaskWaitsLeavesNothingThatCrashes) {
    // The owner goes, the window stays: the failure is shown on the window.
    click(60, true);
    EXPECT_EQ(ownedTaskCount(button), 1);
    delete button;
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }, 2000));
    spinFor(20);
    EXPECT_TRUE(ToastQueue::history().contains(QStringLiteral("Save failed: disk full")));

    // Owner and window go: the task still ends without touching either; the failure is recorded.
    ToastQueue::history().clear();
    finished = 0;
    button = new QPushButton(QStringLiteral("Save"), window.get());
    click(60, true);
    window.reset();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }, 2000));
    spinFor(20);
    EXPECT_TRUE(ToastQueue::history().contains(QStringLiteral("Save failed: disk full")));
}

} // namespace
