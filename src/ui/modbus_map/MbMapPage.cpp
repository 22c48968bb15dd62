/*
 * Builds the scrollable page of module panels and runs the plain CSV export. The constructor has
 * the coupler generate its table, then makes one panel for the coupler and one per slot, each with
 * a DescriptorTable per register block, and records the badges of each row for panelRows. The
 * panels are built only once, so they show the map as it stood when the page was created. The
 * export button starts a coroutine that waits for a file dialog; the page can be destroyed
 * meanwhile, so the coroutine works on a guarded pointer.
 */
#include "ui/modbus_map/MbMapPage.h"

#include "common/Log.h"
#include "files/RegisterMapCsv.h"
#include "ui/modbus_map/DescriptorTable.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/PageBar.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/system_config/FormParts.h"
#include "ui/widgets/Assets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvek {

namespace {

// The block column is a little narrower than the picture column's partner on paper, so that two
// panels side by side fit the 1400-wide window with its scroll bar.
constexpr int blockColumnWidth = 480;

// A copy icon: two overlapping sheets.
QIcon copyIcon() {
    QPixmap pm(20, 20);
    // A new pixmap has undefined content, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1.5, 1.5);
    // The front sheet is filled so that it covers the part of the other sheet behind it.
    p.setBrush(QColor(0x1f, 0x5f, 0xbf));
    p.drawRoundedRect(QRectF(7.5, 5.5, 10, 12), 1.5, 1.5);
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

// Picture with its position badge on the left, the block tables in a 500 x 500 column on the right.
QWidget* makePanel(const QString& imagePath, const QString& badge,
                   const std::vector<ModbusDescriptor>& blocks, bool isCoupler, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("mapPanel"));
    // applyTags finds the panels by the name mapPanel and reads this property to leave out the
    // coupler's, badge "0"; changing either here alone breaks the tag column.
    panel->setProperty("badge", badge);
    panel->setStyleSheet(QStringLiteral("QFrame#mapPanel { background: white; border: 1px solid #c9d1db; "
                                        "border-radius: 8px; }"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    // The position badge above the picture, not on it.
    auto* left = new QWidget(panel);
    auto* leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(0, 0, 0, 0);
    leftCol->setSpacing(4);
    auto* mark = new QLabel(badge, left);
    mark->setObjectName(QStringLiteral("positionBadge"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(34, 34);
    mark->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; font-size: 17px;")
                            .arg(theme::css(theme::primaryDark())));
    leftCol->addWidget(mark, 0, Qt::AlignLeft);
    // 38 is the badge's 34 plus the spacing of 4, which leaves 462 for the picture, so that the
    // left column matches the 500 of the block column.
    QLabel* picture = formparts::makeModulePicture(imagePath, 170, 500 - 38, left);
    leftCol->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(left, 0, Qt::AlignTop);

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(blockColumnWidth, 500);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* col = new QWidget;
    col->setObjectName(QStringLiteral("blockColumn"));
    col->setStyleSheet(QStringLiteral("QWidget#blockColumn { background: white; }"));
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 6, 0);
    v->setSpacing(10);
    for (const ModbusDescriptor& d : blocks)
        v->addWidget(new DescriptorTable(d, isCoupler, col));
    v->addStretch(1);
    scroll->setWidget(col);
    row->addWidget(scroll);
    return panel;
}

} // namespace

MbMapPage::MbMapPage(Tarvek& coupler_, QWidget* parent) : QWidget(parent), coupler(coupler_) {
    setObjectName(QStringLiteral("MbMapPage"));
    // A QWidget subclass does not paint its style sheet background unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#MbMapPage { background: %1; }").arg(theme::css(theme::surface())) +
                  formparts::tooltipStyle());
    // Has to run before the panels are made, since they copy couplerDescriptors and each
    // slotMapDescriptor into their tables.
    coupler.generateTarvekModbusTable();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* bar = makePageBar(this, tr("Modbus Mapping"));
    addTagActions(bar);
    outer->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mapContent"));
    content->setStyleSheet(
        QStringLiteral("QWidget#mapContent { background: %1; }").arg(theme::css(theme::surface())));
    scroll->setWidget(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 16, 8, 16);
    col->setSpacing(16);

    // Rows: (coupler, slot 1), (2, 3), (4, 5), (6, 7), (8).
    QList<QList<QWidget*>> panels;
    QStringList first{QStringLiteral("0")};
    QList<QWidget*> firstRow{
        makePanel(couplerImagePath, QStringLiteral("0"), coupler.couplerDescriptors, true, content)};
    // k is the position in coupler.slots, while the badge shows the slotIndex from the slot's
    // configuration. The entry is dereferenced, so no element of slots may be null.
    auto slotPanel = [&](size_t k) {
        const Slot& s = *coupler.slots[k];
        const QString badge = QString::number(s.slotCfg.slotIndex);
        return std::make_pair(badge, makePanel(s.imagePath, badge, s.slotMapDescriptor, false, content));
    };
    // Without slots the coupler stands alone in the first row and the pairing loop below does not
    // run.
    if (!coupler.slots.empty()) {
        auto [badge, w] = slotPanel(0);
        first << badge;
        firstRow << w;
    }
    rows << first;
    panels << firstRow;
    // Takes the remaining slots in pairs. With four slots, k = 1 gives positions 1 and 2, and k =
    // 3 gives position 3 alone, since the inner loop stops at the end of slots.
    for (size_t k = 1; k < coupler.slots.size(); k += 2) {
        QStringList names;
        QList<QWidget*> ws;
        for (size_t j = k; j < std::min(k + 2, coupler.slots.size()); ++j) {
            auto [badge, w] = slotPanel(j);
            names << badge;
            ws << w;
        }
        rows << names;
        panels << ws;
    }
    for (const auto& ws : panels) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // Equal stretches on both sides keep the row centred, also when it holds a single panel.
        row->addStretch(1);
        for (QWidget* w : ws)
            row->addWidget(w);
        row->addStretch(1);
        col->addLayout(row);
    }
    col->addStretch(1);

