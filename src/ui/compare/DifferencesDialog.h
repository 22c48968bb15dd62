#pragma once
// The differences between two stations as a table (setting, one side, the other side) with the
// changed values highlighted, or "No differences". Shown by "Compare with File…" (Close) and
// before "Configure" writes to the device (Cancel / the confirming button).
//
// One row per changed item: a change of the enabled channels is one row per channel that is
// switched on or off. The columns share the dialog's width and long texts wrap; the dialog takes
// the size of its content up to the screen's. "Copy" puts the whole table on the clipboard.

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

    struct Row {
        QString setting;
        QString a;
        QString b;
    };
    // The rows shown for the differences.
    static std::vector<Row> rowsOf(const std::vector<compare::Difference>& differences);
    // The whole content as text: the title, then a tab-separated line per row after the headings.
    QString text() const;
    void copyToClipboard() const;

private:
    QString m_text;
};

} // namespace tarvek
