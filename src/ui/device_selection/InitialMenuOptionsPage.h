#pragma once
// The device selection screen: scans for couplers when it opens and on "Scan for Devices",
// lists them on cards, and connects to a listed coupler or to an address typed by hand. Also
// offers identify and factory reset for listed couplers and for one looked up by address.

#include "discovery/Discovery.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;
class QLineEdit;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tarvek {

class Tarvek;

// Takes a replaced widget off the screen at once and deletes it from the event loop.
void discardWidget(QWidget* w);

class InitialMenuOptionsPage : public QWidget {
    Q_OBJECT
public:
    // coupler: the program's coupler, which the screen connects and whose reply timeout it sets.
    InitialMenuOptionsPage(Tarvek& coupler, std::function<void()> onConnected, QWidget* parent = nullptr);
    ~InitialMenuOptionsPage() override;

    // "Scan for Devices".
    void scan();
    // Shows `found` as the result of a finished scan (in address order); tests put a result in the
    // list this way too.
    void showDevices(const DiscoveryResult& found);
    // The Connect buttons: a card passes its address; the manual row passes none.
    QCoro::Task<void> connectTo(std::optional<QString> ipAddress);
    // The same, started by a click: the screen owns the task and shows whatever it throws.
    void startConnect(std::optional<QString> ipAddress);
    // The grey "Identify" / factory reset pair: looks the typed address up.
    QCoro::Task<void> lookup(bool thenFactoryReset);

    // After a firmware update: scans again (a pause of rescanPauseMs between scans) until the
    // coupler with this MAC answers, at most restartWaitMs, and says whether it reports the
    // version it was sent; its card shows what it reports. The waits, like those of every scan
    // and lookup, are the window's (WindowSeams::timings).
    void awaitRestart(const QString& mac, const QString& alias, const QString& expectedVersion);
    // The line about the awaited coupler ("" when none was awaited).
    QString restartNote() const;

    bool isScanning() const { return _isScanning; }
    bool isLookingUp() const { return _isLookingUp; }
    const DiscoveryResult& devices() const { return _devices; }
    const std::optional<DeviceInfo>& lookedUpDevice() const { return _lookedUpDevice; }
    QLineEdit* ipField() const { return _ipController; }
    int scansFinished() const { return m_scansFinished; }
    // The text scale in use (window width / 1400 within 0.8 to 1.5; follows every resize).
    double textScale() const { return m_textScale; }

    // The discovery result renumbered in address order (numeric, by octet), so that the list
    // keeps its order from one scan to the next whatever order the replies came in.
    static DiscoveryResult inAddressOrder(const DiscoveryResult& found);

    // The devices ticked in the list ("IP:port"), for "Update Firmware on Selected…".
    QStringList selectedDevices() const;
    void setDeviceSelected(const QString& key, bool on);
    // Opens the fleet firmware dialog for the ticked devices (nullptr when none is ticked).
    QDialog* openFleetFirmware();

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<void> runScan(QPointer<InitialMenuOptionsPage> self);
    // The screen's first scan, once: started after the screen is first drawn, or by the latest
    // timer, or never when "Scan for Devices" came first.
    void startFirstScan();
    static QCoro::Task<void> runConnect(QPointer<InitialMenuOptionsPage> self,
                                        std::optional<QString> ipAddress);
    static QCoro::Task<void> runLookup(QPointer<InitialMenuOptionsPage> self, bool thenFactoryReset);
    void openFactoryResetFor(int entryNumber, const DeviceInfo& device);
    void rebuildDeviceList();
    void checkAwaitedRestart();
    void showRestartNote(const QString& text, const QColor& color);
    void rebuildLookupPair();
    void onIpTextChanged(const QString& text);
    // Sets every scaled text size of the screen for `scale` and rebuilds the cards with it.
    void applyTextScale(double scale);
    void fitListBox();
    void followWindow();

    Tarvek& m_coupler;
    std::function<void()> onConnected;
    QLineEdit* _ipController = nullptr;
    QString _portController;
    DiscoveryResult _devices;
    bool _isScanning = false;
    std::optional<DeviceInfo> _lookedUpDevice;
    bool _isLookingUp = false;
    int m_scansFinished = 0;
    bool m_firstScanPending = false;
    double m_textScale = 1.0;
    bool m_recalledAddress = false;

    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_lookupPair = nullptr;
    QLabel* m_fieldLabel = nullptr;
    QLabel* m_timeoutLabel = nullptr;
    QWidget* m_timeoutField = nullptr;
    QWidget* m_manualConnect = nullptr;
    QWidget* m_scanButton = nullptr;
    QWidget* m_selectionBox = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QHBoxLayout* m_lookupLayout = nullptr;
    QStringList m_selectedDevices;
    QPushButton* m_updateSelected = nullptr;
    struct AwaitedRestart {
        QString mac;
        QString alias;
        QString version;
        QDeadlineTimer deadline;
        int waitMs = 0;
    };
    std::optional<AwaitedRestart> m_awaited;
    QLabel* m_restartNote = nullptr;
};

} // namespace tarvek
