/*
 * Shows the coupler's points live and lets the user force outputs and release them. A timer starts
 * cycles that step the link watch, poll, and pass the snapshot to the rows, status lamps and
 * trend. Forcing and releasing run as separate coroutines on the shared IoCheck, and
 * refreshForceMarks copies its force list back into the controls. The vectors m_rows and m_status
 * use the same indexes as the IoCheck's point and status lists, so their order must agree.
 * Coroutines test a QPointer after waiting, since the page may be closed meanwhile; forces still
 * held then are released in the background.
 */
#include "ui/iocheck/IoCheckPage.h"

#include "modules/AnalogScale.h"

#include "ui/checkout/CheckoutPanel.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "common/OneShot.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "ui/iocheck/IoReleases.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Language.h"
#include "ui/shell/PageBar.h"
#include "ui/shell/SafetyBanner.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/StatusDot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tarvek {

using namespace iocheck;

namespace {

// Used both for dropping old samples and for the horizontal scale. The "-60 s" label in paintEvent
// is written out separately and has to change with it.
constexpr qint64 trendWindowMs = 60000;

// Full scale of the bars in raw units: an analog input's nominal full-scale signal reads 27648,
// an analog output takes 0 to 4095; temperatures show -50 to 250 °C in tenths.
constexpr int analogInputFullScale = analogscale::inputFullScale;
constexpr int analogOutputFullScale = analogscale::outputFullScale;
// The bar has 1000 steps across 300 degrees, so one step is 0.3 degrees.
constexpr int temperatureBarScale = 1000;

QString barStyle(bool stale) {
    return QStringLiteral("QProgressBar { background: #e6e9ee; border: none; border-radius: 3px; } "
                          "QProgressBar::chunk { background: %1; border-radius: 3px; }")
        .arg(stale ? QStringLiteral("#c8c8c8") : theme::css(theme::primary()));
}

// The connection a confirmation was given for (only its identity); a new connection asks again.
std::weak_ptr<const void> g_confirmedFor;

} // namespace

// The macro marks the text for translation but leaves it in English here. forceFlow translates it
// when the dialog is built, so the language in use at that moment applies.
const QString IoCheckPage::confirmText = QStringLiteral(QT_TRANSLATE_NOOP(
    "tarvek::IoCheckPage",
    "Forcing outputs moves the machine connected to them. Make sure nobody and nothing can be hurt "
    "before you go on. Every force is released when you leave the I/O check."));

// ---- trend ----------------------------------------------------------------------------------

IoTrendPlot::IoTrendPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ioTrend"));
    setMinimumHeight(120);
}

void IoTrendPlot::clear() {
    m_samples.clear();
    update();
}

// Samples must arrive in time order, because old ones are dropped from the front until one is
// young enough. With msecs = 100000, samples before 40000 go and one at exactly 40000 stays.
void IoTrendPlot::add(qint64 msecs, double value) {
    m_samples.emplace_back(msecs, value);
    while (!m_samples.empty() && m_samples.front().first < msecs - trendWindowMs)
        m_samples.pop_front();
    update();
}

void IoTrendPlot::setStale(bool stale) {
    // Called with each snapshot for the chosen channel, so an unchanged state returns without
    // asking for another repaint.
    if (stale == m_stale)
        return;
    m_stale = stale;
    update();
}

void IoTrendPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the scale numbers on the left (48) and the time labels below
    // (20).
    const QRectF area = QRectF(rect()).adjusted(48, 8, -8, -20);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(theme::border(), 1));
    p.drawRect(area);
    p.setPen(Qt::darkGray);
    p.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignLeft,
               QStringLiteral("-60 s"));
    p.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), 16), Qt::AlignRight, tr("now"));
    if (m_samples.empty())
        return;
    double lo = m_samples.front().second, hi = lo;
    for (const auto& [t, v] : m_samples) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A flat line would make hi - lo zero and the division for y below meaningless. Samples that
    // are all 5 get the scale 4 to 6, which puts the line at half height.
    if (hi - lo < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    p.drawText(QRectF(0, area.top() - 6, 44, 14), Qt::AlignRight, shownNumber(hi, 'g', 5));
    p.drawText(QRectF(0, area.bottom() - 8, 44, 14), Qt::AlignRight, shownNumber(lo, 'g', 5));
    // The right edge is the time of the newest sample, not the clock, so the curve stands still
    // while no samples come in. In an area 400 wide, a sample 30000 ms older than the newest lies
    // 200 left of the edge. The y axis of Qt grows downwards, so values are subtracted from the
    // bottom.
    const qint64 end = m_samples.back().first;
    QPainterPath path;
    bool first = true;
    for (const auto& [t, v] : m_samples) {
        const double x = area.right() - double(end - t) / trendWindowMs * area.width();
        const double y = area.bottom() - (v - lo) / (hi - lo) * area.height();
        if (first)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
        first = false;
    }
    p.setPen(QPen(m_stale ? QColor(0xc8, 0xc8, 0xc8) : theme::primary(), 2));
    p.drawPath(path);
    if (m_stale) {
        p.setPen(Qt::darkGray);
        p.drawText(area.adjusted(0, 4, -6, 0), Qt::AlignRight | Qt::AlignTop, tr("stale"));
    }
}

