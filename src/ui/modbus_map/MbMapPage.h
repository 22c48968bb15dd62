#pragma once
// "Modbus Mapping": the register blocks of the coupler and of every slot, one panel per module
// in rows of two, and the "Export Map" button that writes the map as CSV.

#include "coupler/Tarvek.h"

#include <QWidget>

#include <functional>

namespace tarvek {

class MbMapPage : public QWidget {
    Q_OBJECT
public:
    explicit MbMapPage(Tarvek& coupler, QWidget* parent = nullptr);

    // Panels per row, top to bottom: the first row holds the coupler ("0") and slot 1.
    QList<QStringList> panelRows() const;

    // The export: asks for a path, writes the CSV text and asks to be closed (also on cancel).
    // False when writing failed (the page then stays open).
    bool exportMap();

    // Test hook for the save dialog: returns the chosen path ("" = cancelled) for a suggested name.
    static std::function<QString(const QString& suggestedName)> saveFileNameForTests;

Q_SIGNALS:
    void closeRequested();

private:
    Tarvek& coupler;
    QList<QStringList> rows;
};

} // namespace tarvek
