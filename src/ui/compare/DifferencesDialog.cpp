#include "ui/compare/DifferencesDialog.h"

#include "ui/shell/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvek {

namespace {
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
} // namespace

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
        auto* table = new QTableWidget(int(differences.size()), 3, this);
        table->setObjectName(QStringLiteral("differencesTable"));
        table->setHorizontalHeaderLabels({tr("Setting"), labels.sideA, labels.sideB});
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
        const QColor removed(0xfd, 0xe2, 0xe1);
        const QColor added(0xdd, 0xf4, 0xe4);
        for (int row = 0; row < int(differences.size()); ++row) {
            const compare::Difference& d = differences[size_t(row)];
            auto* path = new QTableWidgetItem(d.path());
            auto* a = new QTableWidgetItem(d.a);
            auto* b = new QTableWidgetItem(d.b);
            // The changed values are highlighted: the old one in red, the new one in green.
            a->setBackground(removed);
            b->setBackground(added);
            table->setItem(row, 0, path);
            table->setItem(row, 1, a);
            table->setItem(row, 2, b);
        }
        table->setMinimumSize(680, std::min(420, 60 + 30 * int(differences.size())));
        col->addWidget(table, 1);
    }

    auto* row = new QHBoxLayout;
    row->addStretch();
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
