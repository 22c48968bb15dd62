#pragma once
// The window's I/O list (tags): imported with "Import I/O List…" (I/O Check, Modbus map) or taken
// from a checkout that was started or resumed, and shown wherever the station's points appear.
// It is kept with the modules it was read for: a station with other modules shows no tags.
//
//   const checkout::IoList* list = IoTags::of(this)->listFor(coupler);   // nullptr: no tags
//   auto importing = IoTags::importList(this, coupler);                  // asks for the file
//   const bool imported = co_await importing;

#include "checkout/Checkout.h"
#include "checkout/IoList.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

class QWidget;

namespace tarvek {

class Tarvek;

class IoTags : public QObject {
    Q_OBJECT
public:
    // The list of the window that holds `context` (made on first use, owned by that window).
    static IoTags* of(QWidget* context);

    // The list when it was read for the modules the coupler holds now; nullptr otherwise.
    const checkout::IoList* listFor(const Tarvek& coupler) const;
    void set(const checkout::IoList& list, const Tarvek& coupler);

    // "Import I/O List…": asks for a CSV file and reads it for the coupler's station. A refused
    // list is shown with the line number of every problem and nothing is imported; a file that
    // cannot be read is told in red. True when a list was imported.
    static QCoro::Task<bool> importList(QWidget* context, Tarvek& coupler);

    // The title of the refusal dialog.
    static QString refusedTitle();

Q_SIGNALS:
    void changed();

private:
    explicit IoTags(QObject* parent);
    std::optional<checkout::IoList> m_list;
    QStringList m_modules;
};

} // namespace tarvek
