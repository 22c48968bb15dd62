/*
 * Drives one coupler object over the network in two coroutine flows and turns what happens into
 * notices and an outcome. Connecting uses the status read as its gate: without a connection it
 * stops there, while a later read that throws is recorded and the next one still runs. Configuring
 * is stricter, because an exception or a refused write ends it as failed. Both flows keep their
 * results in the coupler, which they hold by reference across every suspension, so it must outlive
 * the returned task.
 */
#include "coupler/ConnectSequence.h"

#include "common/Errors.h"
#include "common/Log.h"

#include <QCoreApplication>
#include <QStringList>

// The notices are the window's texts, translated there; the tool loads no catalogue and prints
// them in English.

namespace tarvek {

// The quint8 cast keeps bytes from 0x80 up from turning negative where char is signed, and the
// width of 2 pads with a zero: bytes 00 1A F0 give "00:1a:f0". The length is not checked here.
QString formatMac(const QByteArray& mac) {
    QStringList parts;
    for (char c : mac)
        parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QChar('0'));
    return parts.join(':');
}

QCoro::Task<ConnectOutcome> runConnectSequence(Tarvek& coupler, QString address, int port,
                                               std::optional<QByteArray> lookedUpMac, NoticeSink notify) {
    // Calling an empty std::function throws, so a missing sink becomes one that does nothing.
    if (!notify)
        notify = [](const Notice&) {};
    coupler.ip = address;
    coupler.port = port;
    coupler.failedSteps.clear();
    // A failed step becomes a notice and the sequence goes on; failedSteps keeps the account.
    const auto failed = [&coupler, &notify](const Notice& n) {
        coupler.failedSteps << n.text;
        notify(n);
    };
    diagLog(QStringLiteral("Connecting to %1:%2").arg(address).arg(port));

    auto getSystemStatusTask = coupler.getSystemStatus();
    // This read stands outside any try block: an exception from it reaches whoever awaits the
    // task, while an unreachable device is recognised by isConnected.
    co_await getSystemStatusTask;
    if (!coupler.isConnected) {
        notify(
            {QCoreApplication::translate("ConnectSequence", "Failed to connect to device at ") + coupler.ip,
             NoticeColor::red, 2});
        co_return ConnectOutcome::notConnected;
    }
    // A looked-up value of any other length is ignored and leaves coupler.mac as it was.
    if (lookedUpMac && lookedUpMac->size() == 6)
        coupler.mac = formatMac(*lookedUpMac);

    try {
        auto pollSlotsIdsTask = coupler.pollSlotsIds();
        co_await pollSlotsIdsTask;
    } catch (const std::exception& e) {
        failed({QCoreApplication::translate("ConnectSequence", "Error getting slot ids: ") + errorText(e),
                NoticeColor::red, 4});
    }

    // The status is judged after the slot poll. On a mismatch, or while the coupler waits for
    // configuration, the address table and slot configuration are not read.
    if (coupler.status == TarvekStatus::slotMismatch) {
        notify({QCoreApplication::translate("ConnectSequence", "Module configuration mismatch detected"),
                NoticeColor::orange, 4});
    } else if (coupler.status != TarvekStatus::waitingConfig) {
        try {
            auto getModbusDescriptorsTask = coupler.getModbusDescriptors();
            co_await getModbusDescriptorsTask;
        } catch (const std::exception& e) {
            failed({errorText(e), NoticeColor::red, 4});
        }
        // A try block of its own, so the slot configuration is still read when the address table
        // could not be.
        try {
            auto getSlotConfigTask = coupler.getSlotConfig();
            co_await getSlotConfigTask;
        } catch (const std::exception& e) {
            failed(
                {QCoreApplication::translate("ConnectSequence", "Error getting slot config: ") + errorText(e),
                 NoticeColor::red, 4});
        }
        // Extra modules go straight to notify and not through failed, so they do not count in
        // failedSteps.
        if (coupler.additionalModules)
            notify({QCoreApplication::translate("ConnectSequence", "%n additional module(s) detected",
                                                nullptr, coupler.additionalModulesCount),
                    NoticeColor::orange, 4});
    }

    try {
        auto getSystemConfigTask = coupler.getSystemConfig();
        co_await getSystemConfigTask;
    } catch (const std::exception& e) {
        failed({QCoreApplication::translate("ConnectSequence", "Error getting systemConfig: ") + errorText(e),
                NoticeColor::red, 4});
    }

    // Both updates run even after failed reads, on whatever the coupler then holds. The outcome
    // handedOver therefore does not promise that every read succeeded; failedSteps tells that.
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();
    co_return ConnectOutcome::handedOver;
}

