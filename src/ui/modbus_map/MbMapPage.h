#pragma once
// "Modbus Mapping": the register blocks of the coupler and of every slot, one panel per module
// in rows of two, and the "Export Map" button that writes the map as CSV.

#include "coupler/Tarvek.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarvek {

class MbMapPage : public QWidget {
    Q_OBJECT
public:
    explicit MbMapPage(Tarvek& coupler, QWidget* parent = nullptr);

    // Panels per row, top to bottom: the first row holds the coupler ("0") and slot 1.
    QList<QStringList> panelRows() const;

    // The export: asks for a path (FileDialogs, so tests can answer), writes the CSV text and
    // closes the page (also on cancel). False when writing failed: a red notice, the page stays.
    QCoro::Task<bool> exportMap();

    // "Import I/O List…" (the window's tags, shown in a "Tag" column of the slots' tables) and
    // "Export Map with Tags": the map's CSV with the tag and description of each tagged point.
    // The page stays open. False when nothing was imported or written (a notice says why).
    QCoro::Task<bool> importIoList();
    QCoro::Task<bool> exportMapWithTags();

protected:
    void resizeEvent(QResizeEvent* event) override;

Q_SIGNALS:
    void closeRequested();

private:
    static QCoro::Task<bool> runExport(QPointer<MbMapPage> self);
    static QCoro::Task<bool> runTagExport(QPointer<MbMapPage> self);
    void addTagActions(QWidget* bar);
    void applyTags();

    Tarvek& coupler;
    QList<QStringList> rows;
    QWidget* exportButton = nullptr;
};

} // namespace tarvek
