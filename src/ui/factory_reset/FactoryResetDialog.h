#pragma once
// "Factory Reset": the confirmation that names the coupler, and the progress dialog that follows
// the procedure of the discovery core (FactoryResetProcedure) state by state.

#include "discovery/DeviceInfo.h"
#include "discovery/FactoryResetProcedure.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvek {

class Spinner;
class Tarvek;

// The confirmation: device facts, "Identify TARVEK", "Cancel" and "Proceed".
class FactoryResetDialog : public QDialog {
    Q_OBJECT
public:
    FactoryResetDialog(int entryNumber, DeviceInfo device, QWidget* parent = nullptr);

    // "major.minor.patch_suffix" (the "_" is there even when the suffix is empty).
    static QString versionText(const DeviceInfo& device);

    int entryNumber() const { return m_entryNumber; }
    const DeviceInfo& device() const { return m_device; }

private:
    int m_entryNumber;
    DeviceInfo m_device;
};

// The progress dialog. Closing it in any way (button, click outside) disposes of the procedure.
class FactoryResetDialog2 : public QDialog {
    Q_OBJECT
public:
    // coupler: the program's coupler, whose station is forgotten when the dialog closes.
    FactoryResetDialog2(Tarvek& coupler, int entryNumber, DeviceInfo device, QWidget* parent = nullptr);
    ~FactoryResetDialog2() override;

    FactoryResetState state() const;
    QString message() const;
    FactoryResetProcedure* procedure() const { return m_procedure; }
    QPushButton* actionButton() const { return m_action; }

    void done(int result) override;

private:
    void render();
    void onAction();

    Tarvek& m_coupler;
    FactoryResetProcedure* m_procedure = nullptr;
    QLabel* m_message = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_identify = nullptr;
    QPushButton* m_action = nullptr;
    bool m_disposed = false;
};

// Opens the confirmation for the entry over `context`'s window and, after "Proceed", the
// progress dialog. Completes when the last dialog has closed.
QCoro::Task<void> openFactoryReset(QWidget* context, Tarvek& coupler, int entryNumber, DeviceInfo device);

} // namespace tarvek
