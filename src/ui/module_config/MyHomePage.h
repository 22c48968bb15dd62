#pragma once
// The home page: device selection while nothing is connected or loaded; otherwise "Module
// Configuration", the station as a row of tall containers (coupler, slots, Add Slot in offline
// work). Hosts the side menu (and decides which of its entries are active), the floating
// "Configure" / "Export Configuration" button and the handlers of the menu entries.
//
// MyHomePage.cpp: the page frame, what it shows when, and the body's layout; MyHomePageStation.cpp:
// the station row; MyHomePageActions.cpp: the menu entries' and the floating button's handlers;
// MyHomePageConnection.cpp: a lost connection.

#include "coupler/ConnectSequence.h"
#include "ui/device_selection/InitialMenuOptionsPage.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

class QDialog;

namespace tarvek {

class AppSideMenu;
class InitialMenuOptionsPage;
class Slot;
class Tarvek;

class MyHomePage : public QWidget {
    Q_OBJECT
public:
    // coupler: the program's coupler, shown here and handed to every page and dialog opened from here.
    MyHomePage(Tarvek& coupler, QString title, QString packageInfo, QWidget* parent = nullptr);
    ~MyHomePage() override;

    enum class Situation { notConfigured, online, offline };
    Situation situation() const;

    // Rebuilds everything from the coupler object (keeps a device selection screen already shown).
    void rebuild();

    // The side menu's map, from the coupler's connected flag and slot list.
    static QMap<QString, bool> itemEnabledFor(const Tarvek& coupler);

    // Handlers (the side menu and the floating button run these; tests call them too).
    void onDisconnect();
    QCoro::Task<void> _handleConfigureDevice();
    // These ask for a file or a module in a window-modal dialog and finish when it closes.
    QCoro::Task<void> _handleExportConfiguration();
    QCoro::Task<void> _handleImportConfiguration();
    // "Compare with File…": the station on screen against a chosen station file; the dialog
    // (open, deleted when closed) or nullptr when no file was chosen or it could not be loaded.
    QCoro::Task<QDialog*> _handleCompareWithFile();
    // "Open Offline Configuration File": asks for the file, or opens `path` when one is given (a
    // recent file).
    QCoro::Task<void> openOfflineConfiguration(QString path = QString());
    QCoro::Task<void> createOfflineConfiguration();
    void _handleUpdateFirmware();
    void _handleSideMenuWidthChange(double width);
    void _navigateToSystemConfigPage();

    // The coupler's connection was lost behind the user's back (the coupler's onConnectionLost hook). Handled
    // once, from the event loop: a red notice, the coupler disconnected, the station kept as offline work,
    // every page above this one closed.
    void connectionLost(const QString& reason);

    // Import refused: no module list was read from the device to check the file against.
    static inline const QString noModuleListText = QStringLiteral(
        QT_TRANSLATE_NOOP("tarvek::MyHomePage",
                          "No module list was read from the device: a file cannot be checked against it"));

    // Taps on the station row.
    void tapCoupler();
    void tapSlot(int index);
    void _showDeleteConfirmationDialog(int index);

    // The colour of the status dot for a coupler state (its text: couplertexts::statusText).
    static QColor statusDotColor(const Tarvek& coupler);
    // The height of the station row's containers for a page body of this height (they grow on
    // larger screens).
    static int containerHeightFor(int bodyHeight);

    // The station screen's header: which coupler this is and whether it is online
    // ("LINE-A · 198.18.0.10 · Online"); offline, the file last opened or written, or "not saved"
    // ("Offline · line-a.tarvek"), after the coupler's name when the connection to it was lost.
    QString stationHeaderText() const;
    // The station file last opened or written (empty: none).
    QString stationFile() const { return m_stationFile; }

    AppSideMenu* sideMenu() const { return m_menu; }
    InitialMenuOptionsPage* deviceSelection() const { return m_selection; }
    QPushButton* floatingButton() const { return m_fab; }
    std::optional<int> selectedSlotIndex() const { return _selectedSlotIndex; }
    bool isCouplerExpanded() const { return _isCouplerExpanded; }
    double sideMenuWidth() const { return _sideMenuWidth; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<void> runConfigure(QPointer<MyHomePage> self);
    static QCoro::Task<void> runExport(QPointer<MyHomePage> self);
    static QCoro::Task<void> runImport(QPointer<MyHomePage> self, bool offline, QString given = QString());
    static QCoro::Task<void> runCreateOffline(QPointer<MyHomePage> self);
    void layoutBody();
    QWidget* buildModuleConfiguration();
    QWidget* _buildTarvekContainer();
    QWidget* _buildConfigCard();
    QWidget* _buildSlotContainer(int index, bool selected);
    QWidget* buildAddSlotTile();
    void _buildFloatingActionButton();
    void watchLink();
    void handleConnectionLost(const QString& reason);
    void showStationHeader();

    Tarvek& coupler;
    QString title;
    QString packageInfo;
    std::optional<int> _selectedSlotIndex;
    bool _isCouplerExpanded = false;
    double _sideMenuWidth = 240;

    QWidget* m_body = nullptr;
    QWidget* m_content = nullptr;
    QPointer<InitialMenuOptionsPage> m_selection;
    AppSideMenu* m_menu = nullptr;
    QPushButton* m_fab = nullptr;
    QScrollArea* m_row = nullptr;
    int m_rowScroll = 0;

    // A connection is shown online (set by watchLink, cleared when the user disconnects or the
    // loss has been handled): a loss is reported once per connection.
    bool m_linkUp = false;
    QString m_stationFile; // last opened or written (the header names it)
    QString m_offlineFrom; // "LINE-A · 198.18.0.10": the coupler the offline station was read from
};

} // namespace tarvek
