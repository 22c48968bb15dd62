#pragma once
// The program's version text as every front end shows it: the project version, with "+" and the
// short commit when built from a git checkout ("0.1.0+1a2b3c4").

#include <QString>

namespace tarvek {

QString versionText();

} // namespace tarvek
