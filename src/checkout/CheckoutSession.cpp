/*
 * Ties a checkout in memory to its file. Each change runs through the rules or sets a field, then
 * goes through commit(), which writes the whole record and remembers whether that worked. Because
 * memory is changed first, a failed write loses nothing, and any later write carries all the
 * changes made so far.
 */
#include "checkout/CheckoutSession.h"

#include "checkout/CheckoutFile.h"

#include <QFileInfo>

namespace tarvek::checkout {

CheckoutSession::CheckoutSession(QString path, Checkout checkout)
    : m_path(std::move(path)), m_checkout(std::move(checkout)) {}

// Writes the file before handing out the session, so a path that cannot be written shows up before
// any checking is done.
CheckoutSession CheckoutSession::start(const QString& path, Checkout checkout) {
    if (QFileInfo::exists(path))
        throw CheckoutFileError(
            QStringLiteral("%1 exists already: resume it, or choose another file").arg(path));
    CheckoutSession session(path, std::move(checkout));
    if (const auto error = writeCheckoutFile(path, session.m_checkout))
        throw CheckoutFileError(*error);
    return session;
}

// The station is compared before a session exists, so a refused resume leaves the file untouched.
CheckoutSession CheckoutSession::resume(const QString& path, const Tarvek& coupler) {
    Checkout checkout = readCheckoutFile(path);
    const std::vector<compare::Difference> differences = stationDifferences(checkout, coupler);
    if (!differences.empty())
        throw StationDiffers(differencesText(differences), differences);
    return CheckoutSession(path, std::move(checkout));
}

CheckoutSession CheckoutSession::open(const QString& path) {
    return CheckoutSession(path, readCheckoutFile(path));
}

// Replaces m_saveError each time, so a successful write also clears an older error.
SessionResult CheckoutSession::commit(std::vector<CheckoutEvent> events) {
    SessionResult result;
    result.events = std::move(events);
    m_saveError = writeCheckoutFile(m_path, m_checkout);
    result.saveError = m_saveError;
    return result;
}

SessionResult CheckoutSession::setPerson(const QString& name) {
    m_checkout.person = name;
    m_checkout.updated = QDateTime::currentDateTimeUtc();
    return commit({});
}

SessionResult CheckoutSession::setNames(const QString& plant, const QString& project) {
    m_checkout.plant = plant;
    m_checkout.project = project;
    m_checkout.updated = QDateTime::currentDateTimeUtc();
    return commit({});
}

SessionResult CheckoutSession::feed(const iocheck::IoPointList& list, const iocheck::IoSnapshot& snapshot) {
    std::vector<CheckoutEvent> events = m_rules.feed(m_checkout, list, snapshot);
    // Most polling ends here without touching the disk, unless an earlier write is still owed.
    if (events.empty() && !m_saveError)
        return {};
    return commit(std::move(events)); // a failed write is tried again with the next snapshot
}

SessionResult CheckoutSession::mark(int point, PointState state, const QString& note, const QString& who) {
    // An unknown index throws inside the rules, before commit() is reached, so nothing is written.
    return commit({m_rules.mark(m_checkout, point, state, note, who)});
}

SessionResult CheckoutSession::recordForce(const iocheck::IoForce& force) {
    const auto event = m_rules.recordForce(m_checkout, force);
    // A point outside the checkout changes nothing and writes nothing. The empty result says
    // nothing about an older failed write; saveError() still does.
    if (!event)
        return {};
    return commit({*event});
}

SessionResult CheckoutSession::recordRelease(const iocheck::IoForce& force) {
    const auto event = m_rules.recordRelease(m_checkout, force);
    if (!event)
        return {};
    return commit({*event});
}

// Writes without any change or event, and updated keeps its time.
std::optional<QString> CheckoutSession::save() {
    m_saveError = writeCheckoutFile(m_path, m_checkout);
    return m_saveError;
}

} // namespace tarvek::checkout