// ---- page -----------------------------------------------------------------------------------

IoCheckPage::IoCheckPage(Tarvek& coupler, QWidget* parent)
    : QWidget(parent), m_coupler(coupler), m_check(std::make_shared<IoCheck>(coupler)), m_link(coupler) {
    IoReleases::track(m_check);
    m_previousHook = coupler.onConnectionLost;
    // The hook captures copies and not the page. The link watch hears of the loss first, then the
    // earlier hook. The destructor puts the earlier hook back, so code that replaces the hook
    // while the page lives must restore it before the page goes.
    coupler.onConnectionLost = [link = m_link, previous = m_previousHook](const QString& why) mutable {
        link.connectionLost(why);
        if (previous)
            previous(why);
    };
    setObjectName(QStringLiteral("ioCheckPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#ioCheckPage { background: %1; }").arg(theme::css(theme::surface())));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makePageBar(this, tr("I/O Check")));

    // Controls: pause, rate, unit, release all; the trend below them.
    auto* controls = new QWidget(this);
    auto* bar = new QHBoxLayout(controls);
    bar->setContentsMargins(16, 8, 16, 4);
    m_pause = new QPushButton(tr("Pause"), controls);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_pause->setCheckable(true);
    // Toggling changes the caption alone. tick() reads the button's state, so a cycle already
    // under way still finishes and shows its snapshot.
    connect(m_pause, &QPushButton::toggled, this,
            [this](bool on) { m_pause->setText(on ? tr("Resume") : tr("Pause")); });
    bar->addWidget(m_pause);
    bar->addWidget(new QLabel(tr("Rate (per second)"), controls));
    m_rate = new QSpinBox(controls);
    m_rate->setObjectName(QStringLiteral("rateBox"));
    m_rate->setAccessibleName(tr("Rate (per second)"));
    m_rate->setRange(1, 20);
    m_rate->setValue(IoCheck::defaultRatePerSecond);
    bar->addWidget(m_rate);
    bar->addWidget(new QLabel(tr("Temperature"), controls));
    m_unit = new QComboBox(controls);
    m_unit->setObjectName(QStringLiteral("unitBox"));
    // The order matters: temperatureText and the remembered setting take index 1 as °F and index 0
    // as °C.
    m_unit->addItems({QStringLiteral("°C"), QStringLiteral("°F")});
    bar->addWidget(m_unit);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(tr("Trend"), controls));
    m_trendChoice = new QComboBox(controls);
    m_trendChoice->setObjectName(QStringLiteral("trendChoice"));
    bar->addWidget(m_trendChoice, 1);
    auto* release = new QPushButton(tr("Release All"), controls);
    release->setObjectName(QStringLiteral("releaseAllButton"));
    release->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 4px; "
                                          "padding: 6px 14px; }")
                               .arg(theme::css(theme::red())));
    connect(release, &QPushButton::clicked, this, [this] { releaseAll(); });
    bar->addWidget(release);
    outer->addWidget(controls);
    m_linkStatus = new QLabel(this);
    m_linkStatus->setObjectName(QStringLiteral("ioLinkStatus"));
    m_linkStatus->setWordWrap(true);
    m_linkStatus->setContentsMargins(16, 0, 16, 4);
    m_linkStatus->hide();
    outer->addWidget(m_linkStatus);
    m_trend = new IoTrendPlot(this);
    auto* trendBox = new QWidget(this);
    auto* trendRow = new QHBoxLayout(trendBox);
    trendRow->setContentsMargins(16, 0, 16, 8);
    trendRow->addWidget(m_trend);
    outer->addWidget(trendBox);

    // One panel per slot in rack order, two per row.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 8, 16, 16);
    grid->setSpacing(12);
    const IoPointList& list = m_check->points();
    // Both vectors get their full size before the panels are built, because buildPanel writes into
    // them by point and status index.
    m_rows.resize(list.points.size());
    m_status.resize(list.status.size());
    for (size_t s = 0; s < m_coupler.slots.size(); ++s) {
        QWidget* panel = buildPanel(int(s) + 1, content);
        grid->addWidget(panel, int(s) / 2, int(s) % 2, Qt::AlignTop);
    }
    // The row below the last panel takes the spare height and keeps the panels at the top. Five
    // slots fill rows 0 to 2, and the stretch goes to row (5 + 1) / 2 = 3.
    grid->setRowStretch(int(m_coupler.slots.size() + 1) / 2, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Bit points are left out of the choice, so the combo's own index differs from the point's.
    // The point index travels as item data, and showSnapshot reads it back.
    for (size_t k = 0; k < list.points.size(); ++k) {
        const IoPoint& p = list.points[k];
        if (p.type == IoPointType::inputRegister || p.type == IoPointType::holdingRegister)
            m_trendChoice->addItem(tr("Slot %1 %2 channel %3 (%4)")
                                       .arg(p.slot)
                                       .arg(p.model)
                                       .arg(p.channel)
                                       .arg(p.registerText()),
                                   int(k));
    }
    // Samples of two channels or of two units must not share one curve and scale, so a change of
    // either starts the trend afresh.
    connect(m_trendChoice, &QComboBox::currentIndexChanged, m_trend, &IoTrendPlot::clear);
    connect(m_unit, &QComboBox::currentIndexChanged, m_trend, &IoTrendPlot::clear);

    m_timer = new QTimer(this);
    // Whole milliseconds: 20 per second gives 50, 3 per second gives 333. The box's minimum of 1
    // keeps the divisor from being zero.
    m_timer->setInterval(1000 / m_rate->value());
    connect(m_rate, &QSpinBox::valueChanged, this, [this](int rate) {
        m_timer->setInterval(1000 / rate);
        applyLateLimit();
    });
    applyLateLimit();
    connect(m_timer, &QTimer::timeout, this, &IoCheckPage::tick);
    m_timer->start();
    // Runs the first cycle as soon as the event loop turns, instead of one full interval later.
    QTimer::singleShot(0, this, &IoCheckPage::tick);
    rememberRateAndUnit();
    // The panel receives a reference to this page, so it is made last, when the controls, rows and
    // timer exist. It is then placed directly under the control bar.
    m_checkout = new CheckoutPanel(*this, coupler, this);
    outer->insertWidget(outer->indexOf(controls) + 1, m_checkout);
}

