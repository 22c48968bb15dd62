#pragma once
// One register block as a titled table: title with address range, fixed column titles and one
// row per status entry, register or 32-bit channel.

#include "modules/ModbusDataStructure.h"

#include <QFrame>
#include <QStringList>

class QTableWidget;

namespace tarvek {

class DescriptorTable : public QFrame {
    Q_OBJECT
public:
    DescriptorTable(const ModbusDescriptor& block, bool isCoupler, QWidget* parent = nullptr);

    QString title() const;
    QString rangeText() const;
    QStringList columnTitles() const;
    int rowCount() const;
    QStringList row(int r) const;

private:
    QTableWidget* table = nullptr;
    QString m_title;
    QString m_range;
};

} // namespace tarvek
