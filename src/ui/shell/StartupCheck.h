#pragma once
// The start-up check (tarvek-configurator --check-startup): after the window has been shown, every
// picture the program carries is loaded and the window's icon and first screen are looked at. An
// installed program proves with it that its pictures come from inside the binary.

#include <QString>
#include <QStringList>

namespace tarvek {

class MyApp;

struct StartupCheckResult {
    int picturesChecked = 0;
    QStringList failures; // one line per fault, worded for the person reading the output
    QString summary;      // the lines printed on success and failure alike

    bool ok() const { return failures.isEmpty(); }
};

// Loads every built-in picture (requiredPictureResources) and checks the shown window: its title,
// its icon, and the logo of the first screen.
StartupCheckResult checkStartup(const MyApp& window);

} // namespace tarvek
