#pragma once
// One register block as a titled table: title with address range, fixed column titles and one
// row per status entry, register or 32-bit channel.

#include "modules/ModbusDataStructure.h"

#include <QFrame>
#include <QStringList>

#include <functional>
#include <vector>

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

    // Shows a "Tag" column after the others: tagOf gives the tag of a register (the block's
    // type, its protocol address), empty when it has none; an empty function takes the column
    // away. Status blocks and the coupler's blocks get none.
    using TagOf = std::function<QString(MbRegTypes type, int address)>;
    void setTags(const TagOf& tagOf);

private:
    QTableWidget* table = nullptr;
    MbRegTypes m_regType = MbRegTypes::none;
    int m_columns = 0;               // without the tag column
    std::vector<int> m_rowAddresses; // protocol address of each row; -1: no channel (N/A, status)
    QString m_title;
    QString m_range;
};

} // namespace tarvek
