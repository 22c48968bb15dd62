/*
 * Wraps the build header's version macro in a QString literal.
 */
#include "common/Version.h"

#include "common/BuildVersion.h"

namespace tarvek {

QString versionText() {
    return QStringLiteral(TARVEK_VERSION_TEXT);
}

} // namespace tarvek
