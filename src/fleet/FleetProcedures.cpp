/*
 * Updates firmware, sends a station file or changes system settings on one coupler, in coroutines
 * that a fleet run starts once per device. Each factory takes its inputs by value and returns a
 * closure, which sets the time limits on the coupler it is given, connects, does its work and sums
 * up the end in a DeviceOutcome. A step that fails ends the coroutine early, so nothing is sent
 * after a failed read, import or form check. The two check functions need no device and can run
 * once before the fleet is started.
 */
#include "fleet/FleetProcedures.h"

#include "common/Errors.h"
#include "common/OneShot.h"
#include "coupler/ConnectSequence.h"
#include "coupler/CouplerCfgValidators.h"
#include "coupler/CouplerTexts.h"
#include "coupler/SystemConfigForm.h"
#include "coupler/Tarvek.h"
#include "files/StationFiles.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdateSession.h"

#include <QObject>

#include <cmath>
#include <memory>

namespace tarvek::fleet {

namespace {
// Zero or a negative value leaves the coupler's own limit in place. The limits have to be set
// before the first request goes out, so each procedure begins with this call.
void applyLimits(Tarvek& coupler, const DeviceLimits& limits) {
    if (limits.connectLimitMs > 0)
        coupler.connectLimitMs = limits.connectLimitMs;
    if (limits.requestTimeoutMs > 0)
        coupler.requestTimeoutMs = limits.requestTimeoutMs;
}

// Reads the system block; the reason when the device could not be read.
QCoro::Task<QString> readSystemBlock(Tarvek& coupler, Target target) {
    coupler.ip = target.host;
    coupler.port = target.port;
    try {
        auto reading = coupler.getSystemConfig();
        co_await reading;
    } catch (const std::exception& e) {
        co_return QStringLiteral("Error getting systemConfig: ") + errorText(e);
    }
    // A read that ends without an exception may still leave no connection, so the flag is tested
    // as well. Callers take the empty string below as success.
    if (!coupler.isConnected)
        co_return QStringLiteral("Failed to connect to device at ") + target.host;
    co_return QString();
}

// Keeps the first red notice of a procedure.
struct RedNotices {
    // Shared with each sink made from it: notices of several steps land in one string, and a sink
    // that outlives this struct still has a valid place to write to.
    std::shared_ptr<QString> first = std::make_shared<QString>();
    NoticeSink sink() const {
        auto f = first;
        // An empty string marks the place as free, so a red notice without text does not take it
        // and a later one with text still can.
        return [f](const Notice& n) {
            if (n.color == NoticeColor::red && f->isEmpty())
                *f = n.text;
        };
    }
};

// Answers the DHCP question at once, without a wait, so that configuring runs through with no user
// present.
QCoro::Task<DhcpAnswer> continueWithDhcp() {
    co_return DhcpAnswer::continueWithDhcp;
}

} // namespace

// The version is read from the image once, not per device. The coroutine reaches its captures
// through the closure object and not through its own frame, so the returned DeviceProcedure must
// outlive the tasks it started; runFleet keeps it in the shared run state for that reason.
DeviceProcedure firmwareProcedure(QByteArray image, DeviceLimits limits) {
    const std::optional<FirmwareVersion> fileVersion = readFirmwareVersion(image);
    // An image without a readable version is still sent; only the success text then gives the new
    // version as "Unknown".
    const QString next = fileVersion ? fileVersion->toString() : QStringLiteral("Unknown");
    return [image, limits, next](Tarvek& coupler, Target target,
                                 ProgressFn progress) -> QCoro::Task<DeviceOutcome> {
        applyLimits(coupler, limits);
        auto reading = readSystemBlock(coupler, target);
        const QString trouble = co_await reading;
        if (!trouble.isEmpty())
            co_return DeviceOutcome{false, trouble};
        // Taken before the update starts, so the success text can name the version the device came
        // from.
        const QString from = couplertexts::showVersionText(coupler);

        FirmwareUpdateSession session(coupler, image);
        // Zero is a valid delay here, unlike in applyLimits, so only a negative value keeps the
        // session's default.
        if (limits.firmwareStartDelayMs >= 0)
            session.startDelayMs = limits.firmwareStartDelayMs;
        if (limits.firmwareRebootWaitMs >= 0)
            session.rebootWaitMs = limits.firmwareRebootWaitMs;
        OneShot<bool> finished;
        // Starts below any real percentage so that 0% is reported too. The handler refers to this
        // variable and to the session, which both live in the coroutine frame while the end is
        // awaited.
        int lastPercent = -1;
        QObject::connect(&session, &FirmwareUpdateSession::changed, &session,
                         [&session, progress, &lastPercent] {
                             // Rounded down, so a progress of 0.379 shows as 37%. Further signals
                             // at 37% are dropped, but an error or a success is reported even at
                             // an unchanged percentage because its status text is new.
                             const int percent = int(std::floor(session.progress() * 100.0));
                             if (percent == lastPercent && !session.hasError() && !session.isSuccess())
                                 return;
                             lastPercent = percent;
                             if (progress)
                                 progress(QStringLiteral("%1% %2").arg(percent).arg(session.statusMessage()));
                         });
        // Connected before start(), so a session that ends while it is still starting is noticed
        // too.
        QObject::connect(&session, &FirmwareUpdateSession::finished, &session,
                         [finished]() mutable { finished.complete(true); });
        session.start();
        co_await finished;
        // Result and text are read before close(), so that closing the session cannot change what
        // is reported.
        const bool ok = session.isSuccess();
        const QString status = session.statusMessage();
        session.close();
        co_return DeviceOutcome{ok, ok ? QStringLiteral("%1 -> %2: %3").arg(from, next, status) : status};
    };
}

// Loads the file into a coupler object that exists only for this call, with the path question
// answered by the given path. A failure returns the path and the first red notice, or a general
// text when no notice came.
QString checkStationFile(const QString& path) {
    Tarvek offline;
    RedNotices red;
    const FileOpResult r = openOfflineConfiguration(
        offline, [path]() -> std::optional<QString> { return path; }, red.sink());
    if (r == FileOpResult::done)
        return QString();
    return QStringLiteral("%1: %2").arg(path, red.first->isEmpty() ? QStringLiteral("could not be read")
                                                                   : *red.first);
}

DeviceProcedure configureProcedure(QString stationPath, DeviceLimits limits) {
    return [stationPath, limits](Tarvek& coupler, Target target,
                                 ProgressFn progress) -> QCoro::Task<DeviceOutcome> {
        applyLimits(coupler, limits);
        RedNotices red;
        if (progress)
            progress(QStringLiteral("Connecting..."));
        auto connecting = runConnectSequence(coupler, target.host, target.port, std::nullopt, red.sink());
        const ConnectOutcome connected = co_await connecting;
        // A red notice counts as a failure even when the sequence handed the device over. Past
        // this point the notice string is therefore empty, and a later text comes from the import
        // or the sending.
        if (connected != ConnectOutcome::handedOver || !red.first->isEmpty())
            co_return DeviceOutcome{
                false, red.first->isEmpty() ? QStringLiteral("Failed to connect to device at ") + target.host
                                            : *red.first};
        const auto askPath = [stationPath]() -> std::optional<QString> { return stationPath; };
        // The import needs the connected coupler from the step above and has to succeed before
        // anything is sent.
        if (importConfiguration(coupler, askPath, red.sink()) != FileOpResult::done)
            co_return DeviceOutcome{false, red.first->isEmpty()
                                               ? QStringLiteral("The station file was not imported")
                                               : *red.first};
        if (progress)
            progress(QStringLiteral("Sending the configuration..."));
        // Remembered before the send, so the closing message does not depend on what the send
        // leaves in the coupler object.
        const bool dhcp = coupler.dhcp == 1;
        auto configuring = handleConfigureDevice(coupler, continueWithDhcp, red.sink());
        const ConfigureOutcome outcome = co_await configuring;
        if (outcome != ConfigureOutcome::sent)
            co_return DeviceOutcome{false, red.first->isEmpty() ? QStringLiteral("Configuration not sent")
                                                                : *red.first};
        co_return DeviceOutcome{
            true, dhcp ? QStringLiteral("Configuration sent successfully (the device uses DHCP)")
                       : QStringLiteral("Configuration sent successfully")};
    };
}

// Only the keepalive is typed text that can break a rule; the link-down choice and the DHCP flag
// need no check. Without a keepalive there is nothing to test.
QString checkCommonSettings(const CommonSystemSettings& settings) {
    couplercfg::SystemFormCheck check;
    if (settings.keepalive)
        check.keepalive = couplercfg::validateKeepalive(*settings.keepalive);
    return check.ok() ? QString() : check.failures().first();
}

DeviceProcedure systemProcedure(CommonSystemSettings settings, DeviceLimits limits) {
    return [settings, limits](Tarvek& coupler, Target target,
                              ProgressFn progress) -> QCoro::Task<DeviceOutcome> {
        applyLimits(coupler, limits);
        auto reading = readSystemBlock(coupler, target);
        const QString trouble = co_await reading;
        if (!trouble.isEmpty())
            co_return DeviceOutcome{false, trouble};
        // The form starts with the device's own values, so a setting that was not given is saved
        // as the device already had it.
        couplercfg::SystemForm form = couplercfg::SystemForm::from(coupler);
        if (settings.keepalive)
            form.keepalive = *settings.keepalive;
        if (settings.linkDown)
            form.linkDown = *settings.linkDown;
        // DHCP can only be switched on here: false means "leave it as it is", not "switch it off".
        if (settings.dhcpOn)
            form.dhcpEnabled = true;
        // The whole form is checked, including the values read from the device, so a device that
        // already holds an invalid value fails here before anything is saved. Only the first
        // failure is reported.
        const QStringList failures = couplercfg::validate(form).failures();
        if (!failures.isEmpty())
            co_return DeviceOutcome{false, failures.first()};
        if (progress)
            progress(QStringLiteral("Saving..."));
        bool networkChanged = false;
        try {
            QCoro::Task<bool> saving = couplercfg::saveSystemForm(coupler, form);
            networkChanged = co_await saving;
        } catch (const std::exception& e) {
            co_return DeviceOutcome{false, QStringLiteral("Error: ") +
                                               errorText(e).remove(QStringLiteral("Exception: "))};
        }
        co_return DeviceOutcome{
            true, networkChanged
                      ? QStringLiteral(
                            "Network configuration changed. The device will restart its network subsystem.")
                      : QStringLiteral("Configuration saved successfully")};
    };
}

} // namespace tarvek::fleet
