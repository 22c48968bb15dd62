#pragma once
// The rules that move a checkout's points, fed with the I/O check's snapshots and the
// technician's answers. Nothing here writes files; CheckoutSession saves after every change.
//
//  - A discrete input passes by itself once it has been seen in both states during the
//    checkout (each state change is recorded). With `normal` given, the first state seen must
//    be the normal one, or the point is flagged and waits for a manual answer.
//  - An analog input passes by itself once its value has stayed inside low–high for
//    inRangeHoldMs, or, without a range, has moved by more than 10 % of its span (rawSpan for
//    raw values, temperatureSpan for temperatures) from the first value seen. A set status bit
//    of the point (its channel's or the module's: burnout, under/over range) blocks the
//    automatic pass while it is set and is recorded.
//  - Outputs never pass by themselves: forces and releases are recorded, the technician
//    answers Pass or Fail.
//  - Any point may be given Pass, Fail or Skip by hand with a note; an automatic rule never
//    changes a point that has a state (a manual Fail stays failed whatever is seen later).
// Stale values are ignored.

#include "checkout/Checkout.h"
#include "iocheck/IoCheck.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>

namespace tarvek::checkout {

// What a fed snapshot or an answer did to one point.
struct CheckoutEvent {
    enum class Kind {
        observed, // a value or status was recorded
        passed,   // the point passed by itself
        flagged,  // the automatic pass is held back (flag says why)
        marked,   // a state given by hand
        forced,   // an output force or release recorded
    };
    Kind kind = Kind::observed;
    int point = -1; // index in Checkout::points
    QString text;   // "DI-101 passed: both states seen"
};
QString eventKindName(CheckoutEvent::Kind kind); // "observed", "passed", "flagged", "marked", "forced"

class CheckoutRules {
public:
    static constexpr int defaultInRangeHoldMs = 2000;
    static constexpr double defaultRawSpan = 4095;        // raw analog values are 12-bit
    static constexpr double defaultTemperatureSpan = 100; // degrees
    static constexpr double movedFraction = 0.10;
    // Automatic observations a point keeps at most (a chattering or flagged input would
    // otherwise grow the file, and rewrite it, with every change); its state still follows.
    static constexpr int maxObservations = 200;
    int inRangeHoldMs = defaultInRangeHoldMs;
    double rawSpan = defaultRawSpan;
    double temperatureSpan = defaultTemperatureSpan;

    // Records what the snapshot shows for each unchecked input point of the checkout and gives
    // the automatic passes. list: the I/O check's points (snapshot.values follows list.points).
    // Returns what changed (empty: nothing to save).
    std::vector<CheckoutEvent> feed(Checkout& checkout, const iocheck::IoPointList& list,
                                    const iocheck::IoSnapshot& snapshot);

    // A state given by hand (passed, failed or skipped; unchecked takes the state back). who
    // empty: the checkout's person. Throws TarvekException for an unknown index.
    CheckoutEvent mark(Checkout& checkout, int point, PointState state, const QString& note,
                       const QString& who = QString(),
                       const QDateTime& time = QDateTime::currentDateTimeUtc());

    // An output force the I/O check made (IoCheck::forces() after force()), and a release.
    // Points without a tag in the checkout are ignored (nullopt).
    std::optional<CheckoutEvent> recordForce(Checkout& checkout, const iocheck::IoForce& force,
                                             const QDateTime& time = QDateTime::currentDateTimeUtc());
    std::optional<CheckoutEvent> recordRelease(Checkout& checkout, const iocheck::IoForce& force,
                                               const QDateTime& time = QDateTime::currentDateTimeUtc());

    // Forgets what is kept between snapshots (a point's time inside its range, the first value
    // of a point without range): after the connection was lost and the link came back.
    void resetTracking();

private:
    struct Tracking {
        bool seenAny = false;
        bool lastOn = false;
        double firstValue = 0;
        QDateTime inRangeSince; // invalid while outside
        QString statusSet;      // names of the set status bits, as recorded
    };
    std::map<int, Tracking> m_tracking; // by point index
};

} // namespace tarvek::checkout