void IoCheckPage::rememberRateAndUnit() {
    // The rate and unit of last time, once the page stands in a window that remembers them; every
    // change is remembered from then on.
    QTimer::singleShot(0, this, [this] {
        AppSettings* settings = AppSettings::find(this);
        if (!settings)
            return;
        // Restored before the saving connections below are made, so restoring does not write the
        // settings back. The connections from the constructor do fire: the timer interval and the
        // late limit follow a changed rate.
        m_rate->setValue(settings->ioCheckRate(m_rate->value(), m_rate->minimum(), m_rate->maximum()));
        m_unit->setCurrentIndex(settings->temperatureUnit(QStringLiteral("C")) == QLatin1String("F") ? 1 : 0);
        // The settings object may be destroyed before this page, so the handlers hold it through a
        // QPointer and test it.
        QPointer<AppSettings> kept(settings);
        connect(m_rate, &QSpinBox::valueChanged, this, [kept](int rate) {
            if (kept)
                kept->setIoCheckRate(rate);
        });
        connect(m_unit, &QComboBox::currentIndexChanged, this, [kept](int index) {
            if (kept)
                kept->setTemperatureUnit(index == 1 ? QStringLiteral("F") : QStringLiteral("C"));
        });
    });
}

IoCheckPage::~IoCheckPage() {
    delete m_checkout; // it reads this page
    m_checkout = nullptr;
    // This removes the page's chained hook. With the link down, the earlier hook is then called
    // directly, with the status text if the screen had stopped for changed modules, otherwise with
    // the link watch's last reason.
    m_coupler.onConnectionLost = m_previousHook;
    // A link still down when the screen closes is the window's to report now.
    if (!m_link.isUp() && m_previousHook)
        m_previousHook(m_stopped ? m_linkStatus->text() : m_link.lastReason());
    // Leaving releases every force; the release goes on after the page is gone.
    if (!m_check->forces().empty()) {
        // window() returns the page itself when it stands in no other window. That widget is being
        // destroyed, so the pointer stays null and a failed release goes to the log alone.
        QPointer<QWidget> window = this->window() != this ? this->window() : nullptr;
        // What the banner needs is taken now: the coupler's texts as last read and each force.
        const ForcedOutputsReport before = ForcedOutputsReport::from(m_coupler, m_check->forces(), QString());
        // The callback captures the window pointer and the prepared report, not the page, so it
        // may run after the destructor has ended.
        IoReleases::release(m_check, [window, before](const QStringList& notReleased) {
            if (notReleased.isEmpty())
                return;
            const QString text = tr("Forces not released: ") + notReleased.join(QStringLiteral("; "));
            diagLog(text);
            ForcedOutputsReport report = before;
            report.reason = text;
            // Only the outputs whose release failed are still forced.
            std::erase_if(report.forces, [&notReleased](const IoForce& f) {
                // A failure line is matched to its force by its beginning, so those lines must
                // keep starting with the text pointName gives for the output.
                const QString name = pointName(f.point);
                return std::none_of(notReleased.begin(), notReleased.end(),
                                    [&name](const QString& line) { return line.startsWith(name); });
            });
            // Queued: the release may end at once, while the window itself is being torn down.
            if (window)
                QMetaObject::invokeMethod(
                    window,
                    [window, text, report] {
                        if (SafetyBanner* banner = SafetyBanner::of(window))
                            banner->report(report);
                        else
                            showToast(window, text, theme::red(), 8);
                    },
                    Qt::QueuedConnection);
        });
    }
}

