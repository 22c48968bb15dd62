/*
 * Builds the table widget for one register block and later adds or removes its tag column. The
 * constructor first turns the descriptor into a plain list of rows, then copies those into table
 * items, and keeps no reference to the descriptor. Alongside the items it stores one protocol
 * address per row; setTags uses these to ask for tags and treats a negative address as a row
 * without one. The tag column sits behind the constructor's columns, and the column and row
 * accessors read the table as it currently stands.
 */
#include "ui/modbus_map/DescriptorTable.h"

#include "ui/modbus_map/MbMapText.h"
#include "ui/shell/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvek {

namespace {
// Status blocks are grey and input blocks blue; whatever is left, outputs as well as an unset
// kind, falls through to red.
QColor titleColor(const ModbusDescriptor& d) {
    if (d.ioType == SlotIoType::status)
        return QColor(0xe0, 0xe0, 0xe0);
    if (d.ioType == SlotIoType::ioDI || d.ioType == SlotIoType::ioAI)
        return QColor(0xd6, 0xe9, 0xfb);
    return QColor(0xfb, 0xdd, 0xdd);
}
} // namespace

DescriptorTable::DescriptorTable(const ModbusDescriptor& d, bool isCoupler, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("DescriptorTable"));
    setStyleSheet(QStringLiteral("QFrame#DescriptorTable { background: white; border: 1px solid #c9d1db; "
                                 "border-radius: 6px; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_title = mbmap::blockTitle(d, isCoupler);
    m_range = mbmap::blockRange(d);
    auto* title = new QFrame(this);
    title->setObjectName(QStringLiteral("titleCard"));
    title->setStyleSheet(QStringLiteral("QFrame#titleCard { background: %1; border-top-left-radius: 6px; "
                                        "border-top-right-radius: 6px; }")
                             .arg(theme::css(titleColor(d))));
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(12, 8, 12, 8);
    auto* titleText = new QLabel(m_title, title);
    titleText->setObjectName(QStringLiteral("blockTitle"));
    titleText->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; color: #1d2630;"));
    titleRow->addWidget(titleText);
    titleRow->addStretch(1);
    auto* rangeText = new QLabel(m_range, title);
    rangeText->setObjectName(QStringLiteral("blockRange"));
    rangeText->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 13px; color: #37474f;"));
    titleRow->addWidget(rangeText);
    col->addWidget(title);

    const bool status = d.ioType == SlotIoType::status;
    QStringList headers;
    if (status) {
        headers = {tr("Status"), tr("Register"), tr("Offset")};
        if (isCoupler)
            headers << tr("Length");
    } else {
        headers = {tr("Channel"), tr("Register"), tr("Offset"), tr("Length")};
    }

    const QString type = mbmap::regTypeText(d.regType);
    // The cells must match the headers in number and order. A row built without an address keeps
    // -1, which is how status rows stay out of tagging.
    struct Row {
        QStringList cells;
        QString tooltip;
        int address = -1;
    };
    // The offsets shown are zero-based, while the title's range counts from one: with posStart 200
    // the first row shows 200 and the title starts at 201. For channels wider than two bytes the
    // loop steps by two: regAmount 4, posStart 100 and channelSlotStartIndex 0 give channel 1 at
    // offset 100 and channel 2 at 102.
    std::vector<Row> rows;
    int rowHeight = 48;
    if (status) {
        rowHeight = 60;
        for (size_t i = 0; i < d.statusRegisters.size(); ++i) {
            const StatusRegisterInfo& s = d.statusRegisters[i];
            Row r{{s.description, type, QString::number(d.posStart + int(i))}, s.tooltip};
            if (isCoupler)
                r.cells << mbmap::lengthText(d.regLengthBits);
            rows.push_back(r);
        }
    } else if (d.bytesPerChannel <= 2) {
        // A discrete output block can hold more coils than channels: with regAmount 8 and
        // channelNumber 6, rows 7 and 8 read N/A and get address -1, so no tag is asked for them.
        // Coupler rows get -1 too.
        for (int i = 0; i < d.regAmount; ++i) {
            const bool na =
                d.regType == MbRegTypes::coil && d.ioType == SlotIoType::ioDO && i + 1 > d.channelNumber;
            rows.push_back({{na ? tr("N/A") : QString::number(i + 1), type, QString::number(d.posStart + i),
                             mbmap::lengthText(d.regLengthBits)},
                            {},
                            na || isCoupler ? -1 : d.posStart + i});
        }
    } else {
        // Two registers per channel: one row per channel.
        for (int i = 0; i < d.regAmount; i += 2)
            rows.push_back({{QString::number(d.channelSlotStartIndex + i / 2 + 1), type,
                             QString::number(d.posStart + i), tr("32 bits")},
                            {},
                            isCoupler ? -1 : d.posStart + i});
    }

    // setTags runs after the constructor's descriptor may be gone, so the type, the column count
    // and the addresses are kept here, in the same order as the table rows.
    m_regType = d.regType;
    m_columns = int(headers.size());
    for (const Row& r : rows)
        m_rowAddresses.push_back(r.address);
    table = new QTableWidget(int(rows.size()), int(headers.size()), this);
    table->setObjectName(QStringLiteral("descriptorRows"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideRight);
    table->setFrameShape(QFrame::NoFrame);
    table->setStyleSheet(QStringLiteral(
        "QTableWidget { gridline-color: #eceff1; font-size: 13px; background: white; }"
        "QHeaderView::section { background: #f4f6f9; border: none; border-bottom: 1px solid #c9d1db; "
        "padding: 6px; font-weight: 600; color: #37474f; }"));
    // The fixed height below is worked out from rowHeight, so the real rows must have that same
    // height.
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < rows[r].cells.size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r].cells[c]);
            item->setTextAlignment(c == 0 && status ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (c == 0 && !rows[r].tooltip.isEmpty()) {
                item->setForeground(theme::primary());
                item->setToolTip(rows[r].tooltip);
            }
            table->setItem(r, c, item);
        }
    }
    if (status)
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // As high as its rows, at most 388; the column titles stay while the rows scroll.
    const int header = table->horizontalHeader()->sizeHint().height();
    // Eight rows of 48 take 384 and fit; nine would take 432, so the table stops at 388 and
    // scrolls. The header's height comes on top of that limit.
    table->setFixedHeight(header + std::min(388, int(rows.size()) * rowHeight) + 2);
    col->addWidget(table);
}

