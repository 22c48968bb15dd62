#pragma once
// The window's safety banner: outputs that may still be forced on a coupler (the connection was
// lost while they were forced, or their release failed). It names each output, the value it was
// forced to and the value it held before, and what the coupler does on its own (its link-down
// behaviour and keepalive as last read). It stays until the user dismisses it. The values held
// before are remembered: on the next connection to the same coupler (same MAC) the window offers
// to write them back.

#include "coupler/Tarvek.h"
#include "iocheck/IoCheck.h"

#include <QFrame>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace tarvek {

struct ForcedOutputsReport {
    QString coupler;     // "LINE-A (198.18.0.10)"
    QString mac;         // the coupler's MAC; empty when not known (no write-back offered)
    QString reason;      // why the outputs may still be forced
    QString consequence; // what the coupler does on its own, as last read
    std::vector<iocheck::IoForce> forces;

    static ForcedOutputsReport from(const Tarvek& coupler, std::vector<iocheck::IoForce> forces,
                                    QString reason);
    // "Slot 2 channel 3 (000003): forced to 1, held 0 before"
    static QString forceLine(const iocheck::IoForce& force);
    // "The coupler disables its outputs 30 seconds after the link went down (as last read)."
    static QString consequenceText(const Tarvek& coupler);
};

class SafetyBanner : public QFrame {
    Q_OBJECT
public:
    explicit SafetyBanner(QWidget* parent = nullptr);

    // The banner of the window `w` belongs to (nullptr outside the main window).
    static SafetyBanner* of(QWidget* w);

    // Shows the report (beside any shown before) until the user dismisses the banner.
    void report(ForcedOutputsReport report);
    void dismiss();
    QString text() const; // everything the banner says, for logs and tests

    // Whether values to write back are remembered for the coupler with this MAC.
    bool hasWriteBackFor(const QString& mac) const;
    // Asks whether to write the remembered values back to the connected coupler (same MAC) and,
    // on yes, writes them; what could not be written stays remembered.
    QCoro::Task<void> offerWriteBack(Tarvek& coupler);

private:
    QVBoxLayout* m_lines = nullptr;
    std::vector<ForcedOutputsReport> m_remembered;
};

} // namespace tarvek