// The slot number counts from 1. Fills the m_rows and m_status entries that belong to this slot
// and leaves the others alone, so one call per slot completes both vectors.
QWidget* IoCheckPage::buildPanel(int slot, QWidget* parent) {
    const IoPointList& list = m_check->points();
    const Slot& model = *m_coupler.slots[size_t(slot - 1)];
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("ioPanel"));
    panel->setProperty("slot", slot);
    panel->setStyleSheet(QStringLiteral("QFrame#ioPanel { background: white; border: 1px solid #c9d1db; "
                                        "border-radius: 8px; }"));
    auto* column = new QVBoxLayout(panel);
    auto* title = new QLabel(tr("<b>Slot %1</b> &nbsp; %2").arg(slot).arg(model.name()), panel);
    column->addWidget(title);
    auto* stale = new QLabel(panel);
    stale->setObjectName(QStringLiteral("staleNote"));
    stale->setStyleSheet(QStringLiteral("color: #888888;"));
    stale->setWordWrap(true);
    stale->hide();
    column->addWidget(stale);
    // Gaps are filled with null: slot 3 on an empty vector gives three entries, the first two null
    // until their panels are built. showSnapshot skips null entries.
    if (m_staleNotes.size() < size_t(slot))
        m_staleNotes.resize(size_t(slot), nullptr);
    m_staleNotes[size_t(slot - 1)] = stale;

    auto* rows = new QGridLayout();
    rows->setHorizontalSpacing(8);
    int r = 0;
    for (size_t k = 0; k < list.points.size(); ++k) {
        const IoPoint& p = list.points[k];
        if (p.slot != slot)
            continue;
        PointRow& row = m_rows[k];
        row.row = panel;
        const QString kind = p.isOutput() ? tr("Out") : tr("In");
        auto* name = new QLabel(QStringLiteral("%1 %2").arg(kind).arg(p.channel), panel);
        name->setToolTip(p.registerText());
        rows->addWidget(name, r, 0);
        auto* address = new QLabel(p.registerText(), panel);
        address->setStyleSheet(QStringLiteral("color: #6b7785;"));
        rows->addWidget(address, r, 1);
        // A row has either a lamp or a value with its bar. showSnapshot decides by which pointer
        // is set, so the unused ones must stay null.
        if (isBitType(p.type)) {
            row.lamp = new StatusDot(14, panel);
            row.lamp->setObjectName(QStringLiteral("lamp_%1_%2_%3").arg(slot).arg(kind).arg(p.channel));
            rows->addWidget(row.lamp, r, 2);
        } else {
            row.value = new QLabel(QStringLiteral("-"), panel);
            row.value->setObjectName(QStringLiteral("value_%1_%2_%3").arg(slot).arg(kind).arg(p.channel));
            row.value->setMinimumWidth(70);
            rows->addWidget(row.value, r, 2);
            row.bar = new QProgressBar(panel);
            row.bar->setObjectName(QStringLiteral("bar_%1_%2_%3").arg(slot).arg(kind).arg(p.channel));
            row.bar->setTextVisible(false);
            row.bar->setFixedHeight(8);
            // Temperature is tested first; otherwise such a point would fall through to one of the
            // analog scales. barMax is kept in the row because showSnapshot clamps analog values
            // to it.
            row.barMax = p.isTemperature()                        ? temperatureBarScale
                         : p.type == IoPointType::holdingRegister ? analogOutputFullScale
                                                                  : analogInputFullScale;
            row.bar->setRange(0, row.barMax);
            row.bar->setStyleSheet(barStyle(false));
            rows->addWidget(row.bar, r, 3);
        }
        if (p.isOutput()) {
            // Copied out so that the handlers below capture plain numbers and not a reference into
            // the point list.
            const int slotNo = p.slot, channel = p.channel;
            if (p.type == IoPointType::coil) {
                row.coilSwitch = new QCheckBox(tr("Force on"), panel);
                row.coilSwitch->setObjectName(QStringLiteral("force_%1_%2").arg(slotNo).arg(channel));
                row.coilSwitch->setToolTip(tr("Ticked: forced to 1. Untick to release the output."));
                // The box follows the forces, not the click: ticked once the force to 1 was
                // confirmed and written, unticked again by a release.
                connect(row.coilSwitch, &QCheckBox::clicked, this, [this, slotNo, channel](bool on) {
                    // Qt has already toggled the box by now, so it is first set back to the
                    // current force state, while the parameter on still holds what the user
                    // clicked. Setting it from code does not emit clicked, so this handler is not
                    // entered again.
                    refreshForceMarks();
                    if (on)
                        requestForce(slotNo, channel, 1);
                    else
                        requestRelease(slotNo, channel);
                });
                rows->addWidget(row.coilSwitch, r, 4);
                row.forceOff = new QPushButton(tr("Force 0"), panel);
                row.forceOff->setObjectName(QStringLiteral("forceOff_%1_%2").arg(slotNo).arg(channel));
                row.forceOff->setToolTip(tr("Force this output to 0"));
                connect(row.forceOff, &QPushButton::clicked, this,
                        [this, slotNo, channel] { requestForce(slotNo, channel, 0); });
                rows->addWidget(row.forceOff, r, 5);
            } else {
                row.registerBox = new QSpinBox(panel);
                row.registerBox->setObjectName(QStringLiteral("force_%1_%2").arg(slotNo).arg(channel));
                // The range of one unsigned 16-bit register. forceFlow still asks the IoCheck
                // whether the value is acceptable for the channel.
                row.registerBox->setRange(0, 65535);
                rows->addWidget(row.registerBox, r, 4);
                auto* go = new QPushButton(tr("Force"), panel);
                QSpinBox* box = row.registerBox;
                connect(go, &QPushButton::clicked, this,
                        [this, slotNo, channel, box] { requestForce(slotNo, channel, box->value()); });
                rows->addWidget(go, r, 5);
            }
            row.release = new QPushButton(tr("Release"), panel);
            row.release->setObjectName(QStringLiteral("release_%1_%2").arg(slotNo).arg(channel));
            row.release->setToolTip(tr("Write back the value this output had before it was forced"));
            // Stays off until refreshForceMarks finds a force on this output.
            row.release->setEnabled(false);
            connect(row.release, &QPushButton::clicked, this,
                    [this, slotNo, channel] { requestRelease(slotNo, channel); });
            rows->addWidget(row.release, r, 7);
            row.forced = new QLabel(tr("FORCED"), panel);
            row.forced->setObjectName(QStringLiteral("forced_%1_%2").arg(slotNo).arg(channel));
            row.forced->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 3px; "
                                                     "padding: 1px 4px; font-weight: bold;")
                                          .arg(theme::css(theme::orange())));
            // Its place is kept while hidden: showing it does not move the row's other columns.
            QSizePolicy keep = row.forced->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            row.forced->setSizePolicy(keep);
            row.forced->hide();
            rows->addWidget(row.forced, r, 6);
        }
        row.grid = rows;
        row.gridRow = r;
        row.cell = new QWidget(panel);
        row.cell->setObjectName(QStringLiteral("pointCell_%1_%2_%3").arg(slot).arg(kind).arg(p.channel));
        row.cell->hide();
        rows->addWidget(row.cell, r, 8);
        ++r;
    }
    rows->setColumnStretch(3, 1);
    column->addLayout(rows);

    // Owned here until it joins the column (a slot without status bits has none to show).
    auto statusGrid = std::make_unique<QGridLayout>();
    int n = 0;
    for (size_t b = 0; b < list.status.size(); ++b) {
        if (list.status[b].slot != slot)
            continue;
        StatusRow& row = m_status[b];
        row.lamp = new StatusDot(10, panel);
        row.name = new QLabel(list.status[b].name, panel);
        row.name->setStyleSheet(QStringLiteral("font-size: 11px;"));
        statusGrid->addWidget(row.lamp, n / 2, (n % 2) * 2);
        statusGrid->addWidget(row.name, n / 2, (n % 2) * 2 + 1);
        ++n;
    }
    if (n > 0) {
        column->addWidget(new QLabel(tr("<b>Status</b>"), panel));
        // addLayout makes the panel's layout the owner, so the unique_ptr has to let go; otherwise
        // the grid would be deleted on return.
        column->addLayout(statusGrid.release());
    }
    return panel;
}

