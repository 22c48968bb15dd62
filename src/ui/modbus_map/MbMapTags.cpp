// The Modbus map screen's tags: "Import I/O List…", a "Tag" column in the slots' tables and
// "Export Map with Tags".

#include "ui/modbus_map/MbMapPage.h"

#include "checkout/IoList.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "files/RegisterMapCsv.h"
#include "iocheck/IoPoints.h"
#include "ui/checkout/IoTags.h"
#include "ui/modbus_map/DescriptorTable.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <map>

namespace tarvek {

namespace {

// Translates the map's register type into the type used by the I/O points. Types without a
// counterpart, such as none and statusReport, give nullopt, and their rows stay untagged.
std::optional<iocheck::IoPointType> pointType(MbRegTypes type) {
    switch (type) {
    case MbRegTypes::coil:
        return iocheck::IoPointType::coil;
    case MbRegTypes::inputStatus:
        return iocheck::IoPointType::discreteInput;
    case MbRegTypes::input:
        return iocheck::IoPointType::inputRegister;
    case MbRegTypes::holding:
        return iocheck::IoPointType::holdingRegister;
    default:
        return std::nullopt;
    }
}

QPushButton* barButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid white; "
                       "border-radius: 4px; padding: 5px 12px; font-size: 13px; }"
                       "QPushButton:hover { background: rgba(255,255,255,40); }"));
    return b;
}

} // namespace

// If the bar's layout is not a horizontal one, the buttons still become its children and are
// connected, but nothing here positions them.
void MbMapPage::addTagActions(QWidget* bar) {
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    auto* import = barButton(tr("Import I/O List…"), QStringLiteral("importIoListButton"), bar);
    auto* exportTags = barButton(tr("Export Map with Tags"), QStringLiteral("exportMapTagsButton"), bar);
    exportTags->setToolTip(tr("Export the Modbus mapping with the I/O list's tags to a CSV file"));
    if (row) {
        row->addWidget(import);
        row->addWidget(exportTags);
    }
    connect(import, &QPushButton::clicked, this,
            [this] { runOwned(this, importIoList(), tr("Import I/O List failed")); });
    connect(exportTags, &QPushButton::clicked, this,
            [this] { runOwned(this, exportMapWithTags(), tr("Export Map with Tags failed")); });
    // The window's list, once the page stands in its window.
    QTimer::singleShot(0, this, [this] {
        // The constructor calls addTagActions before the page has been put into its window, so
        // this lookup waits for the event loop. The timer is bound to the page and does not run
        // the lambda once the page is destroyed.
        if (IoTags* tags = IoTags::of(this))
            connect(tags, &IoTags::changed, this, &MbMapPage::applyTags, Qt::UniqueConnection);
        applyTags();
    });
}

// Rebuilds the tag column of the slot tables from the current list. Without a list tagOf stays
// empty and setTags takes the column away, so showing and clearing share one path.
void MbMapPage::applyTags() {
    const IoTags* tags = IoTags::of(this);
    const checkout::IoList* list = tags ? tags->listFor(coupler) : nullptr;
    DescriptorTable::TagOf tagOf;
    if (list) {
        // The type is part of the key because Modbus addresses each kind of register separately:
        // coil 5 and holding register 5 are different points.
        std::map<std::pair<iocheck::IoPointType, int>, QString> byAddress;
        // Points without a tag are left out, and the lookup below turns a missing key into an
        // empty text. If two points share a key, the later one wins.
        for (const iocheck::IoPoint& p : iocheck::buildIoPointList(coupler.slots).points)
            if (const QString tag = list->tagOf(p); !tag.isEmpty())
                byAddress[{p.type, p.address}] = tag;
        tagOf = [byAddress](MbRegTypes type, int address) {
            const auto t = pointType(type);
            if (!t)
                return QString();
            const auto it = byAddress.find({*t, address});
            return it == byAddress.end() ? QString() : it->second;
        };
    }
    // The search goes through all levels, as the tables sit inside the panel's scroll area.
    for (QWidget* panel : findChildren<QWidget*>(QStringLiteral("mapPanel")))
        if (panel->property("badge").toString() != QLatin1String("0"))
            for (DescriptorTable* table : panel->findChildren<DescriptorTable*>())
                table->setTags(tagOf);
}

QCoro::Task<bool> MbMapPage::importIoList() {
    // The page may be gone when the import ends. The result lives in the coroutine's own frame, so
    // it is returned either way.
    QPointer<MbMapPage> self(this);
    auto importing = IoTags::importList(this, coupler);
    const bool imported = co_await importing;
    if (self && imported)
        applyTags();
    co_return imported;
}

QCoro::Task<bool> MbMapPage::exportMapWithTags() {
    return runTagExport(QPointer<MbMapPage>(this));
}

QCoro::Task<bool> MbMapPage::runTagExport(QPointer<MbMapPage> self) {
    if (!self)
        co_return false;
    // Checked before the dialog opens, so that nobody picks a file name for an export that cannot
    // happen.
    if (!IoTags::of(self)->listFor(self->coupler)) {
        showToast(self, tr("Import an I/O list first: the map has no tags"), theme::red(), 4);
        co_return false;
    }
    auto asking = FileDialogs::saveFileName(self, tr("Save CSV file"),
                                            self->coupler.alias + QStringLiteral("_registers_tags.csv"),
                                            tr("CSV files (*.csv)"));
    const QString path = co_await asking;
    // Unlike the plain export, a cancelled dialog returns false and leaves the page open.
    if (!self || path.isEmpty())
        co_return false;
    // Looked up again after the wait, because the list may have been replaced or dropped while the
    // dialog was open.
    const checkout::IoList* list = IoTags::of(self)->listFor(self->coupler);
    if (!list)
        co_return false;
    // A failure arrives either as a returned text or as an exception from building or writing the
    // rows; both end up in error, so one branch logs and reports them.
    std::optional<QString> error;
    try {
        error = writeTextFileWhole(path, toCsv(checkout::registerMapRowsWithTags(self->coupler, *list)));
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (error) {
        diagLog(QStringLiteral("Map with tags not written to %1: %2").arg(path, *error));
        showToast(self, tr("Map with tags not written: %1").arg(*error), theme::red(), 6);
        co_return false;
    }
    diagLog(QStringLiteral("CSV file with tags exported successfully: ") + path);
    showToast(self, tr("Map with tags exported: %1").arg(QFileInfo(path).fileName()), theme::green(), 3);
    co_return true;
}

} // namespace tarvek
