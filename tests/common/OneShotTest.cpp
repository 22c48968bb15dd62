// The one-shot result: several waiters, a waiter whose time ran out before a late completion,
// and a result that completed before anyone waited.

#include "common/OneShot.h"

#include "RunTask.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace tarvek;
using testsupport::waitUntil;

namespace {

using Shot = OneShot<QByteArray>;

// What one waiter got: a value, an error text, or (timed waiters) nothing because the time ran out.
struct Outcome {
    // An empty optional is different from an empty byte array, which would be a real result.
    std::optional<QByteArray> value;
    QString error;
    bool timedOut = false;
};

// The shot is taken by value, and completing the caller's object still reaches this waiter, so
// copies share one result. The vector is only pointed to and must outlive the task. One outcome is
// added per finished wait, which lets the tests count resumptions by its size.
QCoro::Task<void> waitOn(Shot shot, std::vector<Outcome>* got) {
    Outcome o;
    try {
        const QByteArray v = co_await shot;
        o.value = v;
    } catch (const std::exception& e) {
        // Caught here so that a failed result becomes an outcome to compare instead of an
        // exception stored in the task.
        o.error = QString::fromUtf8(e.what());
    }
    got->push_back(o);
}

QCoro::Task<void> waitWithin(Shot shot, int ms, std::vector<Outcome>* got) {
    Outcome o;
    try {
        auto timed = shot.withTimeout(ms);
        const std::optional<QByteArray> v = co_await timed;
        o.value = v;
        // An empty optional from the timed wait means the limit passed; a failure still arrives as
        // an exception.
        o.timedOut = !v;
    } catch (const std::exception& e) {
        o.error = QString::fromUtf8(e.what());
    }
    got->push_back(o);
}

// A few more rounds of the event loop, for anything that would (wrongly) still arrive.
void settle() {
    // The condition is never true, so the event loop runs for the whole 50 ms.
    waitUntil([] { return false; }, 50);
}

// One way to finish a shot. Most tests below loop over all four, so that values and errors,
// delivered later or at once, meet the same expectations.
struct Completion {
    const char* name;
    std::function<void(Shot&)> finish;
    // True for the two Now forms, which run the waiters before they return; the others leave that
    // to the event loop.
    bool resumesInsideTheCall;
    std::optional<QByteArray> value; // empty: the waiters get the error "refused"
};

const std::vector<Completion>& completions() {
    static const std::vector<Completion> all = {
        {"complete", [](Shot& s) { s.complete("reply"); }, false, QByteArray("reply")},
        {"completeNow", [](Shot& s) { s.completeNow("reply"); }, true, QByteArray("reply")},
        {"fail", [](Shot& s) { s.fail(std::make_exception_ptr(std::runtime_error("refused"))); }, false, {}},
        {"failNow",
         [](Shot& s) { s.failNow(std::make_exception_ptr(std::runtime_error("refused"))); },
         true,
         {}},
    };
    return all;
}

// Returns void because a gtest ASSERT leaves the function with a plain return. It therefore ends
// only this check, and the calling test goes on.
void expectOutcome(const Outcome& o, const Completion& c) {
    EXPECT_FALSE(o.timedOut);
    if (c.value) {
        ASSERT_TRUE(o.value.has_value());
        EXPECT_EQ(*o.value, *c.value);
    } else {
        EXPECT_FALSE(o.value.has_value());
        EXPECT_EQ(o.error, QStringLiteral("refused"));
    }
}

TEST(OneShot, EveryWaiterIsResumedOnceWithTheSameResult) {
    for (const Completion& c : completions()) {
        SCOPED_TRACE(c.name);
        Shot shot;
        std::vector<Outcome> got;
        // A QCoro task runs at once up to its first suspension, so all three waiters are already
        // registered when the shot is finished below.
        auto first = waitOn(shot, &got);
        auto second = waitOn(shot, &got);
        auto timed = waitWithin(shot, 60000, &got); // a limit that does not pass during the test
        ASSERT_TRUE(got.empty()) << "nobody goes on before the result is done";

        c.finish(shot);
        if (c.resumesInsideTheCall)
            EXPECT_EQ(got.size(), 3u) << "resumed inside the call";
        else
            EXPECT_TRUE(got.empty()) << "resumed from the event loop, not inside the call";
        // For the Now forms this holds immediately; for the others it turns the event loop until
        // the waiters have run.
        ASSERT_TRUE(waitUntil([&] { return got.size() == 3; }));
        // Reaching three outcomes does not rule out a fourth, so the loop gets more time before
        // the count is checked again.
        settle();
        ASSERT_EQ(got.size(), 3u) << "nobody is resumed twice";
        for (const Outcome& o : got)
            expectOutcome(o, c);
        EXPECT_TRUE(first.isReady() && second.isReady() && timed.isReady());
    }
}

TEST(OneShot, AWaiterWhoseTimeRanOutIsNotResumedByALateCompletion) {
    for (const Completion& c : completions()) {
        SCOPED_TRACE(c.name);
        Shot shot;
        std::vector<Outcome> timedGot;
        std::vector<Outcome> patientGot;
        // The timed waiter's task is gone (its frame freed) before the late completion comes.
        {
            // The limit of 20 ms passes while waitUntil turns the loop, as nothing finishes the
            // shot in this block.
            auto timed = waitWithin(shot, 20, &timedGot);
            ASSERT_TRUE(waitUntil([&] { return !timedGot.empty(); }));
        }
        ASSERT_EQ(timedGot.size(), 1u);
        EXPECT_TRUE(timedGot[0].timedOut);
        EXPECT_FALSE(shot.isDone()) << "the result goes on after a waiter gave up";

        // This waiter has no limit and proves that the late completion was delivered. Without it,
        // an unchanged timedGot could also mean that nothing had happened yet.
        auto patient = waitOn(shot, &patientGot);
        c.finish(shot);
        ASSERT_TRUE(waitUntil([&] { return !patientGot.empty(); }));
        settle();
        EXPECT_EQ(timedGot.size(), 1u) << "the waiter that timed out is not resumed again";
        ASSERT_EQ(patientGot.size(), 1u);
        expectOutcome(patientGot[0], c);
    }
}

TEST(OneShot, AWaiterWhoseTimeRanOutMayWaitAgain) {
    Shot shot;
    std::vector<Outcome> got;
    auto first = waitWithin(shot, 20, &got);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    EXPECT_TRUE(got[0].timedOut);

    // The same shot is awaited a second time, now with a limit long enough for the completion to
    // come first. got[0] keeps the timeout and got[1] must hold the value.
    auto again = waitWithin(shot, 60000, &got);
    shot.complete("late");
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    settle();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[1].value.has_value());
    EXPECT_EQ(*got[1].value, QByteArray("late"));
}

