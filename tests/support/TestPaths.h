#pragma once

#include <QString>

// Where the suite finds the source tree and the programs it runs. ctest hands the paths in
// through the environment (tarvek_add_test), not as compiled-in strings, so that a test's
// object file is the same in every checkout and the compiler cache can serve it.
namespace testpaths {

// The checkout's root (TARVEK_SOURCE_DIR).
QString sourceDir();
// The built `tarvek` tool (TARVEK_CLI_PATH).
QString cliPath();
// The built `tarvek-sim` simulator (TARVEK_SIM_PATH).
QString simPath();

} // namespace testpaths