namespace {
Notice unreachable(const Tarvek& coupler) {
    return {QCoreApplication::translate("ConnectSequence", "Failed to connect to device at ") + coupler.ip,
            NoticeColor::red, 5};
}
Notice checkFailed(const std::exception& e) {
    return {QCoreApplication::translate("ConnectSequence", "Error checking device configuration: ") +
                errorText(e),
            NoticeColor::red, 5};
}
} // namespace

// Exceptions from building, checking or writing all end in the catch below as one red notice and
// the outcome failed.
QCoro::Task<ConfigureOutcome> performConfiguration(Tarvek& coupler, NoticeSink notify) {
    if (!notify)
        notify = [](const Notice&) {};
    coupler.failedSteps.clear();
    try {
        coupler.updateStatusBitDescIndex();
        // Both blocks are built before anything is sent, so a station that cannot be encoded sends nothing.
        const QByteArray ioBlock = coupler.generateIoSlotsCfgPayload();
        const QByteArray table = coupler.generateMbDescriptorPayload();
        // The slots may come from a file or from an earlier read: the device's own module list
        // must be read now and match them, or nothing is written.
        QCoro::Task<bool> checking = coupler.checkSlotsAgainstDevice();
        const bool reachable = co_await std::move(checking);
        // False here means the device could not be reached; a check that throws is reported by
        // checkFailed instead.
        if (!reachable) {
            notify(unreachable(coupler));
            co_return ConfigureOutcome::failed;
        }
        auto setSlotConfigTask = coupler.setSlotConfig(ioBlock);
        bool sent = co_await setSlotConfigTask;
        // The address table goes out only after the slot configuration was accepted. If the table
        // is then refused, the first block has already been sent, so failed does not always mean
        // that the device is unchanged.
        if (sent) {
            auto setModbusDescriptorsTask = coupler.setModbusDescriptors(table);
            sent = co_await setModbusDescriptorsTask;
        }
        if (!sent) {
            notify(unreachable(coupler));
            co_return ConfigureOutcome::failed;
        }
    } catch (const std::exception& e) {
        notify(checkFailed(e));
        co_return ConfigureOutcome::failed;
    }
    // The two writes have already settled the outcome; this read refreshes the status held in the
    // coupler.
    auto getSystemStatusTask2 = coupler.getSystemStatus();
    co_await getSystemStatusTask2;
    notify({QCoreApplication::translate("ConnectSequence", "Configuration sent successfully"),
            NoticeColor::green, 3});
    co_return ConfigureOutcome::sent;
}

// The system block is read first so that the DHCP question rests on the device's present setting.
// askDhcp must hold a callable whenever DHCP may be on, as it gets no replacement when empty.
QCoro::Task<ConfigureOutcome>
handleConfigureDevice(Tarvek& coupler, std::function<QCoro::Task<DhcpAnswer>()> askDhcp, NoticeSink notify) {
    if (!notify)
        notify = [](const Notice&) {};
    coupler.failedSteps.clear();
    try {
        auto getSystemConfigTask2 = coupler.getSystemConfig();
        co_await getSystemConfigTask2;
    } catch (const std::exception& e) {
        notify(checkFailed(e));
        co_return ConfigureOutcome::failed;
    }
    // The read can also end without an exception and without a connection, so the flag is tested
    // separately.
    if (!coupler.isConnected) {
        notify(unreachable(coupler));
        co_return ConfigureOutcome::failed;
    }
    if (coupler.dhcp == 1) {
        auto askDhcpTask = askDhcp();
        const DhcpAnswer answer = co_await askDhcpTask;
        // Only continueWithDhcp passes both tests and goes on to the sending step.
        if (answer == DhcpAnswer::configureStaticIp)
            co_return ConfigureOutcome::openSystemConfig;
        if (answer == DhcpAnswer::dismissed)
            co_return ConfigureOutcome::cancelled;
    }
    auto performConfigurationTask = performConfiguration(coupler, notify);
    co_return co_await performConfigurationTask;
}

} // namespace tarvek
