#pragma once
// Readable failure messages for Qt values and the procedure's states.

#include "discovery/FactoryResetProcedure.h"

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << "hex " << b.toHex().toStdString();
}

namespace tarvek {
inline void PrintTo(FactoryResetState s, std::ostream* os) {
    *os << factoryResetStateName(s).toStdString();
}
} // namespace tarvek
