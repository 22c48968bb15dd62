#pragma once
// Shared pieces of the fuzz targets: a quiet Qt core application, a station picked from the
// catalogue by input bytes, and a scratch file for targets that read from disk.

#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "modules/Catalogue.h"
#include "modules/CreateSlot.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tarvek::fuzz {

// Every finding of a property check ends here, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    std::abort();
}

// A core application (for code that expects one) and no log output: the diagnostic log of the
// decoders would otherwise dominate the run time.
inline void quietApplication() {
    static int argc = 1;
    static char name[] = "tarvek-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    setConsoleSink([](const QString&) {});
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The first 9 bytes choose a station: byte 0 the number of slots (0..8), bytes 1..8 the model of
// each slot (catalogue position). Returns the number of bytes used.
inline size_t buildStation(Tarvek& coupler, const uint8_t* data, size_t size) {
    constexpr size_t prefix = 1 + size_t(Tarvek::maxSlots);
    coupler.slots.clear();
    if (size < prefix)
        return size;
    const auto& catalogue = moduleCatalogue();
    const int count = data[0] % (Tarvek::maxSlots + 1);
    for (int i = 0; i < count; ++i) {
        const auto& model = catalogue[data[1 + i] % catalogue.size()];
        coupler.addSlot(CreateSlot::createSlot(model.id));
    }
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();
    return prefix;
}

// A file in a private temporary folder, rewritten for every input.
class ScratchFile {
public:
    explicit ScratchFile(const QString& name) : m_path(m_dir.filePath(name)) {}
    const QString& path() const { return m_path; }
    void write(const QByteArray& bytes) const {
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail("cannot write the scratch file");
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace tarvek::fuzz
