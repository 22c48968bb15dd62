// The simulator's control commands, as a test sends them over the control socket: each changes
// what the next read of the register map shows, or is refused with the reason.

#include "sim/SimControl.h"
#include "sim/SimCoupler.h"

#include <gtest/gtest.h>

using namespace tarvek::sim;

TEST(SimControl, CommandsChangeInputsAndStatusBitsOrSayWhyNot) {
    // Slot 1 TK-102: discrete inputs 0..15; slot 2 TK-403: input registers 0..7 and status bits
    // from 1000 on (two module bits, then "Ch N Under range", then "Ch N Over range").
    SimCoupler device({QStringLiteral("TK-102"), QStringLiteral("TK-403")});
    device.logToStderr = false;
    SimControl control(device);
    const RegisterMap& map = device.registerMap();
    const struct {
        const char* command;
        const char* answer;
        std::function<bool()> holds; // what the register map shows afterwards
    } steps[] = {
        {"set 1 3 1", "ok", [&] { return map.discreteInput(2, 0) && map.discreteInput(2, 5000); }},
        {"set 1 3 0", "ok", [&] { return !map.discreteInput(2, 0); }},
        {"set 2 1 1500", "ok", [&] { return map.inputRegister(0, 0) == 1500; }},
        {"fault 2 2 under", "ok", [&] { return map.discreteInput(1000 + 2 + 1, 0); }},
        {"clear 2 2", "ok", [&] { return !map.discreteInput(1000 + 2 + 1, 0); }},
        {"clear 2 2", "error: slot 2 channel 2 has no such fault", [] { return true; }},
        {"set 1 3 2", "error: slot 1 channel 3 is a discrete input: 0 or 1, not 2", [] { return true; }},
        {"set 9 1 1", "error: ", [] { return true; }},
        {"fault 2 1 melted", "error: fault 'melted': under, over or break", [] { return true; }},
        {"set 1 3", "error: unknown command", [] { return true; }},
        {"ping", "ok", [] { return true; }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        const QString answer = control.run(QString::fromLatin1(s.command));
        EXPECT_TRUE(answer.startsWith(QString::fromLatin1(s.answer))) << answer.toStdString();
        EXPECT_TRUE(s.holds());
    }
}
