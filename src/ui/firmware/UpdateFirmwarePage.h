#pragma once
// "Update Firmware": pick an image, compare versions, confirm, follow the transfer.

#include "coupler/Tarvek.h"

#include <QByteArray>
#include <QWidget>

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

    // Test hooks: the file-open dialog's answer ("" = cancelled) and the confirmation's answer.
    static std::function<QString()> openFileNameForTests;
    static std::function<bool()> confirmAnswerForTests;

Q_SIGNALS:
    // After a successful update: go back to the first screen of the application.
    void returnHomeRequested();
};

} // namespace tarvek
