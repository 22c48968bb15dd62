#include "TestPaths.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QString required(const char* name) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) {
        // Run outside ctest without the variable: nothing sensible to fall back to.
        std::fprintf(stderr, "%s is not set: run this test through ctest\n", name);
        std::abort();
    }
    return QString::fromLocal8Bit(value);
}

} // namespace

namespace testpaths {

QString sourceDir() {
    return required("TARVEK_SOURCE_DIR");
}
QString cliPath() {
    return required("TARVEK_CLI_PATH");
}
QString simPath() {
    return required("TARVEK_SIM_PATH");
}

} // namespace testpaths
