#pragma once
// "I/O Check": every channel of the connected station live, one panel per slot in rack order
// (discrete channels as lamps, analog channels as value and bar, temperatures in °C or °F,
// status bits as named lamps, stale blocks greyed with the reason), a 60-second trend of a chosen
// channel, pause and rate, and force controls for outputs behind a confirmation asked once per
// connection. Leaving the screen releases every force.

#include "iocheck/IoCheck.h"
#include "iocheck/IoLinkWatch.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tarvek {

class Tarvek;
class StatusDot;
class CheckoutPanel;

// The trend plot: the last 60 seconds of one channel.
class IoTrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit IoTrendPlot(QWidget* parent = nullptr);
    void clear();
    void add(qint64 msecs, double value);
    // Greys the line out while the channel's block is stale (the last values stay drawn).
    void setStale(bool stale);
    bool isStale() const { return m_stale; }
    int sampleCount() const { return int(m_samples.size()); }
    QSize sizeHint() const override { return {600, 140}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::deque<std::pair<qint64, double>> m_samples;
    bool m_stale = false;
};

class IoCheckPage : public QWidget {
    Q_OBJECT
public:
    explicit IoCheckPage(Tarvek& coupler, QWidget* parent = nullptr);
    ~IoCheckPage() override;

    static const QString confirmText;

    iocheck::IoCheck& check() { return *m_check; }
    std::shared_ptr<iocheck::IoCheck> sharedCheck() const { return m_check; }
    int snapshotsShown() const { return m_snapshots; }
    // The link's last message ("Connection lost: … — retrying", "Reconnected after 6.2 s"); empty
    // while nothing happened.
    QString linkStatus() const;
    iocheck::IoLinkWatch& link() { return m_link; }

    // Forces an output through the same path as its control (confirmation included).
    void requestForce(int slot, int channel, double value);
    // Writes back what one output held before it was forced (nothing when it is not forced).
    void requestRelease(int slot, int channel);
    void releaseAll();

    // Checkout mode (ui/checkout/CheckoutPanel) hooks into the screen: a box at the end of point
    // k's row (k as check().points()), hidden until used; showing or hiding point k's row (a slot
    // panel without a shown row is hidden); a step asked before an output is forced, after its
    // confirmation (false: nothing is forced).
    QWidget* pointCell(size_t k) const;
    void setPointShown(size_t k, bool shown);
    std::function<QCoro::Task<bool>(int slot, int channel)> beforeForce;
    CheckoutPanel* checkoutPanel() const { return m_checkout; }

Q_SIGNALS:
    void closeRequested();
    void snapshotShown();
    void snapshotTaken(const iocheck::IoSnapshot& snapshot);
    void linkReconnected();
    void forcesChanged();

private:
    struct PointRow {
        QWidget* row = nullptr;
        QGridLayout* grid = nullptr; // the panel's rows, and this point's row in it
        int gridRow = 0;
        QWidget* cell = nullptr; // the checkout's box
        StatusDot* lamp = nullptr;
        QLabel* value = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* forced = nullptr;
        QCheckBox* coilSwitch = nullptr; // ticked: forced to 1
        QPushButton* forceOff = nullptr; // forces a coil to 0
        QPushButton* release = nullptr;  // releases this output
        QSpinBox* registerBox = nullptr;
        int barMax = 0;     // the bar's full scale in raw units
        bool stale = false; // as last shown
    };
    struct StatusRow {
        StatusDot* lamp = nullptr;
        QLabel* name = nullptr;
    };

    QWidget* buildPanel(int slot, QWidget* parent);
    void tick();
    void rememberRateAndUnit();
    QCoro::Task<void> cycle();
    QCoro::Task<void> forceFlow(int slot, int channel, double value);
    QCoro::Task<void> releaseFlow();
    QCoro::Task<void> releaseOneFlow(int slot, int channel);
    void showRowStale(PointRow& row, bool stale);
    void showSnapshot(const iocheck::IoSnapshot& snap);
    void showLink(const iocheck::IoLinkWatch::Step& step);
    void applyLateLimit();
    void refreshForceMarks();
    QString temperatureText(const iocheck::IoPoint& p, double value) const;

    Tarvek& m_coupler;
    std::shared_ptr<iocheck::IoCheck> m_check; // shared with a release that outlives the page
    // A lost connection is tried again from here while the screen is open; the window's own hook
    // (kept, and called as before) leaves the link to this screen meanwhile.
    iocheck::IoLinkWatch m_link;
    std::function<void(const QString&)> m_previousHook;
    QLabel* m_linkStatus = nullptr;
    bool m_stopped = false;            // the modules changed: nothing more is read or written
    std::vector<PointRow> m_rows;      // as the point list
    std::vector<StatusRow> m_status;   // as the status list
    std::vector<QLabel*> m_staleNotes; // per slot (index slot - 1)
    QTimer* m_timer = nullptr;
    QPushButton* m_pause = nullptr;
    QSpinBox* m_rate = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_trendChoice = nullptr;
    IoTrendPlot* m_trend = nullptr;
    bool m_busy = false;
    int m_snapshots = 0;
    std::optional<QCoro::Task<void>> m_running;
    CheckoutPanel* m_checkout = nullptr;
};

} // namespace tarvek
