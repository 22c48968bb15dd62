#pragma once
// The question before the window writes a station's configuration to the connected coupler: the
// device's configuration is read and compared with the one on screen, and the user sees what will
// change (device value -> value to write, per setting) and says yes, or cancels. When nothing
// would change the user is told that the device already holds this configuration and the write
// happens only if asked for all the same; when the device's configuration cannot be read the user
// is told why and decides. Used by "Configure" and by "Send" on IO Configuration.

#include "coupler/Tarvek.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace tarvek {

// True only when the user said yes. `confirmLabel` names the confirming button ("Configure", "Send").
QCoro::Task<bool> confirmConfigurationWrite(QPointer<QWidget> context, Tarvek& coupler, QString confirmLabel);

} // namespace tarvek
