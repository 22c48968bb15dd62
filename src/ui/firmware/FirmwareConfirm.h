#pragma once
// The end of both firmware confirmations (one coupler, several): the warning that the update
// cannot be interrupted, then "Cancel" (reject) and "Update" (accept).

class QDialog;
class QVBoxLayout;

namespace tarvek {

void addFirmwareConfirmButtons(QDialog* dialog, QVBoxLayout* column);

} // namespace tarvek