QString IoCheckPage::linkStatus() const {
    return m_linkStatus->text();
}

// Runs at construction and after each rate change, since the limit depends on the rate. A timeout
// equal to the default counts as not chosen and is passed as no value.
void IoCheckPage::applyLateLimit() {
    // The window's Reply Timeout, when the user changed it, is the block deadline as well.
    const std::optional<int> chosen = m_coupler.requestTimeoutMs != Tarvek::defaultRequestTimeoutMs
                                          ? std::optional<int>(m_coupler.requestTimeoutMs)
                                          : std::nullopt;
    m_check->lateLimitMs = IoCheck::lateLimitFor(m_rate->value(), chosen);
}

void IoCheckPage::showLink(const IoLinkWatch::Step& step) {
    const bool good = step.event == IoLinkWatch::Event::reconnected;
    QString text = step.text;
    if (step.event == IoLinkWatch::Event::lost && !m_check->forces().empty()) {
        // Nothing is written again by itself: the forces ended with the connection. The window's
        // banner keeps saying so after this screen is gone.
        QStringList ended;
        // Takes the forces out of the IoCheck before reporting them. The returned list feeds both
        // the banner and the status text, and the refresh below then finds nothing forced and
        // clears the marks.
        std::vector<IoForce> forces = m_check->forgetForces();
        for (const IoForce& f : forces)
            ended << pointName(f.point);
        if (SafetyBanner* banner = SafetyBanner::of(this))
            banner->report(ForcedOutputsReport::from(
                m_coupler, forces, tr("The connection was lost while they were forced: ") + step.text));
        text +=
            QStringLiteral(". The forces ended with the connection (%1); on link loss the coupler "
                           "applies %2 (keepalive %3, as last read)")
                .arg(ended.join(QStringLiteral(", ")), couplertexts::linkDownText(m_coupler.linkDownBehavior),
                     couplertexts::keepaliveText(m_coupler));
        refreshForceMarks();
    }
    m_linkStatus->setText(text);
    m_linkStatus->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                                    .arg(theme::css(good ? theme::green() : theme::red())));
    m_linkStatus->show();
    // Emitted after the label is updated, so a receiver that calls linkStatus() reads the new
    // text.
    if (good)
        Q_EMIT linkReconnected();
}

