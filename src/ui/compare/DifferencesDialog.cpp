/*
 * Lays out a list of differences as a three-column table, keeps the same content as plain text,
 * and offers either a Close button or a Cancel and confirm pair. The constructor does the work:
 * rowsOf turns the differences into rows, one loop fills both the table cells and m_text, and the
 * sizes are then worked out from the measured texts. The order matters there, since row heights
 * depend on column widths. Afterwards text() and copyToClipboard() only read m_text.
 */
#include "ui/compare/DifferencesDialog.h"

#include "ui/shell/Theme.h"

#include <QClipboard>
#include <QCollator>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>

namespace tarvek {

namespace {
// The filled look marks the main action of the dialog, the flat one the others. The object name
// lets the button be found with findChild; the caller connects the click, and the parent owns the
// button.
QPushButton* button(const QString& text, const QString& name, bool filled, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        filled
            ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                             " padding: 9px 18px; font-size: 15px; font-weight: 600; }")
                  .arg(theme::css(theme::primary()))
            : QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                             " padding: 9px 16px; font-size: 15px; font-weight: 600; }"
                             "QPushButton:hover { background: #eef2f7; }")
                  .arg(theme::css(theme::primary())));
    return b;
}

// Takes a stored channel text apart. The no-value mark and an empty text give an empty list; split
// would otherwise return one entry for them, which rowsOf would then treat as a channel.
QStringList channelList(const QString& text) {
    if (text == compare::noValue || text.isEmpty())
        return {};
    return text.split(QStringLiteral(", "));
}
} // namespace

// Ordinary differences pass through one to one. A change of the enabled channels is spread out, so
// the result can hold more rows than there were differences.
std::vector<DifferencesDialog::Row>
DifferencesDialog::rowsOf(const std::vector<compare::Difference>& differences) {
    std::vector<Row> rows;
    for (const compare::Difference& d : differences) {
        if (d.kind != compare::Difference::Kind::option || d.option != QLatin1String("Enabled Channels")) {
            rows.push_back({d.path(), d.a, d.b});
            continue;
        }
        // One row per channel switched on or off, in channel order.
        const QStringList a = channelList(d.a);
        const QStringList b = channelList(d.b);
        QStringList changed;
        // A channel has changed when exactly one side lists it. With "DI 1, DI 2" against "DI 2,
        // DI 3" the loop keeps DI 1 and DI 3, as DI 2 is on both sides. The last test stops a name
        // that occurs twice from giving two rows.
        for (const QString& name : a + b)
            if (a.contains(name) != b.contains(name) && !changed.contains(name))
                changed << name;
        // Numeric mode compares digits by value, so a channel 2 comes before a channel 10; plain
        // text order would put 10 first.
        QCollator order;
        order.setNumericMode(true);
        std::sort(changed.begin(), changed.end(), order);
        for (const QString& name : changed)
            rows.push_back({tr("Slot %1 / %2 Enabled").arg(d.slot).arg(name),
                            a.contains(name) ? tr("Yes") : tr("No"),
                            b.contains(name) ? tr("Yes") : tr("No")});
    }
    return rows;
}

QString DifferencesDialog::text() const {
    return m_text;
}

void DifferencesDialog::copyToClipboard() const {
    QGuiApplication::clipboard()->setText(m_text);
}

