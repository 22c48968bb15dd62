#pragma once
// A checkout in progress: the record, its file and the rules. Every change is written to the
// file at once (atomically, synced). A write that fails (a full disk, a removed folder) keeps
// the change in memory, leaves the last complete file in place and is reported through
// saveError() and the returned result; the next change, or save(), writes everything again.
//
//   auto session = CheckoutSession::start(path, newCheckout(coupler, list, stationBytes)); // or resume(path,
//   coupler) session.rules().inRangeHoldMs = ...;          // tests shorten the hold every snapshot:  auto r
//   = session.feed(check.points(), snapshot);  // r.events, r.saveError after a force:
//   session.recordForce(check.forces().back()); an answer:       session.mark(index, PointState::passed,
//   note); progress:        session.checkout().progress().text()

#include "checkout/Checkout.h"
#include "checkout/CheckoutRules.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarvek::checkout {

struct SessionResult {
    std::vector<CheckoutEvent> events;
    std::optional<QString> saveError; // set when the change could not be written (it is kept in memory)
};

class CheckoutSession {
public:
    // A new checkout file at path (an existing file there is refused: resume it instead). Throws
    // CheckoutFileError when the file cannot be written.
    static CheckoutSession start(const QString& path, Checkout checkout);
    // Opens a checkout file to go on with it on the coupler. Throws CheckoutFileError for a file
    // that cannot be read, and StationDiffers (with the differences) when the coupler's modules
    // are not the checkout's station.
    static CheckoutSession resume(const QString& path, const Tarvek& coupler);
    // Opens a checkout file without a coupler (the report, the offline window).
    static CheckoutSession open(const QString& path);

    const Checkout& checkout() const { return m_checkout; }
    const QString& path() const { return m_path; }
    CheckoutRules& rules() { return m_rules; }

    // The technician's name (asked once; kept in the file).
    SessionResult setPerson(const QString& name);
    SessionResult setNames(const QString& plant, const QString& project);

    SessionResult feed(const iocheck::IoPointList& list, const iocheck::IoSnapshot& snapshot);
    SessionResult mark(int point, PointState state, const QString& note = QString(),
                       const QString& who = QString());
    SessionResult recordForce(const iocheck::IoForce& force);
    SessionResult recordRelease(const iocheck::IoForce& force);

    // Writes the file again (after a failed write); the error when it still fails.
    std::optional<QString> save();
    // The error of the last write, empty after a successful one.
    const std::optional<QString>& saveError() const { return m_saveError; }

private:
    CheckoutSession(QString path, Checkout checkout);
    SessionResult commit(std::vector<CheckoutEvent> events);

    QString m_path;
    Checkout m_checkout;
    CheckoutRules m_rules;
    std::optional<QString> m_saveError;
};

// Resuming on a coupler whose modules differ: the message lists them (differencesText).
class StationDiffers : public TarvekException {
public:
    StationDiffers(const QString& message, std::vector<compare::Difference> differences)
        : TarvekException(message), m_differences(std::move(differences)) {}
    const std::vector<compare::Difference>& differences() const { return m_differences; }

private:
    std::vector<compare::Difference> m_differences;
};

} // namespace tarvek::checkout
