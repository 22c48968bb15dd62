#pragma once
// Modal dialogs that a coroutine can await, with hooks so widget tests can answer them.
//
//   QCoro::Task<int> shown = showModal(dialog);   // opens window-modal
//   int r = co_await std::move(shown);            // resumes when it closes
//
// A click outside a dialog shown this way closes it (rejected). Tests either find the open dialog
// (QApplication::activeModalWidget()) and click on it, or queue answers beforehand on the window's
// seams (ui/shell/WindowSeams.h), which showModal hands to the next dialogs shown over that window:
//   seams.dialogs.setNextAnswer(QDialog::Accepted);
//   seams.dialogs.setNextAnswer([](QDialog* d) { d->findChild<QPushButton*>("yesButton")->click(); });

#include <QCoro/QCoroTask>
#include <QDialog>

#include <deque>
#include <functional>

namespace tarvek {

// The answers queued for the next dialogs of one window (held by its WindowSeams).
class DialogHooks {
public:
    using Answer = std::function<void(QDialog*)>;
    void setNextAnswer(Answer answer);
    void setNextAnswer(int result); // done(result) as soon as the dialog is shown
    bool hasPending() const { return !m_queue.empty(); }
    void clear() { m_queue.clear(); }

    // Used by showModal: hands the next queued answer to the dialog (false when none is queued).
    bool answer(QDialog* dialog);

private:
    std::deque<Answer> m_queue;
};

// Opens the dialog window-modal and completes with its result code when it closes (Rejected when it
// is destroyed first). The dialog is not deleted; give it WA_DeleteOnClose or delete it afterwards.
QCoro::Task<int> showModal(QDialog* dialog);

// Closes `dialog` (reject) when the user clicks outside it while it is shown.
void closeOnOutsideClick(QDialog* dialog);

} // namespace tarvek