void IoCheckPage::tick() {
    // One cycle at a time: ticks that come while one is running are skipped, not queued. At 20 per
    // second, a cycle of 120 ms lets the ticks at 50 and 100 ms pass.
    if (m_busy || m_stopped || m_pause->isChecked())
        return;
    m_busy = true;
    // The force and release flows also store their tasks in m_running, so it holds the one started
    // last. Whether a cycle is running is told by m_busy.
    m_running.emplace(cycle());
}

QCoro::Task<void> IoCheckPage::cycle() {
    QPointer<IoCheckPage> self(this);
    // The link is stepped before polling, so changed modules are noticed before their channels are
    // read. While the page lives, each way out of this coroutine must clear m_busy, or later ticks
    // would do nothing.
    auto stepping = m_link.step();
    const IoLinkWatch::Step step = co_await stepping;
    if (!self)
        co_return;
    if (step.event != IoLinkWatch::Event::none)
        showLink(step);
    if (step.event == IoLinkWatch::Event::changed) {
        // Other modules: the screen's channels are not the device's; nothing more is read or written.
        m_stopped = true;
        // The forces are dropped without writing their old values back, because those addresses
        // may now belong to other modules. The destructor then finds nothing to release either.
        m_check->forgetForces();
        refreshForceMarks();
        m_timer->stop();
        m_busy = false;
        co_return;
    }
    auto polled = m_check->poll();
    const IoSnapshot snap = co_await polled;
    if (!self)
        co_return;
    showSnapshot(snap);
    m_busy = false;
}

// Converts when the chosen unit differs from the point's own; a point unit other than °F is taken
// as Celsius. A point at 25 °C shows as 77.0 °F, one at 212 °F as 100.0 °C.
QString IoCheckPage::temperatureText(const IoPoint& p, double value) const {
    const bool wantF = m_unit->currentIndex() == 1;
    const bool isF = p.unit == QStringLiteral("°F");
    double v = value;
    if (wantF && !isF)
        v = value * 9.0 / 5.0 + 32.0;
    else if (!wantF && isF)
        v = (value - 32.0) * 5.0 / 9.0;
    return shownNumber(v, 'f', 1) + (wantF ? QStringLiteral(" °F") : QStringLiteral(" °C"));
}