// Each call sets the column up anew, and the table deletes the items it replaces. The function is
// tested before use because calling an empty std::function throws. A block whose addresses are all
// -1 ends up without the column even when a function is given.
void DescriptorTable::setTags(const TagOf& tagOf) {
    const bool any = tagOf && std::any_of(m_rowAddresses.begin(), m_rowAddresses.end(),
                                          [](int address) { return address >= 0; });
    if (!any) {
        table->setColumnCount(m_columns);
        return;
    }
    table->setColumnCount(m_columns + 1);
    table->setHorizontalHeaderItem(m_columns, new QTableWidgetItem(tr("Tag")));
    for (int r = 0; r < table->rowCount(); ++r) {
        const int address = m_rowAddresses[size_t(r)];
        auto* item = new QTableWidgetItem(address >= 0 ? tagOf(m_regType, address) : QString());
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(theme::primaryDark());
        table->setItem(r, m_columns, item);
    }
}

QString DescriptorTable::title() const {
    return m_title;
}
QString DescriptorTable::rangeText() const {
    return m_range;
}

QStringList DescriptorTable::columnTitles() const {
    QStringList out;
    // Each column has a header item, from the constructor or from setTags, so the pointer is used
    // without a check.
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

int DescriptorTable::rowCount() const {
    return table->rowCount();
}

QStringList DescriptorTable::row(int r) const {
    QStringList out;
    // A cell without an item, which includes a row number outside the table, yields an empty
    // string, so the list has one entry per column.
    for (int c = 0; c < table->columnCount(); ++c)
        out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

} // namespace tarvek
