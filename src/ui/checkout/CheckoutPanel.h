#pragma once
// Checkout mode of the I/O Check screen: a header above the slot panels and a box at the end of
// every point's row.
//
// Outside a checkout the header offers "Import I/O List…", "Start Checkout…" and "Resume
// Checkout…", and each row shows its tag. In a checkout it shows the progress ("37 of 64 checked
// · 2 failed · 1 skipped"), the filter "show unchecked only", "Hold forced outputs", "Export
// Report…" and "End Checkout"; each row shows its tag, its state and "Mark…" (Pass, Fail or
// Skip with a note). Inputs pass by themselves as the core's rules see them in the snapshots; an
// output forced through the screen is recorded and asked "seen at the field?" (Pass or Fail).
// Before the next output is forced, the forced ones are released unless the user holds them.
// Every change goes to the checkout file at once; a failed write is shown until dismissed.

#include "checkout/CheckoutSession.h"
#include "iocheck/IoCheck.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvek {

class IoCheckPage;
class Tarvek;

class CheckoutPanel : public QWidget {
    Q_OBJECT
public:
    CheckoutPanel(IoCheckPage& page, Tarvek& coupler, QWidget* parent = nullptr);
    ~CheckoutPanel() override;

    bool inCheckout() const { return m_session.has_value(); }
    checkout::CheckoutSession* session() { return m_session ? &*m_session : nullptr; }
    QString progressText() const;
    // The save error on screen ("" when none or dismissed).
    QString saveErrorText() const;

    // The header's actions (also what its buttons run).
    QCoro::Task<bool> importIoList();
    QCoro::Task<bool> startCheckout();
    QCoro::Task<bool> resumeCheckout();
    QCoro::Task<bool> exportReport();
    void endCheckout();
    // The manual answer of point k of the screen (k as the I/O check's points): asks Pass, Fail or
    // Skip with a note.
    QCoro::Task<void> markPoint(size_t k);
    // Answers the open "seen at the field?" question of a forced output.
    void answerOutput(bool seen);

    // A point's state as the rows show it ("passed", ...).
    static QString stateText(checkout::PointState state);
    // The title of the dialogs that refuse a checkout file or another coupler.
    static QString resumeRefusedTitle();

Q_SIGNALS:
    // The checkout's record changed (a state, an observation, the progress).
    void recordChanged();

private:
    struct Cell {
        QLabel* tag = nullptr;
        QLabel* state = nullptr;
        QPushButton* mark = nullptr;
    };

    void buildCells();
    void showTags();
    void showRecord();
    void showPoint(size_t k, bool shown);
    void enterCheckout(checkout::CheckoutSession session);
    void take(const checkout::SessionResult& result);
    void showSaveError(const QString& error);
    void snapshotTaken(const iocheck::IoSnapshot& snapshot);
    void forcesChanged();
    QCoro::Task<bool> beforeForce(int slot, int channel);
    QCoro::Task<bool> askPersonIfMissing();
    int checkoutIndex(size_t k) const;
    QString pointTitle(int index) const;

    IoCheckPage& m_page;
    Tarvek& m_coupler;
    std::optional<checkout::CheckoutSession> m_session;
    // Where a checkout whose own file cannot be written is kept when the screen closes (beside
    // the window's settings, found when a write first fails; empty without them).
    QString m_rescueDir;
    std::vector<Cell> m_cells;             // as the I/O check's points
    std::vector<bool> m_hidden;            // rows the filter hides now
    std::vector<iocheck::IoForce> m_known; // the forces as last seen
    int m_asking = -1;                     // the output (checkout index) asked "seen at the field?"

    QWidget* m_idleBar = nullptr;
    QWidget* m_modeBar = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_file = nullptr;
    QCheckBox* m_uncheckedOnly = nullptr;
    QCheckBox* m_hold = nullptr;
    QWidget* m_prompt = nullptr;
    QLabel* m_question = nullptr;
    QLineEdit* m_promptNote = nullptr;
    QWidget* m_errorBar = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace tarvek