TEST(OneShot, AResultDoneBeforeAnyoneWaitsIsHandedOverAtOnce) {
    for (const Completion& c : completions()) {
        SCOPED_TRACE(c.name);
        Shot shot;
        bool listenerRan = false;
        // Finished with no waiter registered, so the shot itself has to keep the value or the
        // error for those who ask later.
        c.finish(shot);
        EXPECT_TRUE(shot.isDone());
        EXPECT_EQ(shot.hasError(), !c.value.has_value());
        shot.onDone([&] { listenerRan = true; });
        EXPECT_TRUE(listenerRan) << "a listener added afterwards runs at once";

        std::vector<Outcome> got;
        // Neither waiter suspends: both have their outcome before the tasks are even returned.
        auto plain = waitOn(shot, &got);
        // The limit of 10 ms is shorter than the 50 ms of settle below, so a timer that was still
        // running would show up as a further outcome.
        auto timed = waitWithin(shot, 10, &got);
        ASSERT_EQ(got.size(), 2u);
        auto plainAgain = waitOn(shot, &got);
        ASSERT_EQ(got.size(), 3u);
        for (const Outcome& o : got)
            expectOutcome(o, c); // the value is still there for a later waiter, not moved away
        settle();
        EXPECT_EQ(got.size(), 3u);
    }
}

TEST(OneShot, OnlyTheFirstCompletionCounts) {
    Shot shot;
    std::vector<Outcome> got;
    auto waiter = waitOn(shot, &got);
    // All three calls come before the event loop turns, while the waiter is still suspended. The
    // later two must therefore leave alone a result that is stored but not yet delivered.
    shot.complete("first");
    shot.complete("second");
    shot.fail(std::make_exception_ptr(std::runtime_error("late error")));
    ASSERT_TRUE(waitUntil([&] { return !got.empty(); }));
    settle();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0].value.has_value());
    EXPECT_EQ(*got[0].value, QByteArray("first"));
}

} // namespace
