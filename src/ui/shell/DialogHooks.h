#pragma once
// Modal dialogs that a coroutine can await, with hooks so widget tests can answer them.
//
//   QCoro::Task<int> shown = showModal(dialog);   // opens window-modal
//   int r = co_await std::move(shown);            // resumes when it closes
//
// A click outside a dialog shown this way closes it (rejected). Tests either find the open dialog
// (QApplication::activeModalWidget()) and click on it, or queue answers beforehand:
//   DialogHooks::setNextAnswer(QDialog::Accepted);
//   DialogHooks::setNextAnswer([](QDialog* d) { d->findChild<QPushButton*>("yesButton")->click(); });

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>

namespace tarvek {

class DialogHooks {
public:
    using Answer = std::function<void(QDialog*)>;
    static void setNextAnswer(Answer answer);
    static void setNextAnswer(int result); // done(result) as soon as the dialog is shown
    static bool hasPending();
    static void clear();

    // Used by showModal: hands the next queued answer to the dialog (false when none is queued).
    static bool answer(QDialog* dialog);
};

// Opens the dialog window-modal and completes with its result code when it closes (Rejected when it
// is destroyed first). The dialog is not deleted; give it WA_DeleteOnClose or delete it afterwards.
QCoro::Task<int> showModal(QDialog* dialog);

// Closes `dialog` (reject) when the user clicks outside it while it is shown.
void closeOnOutsideClick(QDialog* dialog);

} // namespace tarvek
