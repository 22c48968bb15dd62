#pragma once
// "Update Firmware on Selected…": one image, checked once, sent to the chosen couplers in parallel
// (the fleet runner, one coupler object per device), one progress row per device and a summary at
// the end. A failure on one device never stops or hides the others. The dialog cannot be closed
// while the updates run.

#include "firmware/FirmwareImage.h"
#include "fleet/FleetProcedures.h"
#include "fleet/FleetTargets.h"

#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvek {

class FleetFirmwareDialog : public QDialog {
    Q_OBJECT
public:
    FleetFirmwareDialog(std::vector<fleet::Target> targets, QWidget* parent = nullptr);
    ~FleetFirmwareDialog() override;

    // Time limits of every device (tests shorten them).
    fleet::DeviceLimits limits;
    int jobs = fleet::RunOptions::defaultJobs;

    // "Select File": the file dialog (awaited, window-modal), then the image checks.
    void selectFile();
    bool isSelecting() const { return m_selecting; }
    // "Update": asks first (the image's version, how many couplers, each one's version now), then
    // starts the updates (once). Cancel there sends nothing.
    void start();
    bool isConfirming() const { return m_confirming; }
    bool isRunning() const { return m_running; }
    bool isFinished() const { return m_finished; }
    const std::vector<fleet::DeviceResult>& results() const { return m_results; }

    void reject() override; // ignored while the updates run

private:
    static QCoro::Task<void> runSelectFile(QPointer<FleetFirmwareDialog> self);
    static QCoro::Task<void> runConfirm(QPointer<FleetFirmwareDialog> self);
    void startUpdates();
    static QCoro::Task<void> run(QPointer<FleetFirmwareDialog> self, std::vector<fleet::Target> targets,
                                 fleet::DeviceProcedure procedure, fleet::RunOptions options);
    void setRow(int index, const QString& status, std::optional<int> percent, bool failed = false);

    std::vector<fleet::Target> m_targets;
    FirmwareSelection m_selection;
    std::vector<QLabel*> m_status;
    std::vector<QProgressBar*> m_bars;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
    bool m_running = false;
    bool m_finished = false;
    std::vector<fleet::DeviceResult> m_results;
    std::optional<QCoro::Task<void>> m_run;
    bool m_selecting = false;
    std::optional<QCoro::Task<void>> m_selectTask;
    bool m_confirming = false;
    std::optional<QCoro::Task<void>> m_confirmTask;
};

} // namespace tarvek
