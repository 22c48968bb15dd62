// The I/O Check screen's hooks for checkout mode: a point's own box at the end of its row, and
// rows shown or hidden by the checkout's filter.

#include "ui/iocheck/IoCheckPage.h"

#include <QGridLayout>
#include <QLabel>

namespace tarvek {

QWidget* IoCheckPage::pointCell(size_t k) const {
    return k < m_rows.size() ? m_rows[k].cell : nullptr;
}

void IoCheckPage::setPointShown(size_t k, bool shown) {
    if (k >= m_rows.size() || !m_rows[k].grid)
        return;
    PointRow& row = m_rows[k];
    for (int c = 0; c < row.grid->columnCount(); ++c) {
        QLayoutItem* item = row.grid->itemAtPosition(row.gridRow, c);
        QWidget* w = item ? item->widget() : nullptr;
        // The FORCED mark follows the forces, the cell its owner.
        if (!w || (shown && (w == row.forced || w == row.cell)))
            continue;
        w->setVisible(shown);
    }
    if (shown)
        refreshForceMarks();
    // A slot panel stays while one of its rows is shown.
    bool any = false;
    for (const PointRow& other : m_rows)
        if (other.row == row.row && other.grid && other.grid->itemAtPosition(other.gridRow, 0) &&
            other.grid->itemAtPosition(other.gridRow, 0)->widget()->isVisibleTo(row.row))
            any = true;
    if (row.row)
        row.row->setVisible(any);
}

} // namespace tarvek
