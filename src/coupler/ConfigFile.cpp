// Station files: the slot list as a JSON array of slot records.

#include "coupler/Tarvek.h"

#include "common/Errors.h"

namespace tarvek {

QString Tarvek::getSlotsConfigFile() const { throw TarvekException(QStringLiteral("not yet available")); }

void Tarvek::setSlotsConfigFile(const QString&) { throw TarvekException(QStringLiteral("not yet available")); }

} // namespace tarvek
