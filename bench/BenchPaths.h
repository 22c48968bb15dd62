#pragma once

#include <QCoreApplication>
#include <QString>

// The simulator a benchmark starts: TARVEK_SIM_PATH when set, else the one built beside it
// (build/bench/… and build/sim/tarvek-sim). A run-time path keeps the object file the same in
// every checkout, so the compiler cache serves it.
inline QString benchSimPath() {
    return qEnvironmentVariable("TARVEK_SIM_PATH", QCoreApplication::applicationDirPath() +
                                                       QStringLiteral("/../sim/tarvek-sim"));
}