void IoCheckPage::showSnapshot(const IoSnapshot& snap) {
    const IoPointList& list = m_check->points();
    // One reason per slot, empty while nothing in it is stale. A later stale point overwrites an
    // earlier one, and the status bits, handled second, overwrite both.
    std::vector<QString> staleBySlot(m_staleNotes.size());
    // A snapshot shorter than the point list is allowed: the rows beyond its end keep what they
    // showed.
    for (size_t k = 0; k < list.points.size() && k < snap.values.size(); ++k) {
        const IoPoint& p = list.points[k];
        const IoPointValue& v = snap.values[k];
        PointRow& row = m_rows[k];
        if (v.stale && size_t(p.slot - 1) < staleBySlot.size())
            staleBySlot[size_t(p.slot - 1)] = v.reason;
        if (row.lamp) {
            if (v.stale)
                row.lamp->setStatus(QColor(0xc8, 0xc8, 0xc8), tr("stale: ") + v.reason);
            else
                row.lamp->setStatus(v.on.value_or(false) ? theme::green() : QColor(0x55, 0x5f, 0x6b),
                                    v.on.value_or(false) ? tr("on") : tr("off"));
        }
        if (row.value) {
            row.value->setEnabled(!v.stale);
            showRowStale(row, v.stale);
            if (v.stale) {
                row.value->setText(QStringLiteral("-"));
                row.value->setToolTip(tr("stale: ") + v.reason);
            } else if (p.isTemperature()) {
                // The number is read without a test, so a fresh snapshot entry for a register
                // point must carry one.
                row.value->setText(temperatureText(p, *v.number));
                // At 25 degrees the bar stands at (25 + 50) / 300 * 1000 = 250. Readings outside
                // -50 to 250 are held at the ends of the bar, while the text still shows them.
                row.bar->setValue(std::clamp(int((*v.number + 50.0) / 300.0 * temperatureBarScale), 0,
                                             temperatureBarScale));
            } else {
                row.value->setText(QString::number(qint64(*v.number)));
                // A negative reading leaves the bar empty, and one above full scale fills it; the
                // label shows the number itself in both cases.
                row.bar->setValue(std::clamp(int(*v.number), 0, row.barMax));
            }
        }
    }
    for (size_t b = 0; b < list.status.size() && b < snap.status.size(); ++b) {
        const IoStatusValue& v = snap.status[b];
        if (!m_status[b].lamp)
            continue;
        if (v.stale)
            m_status[b].lamp->setStatus(QColor(0xc8, 0xc8, 0xc8), tr("stale: ") + v.reason);
        else
            m_status[b].lamp->setStatus(v.set ? theme::red() : QColor(0xe6, 0xe9, 0xee),
                                        v.set ? tr("set") : tr("clear"));
        m_status[b].name->setEnabled(!v.stale);
        if (v.stale && size_t(list.status[b].slot - 1) < staleBySlot.size())
            staleBySlot[size_t(list.status[b].slot - 1)] = v.reason;
    }
    for (size_t s = 0; s < m_staleNotes.size(); ++s) {
        if (!m_staleNotes[s])
            continue;
        // Set on each snapshot, so the note disappears by itself once the slot has no stale reason
        // left.
        m_staleNotes[s]->setVisible(!staleBySlot[s].isEmpty());
        m_staleNotes[s]->setText(tr("Stale: ") + staleBySlot[s]);
    }
    // The trend of the chosen channel.
    if (m_trendChoice->currentIndex() >= 0) {
        const size_t k = size_t(m_trendChoice->currentData().toInt());
        if (k < snap.values.size())
            m_trend->setStale(snap.values[k].stale);
        // Stale readings add no sample, so after a gap the curve joins the last good sample to the
        // next one with a straight line.
        if (k < snap.values.size() && !snap.values[k].stale && snap.values[k].number) {
            double v = *snap.values[k].number;
            const IoPoint& p = list.points[k];
            // The shown text is read back, so the trend has the label's unit and rounding: 25.04
            // °C shown in °F is "77.1 °F", and the part before the space gives 77.1.
            // temperatureText must therefore keep a space before the unit.
            if (p.isTemperature())
                v = shownNumberValue(temperatureText(p, v).section(QLatin1Char(' '), 0, 0));
            m_trend->add(snap.time.toMSecsSinceEpoch(), v);
        }
    }
    ++m_snapshots;
    // Sent after the rows and the trend are updated, so receivers of either signal find the page
    // already showing this snapshot.
    Q_EMIT snapshotTaken(snap);
    Q_EMIT snapshotShown();
}

void IoCheckPage::refreshForceMarks() {
    const IoPointList& list = m_check->points();
    for (size_t k = 0; k < list.points.size(); ++k) {
        PointRow& row = m_rows[k];
        // Input rows have no FORCED label and are skipped.
        if (!row.forced)
            continue;
        const IoPoint& p = list.points[k];
        const auto force =
            std::find_if(m_check->forces().begin(), m_check->forces().end(), [&](const IoForce& f) {
                // The type is compared as well as the address, because a coil and a holding
                // register can have the same address.
                return f.point.type == p.type && f.point.address == p.address;
            });
        const bool forced = force != m_check->forces().end();
        row.forced->setVisible(forced);
        row.forced->setToolTip(forced ? tr("Forced to %1").arg(force->value) : QString());
        if (row.release)
            row.release->setEnabled(forced);
        // An output forced to 0 shows FORCED with the box unticked; the tick stands for a force to
        // a value other than 0.
        if (row.coilSwitch)
            row.coilSwitch->setChecked(forced && force->value != 0);
        // The box is left alone while the output is not forced, so a number typed but not yet sent
        // survives a refresh.
        if (row.registerBox && forced)
            row.registerBox->setValue(force->value);
    }
    Q_EMIT forcesChanged();
}

