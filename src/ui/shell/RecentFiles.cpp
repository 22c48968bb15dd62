/*
 * Builds a self-deleting menu with one button per path and a browse action, then returns while the
 * menu is still open. Choices therefore arrive later through the two callbacks. A click on a path
 * goes through openRecentFile(), which looks at the disk again and either calls onOpen or drops
 * the path from the remembered list and shows a notice.
 */
#include "ui/shell/RecentFiles.h"

#include "ui/shell/AppSettings.h"
#include "ui/shell/Language.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/Icons.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidgetAction>

namespace tarvek {

// Both constants are built before main() can install a translator, so the macro only marks the
// text for extraction; the lookup happens where the text is used.
const QString recentBrowseText = QStringLiteral(QT_TRANSLATE_NOOP("tarvek::RecentFiles", "Browse\u2026"));
const QString recentGoneText = QStringLiteral(
    QT_TRANSLATE_NOOP("tarvek::RecentFiles", "%1 no longer exists; removed from the recent files"));

QMenu* popupRecentFiles(QWidget* anchor, const QString& list, const QStringList& files,
                        std::function<void(const QString& path)> onOpen, std::function<void()> onBrowse) {
    auto* menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("recentFilesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> context(anchor);
    for (const QString& path : files) {
        const QFileInfo info(path);
        const bool gone = !info.isFile();
        // A button inside the list, so that a greyed entry can still be clicked (to remove it).
        auto* entry = new QPushButton(info.fileName() + QStringLiteral("   ") + info.absolutePath(), menu);
        entry->setObjectName(QStringLiteral("recentFile"));
        entry->setProperty("path", path);
        entry->setProperty("gone", gone);
        entry->setToolTip(gone ? translated("tarvek::RecentFiles", recentGoneText).arg(path) : path);
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 6px 14px;"
                                            " font-size: 13px; color: %1; }"
                                            "QPushButton:hover { background: #eef3fb; }")
                                 .arg(gone ? theme::css(theme::inactive()) : QStringLiteral("black")));
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(entry);
        menu->addAction(action);
        QObject::connect(entry, &QPushButton::clicked, menu, [context, menu, list, path, onOpen] {
            // A click on the embedded button does not trigger its QWidgetAction, so the menu would
            // stay open without this. WA_DeleteOnClose deletes through deleteLater(), which keeps
            // the button and this lambda's captures alive until the click has been handled.
            menu->close();
            if (context)
                openRecentFile(context, list, path, onOpen);
        });
    }
    menu->addSeparator();
    QAction* browse = menu->addAction(icon(IconKind::openFile, theme::primary(), 18),
                                      translated("tarvek::RecentFiles", recentBrowseText));
    browse->setObjectName(QStringLiteral("browseAction"));
    QObject::connect(browse, &QAction::triggered, menu, [context, onBrowse] {
        if (context && onBrowse)
            onBrowse();
    });
    // Opens at the anchor's top right corner: a button 120 wide at screen position (300, 200)
    // gives (420, 200). Qt may move the menu to keep it on the screen.
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width(), 0)));
    return menu;
}

void openRecentFile(QWidget* context, const QString& list, const QString& path,
                    const std::function<void(const QString& path)>& onOpen) {
    // Checked anew, since the file may have vanished or come back after the menu was filled.
    // Without settings the notice still appears, but no list is changed.
    if (!QFileInfo(path).isFile()) {
        if (AppSettings* settings = AppSettings::find(context))
            settings->removeRecentFile(list, path);
        showToast(context, translated("tarvek::RecentFiles", recentGoneText).arg(path), theme::red(), 3);
        return;
    }
    if (onOpen)
        onOpen(path);
}

} // namespace tarvek
