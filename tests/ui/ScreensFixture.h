#pragma once
// Shared pieces of the editing-screen tests: a simulated coupler on 127.0.0.1 (port 0) with a
// coupler object connected to it, and small widget helpers.

#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace screens_test {

struct SimStationFixture {
    tarvek::sim::SimCoupler device;
    tarvek::sim::SimServer server{device};
    tarvek::Tarvek coupler;
    QStringList requests;

    explicit SimStationFixture(const QStringList& modules) : device(modules) {
        device.logToStderr = false;
        QObject::connect(&device, &tarvek::sim::SimCoupler::lineLogged,
                         [this](const QString& l) { requests << l; });
        server.networkRestartDelayMs = 20;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        coupler.statusLimitMs = 500;
        coupler.connectLimitMs = 1000;
    }
    void connect() {
        const auto outcome = testsupport::runTask(tarvek::runConnectSequence(
            coupler, QStringLiteral("127.0.0.1"), server.port(), std::nullopt, [](const tarvek::Notice&) {}));
        ASSERT_EQ(outcome, tarvek::ConnectOutcome::handedOver);
        ASSERT_TRUE(coupler.isConnected);
    }
    bool asked(int functionCode) const {
        return !requests.filter(QStringLiteral(" 0x%1 ").arg(functionCode, 2, 16, QLatin1Char('0')))
                    .isEmpty();
    }
};

// A port on 127.0.0.1 where nobody listens.
inline int deadPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A coupler object holding a station built from model codes, numbered as after a slot poll.
inline void buildStation(tarvek::Tarvek& coupler, const QStringList& codes) {
    coupler.slots.clear();
    for (const QString& code : codes)
        coupler.addSlot(tarvek::CreateSlot::createSlotByCode(code));
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();
}

} // namespace screens_test