// Starts the flow without waiting for its end. The outcome reaches the user through the force
// marks and, on refusal or failure, a toast.
void IoCheckPage::requestForce(int slot, int channel, double value) {
    m_running.emplace(forceFlow(slot, channel, value));
}

void IoCheckPage::requestRelease(int slot, int channel) {
    m_running.emplace(releaseOneFlow(slot, channel));
}

void IoCheckPage::releaseAll() {
    m_running.emplace(releaseFlow());
}

void IoCheckPage::showRowStale(PointRow& row, bool stale) {
    // Bit rows have no bar and leave here. The style sheet is set again just when the state flips,
    // not with each snapshot.
    if (!row.bar || row.stale == stale)
        return;
    row.stale = stale;
    row.bar->setEnabled(!stale);
    row.bar->setStyleSheet(barStyle(stale));
}

QCoro::Task<void> IoCheckPage::releaseOneFlow(int slot, int channel) {
    QPointer<IoCheckPage> self(this);
    try {
        auto released = m_check->release(slot, channel);
        co_await released;
    } catch (const std::exception& e) {
        if (self)
            showToast(self, tr("Not released: %1").arg(errorText(e)), theme::red(), 8);
    }
    // Runs after a failure too, so the marks show what the IoCheck still lists as forced and not
    // what was asked for.
    if (self)
        refreshForceMarks();
}

QCoro::Task<void> IoCheckPage::forceFlow(int slot, int channel, double value) {
    QPointer<IoCheckPage> self(this);
    // Refusal comes first, so the user is not asked to confirm a force that cannot be made. While
    // the page lives, the exits of this flow refresh the marks, which brings the controls back in
    // line with the actual forces.
    if (const auto why = m_check->refusal(slot, channel, value)) {
        showToast(this, *why, theme::red(), 4);
        refreshForceMarks();
        co_return;
    }
    // The client test is needed: without a connection both sides of the comparison could be null
    // and would count as confirmed.
    const bool confirmed = m_coupler.client && g_confirmedFor.lock() == m_coupler.client;
    if (!confirmed) {
        auto* dialog = new QuestionDialog(
            tr("Force outputs"), translated("tarvek::IoCheckPage", confirmText),
            {Answer{tr("Cancel"), QStringLiteral("cancelButton"), QDialog::Rejected, theme::grey()},
             Answer{tr("Force"), QStringLiteral("forceButton"), QDialog::Accepted, theme::red(), true}},
            window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto asked = showModal(dialog);
        const int answer = co_await asked;
        if (!self)
            co_return;
        if (answer != QDialog::Accepted) {
            refreshForceMarks();
            co_return;
        }
        // Held weakly, so it does not keep the connection alive. Being shared by the whole
        // process, it also spares a page opened later on the same connection the question.
        g_confirmedFor = m_coupler.client;
    }
    // An optional hook that is asked for each force, including those where the dialog was skipped.
    // A false answer ends the flow before anything is written.
    if (beforeForce) {
        auto before = beforeForce(slot, channel);
        const bool go = co_await before;
        if (!self)
            co_return;
        if (!go) {
            refreshForceMarks();
            co_return;
        }
    }
    try {
        auto written = m_check->force(slot, channel, value);
        co_await written;
    } catch (const std::exception& e) {
        if (self)
            showToast(self, errorText(e), theme::red(), 4);
    }
    if (self)
        refreshForceMarks();
}

QCoro::Task<void> IoCheckPage::releaseFlow() {
    QPointer<IoCheckPage> self(this);
    // Through the shared release, so a release already running (or the window's release before
    // it closes) is joined instead of writing the same values twice.
    OneShot<QStringList> ended;
    IoReleases::release(m_check, [ended](const QStringList& lines) mutable { ended.complete(lines); });
    const QStringList failures = co_await ended;
    if (!self)
        co_return;
    // The list holds one line per output that could not be released; an empty list means there is
    // nothing to report.
    if (!failures.isEmpty())
        showToast(this, tr("Not released: ") + failures.join(QStringLiteral("; ")), theme::red(), 8);
    refreshForceMarks();
}

} // namespace tarvek
