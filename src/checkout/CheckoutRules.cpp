/*
 * Decides when a checkout's input points pass by themselves and gathers the evidence for it.
 * feed() compares one I/O snapshot with the points still unchecked, adds observations and lets
 * pass() set the state once a point's rule is met; hand-given answers and output forces go into
 * the same observation lists. What must last from one snapshot to the next sits in m_tracking
 * under the point's index, so callers have to keep the same checkout, with its points in the same
 * order, between calls.
 */
#include "checkout/CheckoutRules.h"

#include "common/Errors.h"
#include "iocheck/IoSnapshotJson.h"

#include <algorithm>
#include <cmath>

namespace tarvek::checkout {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind. The empty string is left for values outside the enumeration.
QString eventKindName(CheckoutEvent::Kind kind) {
    switch (kind) {
    case CheckoutEvent::Kind::observed:
        return QStringLiteral("observed");
    case CheckoutEvent::Kind::passed:
        return QStringLiteral("passed");
    case CheckoutEvent::Kind::flagged:
        return QStringLiteral("flagged");
    case CheckoutEvent::Kind::marked:
        return QStringLiteral("marked");
    case CheckoutEvent::Kind::forced:
        return QStringLiteral("forced");
    }
    return QString();
}

namespace {

// Ten significant digits keep binary rounding tails out of the texts: 0.1 prints as 0.1, 2.0 as 2.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

// Reads both limits unchecked, so it may be called only for an entry that has a range. Low 0, high
// 10 and unit bar give "0–10 bar".
QString rangeText(const IoListEntry& e) {
    QString text = QStringLiteral("%1–%2").arg(number(*e.low), number(*e.high));
    if (!e.unit.isEmpty())
        text += QLatin1Char(' ') + e.unit;
    return text;
}

// Whether another automatic observation is recorded: a chattering input stops adding to the
// file (and writing it) after maxObservations.
bool record(const CheckoutPoint& p) {
    // Counts every kind of entry, hand-given and forced ones included: at 199 one more goes in, at
    // 200 none.
    return p.observations.size() < size_t(CheckoutRules::maxObservations);
}

// Not subject to the observation limit, so the reason for a pass is stored even on a full point.
// The note is left as it is.
void pass(CheckoutPoint& p, const QString& person, const QDateTime& time, const QString& why) {
    p.state = PointState::passed;
    p.manual = false;
    p.flag.clear();
    p.who = person;
    p.when = time;
    p.observations.push_back({time, QStringLiteral("passed"), QStringLiteral("automatic: ") + why});
}

} // namespace

std::vector<CheckoutEvent> CheckoutRules::feed(Checkout& checkout, const iocheck::IoPointList& list,
                                               const iocheck::IoSnapshot& snapshot) {
    std::vector<CheckoutEvent> events;
    // One UTC time serves the whole snapshot. The in-range hold is measured between these times,
    // not by when feed() happens to run; the clock steps in only when the snapshot has no valid
    // time.
    const QDateTime now = (snapshot.time.isValid() ? snapshot.time : QDateTime::currentDateTimeUtc()).toUTC();
    for (size_t k = 0; k < list.points.size() && k < snapshot.values.size(); ++k) {
        const iocheck::IoPoint& ip = list.points[k];
        if (ip.isOutput())
            continue;
        // The false asks for the input side of the channel; a point the checkout does not hold
        // gives a negative index and is passed over.
        const int index = checkout.indexOf(ip.slot, ip.channel, false);
        if (index < 0)
            continue;
        CheckoutPoint& p = checkout.points[size_t(index)];
        if (p.state != PointState::unchecked)
            continue; // a given state is never changed by what is seen later
        const iocheck::IoPointValue& v = snapshot.values[k];
        if (v.stale)
            continue;
        // Creates an empty entry the first time a point is seen. References into a std::map
        // survive later insertions, so t stays valid.
        Tracking& t = m_tracking[index];
        const QString tag = p.entry.tag;
        const auto event = [&](CheckoutEvent::Kind kind, const QString& text) {
            events.push_back({kind, index, tag + QLatin1Char(' ') + text});
        };

        // Status bits of the point's channel and of the whole module.
        QStringList set;
        // A stale status bit is neither set nor clear. It adds no name, but it holds back the
        // automatic pass in both branches below.
        bool statusKnown = true;
        for (size_t b = 0; b < list.status.size() && b < snapshot.status.size(); ++b) {
            const iocheck::IoStatusPoint& bit = list.status[b];
            // Channel 0 marks a bit of the whole module: on slot 2 it counts for channels 1 and 4
            // alike, while a bit of channel 3 counts for channel 3 alone.
            if (bit.slot != ip.slot || (bit.channel != 0 && bit.channel != ip.channel))
                continue;
            if (snapshot.status[b].stale)
                statusKnown = false;
            else if (snapshot.status[b].set)
                set << bit.name;
        }
        const QString setText = set.join(QStringLiteral(", "));
        // The joined names show whether anything changed. Going from "A" to "A, B" records only B;
        // going back to "A" records nothing but shortens the flag; "cleared" is written when the
        // last bit goes.
        if (setText != t.statusSet) {
            for (const QString& name : set)
                if (!t.statusSet.split(QStringLiteral(", ")).contains(name)) {
                    if (record(p)) {
                        p.observations.push_back({now, QStringLiteral("status"), name});
                        event(CheckoutEvent::Kind::flagged, QStringLiteral("status: ") + name);
                    }
                }
            if (set.isEmpty() && record(p)) {
                p.observations.push_back({now, QStringLiteral("cleared"), t.statusSet});
                event(CheckoutEvent::Kind::observed, QStringLiteral("status cleared: ") + t.statusSet);
            }
            // Updated even when the point is full, or the same change would be handled again with
            // every snapshot.
            t.statusSet = setText;
            // A status flag lasts while a bit is set; a discrete input's normal-state flag stays.
            if (!set.isEmpty())
                p.flag = QStringLiteral("status: ") + setText;
            else if (p.flag.startsWith(QStringLiteral("status: ")))
                p.flag.clear();
        }

        if (v.on.has_value()) {
            const bool on = *v.on;
            // Only changes of state go further, so an input resting at on adds one observation,
            // not one per snapshot.
            if (t.seenAny && t.lastOn == on)
                continue;
            // Asks the stored observations, not the tracking, so resuming a file or resetting the
            // tracking does not test the normal state a second time. It has to be worked out
            // before the new "seen" entry is added.
            const bool first =
                std::none_of(p.observations.begin(), p.observations.end(),
                             [](const Observation& o) { return o.event == QLatin1String("seen"); });
            if (record(p)) {
                p.observations.push_back(
                    {now, QStringLiteral("seen"), on ? QStringLiteral("on") : QStringLiteral("off")});
                event(CheckoutEvent::Kind::observed,
                      QStringLiteral("seen ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
            }
            t.seenAny = true;
            t.lastOn = on;
            // Rebuilt from the stored observations: on seen before a resume and off seen today
            // together count as both states.
            bool seenOn = false, seenOff = false;
            for (const Observation& o : p.observations)
                if (o.event == QLatin1String("seen")) {
                    seenOn = seenOn || o.value == QLatin1String("on");
                    seenOff = seenOff || o.value == QLatin1String("off");
                }
            if (first && p.entry.normal != NormalState::none) {
                // Closed expects on as the first state, open expects off. A closed contact first
                // seen off is flagged "first state seen off, normal closed", and the flag then
                // stops the automatic pass below.
                const bool normalOn = p.entry.normal == NormalState::closed;
                if (on != normalOn) {
                    p.flag = QStringLiteral("first state seen %1, normal %2")
                                 .arg(on ? QStringLiteral("on") : QStringLiteral("off"),
                                      normalName(p.entry.normal));
                    p.observations.push_back({now, QStringLiteral("flagged"), p.flag});
                    event(CheckoutEvent::Kind::flagged, p.flag);
                }
            }
            if (seenOn && seenOff && p.flag.isEmpty() && set.isEmpty() && statusKnown) {
                pass(p, checkout.person, now, QStringLiteral("both states seen"));
                event(CheckoutEvent::Kind::passed, QStringLiteral("passed: both states seen"));
            }
            continue;
        }
        if (!v.number.has_value())
            continue;
        const double value = *v.number;
        const QString valueText = iocheck::valueText(ip, v);
        // The first number after a start, a reset or a mark by hand becomes the reference for the
        // moved rule.
        if (!t.seenAny) {
            t.seenAny = true;
            t.firstValue = value;
            p.observations.push_back({now, QStringLiteral("seen"), valueText});
            event(CheckoutEvent::Kind::observed, QStringLiteral("seen ") + valueText);
        }
        const bool blocked = !set.isEmpty() || !statusKnown;
        if (p.entry.hasRange()) {
            // Both limits belong to the range: with 0 to 10, the values 0 and 10 are inside.
            const bool inside = value >= *p.entry.low && value <= *p.entry.high;
            if (!inside || blocked) {
                // An invalid time means no hold is running, so the full hold starts over after a
                // value outside or a blocking status.
                t.inRangeSince = QDateTime();
                continue;
            }
            if (!t.inRangeSince.isValid()) {
                t.inRangeSince = now;
                if (record(p)) {
                    p.observations.push_back({now, QStringLiteral("inRange"), valueText});
                    event(CheckoutEvent::Kind::observed,
                          QStringLiteral("inside %1: %2").arg(rangeText(p.entry), valueText));
                }
            }
            // The snapshot that starts the hold counts as 0 ms. With the default 2000 ms and
            // snapshots at 0, 1000 and 2000 ms, the third one passes the point.
            if (t.inRangeSince.msecsTo(now) >= inRangeHoldMs) {
                const QString why = QStringLiteral("%1 inside %2 for %3 s")
                                        .arg(valueText, rangeText(p.entry))
                                        .arg(number(inRangeHoldMs / 1000.0));
                pass(p, checkout.person, now, why);
                event(CheckoutEvent::Kind::passed, QStringLiteral("passed: ") + why);
            }
        } else {
            const double span = ip.isTemperature() ? temperatureSpan : rawSpan;
            // The change must exceed the limit, in either direction. A raw value starting at 1000
            // needs more than 409.5 counts, so 1409 is not enough and 1410 is; a temperature
            // starting at 20 does not pass at exactly 30.
            if (!blocked && std::abs(value - t.firstValue) > movedFraction * span) {
                const QString why =
                    QStringLiteral("moved from %1 to %2").arg(number(t.firstValue), valueText);
                p.observations.push_back({now, QStringLiteral("seen"), valueText});
                pass(p, checkout.person, now, why);
                event(CheckoutEvent::Kind::passed, QStringLiteral("passed: ") + why);
            }
        }
    }
    // The time stays untouched without events, since an empty result tells the session there is
    // nothing new to write.
    if (!events.empty())
        checkout.updated = now;
    return events;
}

// Replaces whatever state the point has, an automatic pass included. The index is checked before
// anything changes, so a throw leaves the checkout as it was.
CheckoutEvent CheckoutRules::mark(Checkout& checkout, int point, PointState state, const QString& note,
                                  const QString& who, const QDateTime& time) {
    if (point < 0 || size_t(point) >= checkout.points.size())
        throw TarvekException(QStringLiteral("No point %1 in the checkout").arg(point));
    CheckoutPoint& p = checkout.points[size_t(point)];
    const QDateTime now = time.toUTC();
    p.state = state;
    // Unchecked takes the answer back: manual, who and when are emptied, while the observations
    // stay as history.
    p.manual = state != PointState::unchecked;
    p.note = note;
    p.who = state == PointState::unchecked ? QString() : (who.isEmpty() ? checkout.person : who);
    p.when = state == PointState::unchecked ? QDateTime() : now;
    p.observations.push_back({now, stateName(state), QStringLiteral("manual")});
    checkout.updated = now;
    // Without this, a point taken back to unchecked would go on with its old first value or a hold
    // begun before the answer.
    m_tracking.erase(point);
    QString text = p.entry.tag + QLatin1Char(' ') + stateName(state) + QStringLiteral(" by hand");
    if (!note.isEmpty())
        text += QStringLiteral(": ") + note;
    return {CheckoutEvent::Kind::marked, point, text};
}

// Looks up the output side of the channel and adds evidence only; the point's state waits for
// mark(). An unconfirmed force from 0 to 1 reads "1 (was 0), not confirmed".
std::optional<CheckoutEvent> CheckoutRules::recordForce(Checkout& checkout, const iocheck::IoForce& force,
                                                        const QDateTime& time) {
    const int index = checkout.indexOf(force.point.slot, force.point.channel, true);
    if (index < 0)
        return std::nullopt;
    CheckoutPoint& p = checkout.points[size_t(index)];
    const QString value = QStringLiteral("%1 (was %2)%3")
                              .arg(force.value)
                              .arg(force.previous)
                              .arg(force.confirmed ? QString() : QStringLiteral(", not confirmed"));
    p.observations.push_back({time.toUTC(), QStringLiteral("forced"), value});
    checkout.updated = time.toUTC();
    return CheckoutEvent{CheckoutEvent::Kind::forced, index,
                         p.entry.tag + QStringLiteral(" forced to ") + value};
}

// Records the force's previous value as the one released to. The event shares the kind "forced";
// the observation's own name, "released", tells the two apart.
std::optional<CheckoutEvent> CheckoutRules::recordRelease(Checkout& checkout, const iocheck::IoForce& force,
                                                          const QDateTime& time) {
    const int index = checkout.indexOf(force.point.slot, force.point.channel, true);
    if (index < 0)
        return std::nullopt;
    CheckoutPoint& p = checkout.points[size_t(index)];
    p.observations.push_back({time.toUTC(), QStringLiteral("released"), QString::number(force.previous)});
    checkout.updated = time.toUTC();
    return CheckoutEvent{CheckoutEvent::Kind::forced, index,
                         p.entry.tag + QStringLiteral(" released to %1").arg(force.previous)};
}

// Observations in the checkout are kept, so discrete states already seen still count afterwards.
// Nothing in this class calls it; the owner of the connection has to.
void CheckoutRules::resetTracking() {
    m_tracking.clear();
}

} // namespace tarvek::checkout
