#pragma once
// Both firmware confirmations (one coupler, several): the dialog's frame and heading, and its end
// (the warning that the update cannot be interrupted, then "Cancel" (reject) and "Update" (accept)).

class QDialog;
class QString;
class QVBoxLayout;

namespace tarvek {

// Names and styles the dialog and returns its column, headed "Confirm Firmware Update".
QVBoxLayout* startFirmwareConfirm(QDialog* dialog, const QString& objectName);
void addFirmwareConfirmButtons(QDialog* dialog, QVBoxLayout* column);

} // namespace tarvek
