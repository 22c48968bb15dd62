#pragma once
// "Update Firmware": pick an image, compare versions, confirm, follow the transfer.

#include "coupler/Tarvek.h"

#include "firmware/FirmwareImage.h"
#include <QByteArray>

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tarvek {

class UpdateFirmwarePage : public QWidget {
    Q_OBJECT
public:
    UpdateFirmwarePage(Tarvek& coupler, std::function<void()> onUpdated, QWidget* parent = nullptr);

    bool fileSelected() const;
    QString filePath() const;
    bool isUpdating() const;

    // The version texts of the confirmation: "v1.0.0-alpha" / "Device N/A", and the image's
    // version / "Unknown".
    QString currentVersionText() const;
    QString newVersionText() const;

    // "Select File" and "Update Firmware" (file dialog and confirmation answer through the
    // shell's FileDialogs and DialogHooks, so tests can drive them).
    // With `path`, that image is taken without a dialog (a recent file).
    QCoro::Task<void> selectFile(QString path = QString());
    void updateFirmware();
    // "Select File": the recent firmware images (and "Browse…") when the window remembers any,
    // otherwise the file dialog at once.
    void chooseFile();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<void> confirmAndStart();
    static QCoro::Task<void> runConfirm(QPointer<UpdateFirmwarePage> self);
    static QCoro::Task<void> runSelectFile(QPointer<UpdateFirmwarePage> self, QString given);

    Tarvek& coupler;
    std::function<void()> onUpdated;
    FirmwareSelection selection;
    bool _isUpdating = false;
    QLabel* pathLabel = nullptr;
    QLabel* rejectionLabel = nullptr; // why the last file was refused
    QPushButton* selectButton = nullptr;
    QPushButton* updateButton = nullptr;

Q_SIGNALS:
    // After a successful update: go back to the first screen of the application.
    void returnHomeRequested();
};

} // namespace tarvek
