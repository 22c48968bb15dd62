/*
 * Inspects a window that must already be shown and gathers the faults in a list instead of
 * stopping at the first, so one run names them all. The summary is built whether or not there were
 * faults, and ok() depends on the list alone.
 */
#include "ui/shell/StartupCheck.h"

#include "ui/shell/MyApp.h"
#include "ui/widgets/Assets.h"

#include <QImage>
#include <QLabel>

namespace tarvek {

StartupCheckResult checkStartup(const MyApp& window) {
    StartupCheckResult r;
    const QStringList pictures = requiredPictureResources();
    int missing = 0;
    for (const QString& resource : pictures) {
        ++r.picturesChecked;
        // The increment runs only for a null image and its result is not zero, so it counts the
        // fault without changing the condition. With 12 pictures and one unreadable, missing is 1
        // and the summary says 11 of 12.
        if (QImage(resource).isNull() && ++missing)
            r.failures << QStringLiteral("Picture not built in or unreadable: %1").arg(resource);
    }
    if (!window.isVisible())
        r.failures << QStringLiteral("The window is not shown");
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    if (iconSizes.isEmpty())
        r.failures << QStringLiteral("The window has no icon");
    // The first screen (device selection) shows the maker's logo; a missing picture leaves it empty.
    const auto* logo = window.findChild<QLabel*>(QStringLiteral("logo"));
    // A label that is not found and a label without a picture count as the same fault.
    const bool logoShown = logo && !logo->pixmap().isNull();
    if (!logoShown)
        r.failures << QStringLiteral("The first screen shows no logo");

    r.summary = QStringLiteral("Window shown: %1 (%2 x %3)\n")
                    .arg(window.windowTitle())
                    .arg(window.width())
                    .arg(window.height()) +
                QStringLiteral("Pictures: %1 of %2 built-in pictures load\n")
                    .arg(r.picturesChecked - missing)
                    .arg(r.picturesChecked) +
                QStringLiteral("Window icon: %1 sizes\n").arg(iconSizes.size()) +
                QStringLiteral("First screen logo: %1\n")
                    .arg(logoShown ? QStringLiteral("shown") : QStringLiteral("missing"));
    return r;
}

} // namespace tarvek
