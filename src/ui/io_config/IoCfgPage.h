#pragma once
// "IO Configuration": every slot's configuration view with its picture, two per row, and
// "Send", which writes the I/O configuration block and the address table.

#include "coupler/Tarvek.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace tarvek {

class IoCfgPage : public QWidget {
    Q_OBJECT
public:
    explicit IoCfgPage(Tarvek& coupler, QWidget* parent = nullptr);

    QCoro::Task<void> send();
    int rowCount() const { return rows; }

Q_SIGNALS:
    // "Cancel", or a successful "Send": the page wants to be closed.
    void closeRequested();

private:
    static QCoro::Task<void> runSend(QPointer<IoCfgPage> self, Tarvek* coupler);

    Tarvek& coupler;
    int rows = 0;
};

} // namespace tarvek
