#pragma once
// The modules attached to the simulated coupler, and what the coupler stores for them when it is
// configured to match: the I/O configuration records and the address table the configurator
// would write for this station. Built from the module catalogue.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvek::sim {

struct SimModule {
    QString code;
    quint32 id = 0;
};

namespace station {

constexpr int maxModules = 8;
constexpr int ioRecordSize = 90;
constexpr int ioBlockSize = 8 * ioRecordSize;
constexpr int addressTableSize = 480;

// A representative mixed station: discrete inputs and outputs, a discrete combo, analog and
// temperature inputs, analog outputs and an analog combo.
QStringList defaultModules();

// The modules for the model codes, in rack order. Throws std::invalid_argument for an unknown
// code or more than eight modules.
QList<SimModule> modulesFor(const QStringList& codes);

// Another catalogue model than the given one (for a stored configuration that does not match).
QString otherModel(const QString& code);

// The 720-byte I/O configuration block of the modules' initial configurations; the device holds
// no stop values (16 bytes FF).
QByteArray ioBlockFor(const QList<SimModule>& modules);

// The 480-byte address table of the modules, numbered as the configurator numbers them.
// Throws std::invalid_argument when it needs more than 30 records.
QByteArray addressTableFor(const QList<SimModule>& modules);

// The blocks of a device without configuration: every I/O record unused (id FFFFFFFF, no stop
// values), and an address table whose first record id is FFFFFFFF.
QByteArray unusedIoBlock();
QByteArray noAddressTable();

} // namespace station
} // namespace tarvek::sim
