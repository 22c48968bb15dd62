#pragma once
// Work the core starts and does not wait for: closing a connection, the steps of a factory reset,
// a firmware transfer. The task runs to its end; whatever it throws is written to the log as
// "<whatFailed>: <reason>" instead of being lost; it is let go of once it has finished. (The window
// has its own owner, runOwned, which also shows the failure.)

#include <QCoro/QCoroTask>
#include <QString>

namespace tarvek {

void runInBackground(QCoro::Task<void> task, QString whatFailed);

// How many tasks started so have not finished yet.
int backgroundTaskCount();

} // namespace tarvek
