#pragma once
// The factory-reset procedure of the progress dialog, without the dialog: the states, their
// messages, the listeners for the coupler's restart notice, the wait for it, the one final
// command, and the rules for closing. The dialog shows state() and message() and forwards its
// closing to dispose().

#include "discovery/DeviceInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace tarvek {

class MulticastListener;

enum class FactoryResetState { initial, waitingForResponse, criticalSection, completed, failed };

// "initial", "waitingForResponse", ...
QString factoryResetStateName(FactoryResetState state);

class FactoryResetProcedure : public QObject {
    Q_OBJECT
public:
    // The waits of the procedure; the defaults are the program's, tests shorten them.
    struct Timings {
        int ackWaitMs = 3000;             // for each command's acknowledgement
        int restartNoticeWaitMs = 300000; // for the user to restart the coupler
        int finalCommandDelayMs = 1000;   // between the restart notice and the final command
        int closeAfterCompletedMs = 2000; // before the listeners close after success
    };

    // What the dialog shows (marked for the window's translation; the dialog translates them).
    static inline const QString messageInitial =
        QStringLiteral(QT_TRANSLATE_NOOP("tarvek::FactoryResetProcedure", "Please wait..."));
    static inline const QString messageWaiting = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::FactoryResetProcedure", "Please restart the device to complete the factory reset routine."));
    static inline const QString messageCritical = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::FactoryResetProcedure", "Device restarted. Sending final reset command..."));
    static inline const QString messageCompleted = QStringLiteral(
        QT_TRANSLATE_NOOP("tarvek::FactoryResetProcedure", "Factory reset completed successfully."));
    static inline const QString messageInitialTimeout = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::FactoryResetProcedure", "Failed to send initial factory reset command (timeout or error)."));
    static inline const QString messageInitialRefused = QStringLiteral(
        QT_TRANSLATE_NOOP("tarvek::FactoryResetProcedure", "Failed to send factory reset command."));
    static inline const QString messageNoResponse = QStringLiteral(
        QT_TRANSLATE_NOOP("tarvek::FactoryResetProcedure",
                          "No response received from device. Please check the device and try again."));
    static inline const QString messageDeviceTimeout = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::FactoryResetProcedure", "Factory reset timed out on TARVEK side, please try again."));
    static inline const QString messageFinalFailed = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::FactoryResetProcedure", "Factory reset failed during final step. Please check the device."));
    static inline const QString messageErrorPrefix =
        QStringLiteral(QT_TRANSLATE_NOOP("tarvek::FactoryResetProcedure", "Error during factory reset: "));

    // entryNumber and device: the dialog's entry (the device's running number and record).
    FactoryResetProcedure(int entryNumber, DeviceInfo device, Timings timings, QObject* parent = nullptr);
    FactoryResetProcedure(int entryNumber, DeviceInfo device, QObject* parent = nullptr)
        : FactoryResetProcedure(entryNumber, std::move(device), Timings{}, parent) {}
    ~FactoryResetProcedure() override;

    // The dialog was created: logs the device and starts sending the initial command.
    void start();
    // The dialog closes (its button or a click outside): unless the reset completed, closes every
    // listener. From then on the state no longer changes; a final step already under way still
    // sends its command and logs its outcome.
    void dispose();

    FactoryResetState state() const { return m_state; }
    QString message() const { return m_message; }
    bool isShown() const { return m_shown; }
    int entryNumber() const { return m_entryNumber; }
    const DeviceInfo& device() const { return m_device; }
    // Listening sockets open for the restart notice (one per interface address).
    int listenerCount() const { return int(m_listeners.size()); }
    // Final commands started (never more than one).
    int finalCommandsStarted() const { return m_finalCommands; }

Q_SIGNALS:
    void stateChanged(tarvek::FactoryResetState state, const QString& message);

private:
    static QCoro::Task<void> _initializeSocket(QPointer<FactoryResetProcedure> self, QByteArray mac,
                                               Timings timings);
    static QCoro::Task<void> _finalStep(QPointer<FactoryResetProcedure> self, QByteArray mac,
                                        Timings timings);

    void setState(FactoryResetState state, const QString& message);
    void openListeners();
    void onDatagram(const QByteArray& data, const QString& from);
    void onWaitTimedOut();
    void closeListeners();

    int m_entryNumber;
    DeviceInfo m_device;
    Timings m_timings;
    FactoryResetState m_state = FactoryResetState::initial;
    QString m_message = messageInitial;
    bool m_shown = true;
    bool m_started = false;
    int m_finalCommands = 0;
    std::vector<std::unique_ptr<MulticastListener>> m_listeners;
    QTimer m_waitTimer;
};

} // namespace tarvek

Q_DECLARE_METATYPE(tarvek::FactoryResetState)
