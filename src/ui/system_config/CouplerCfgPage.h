#pragma once
// "System Configuration": edits the coupler's alias, DHCP, addresses, keepalive and link-down
// behaviour and sends the whole system block. Starts from the coupler object's fields; does not
// read the device when it opens.

#include "coupler/SystemConfigForm.h"
#include "coupler/Tarvek.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QProgressBar;
class QFrame;

namespace tarvek {

class CouplerCfgPage : public QWidget {
    Q_OBJECT
public:
    // onSaved runs after a save that changed the network settings, just before the page asks to
    // return to the home page.
    CouplerCfgPage(Tarvek& coupler, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~CouplerCfgPage() override;

    // How long the page waits after a network change before returning home (named for tests).
    static constexpr int defaultNetworkRestartWaitMs = 4000;
    int networkRestartWaitMs = defaultNetworkRestartWaitMs;

    // The back arrow / system back: true when the page may close (asks first when there are
    // unsaved changes; completes when answered). Callers pop the page only on true.
    QCoro::Task<bool> _handlePop();
    // The back arrow's action: closes the page when _handlePop says yes.
    QCoro::Task<void> leave();
    bool hasUnsavedChanges() const { return _hasUnsavedChanges; }
    LinkDownBehavior selectedLinkDownBehavior() const { return _selectedLinkDownBehavior; }
    bool dhcpEnabled() const { return _dhcpEnabled; }

    // Runs all validators (messages appear under the fields); true when every field passes.
    bool validateForm();
    // The form as the fields and choices hold it now.
    couplercfg::SystemForm currentForm() const;
    // The save sequence ("Save"); the task ends when the page has finished reacting.
    QCoro::Task<void> save();

    // In offline work nothing is sent: Save is disabled and says why.
    bool offlineWork() const;
    static inline const QString offlineSaveText = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::CouplerCfgPage",
        "Offline Mode: nothing is sent to a device. Connect to a TARVEK to change its settings."));

    // The snack bar's text ("" when none shows) and colour name ("green", "orange", "red").
    QString currentSnackText() const;
    QString currentSnackColor() const;

Q_SIGNALS:
    // The page wants to be closed ("Cancel", or back after _handlePop said yes).
    void closeRequested();
    // After a network change: close every screen above the home page.
    void returnHomeRequested();
    // A notice for the user (snack bar); the page shows it itself, the signal is for observers.
    void noticeShown(const QString& text, const QString& colorName);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _setupChangeListeners();
    void _onFieldChanged();
    void _markAsSaved();
    QCoro::Task<bool> _showUnsavedChangesDialog();
    static QCoro::Task<void> runLeave(QPointer<CouplerCfgPage> self);
    void onDhcpToggled(bool on);
    void updateAddressEnabling();
    void showSnack(const QString& text, const QColor& color, int seconds, bool withProgress);
    void removeSnack();
    static QCoro::Task<void> runSave(QPointer<CouplerCfgPage> self);

    Tarvek& coupler;
    std::function<void()> onSaved;
    LinkDownBehavior _selectedLinkDownBehavior;
    bool _dhcpEnabled;
    bool _hasUnsavedChanges = false;

    QLineEdit* _aliasController = nullptr;
    QLineEdit* _ipController = nullptr;
    QLineEdit* _subnetController = nullptr;
    QLineEdit* _gatewayController = nullptr;
    QLineEdit* _keepaliveController = nullptr;
    QLabel* aliasError = nullptr;
    QLabel* ipError = nullptr;
    QLabel* subnetError = nullptr;
    QLabel* gatewayError = nullptr;
    QLabel* keepaliveError = nullptr;
    QCheckBox* dhcpBox = nullptr;
    QRadioButton* radios[3] = {};
    QList<QLabel*> addressInfoIcons;
    QPointer<QFrame> snack;
    QString snackColor;
};

} // namespace tarvek