    auto* button = new QPushButton(copyIcon(), tr("  Export Map"), this);
    button->setObjectName(QStringLiteral("exportMapButton"));
    button->setToolTip(tr("Export Modbus mapping to CSV file"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 24px; "
                       "font-size: 15px; font-weight: 600; padding: 12px 24px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(theme::css(theme::primary()), theme::css(theme::primaryDark())));
    // In a bar of its own under the map, never over a table.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("mapFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("QWidget#mapFooter { background: white; border-top: 1px solid %1; }")
                              .arg(theme::css(theme::border())));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 8, 28, 8);
    footerRow->addStretch(1);
    footerRow->addWidget(button);
    outer->addWidget(footer);
    exportButton = button;
    button->setProperty(floatingActionProperty, true);
    connect(button, &QPushButton::clicked, this,
            [this] { runOwned(this, exportMap(), QStringLiteral("Export Modbus Map failed")); });
}

QList<QStringList> MbMapPage::panelRows() const {
    return rows;
}

void MbMapPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

// The coroutine is static and takes the guarded pointer by value, so its frame holds no plain this
// that could dangle while the dialog is open.
QCoro::Task<bool> MbMapPage::exportMap() {
    return runExport(QPointer<MbMapPage>(this));
}

QCoro::Task<bool> MbMapPage::runExport(QPointer<MbMapPage> self) {
    if (!self)
        co_return false;
    const CsvSaveDialogRequest request = csvSaveDialogRequest(self->coupler);
    QCoro::Task<QString> asking = FileDialogs::saveFileName(self, request.title, request.suggestedName,
                                                            tr("CSV files (*.%1)").arg(request.filter));
    const QString path = co_await std::move(asking);
    // The pointer is null if the page was destroyed during the wait; the coupler reference and the
    // notices below are reached through the page.
    if (!self)
        co_return false;
    // The path is already known, so the callback answers at once instead of opening a dialog; an
    // empty path, from a cancelled dialog, becomes nullopt.
    const CsvExportResult result = exportRegisterMapCsv(
        self->coupler,
        [path](const CsvSaveDialogRequest&) -> std::optional<QString> {
            if (path.isEmpty())
                return std::nullopt;
            return path;
        },
        toastSink(self));
    // Any result other than failed closes the page and returns true, so true alone does not prove
    // that a file was written.
    if (result == CsvExportResult::failed)
        co_return false;
    Q_EMIT self->closeRequested();
    popPage(self);
    co_return true;
}

} // namespace tarvek
