#pragma once
// Texts of a coupler that the discovery side and the coupler side both show: the alias a coupler
// has when none is set, and the forms of its version (major, minor, patch and a suffix). Each
// screen keeps its own version form on purpose; every form is written here once.

#include <QString>

namespace tarvek::devicetexts {

// The alias of a coupler with none set, and of offline work.
inline const QString defaultAlias = QStringLiteral("TARVEK");

// The device list and the configuration card: "1.2.10_beta"; the suffix trimmed, "_" only when
// it is not empty ("1.2.10").
QString listText(int major, int minor, int patch, const QString& suffix);

// The dialogs and the system configuration screen: "1.0.0_rc1"; the suffix up to its first NUL,
// the "_" written even when it is empty ("1.0.0_").
QString dialogText(int major, int minor, int patch, const QString& suffix);

// Firmware, About, and every screen or command without a form of its own: "v1.2.0-beta"; "-" and
// the suffix only when it is not empty ("v1.2.0").
QString releaseText(int major, int minor, int patch, const QString& suffix);

} // namespace tarvek::devicetexts
