#pragma once
// The simulator's control channel: a local (Unix domain) socket that takes one command per line
// and answers each with one line, so a test can play the technician at the field while the
// coupler runs:
//   set SLOT CHANNEL VALUE     pin an input (as --input SLOT.CHANNEL=VALUE)
//   fault SLOT CHANNEL KIND    set a status bit: under, over or break (as --fault)
//   clear SLOT CHANNEL [KIND]  clear the channel's status faults (or only that kind)
//   ping                       answers "ok"
// Answers: "ok" or "error: <why>". Every command is logged as "control: <command>".

#include <QObject>
#include <QString>

class QLocalServer;

namespace tarvek::sim {

class SimCoupler;

class SimControl : public QObject {
    Q_OBJECT
public:
    explicit SimControl(SimCoupler& device, QObject* parent = nullptr);
    ~SimControl() override;

    // Listens on path (a stale socket file there is replaced); false with the reason otherwise.
    bool listen(const QString& path, QString* error);

    // Runs one command line; the answer.
    QString run(const QString& line);

private:
    SimCoupler& m_device;
    QLocalServer* m_server = nullptr;
};

} // namespace tarvek::sim
