#pragma once
// The collapsible side menu over the home page's left edge: ten entries whose active flags come
// from the home page, a collapse toggle (240 / 50 wide) and, while expanded, the About entry.

#include <QFontMetrics>
#include <QFrame>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvek {

class Tarvek;

class AppSideMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int expandedWidth = 240;
    static constexpr int collapsedWidth = 50;

    struct Options {
        QString packageInfo; // the version text shown in the About dialog
        std::function<void()> onDisconnect;
        std::function<void()> onExportConfiguration;
        std::function<void()> onImportConfiguration;
        std::function<void()> onCompareWithFile;
        std::function<void()> onUpdateFirmware;
        std::function<void()> onRefresh; // handed to the system configuration screen as onSaved
        std::function<void()> onCreateOfflineConfigurationFile;
        std::function<void()> onOpenOfflineConfigurationFile;
        std::function<void(const QString& path)> onOpenRecentFile; // a station file from the recent list
        QMap<QString, bool> itemEnabled;
        std::function<void(double)> onWidthChanged;
    };

    // An entry's shown text for a label and the room beside its icon: one line, or two when the
    // label is longer than the room.
    static QString menuLabelLines(const QString& label, const QFontMetrics& fm, int width);

    // The entries, top to bottom: identifier, label.
    static const QStringList& itemIds();
    static QString itemLabel(const QString& id);

    // coupler: the program's coupler, handed to the pages the entries open.
    AppSideMenu(Tarvek& coupler, Options options, QWidget* parent = nullptr);

    // The home page rebuilds the entries with a new map (connected flag and slots changed).
    void setItemEnabled(const QMap<QString, bool>& itemEnabled);
    // Whether an entry is active now (after defaults and the "updateFirmware" rule).
    bool isItemActive(const QString& id) const;
    QPushButton* item(const QString& id) const;

    bool isExpanded() const { return m_expanded; }
    void toggle();

    // Tap on an entry (also used by tests): does nothing when the entry is inactive.
    void tap(const QString& id);

    // The recent station files, opened under "Open Offline Configuration File" when the window
    // remembers any: one entry per file (a file that is gone is greyed) and "Browse…". Null when
    // not shown.
    QMenu* recentFilesMenu() const { return m_recentMenu; }
    // An entry of that list: opens the file, or, when it is gone, removes it from the list with a
    // notice.
    void openRecentFile(const QString& path);

private:
    void _buildMenuItems();
    void applyLabels();
    void _showAboutDialog();
    void showRecentFiles(const QStringList& files);
    void placeToggle();
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void moveEvent(QMoveEvent*) override;

    Tarvek& m_coupler;
    Options m_options;
    bool m_expanded = true;
    bool m_shownOnce = false; // labels are shortened to fit from the first show on
    QMap<QString, bool> m_active;
    QMap<QString, QPushButton*> m_items;
    QVBoxLayout* m_itemsLayout = nullptr;
    QFrame* m_toggleBox = nullptr;
    QWidget* m_edgeShadow = nullptr; // painted shadow beside the right edge (a sibling)
    QToolButton* m_toggle = nullptr;
    QPushButton* m_about = nullptr;
    QPointer<QMenu> m_recentMenu;
};

} // namespace tarvek
