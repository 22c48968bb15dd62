#pragma once
// A start-up probe for the window benchmark: with TARVEK_FIRST_PAINT=1 in the environment, the
// program writes one line to stderr as soon as its first window has been exposed and drawn, then
// quits:
//   first-paint monotonic-us=<CLOCK_MONOTONIC in microseconds> vmhwm-kib=<peak resident memory>
// With TARVEK_FIRST_PAINT_SMAPS=<file> as well, a copy of /proc/self/smaps at that moment is
// written to <file> (which mappings the peak is made of). Without the variables nothing is installed.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace tarvek {

namespace firstpaint {

inline long long peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The exposed window is drawn and flushed while this event is handled; the report runs
        // once that is done.
        if (!m_seen && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                m_seen = true;
                QTimer::singleShot(0, this, [] {
                    timespec now{};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    std::fprintf(stderr, "first-paint monotonic-us=%lld vmhwm-kib=%lld\n",
                                 static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000,
                                 peakResidentKiB());
                    std::fflush(stderr);
                    const QString copy = qEnvironmentVariable("TARVEK_FIRST_PAINT_SMAPS");
                    QFile smaps(QStringLiteral("/proc/self/smaps"));
                    QFile out(copy);
                    if (!copy.isEmpty() && smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                        out.write(smaps.readAll());
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace firstpaint

// Installs the probe when TARVEK_FIRST_PAINT=1; call after the application object exists.
inline void installFirstPaintReport() {
    if (qEnvironmentVariableIntValue("TARVEK_FIRST_PAINT") != 1)
        return;
    QCoreApplication::instance()->installEventFilter(new firstpaint::Probe(QCoreApplication::instance()));
}

} // namespace tarvek
