#pragma once
// The progress dialog of a firmware update: sends the image page by page (through the UI-free
// transfer session) and shows its message, progress, and the error or success state.

#include "coupler/Tarvek.h"

#include <QByteArray>
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvek {

class FirmwareUpdateDialog : public QDialog {
    Q_OBJECT
public:
    FirmwareUpdateDialog(Tarvek& coupler, QByteArray firmware, std::function<void()> onComplete,
                         std::function<void()> onClose, QWidget* parent = nullptr);
    ~FirmwareUpdateDialog() override;

    QString statusMessage() const;
    double progress() const;
    bool isSuccess() const;
    bool hasError() const;
    class FirmwareUpdateSession* session() const {
        return m_session;
    }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();

    class FirmwareUpdateSession* m_session = nullptr;
    std::function<void()> onComplete;
    std::function<void()> onClose;
    QLabel* message = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* icon = nullptr;
    QPushButton* closeButton = nullptr;
    bool completed = false;
};

} // namespace tarvek
