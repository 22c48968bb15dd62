#pragma once
// The differences between two stations as a table (setting, one side, the other side) with the
// changed values highlighted, or "No differences". Shown by "Compare with File…" (Close) and
// before "Configure" writes to the device (Cancel / the confirming button).

#include "compare/StationCompare.h"

#include <QDialog>

#include <vector>

namespace tarvek {

class DifferencesDialog : public QDialog {
    Q_OBJECT
public:
    struct Labels {
        QString title;   // window and heading
        QString sideA;   // column of the first station
        QString sideB;   // column of the second station
        QString confirm; // the confirming button; empty: a Close button only
    };
    DifferencesDialog(const Labels& labels, const std::vector<compare::Difference>& differences,
                      QWidget* parent = nullptr);
};

} // namespace tarvek