DifferencesDialog::DifferencesDialog(const Labels& labels,
                                     const std::vector<compare::Difference>& differences, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("differencesDialog"));
    setWindowTitle(labels.title);
    setStyleSheet(QStringLiteral(
        "QDialog { background: white; border: 1px solid #aab4c2; } QLabel { color: #1d2530; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(26, 22, 26, 16);
    col->setSpacing(14);
    auto* title = new QLabel(labels.title, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 700;"));
    col->addWidget(title);

    if (differences.empty()) {
        auto* none = new QLabel(tr("No differences"), this);
        none->setObjectName(QStringLiteral("noDifferencesLabel"));
        none->setStyleSheet(QStringLiteral("font-size: 16px;"));
        col->addWidget(none);
    } else {
        const std::vector<Row> rows = rowsOf(differences);
        const QStringList headings{tr("Setting"), labels.sideA, labels.sideB};
        auto* table = new QTableWidget(int(rows.size()), 3, this);
        table->setObjectName(QStringLiteral("differencesTable"));
        table->setHorizontalHeaderLabels(headings);
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setWordWrap(true);
        table->setTextElideMode(Qt::ElideNone);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->horizontalHeader()->setStretchLastSection(true);
        const QColor removed(0xfd, 0xe2, 0xe1);
        const QColor added(0xdd, 0xf4, 0xe4);
        // The text is built beside the table, so both hold the same rows in the same order. Tabs
        // and line ends let a spreadsheet take it over as columns.
        m_text = labels.title + QLatin1Char('\n') + headings.join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (int row = 0; row < int(rows.size()); ++row) {
            const Row& d = rows[size_t(row)];
            auto* path = new QTableWidgetItem(d.setting);
            auto* a = new QTableWidgetItem(d.a);
            auto* b = new QTableWidgetItem(d.b);
            // The changed values are highlighted: the old one in red, the new one in green.
            a->setBackground(removed);
            b->setBackground(added);
            table->setItem(row, 0, path);
            table->setItem(row, 1, a);
            table->setItem(row, 2, b);
            m_text += QStringList{d.setting, d.a, d.b}.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        // Each column as wide as its longest text, the table at most as wide as the screen allows
        // (wider texts wrap); as high as its rows, up to the screen's height.
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1400, 800);
        const int maxWidth = std::max(480, room.width() * 9 / 10 - 52);
        const int maxHeight = std::max(200, room.height() * 8 / 10 - 160);
        const QFontMetrics fm(table->font());
        const QFontMetrics headFm(table->horizontalHeader()->font());
        std::array<int, 3> widths{};
        // The limits work in steps: the heading counts up to 200 px, the widest cell may raise
        // that, and 520 px is the end. A 300 px heading over a 250 px value gives 200, then 274; a
        // 900 px value ends at 520.
        for (int c = 0; c < 3; ++c) {
            // A long heading (a file name) does not widen its column beyond 200 px: it is elided
            // there and named in full above the table.
            widths[size_t(c)] = std::min(headFm.horizontalAdvance(headings[c]) + 28, 200);
            for (int r = 0; r < table->rowCount(); ++r)
                widths[size_t(c)] =
                    std::max(widths[size_t(c)], fm.horizontalAdvance(table->item(r, c)->text()) + 24);
            // A very long value (configuration bytes) wraps rather than widening the dialog.
            widths[size_t(c)] = std::min(widths[size_t(c)], 520);
        }
        // Room the columns cannot use: the table's border on both sides and the vertical scroll
        // bar, which is counted even when it is not needed so that its appearing does not squeeze
        // the columns.
        const int frame = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
        const int natural = std::accumulate(widths.begin(), widths.end(), 0) + frame;
        const int tableWidth = std::clamp(natural, 560, maxWidth);
        const int share = tableWidth - frame;
        const int total = std::accumulate(widths.begin(), widths.end(), 0);
        // Spreads the available width in proportion to the wanted widths: 100, 200 and 100 with a
        // share of 540 become 135, 270 and 135. The total cannot be 0, because each width is at
        // least 28. Pixels lost in the division go to the last section, which stretches.
        for (int c = 0; c < 3; ++c)
            table->setColumnWidth(c, widths[size_t(c)] * share / total);
        table->horizontalHeader()->setTextElideMode(Qt::ElideMiddle);
        bool headingCut = false;
        for (int c = 0; c < 3; ++c) {
            table->horizontalHeaderItem(c)->setToolTip(headings[c]);
            headingCut = headingCut || headFm.horizontalAdvance(headings[c]) + 24 > table->columnWidth(c);
        }
        // A heading that does not fit its column is elided in the middle, so both sides are
        // written out above the table. The four texts go to arg in one call; a file name
        // containing %1 is then left as it is.
        if (headingCut) {
            auto* sides =
                new QLabel(tr("%1: %2\n%3: %4").arg(tr("From"), labels.sideA, tr("To"), labels.sideB), this);
            sides->setObjectName(QStringLiteral("sidesLabel"));
            sides->setWordWrap(true);
            sides->setTextInteractionFlags(Qt::TextSelectableByMouse);
            sides->setStyleSheet(QStringLiteral("font-size: 13px; color: #455a64;"));
            col->addWidget(sides);
        }
        // Only now are the widths set, and the wrapped height of a row follows from them. Done
        // earlier, the sum of the row heights below would be wrong.
        table->resizeRowsToContents();
        int rowsHeight = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
        for (int r = 0; r < table->rowCount(); ++r)
            rowsHeight += table->rowHeight(r);
        table->setMinimumWidth(tableWidth);
        table->setMinimumHeight(std::min(rowsHeight, maxHeight));
        // Rows grow or shrink with the dialog's width.
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                [table] { table->resizeRowsToContents(); });
        col->addWidget(table, 1);
    }

    // The table branch has already filled m_text; without differences the text is written here, so
    // that Copy has something to give either way.
    if (differences.empty())
        m_text = labels.title + QLatin1Char('\n') + tr("No differences") + QLatin1Char('\n');
    auto* row = new QHBoxLayout;
    auto* copy = button(tr("Copy"), QStringLiteral("copyButton"), false, this);
    copy->setToolTip(tr("Copy the whole list to the clipboard"));
    connect(copy, &QPushButton::clicked, this, &DifferencesDialog::copyToClipboard);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &DifferencesDialog::copyToClipboard);
    row->addWidget(copy);
    row->addStretch();
    // An empty confirm label makes the dialog purely informative. With a label, Cancel ends in
    // reject and the confirming button in accept, so the caller must take the dialog's result as
    // the answer.
    if (labels.confirm.isEmpty()) {
        auto* close = button(tr("Close"), QStringLiteral("closeButton"), true, this);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        row->addWidget(close);
    } else {
        auto* cancel = button(tr("Cancel"), QStringLiteral("cancelButton"), false, this);
        auto* confirm = button(labels.confirm, QStringLiteral("confirmButton"), true, this);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
        row->addWidget(cancel);
        row->addWidget(confirm);
    }
    col->addLayout(row);
}

} // namespace tarvek
